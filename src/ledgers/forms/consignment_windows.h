#pragma once

#include "ledgers/consignment.h"
#include "ledgers/forms/query_window.h"

class QCheckBox;
class QLabel;
class QRadioButton;

namespace ledgers::forms {

// 委托代销客户结算查询: every active partner with its unsettled consignment and cost amounts;
// 全部 / 金额为0 / 金额不为0 (金额不为0 at every showing). 结算明细 asks for a period and shows
// the partner's settlement ledger (Twtkhmxz).
class Twtkh : public QueryWindow
{
    Q_OBJECT

public:
    explicit Twtkh(db::Connection &conn, QWidget *parent = nullptr);

    QRadioButton *amountFilter(int index) const { return m_radios.at(index); }
    void showLedger();

protected:
    void loadRows() override;
    void activateRow() override {}
    // The period dialog; tests replace it. True when accepted.
    virtual bool askPeriod();

private:
    QList<QRadioButton *> m_radios;
};

// 委托代理结算明细: one consignee's (Param3) settlement documents of a period (Param1, Param2)
// with the running unsettled amount.
class Twtkhmxz : public QueryWindow
{
    Q_OBJECT

public:
    explicit Twtkhmxz(db::Connection &conn, QWidget *parent = nullptr);

    const ConsignmentLedger &ledger() const { return m_ledger; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *openingLabel() const { return m_opening; }

protected:
    void takeParameters() override;
    void loadRows() override;
    void recompute() override;
    QList<QPair<QString, QString>> printVariables() const override;
    OpeningLine openingLine() const override;

private:
    QString m_partner;
    ConsignmentLedger m_ledger;
    QLabel *m_name;
    QLabel *m_opening;
};

// 委托代销往来分析: per goods item what was dispatched, returned and settled in the period and
// what the consignees held at its end, for all consignees or the one chosen with 期间
// (Txzrq2). 往来明细 opens the consignment stock ledger of the goods (Twtmxz).
class Twtfx : public QueryWindow
{
    Q_OBJECT

public:
    explicit Twtfx(db::Connection &conn, QWidget *parent = nullptr);

    QLabel *partnerLabel() const { return m_label; }
    QCheckBox *dispatchedOnly() const { return m_dispatched; }
    QCheckBox *unsettledOnly() const { return m_unsettled; }
    QString partner() const { return m_partner; }
    void showDetail();

protected:
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    void loadRows() override;
    void activateRow() override {}
    QList<QPair<QString, QString>> printVariables() const override;

private:
    void optionToggled();

    QString m_partner;
    QLabel *m_label;
    QCheckBox *m_dispatched;
    QCheckBox *m_unsettled;
};

} // namespace ledgers::forms
