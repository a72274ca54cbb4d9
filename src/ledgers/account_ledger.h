#pragma once

#include "ledgers/backward_balance.h"
#include "ledgers/period.h"

#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

// The ledger of one cash or bank account over a period: the documents that moved money
// into or out of it (trade documents 1 to 8 and consignment settlements that paid or
// received something, expenses, other income and transfers), money in and out by
// documents::moneyMovement, and the running balance worked backwards from the account's
// balance today.
class AccountLedger
{
public:
    struct Row
    {
        qint64 id = 0;
        int djlx = 0;
        bool hcbz = false;
        QDate rq;
        QString djbh;
        QString zy;
        double je = 0;
        double sfje = 0;
        double zjje = 0;  // money in
        double jsje = 0;  // money out
        double ye = 0;    // balance after the row
        QString xjyhbm;
        QString ckbm2;
    };

    // Reads the ledger of `account` (a code from outside: bound, and an unknown one gives
    // an empty ledger with opening 0).
    void load(db::Connection &conn, const QString &account, const Period &period);

    bool accountFound() const { return m_found; }
    QString accountName() const { return m_name; }
    double current() const { return m_current; }
    double opening() const { return m_balance.opening().at(0); }
    // The rows dated up to the end, in id order, with their running balances.
    const std::vector<Row> &rows() const { return m_rows; }
    // 不显示红冲: the running balances over the rows that are not reversed or reversals,
    // from the same opening (rows left out keep the value of the row before). Off again:
    // over every row.
    void hideReversed(bool hide);

private:
    void applyRunning();

    bool m_found = false;
    QString m_name;
    double m_current = 0;
    std::vector<bool> m_reversed;  // hcbz of every row read (also those after the end)
    std::vector<Row> m_rows;       // those shown
    BackwardBalance m_balance{{2}};
};

} // namespace ledgers
