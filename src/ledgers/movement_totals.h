#pragma once

#include "ledgers/period.h"

#include <QHash>
#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace ledgers {

// The stock movements of every goods relative to a period, read in one statement from the
// period start on and added up in the logic: per movement kind the quantity and the
// statistics amount within the period, the period's totals in and out, and the net
// movement dated after the end (what rolls today's stock back to the period end).
//
//   MovementTotals m;
//   m.read(conn, period, warehouse);
//   if (const GoodsMovements *g = m.find(spbm)) {
//       RollBack q{kcsl, g->laterSl, g->inSl, g->outSl};
//       q.closing(6), q.opening(6) ...
//   }
struct GoodsMovements
{
    QString spbm;               // as first read
    std::vector<double> sl;     // per kind (stockMovementKinds() order), within the period
    std::vector<double> amount; // per kind, the statistics amount, within the period
    double inSl = 0;
    double inAmount = 0;
    double outSl = 0;
    double outAmount = 0;
    double laterSl = 0;         // net (in - out) dated after the end
    double laterAmount = 0;
};

class MovementTotals
{
public:
    // Reads the movements of all goods dated from the period start on; with a warehouse,
    // those of the kinds' warehouse column (ckbm, or ckbm2 for the incoming side of
    // transfers and assembly) only. Sums are rounded (quantities 6, amounts 2).
    void read(db::Connection &conn, const Period &period, const QString &warehouse = {});

    const std::vector<GoodsMovements> &goods() const { return m_goods; }
    // The movements of `spbm` (case-insensitive); nullptr when it moved not at all.
    const GoodsMovements *find(const QString &spbm) const;

private:
    std::vector<GoodsMovements> m_goods;
    QHash<QString, int> m_index;
};

} // namespace ledgers
