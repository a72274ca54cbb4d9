#include "statistics/trade_details.h"

#include "db/concurrent_reads.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "ledgers/generic_plan.h"
#include "ledgers/grouped_read.h"
#include "ledgers/statistics_table.h"
#include "ledgers/read_snapshot.h"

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
    const std::vector<TradeLineTable> tables = tradeDetailTables(mode);
    if (!period.isValid() || tables.empty())
        return rows;
    const ledgers::IdRange ids = ledgers::periodIdRange(conn, period);
    // Each table's lines of the period's documents summed per document on the lines' own
    // index (a goods item's lines of other periods are not read), then the documents' headers
    // joined once for all tables, and the partner's name by a left join so that documents
    // without a partner stay listed. On the server, one statement on its generic plan
    // instead of one per table planned for its values (a hash of every header of the period
    // for the busiest goods).
    const auto statementOf = [&](const ledgers::IdRange &range) {
        QStringList parts;
        QVariantList values;
        for (size_t i = 0; i < tables.size(); ++i) {
            const TradeLineTable &t = tables[i];
            ledgers::SqlCondition lines;
            lines.add(range.condition(QStringLiteral("a.id")));
            lines.add(ledgers::DocumentFilter::codeCondition(QStringLiteral("a.spbm"), filter.goods));
            const QString price = t.consignment ? QStringLiteral("a.dj") : QStringLiteral("a.zkdj");
            // Table and column names come from the program's own table list.
            parts << QStringLiteral("SELECT %1 AS t, %2 AS djlx, a.id, sum(a.sl) AS sl, "
                                    "sum(%3 * a.sl) AS je FROM %4 a%5 GROUP BY a.id")
                         .arg(i)
                         .arg(t.djlx)
                         .arg(price, t.table, lines.where());
            values << lines.values();
        }
        ledgers::SqlCondition where;
        where.add(QStringLiteral("b.djlx = l.djlx"));
        // The end written so that a generic plan reaches the headers by id from the lines
        // rather than reading the period's headers by date; a plan for the values folds the
        // test away.
        where.add(QStringLiteral("b.rq >= ? AND (b.rq < ? OR CAST(? AS date) IS NULL)"),
                  {period.start(), period.endExclusive(), period.endExclusive()});
        where.add(filter.render(QStringLiteral("b"), QString()));
        values << where.values();
        return db::ConcurrentReads::Statement{
            QStringLiteral("SELECT l.t, b.id, b.djlx, b.hcbz, b.rq, b.djbh, b.zy, l.sl, l.je, "
                           "c.dwmc FROM (%1) l JOIN prindx b ON b.id = l.id "
                           "LEFT JOIN wldwbm c ON c.dwbm = b.dwbm%2")
                .arg(parts.join(QStringLiteral(" UNION ALL ")), where.where()),
            values};
    };
    // On a server the period's ids are cut into pieces read at once, each on the generic
    // plan.
    const ledgers::GenericPlan generic(conn);
    std::vector<db::ConcurrentReads::Statement> statements;
    for (const ledgers::IdRange &piece : ids.split(db::ConcurrentReads::pieces(conn)))
        statements.push_back(statementOf(piece));
    db::ConcurrentReads reads(conn, std::move(statements));
    for (int p = 0; p < reads.size(); ++p) {
        db::RowStream q = reads.rows(p);
        while (q.next()) {
            const TradeLineTable &t = tables.at(size_t(q.toInt64(0)));
            TradeDetailRow r;
            r.id = q.toInt64(1);
            r.djlx = int(q.toInt64(2));
            r.hcbz = q.toInt64(3) != 0;
            r.rq = q.toDate(4);
            r.djbh = q.toString(5);
            r.zy = q.toString(6);
            const double sl = q.toDouble(7);
            (t.sign > 0 ? r.rksl : r.cksl) = sl;
            r.jg = ledgers::StatisticsTable::ratio(q.toDouble(8), sl, 6, 2);
            r.dwmc = q.toString(9);
            rows.push_back(std::move(r));
        }
    }
    std::sort(rows.begin(), rows.end(),
              [](const TradeDetailRow &x, const TradeDetailRow &y) { return x.id < y.id; });
    return rows;
}

} // namespace statistics
