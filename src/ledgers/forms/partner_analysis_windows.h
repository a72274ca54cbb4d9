#pragma once

#include "ledgers/forms/query_window.h"
#include "ledgers/partner_analysis.h"

class QComboBox;
class QRadioButton;

namespace ledgers::forms {

// Tcqys "超期应收款查询": the sales still partly open after their collection date (before
// the business date); the partner chooser selects rows without reading again.
class Tcqys : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tcqys(db::Connection &conn, QWidget *parent = nullptr);

protected:
    void loadRows() override;
};

// Twlfx "客户往来分析": per active partner the period's sales less returns, the money
// received, and the receivable or payable at the end with the over-limit flag. 全部 /
// 金额为0 / 金额不为0 select rows by the sales amount (金额不为0 after every computation);
// 往来明细 shows the partner's running ledger.
class Twlfx : public QueryWindow
{
    Q_OBJECT

public:
    explicit Twlfx(db::Connection &conn, QWidget *parent = nullptr);

    QRadioButton *amountFilter(int index) const { return m_radios.at(index); }
    void showLedger();

protected:
    void loadRows() override;
    // A double click does nothing here; Enter neither.
    void activateRow() override {}
    // The period dialog of 往来明细; tests replace it. True when accepted.
    virtual bool askPeriod();

private:
    void amountFilterChosen(int index);

    QList<QRadioButton *> m_radios;
};

// Tdjjscx "单据结算查询" and Tkpcx "销售开票查询": one list of the period's documents of a
// few types, configured per kind, with its drop-downs and the partner chooser filtering
// the rows read.
class DocumentQueryWindow : public QueryWindow
{
    Q_OBJECT

public:
    DocumentQueryWindow(db::Connection &conn, DocumentQueryKind kind, QWidget *parent = nullptr);

    DocumentQueryKind kind() const { return m_kind; }
    // 单据类型 (settlement only; nullptr on invoicing), 结算类型, 红冲类型.
    QComboBox *typeBox() const { return m_type; }
    QComboBox *openBox() const { return m_open; }
    QComboBox *reversalBox() const { return m_reversal; }
    const std::vector<QueryDocument> &documents() const { return m_docs; }

protected:
    void loadRows() override;

private:
    void filterChanged();

    DocumentQueryKind m_kind;
    std::vector<QueryDocument> m_docs;
    DocumentQueryFilter m_filter;
    QComboBox *m_type = nullptr;
    QComboBox *m_open = nullptr;
    QComboBox *m_reversal = nullptr;
};

class Tdjjscx : public DocumentQueryWindow
{
    Q_OBJECT

public:
    explicit Tdjjscx(db::Connection &conn, QWidget *parent = nullptr)
        : DocumentQueryWindow(conn, DocumentQueryKind::Settlement, parent)
    {
    }
};

class Tkpcx : public DocumentQueryWindow
{
    Q_OBJECT

public:
    explicit Tkpcx(db::Connection &conn, QWidget *parent = nullptr)
        : DocumentQueryWindow(conn, DocumentQueryKind::Invoicing, parent)
    {
    }
};

} // namespace ledgers::forms
