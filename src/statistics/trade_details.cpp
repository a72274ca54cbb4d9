#include "statistics/trade_details.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "ledgers/grouped_read.h"
#include "ledgers/statistics_table.h"
#include "ledgers/read_snapshot.h"

#include <QSqlQuery>

#include <algorithm>

namespace statistics {

std::vector<TradeLineTable> tradeDetailTables(int mode)
{
    const std::vector<TradeLineTable> &purchases = tradeLineTables(TradeKind::Purchases);
    const std::vector<TradeLineTable> &sales = tradeLineTables(TradeKind::Sales);
    switch (mode) {
    case 1:
        return purchases;
    case 2:
        return sales;
    case 3:
        return {purchases.at(0)};
    case 4:
        return {purchases.at(1)};
    case 5:
    case 6:
    case 7:
    case 8:
        return {sales.at(size_t(mode - 5))};
    default:
        break;
    }
    return {};
}

namespace {
bool &detailDepartmentWithSubs()
{
    static bool withSubs = false;
    return withSubs;
}
} // namespace

void handDetailDepartmentWithSubs(bool withSubs)
{
    detailDepartmentWithSubs() = withSubs;
}

bool takeDetailDepartmentWithSubs()
{
    const bool withSubs = detailDepartmentWithSubs();
    detailDepartmentWithSubs() = false;
    return withSubs;
}

bool isPurchaseDetail(int mode)
{
    return mode == 1 || mode == 3 || mode == 4;
}

std::vector<TradeDetailRow> readTradeDetails(db::Connection &conn, int mode,
                                             const ledgers::Period &period,
                                             const ledgers::DocumentFilter &filter)
{
    const ledgers::ReadSnapshot snapshot(conn);
    std::vector<TradeDetailRow> rows;
    if (!period.isValid())
        return rows;
    const ledgers::IdRange ids = ledgers::periodIdRange(conn, period);
    for (const TradeLineTable &t : tradeDetailTables(mode)) {
        ledgers::SqlCondition where;
        where.add(QStringLiteral("b.djlx = ?"), {t.djlx});
        where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
        // A goods item's lines of the period's documents only, on the lines' own index:
        // its lines of other periods are not joined to their headers at all.
        where.add(ids.condition(QStringLiteral("a.id")));
        where.add(filter.render());
        const QString price = t.consignment ? QStringLiteral("a.dj") : QStringLiteral("a.zkdj");
        // One row per document: the header is read once per line, its columns follow from
        // its id (and the partner's name from the partner's code), and the name is joined
        // by a left join so that documents without a partner stay listed.
        const QString sql =
            QStringLiteral("SELECT b.id, b.djlx, b.hcbz, b.rq, b.djbh, b.zy, sum(a.sl), "
                           "sum(%1 * a.sl), c.dwmc FROM %2 LEFT JOIN wldwbm c ON c.dwbm = b.dwbm"
                           "%3 GROUP BY b.id, c.dwbm ORDER BY b.id")
                .arg(price, ledgers::linesOf(t.table), where.where());
        QSqlQuery q = conn.exec(sql, where.values());
        while (q.next()) {
            TradeDetailRow r;
            r.id = q.value(0).toLongLong();
            r.djlx = q.value(1).toInt();
            r.hcbz = q.value(2).toInt() != 0;
            r.rq = db::toDate(q.value(3));
            r.djbh = q.value(4).toString();
            r.zy = q.value(5).toString();
            const double sl = q.value(6).toDouble();
            (t.sign > 0 ? r.rksl : r.cksl) = sl;
            r.jg = ledgers::StatisticsTable::ratio(q.value(7).toDouble(), sl, 6, 2);
            r.dwmc = q.value(8).toString();
            rows.push_back(std::move(r));
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TradeDetailRow &x, const TradeDetailRow &y) { return x.id < y.id; });
    return rows;
}

} // namespace statistics
