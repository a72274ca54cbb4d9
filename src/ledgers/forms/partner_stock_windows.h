#pragma once

#include "ledgers/forms/query_window.h"
#include "ledgers/partner_stock_ledgers.h"

class QCheckBox;
class QLabel;

namespace ledgers::forms {

class CodeChooser;

// Twtmxz "委托代销商品明细账": the consignment lines of one goods item (Param3) at one
// consignee (Param4) or at all, from the period start (Param1) to its end (Param2), with
// the running quantity, cost amount and settlement amount.
class Twtmxz : public QueryWindow
{
    Q_OBJECT

public:
    explicit Twtmxz(db::Connection &conn, QWidget *parent = nullptr);

    const ConsignmentStockLedger &ledger() const { return m_ledger; }
    QLabel *goodsLabel() const { return m_goods; }      // Label2
    QLabel *partnerLabel() const { return m_partner; }  // Label4
    QLabel *openingLabel() const { return m_opening; }  // Label5

protected:
    void takeParameters() override;
    void loadRows() override;
    void recompute() override;
    QList<QPair<QString, QString>> printVariables() const override;
    OpeningLine openingLine() const override;

private:
    void showRunning();

    QString m_goodsCode;
    QString m_partnerCode;
    ConsignmentStockLedger m_ledger;
    QLabel *m_goods;
    QLabel *m_partner;
    QLabel *m_opening;
};

// Tjjjccx "借进商品查询" (Param1 "jj") / "借出商品查询" (any other, "jc"): the goods each
// partner holds borrowed in or lent out. 往来明细 (also Enter and a double click) asks for
// a period and shows the row's ledger (Tjjjcmxz), handing it the partner, the goods, their
// names and the quantity held as values.
class Tjjjccx : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tjjjccx(db::Connection &conn, QWidget *parent = nullptr);

    QString mode() const { return m_mode; }
    CodeChooser *goodsChooser() const { return m_goodsChooser; }
    QCheckBox *nonZeroBox() const { return m_nonZero; }
    void showLedger();

protected:
    void takeParameters() override;
    void loadRows() override;
    void activateRow() override;
    QList<QPair<QString, QString>> printVariables() const override;
    // The period dialog of 往来明细; tests replace it.
    virtual bool askPeriod();

private:
    QString m_mode;
    CodeChooser *m_goodsChooser;
    QCheckBox *m_nonZero;
};

// Tjjjcmxz "借进借出明细账": the running quantity of one balance row of Tjjjccx: the
// partner (Param4), goods (Param3) and mode (Param5), the names (Param6, Param7) and the
// quantity held (ResultFloat) as its opener hands them, over the period (Param1, Param2).
class Tjjjcmxz : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tjjjcmxz(db::Connection &conn, QWidget *parent = nullptr);

    const LoanStockLedger &ledger() const { return m_ledger; }
    QLabel *partnerLabel() const { return m_partner; }  // Label1
    QLabel *goodsLabel() const { return m_goods; }      // Label2
    QLabel *openingLabel() const { return m_opening; }  // Label5

protected:
    void takeParameters() override;
    void loadRows() override;
    void recompute() override;
    QList<QPair<QString, QString>> printVariables() const override;
    OpeningLine openingLine() const override;

private:
    void showRunning();

    QString m_mode;
    QString m_goodsCode;
    QString m_partnerCode;
    double m_current = 0;
    LoanStockLedger m_ledger;
    QLabel *m_partner;
    QLabel *m_goods;
    QLabel *m_opening;
};

} // namespace ledgers::forms
