#pragma once

#include "ledgers/account_ledger.h"
#include "ledgers/forms/query_window.h"

class QLabel;

namespace ledgers::forms {

// Tyh "现金银行": every cash and bank account with its balance. 明细帐 (also Enter and a
// double click on a row) asks for a period and shows the account's ledger (Tyhmxz).
class Tyh : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tyh(db::Connection &conn, QWidget *parent = nullptr);

    // 明细帐 on the current row.
    void showLedger();

protected:
    void loadRows() override;
    void activateRow() override;
    // The period dialog and the ledger shown for a row; tests replace them.
    virtual bool askPeriod();
};

// Tyhmxz "现金银行明细": the documents that moved money into or out of one account
// (Param3) from the period start (Param1) to its end (Param2), with the running balance
// from the opening worked back from today's balance.
class Tyhmxz : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tyhmxz(db::Connection &conn, QWidget *parent = nullptr);

    QString account() const { return m_account; }
    const AccountLedger &ledger() const { return m_ledger; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *openingLabel() const { return m_opening; }

protected:
    void takeParameters() override;
    void loadRows() override;
    void recompute() override;
    QList<QPair<QString, QString>> printVariables() const override;
    OpeningLine openingLine() const override;

private:
    void showRunning();

    QString m_account;
    AccountLedger m_ledger;
    QLabel *m_name;
    QLabel *m_opening;
};

} // namespace ledgers::forms
