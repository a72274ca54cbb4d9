#pragma once

#include "ledgers/backward_balance.h"
#include "ledgers/period.h"

#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

// One row of the goods a partner holds: a line of a consignment or loan document.
struct PartnerStockRow
{
    qint64 id = 0;
    int hh = 0;
    int djlx = 0;
    bool hcbz = false;
    QDate rq;
    QString djbh;
    QString zy;
    double zjsl = 0;   // quantity added
    double jssl = 0;   // quantity taken away
    double cbje = 0;   // the line's cost amount (consignment)
    double dxje = 0;   // the line's settlement amount (consignment)
    // Running values after the row: quantity, cost amount, settlement amount.
    double sl = 0;
    double jccbje = 0;
    double jcdxje = 0;
};

// The consignment stock ledger of one goods item at one consignee or at all: dispatches add,
// returns and settlements take away quantity, cost and settlement amount; a price
// adjustment moves the settlement amount only. The opening is worked back from the
// consignment ledger (wtdxtz) today; lines after the end count in it only.
class ConsignmentStockLedger
{
public:
    // An empty partner: every consignee. Codes are bound; unknown ones give an empty ledger
    // with opening 0.
    void load(db::Connection &conn, const QString &goods, const QString &partner,
              const Period &period);

    // Quantity, cost amount, settlement amount.
    const std::vector<double> &current() const { return m_current; }
    const std::vector<double> &opening() const { return m_balance.opening(); }
    const std::vector<PartnerStockRow> &rows() const { return m_rows; }
    // 不显示红冲, as the stock ledger.
    void hideReversed(bool hide);

private:
    void applyRunning();

    std::vector<double> m_current{0, 0, 0};
    std::vector<PartnerStockRow> m_all;
    std::vector<PartnerStockRow> m_rows;
    BackwardBalance m_balance{{6, 2, 2}};
};

// The ledger of the goods borrowed in from ("jj": borrow in adds, return out takes away) or
// lent out to (any other kind, "jc": lend out adds, return in takes away) one partner:
// quantities only, from the quantity held today back to the opening.
class LoanStockLedger
{
public:
    void load(db::Connection &conn, const QString &kind, const QString &partner,
              const QString &goods, double currentQuantity, const Period &period);

    double opening() const { return m_balance.opening().at(0); }
    const std::vector<PartnerStockRow> &rows() const { return m_rows; }
    void hideReversed(bool hide);

private:
    void applyRunning();

    std::vector<PartnerStockRow> m_all;
    std::vector<PartnerStockRow> m_rows;
    BackwardBalance m_balance{{6}};
};

} // namespace ledgers
