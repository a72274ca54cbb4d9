/*
 * Sums each goods' stock movements from the period start on, as read by one query, into one
 * GoodsMovements per goods. m_index maps a case-folded code to its position in m_goods. Movements
 * dated after the period end are kept only as a signed net, so stock can be rolled back to the
 * end. Rounding is applied after all rows are added. find() looks codes up through the same
 * folding, so it is only meaningful after read().
 */
#include "ledgers/movement_totals.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "ledgers/stock_movements.h"
#include "ledgers/read_snapshot.h"
#include "db/folded_key.h"

#include <QSqlQuery>

namespace ledgers {

void MovementTotals::read(db::Connection &conn, const Period &period, const QString &warehouse,
                          const QString &goods)
{
    const ReadSnapshot snapshot(conn);
    // m_index holds positions in m_goods, so both are cleared together; a second read replaces the
    // first rather than adding to it.
    m_goods.clear();
    m_index.clear();
    const auto &kinds = stockMovementKinds();
    MovementScope scope;
    scope.warehouse = warehouse;
    scope.goods = goods;
    scope.from = period.start();
    const MovementQuery mq = movementQuery(scope, MovementColumns::Totals);
    db::Rows q = conn.exec(mq.sql, mq.values);
    const QDate end = period.end();
    while (q.next()) {
        const int kind = q.value(0).toInt();
        const QString spbm = q.value(1).toString();
        const double sl = q.value(2).toDouble();
        // Column 0 is the kind's position in stockMovementKinds(), the same position its sl and
        // amount slots use.
        const StockMovementKind &k = kinds.at(size_t(kind));
        const double amount = lineAmount(k.statisticsAmount, sl, q.value(3).toDouble(),
                                         q.value(4).toDouble(), q.value(5).toDouble(),
                                         q.value(6).toDouble());
        // Codes differing only in case share one entry; the spelling of the first row read is the
        // one kept in spbm.
        const QString folded = db::foldedKey(spbm);
        int g = m_index.value(folded, -1);
        if (g < 0) {
            g = int(m_goods.size());
            m_index.insert(folded, g);
            GoodsMovements m;
            m.spbm = spbm;
            m.sl.assign(kinds.size(), 0.0);
            m.amount.assign(kinds.size(), 0.0);
            m_goods.push_back(std::move(m));
        }
        GoodsMovements &m = m_goods[size_t(g)];
        // A movement after the end counts only toward laterSl/laterAmount, weighted by its kind's
        // sign(), and never toward the per-kind or in/out sums.
        if (db::toDate(q.value(7)) > end) {
            m.laterSl += k.sign() * sl;
            m.laterAmount += k.sign() * amount;
            continue;
        }
        m.sl[size_t(kind)] += sl;
        m.amount[size_t(kind)] += amount;
        if (k.direction == Direction::In) {
            m.inSl += sl;
            m.inAmount += amount;
        } else {
            m.outSl += sl;
            m.outAmount += amount;
        }
    }
    // Rounding happens once on the finished sums, so rows add up at full precision.
    const auto q6 = [](double &v) { v = core::roundTo(v, core::QuantityDecimals); };
    const auto q2 = [](double &v) { v = core::roundTo(v, core::AmountDecimals); };
    for (GoodsMovements &m : m_goods) {
        for (double &v : m.sl)
            q6(v);
        for (double &v : m.amount)
            q2(v);
        q6(m.inSl);
        q6(m.outSl);
        q6(m.laterSl);
        q2(m.inAmount);
        q2(m.outAmount);
        q2(m.laterAmount);
    }
}

const GoodsMovements *MovementTotals::find(const QString &spbm) const
{
    const int g = m_index.value(db::foldedKey(spbm), -1);
    return g < 0 ? nullptr : &m_goods[size_t(g)];
}

} // namespace ledgers
