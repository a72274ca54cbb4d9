/*
 * Lists sales documents with their sales amount, cost and profit, and gives detail per line and
 * per return line. salesCostTable and salesCostSign tie each sales document type to its line table
 * and to the sign its figures take. Over the period's id range, salesCostRows takes one of two
 * paths. summedHere reads headers and lines in concurrent forward-only streams and adds up the
 * lines per document in memory, while the database path groups per document in SQL for each table.
 * Both paths round each line's cost to cents, apply the sign after summing, and sort by date and
 * then id. costLines and returnDifferenceLines read the lines of one document or the period's
 * jhthd lines.
 */
#include "statistics/sales_cost.h"

#include "core/numeric.h"
#include "db/concurrent_reads.h"
#include "db/connection.h"
#include "db/dialect_sql.h"
#include "db/dialect.h"
#include "db/row_stream.h"
#include "ledgers/grouped_read.h"
#include "ledgers/read_snapshot.h"
#include "ledgers/sales_lines.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace statistics {

QString salesCostTable(int djlx)
{
    // Five types have a table; any other djlx gives an empty name, which costLines treats as
    // having no lines.
    switch (djlx) {
    case 4: return QStringLiteral("xsd");
    case 5: return QStringLiteral("xsthd");
    case 7: return QStringLiteral("lsd");
    case 8: return QStringLiteral("lsthd");
    case 29: return QStringLiteral("wtjs");
    default: return {};
    }
}

int salesCostSign(int djlx)
{
    // Types 5 and 8 count negative and every other type counts positive, so their amounts, costs
    // and profit reduce a total.
    return (djlx == 5 || djlx == 8) ? -1 : 1;
}

namespace {

void sortRows(std::vector<SalesCostRow> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const SalesCostRow &a, const SalesCostRow &b) {
        // Rows are ordered by date first and id second.
        return a.rq != b.rq ? a.rq < b.rq : a.id < b.id;
    });
}

// The headers of the period that pass the header filters, then each table's lines of the
// period's id range read forward-only and summed per document here; a document is listed
// when at least one of its lines passed.
std::vector<SalesCostRow> summedHere(db::Connection &conn, const ledgers::Period &period,
                                     const ledgers::DocumentFilter &filter,
                                     const ledgers::IdRange &range)
{
    // Goods belong to lines, so they are cleared from the header filter and passed to the line
    // reads instead.
    ledgers::DocumentFilter headerFilter = filter;
    headerFilter.goods.clear();
    ledgers::SqlCondition where;
    where.add(QStringLiteral("b.djlx IN (4, 5, 7, 8, 29)"));
    where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
    where.add(headerFilter.render(QStringLiteral("b"), {}));
    std::vector<SalesCostRow> headers;
    // Header slotById by id: a plain table over the period's id range (every line read lies in
    // it), a hash only for a range too wide to hold.
    const qint64 span = range.high - range.low + 1;
    // A dense slot table is used when the span is at most 16,777,216 ids: for a range of
    // 1000..1999 the span is 1000, and id 1500 sits at index 500.
    const bool dense = span > 0 && span <= 16 * 1024 * 1024;
    std::vector<int> slotById(dense ? size_t(span) : 0, -1);
    QHash<qint64, int> byId;
    const auto slotOf = [&](qint64 id) -> int {
        if (dense)
            return (id < range.low || id > range.high) ? -1 : slotById[size_t(id - range.low)];
        return byId.value(id, -1);
    };
    // The headers and the lines at once, in binary (texts cast for it on a server).
    const db::Dialect &d = conn.dialect();
    // Statement 0 reads the headers; the statements appended after it read the line pieces.
    std::vector<db::ConcurrentReads::Statement> statements{
        {QStringLiteral("SELECT b.id, b.djlx, b.rq, %1, %2, b.hcbz, %3, %4 FROM prindx b "
                        "LEFT JOIN wldwbm c ON c.dwbm = b.dwbm")
                 .arg(db::groupKey(d, QStringLiteral("b.djbh")),
                      db::groupKey(d, QStringLiteral("b.zy")),
                      db::groupKey(d, QStringLiteral("b.djgs")),
                      db::groupKey(d, QStringLiteral("c.dwmc")))
             + where.where(),
         where.values()}};
    ledgers::appendSalesLinePieces(conn, statements, range, filter.goods);
    db::ConcurrentReads reads(conn, std::move(statements), db::RowStream::Format::Binary);
    {
        db::RowStream q = reads.rows(0);
        while (q.next()) {
            SalesCostRow r;
            r.id = q.toInt64(0);
            r.djlx = int(q.toInt64(1));
            r.rq = q.toDate(2);
            r.djbh = q.toString(3);
            r.zy = q.toString(4);
            r.hcbz = q.toInt64(5) != 0;
            r.djgs = q.toString(6);
            r.dwmc = q.toString(7);
            // In dense mode a header whose id lies outside the range gets no slot.
            if (dense && r.id >= range.low && r.id <= range.high)
                slotById[size_t(r.id - range.low)] = int(headers.size());
            else if (!dense)
                byId.insert(r.id, int(headers.size()));
            headers.push_back(std::move(r));
        }
    }
    // seen marks the headers that have at least one passing line; only those are output.
    std::vector<char> seen(headers.size(), 0);
    for (int p = 1; p < reads.size(); ++p) {
        db::RowStream rows = reads.rows(p);
        ledgers::addSalesLines(rows, [&](const ledgers::SalesLine &l) {
            const int slot = slotOf(l.id);
            // A line whose header did not pass the filters or the period has no slot and is
            // ignored.
            if (slot < 0)
                return;
            SalesCostRow &r = headers[size_t(slot)];
            // A line whose document type differs from its header's type is skipped.
            if (r.djlx != l.djlx)
                return;
            seen[size_t(slot)] = 1;
            r.zkje += l.amount;
            r.cbje += l.cost;
        });
    }
    std::vector<SalesCostRow> out;
    out.reserve(headers.size());
    for (size_t i = 0; i < headers.size(); ++i) {
        if (!seen[i])
            continue;
        SalesCostRow &r = headers[i];
        const int sign = salesCostSign(r.djlx);
        // The sign is applied after summing: a type 5 document whose lines sum to 120.50 with cost
        // 80.25 lists zkje −120.50, cbje −80.25 and lr −40.25.
        r.zkje = core::roundTo(sign * r.zkje, 2);
        r.cbje = core::roundTo(sign * r.cbje, 2);
        r.lr = core::roundTo(r.zkje - r.cbje, 2);
        out.push_back(std::move(r));
    }
    sortRows(out);
    return out;
}

} // namespace

std::vector<SalesCostRow> salesCostRows(db::Connection &conn, const ledgers::Period &period,
                                        const ledgers::DocumentFilter &filter, SalesCostRead read)
{
    const ledgers::ReadSnapshot snapshot(conn);
    std::vector<SalesCostRow> rows;
    const ledgers::IdRange range = ledgers::periodIdRange(conn, period);
    // An empty id range means there is no document, so nothing is read.
    if (range.isEmpty())
        return rows;
    // Summed here on both backends: each line's cost is rounded to the cent before it is
    // added, which the server can only do through a text cast per line and a sort by
    // document; the forward-only read of the lines measured about twice as fast there too.
    if (read != SalesCostRead::Database)
        return summedHere(conn, period, filter, range);
    for (const int djlx : {4, 5, 7, 8, 29}) {
        const QString table = salesCostTable(djlx);
        // Type 29 takes je as its amount; the other types take zkje.
        const QString amount = djlx == 29 ? QStringLiteral("a.je") : QStringLiteral("a.zkje");
        // The dialect rounds each line's cost to cents before it is summed.
        const QString cost = conn.dialect().round(QStringLiteral("a.sl * a.cbjj"), 2);
        ledgers::SqlCondition where;
        where.add(range.condition(QStringLiteral("a.id")));
        where.add(QStringLiteral("b.djlx = ?"), {djlx});
        where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
        where.add(filter.render(QStringLiteral("b"), QStringLiteral("a")));
        // Grouped by document first; the header and the partner's name are joined to the
        // few grouped rows (the partner by a left join: a retail sale may have none).
        const QString sql =
            QStringLiteral("SELECT s.id, h.rq, h.djbh, h.zy, h.hcbz, h.djgs, c.dwmc, s.zkje, s.cbje "
                           "FROM (SELECT a.id AS id, sum(%1) AS zkje, sum(%2) AS cbje "
                           "FROM %3 a JOIN prindx b ON b.id = a.id %4 GROUP BY a.id) s "
                           "JOIN prindx h ON h.id = s.id "
                           "LEFT JOIN wldwbm c ON c.dwbm = h.dwbm")
                .arg(amount, cost, table, where.where());
        db::Rows q = conn.exec(sql, where.values());
        const int sign = salesCostSign(djlx);
        while (q.next()) {
            SalesCostRow r;
            r.id = q.value(0).toLongLong();
            r.djlx = djlx;
            r.rq = q.value(1).toDate();
            r.djbh = q.value(2).toString();
            r.zy = q.value(3).toString();
            r.hcbz = q.value(4).toInt() != 0;
            r.djgs = q.value(5).toString();
            r.dwmc = q.value(6).toString();
            r.zkje = core::roundTo(sign * q.value(7).toDouble(), 2);
            r.cbje = core::roundTo(sign * q.value(8).toDouble(), 2);
            r.lr = core::roundTo(r.zkje - r.cbje, 2);
            rows.push_back(std::move(r));
        }
    }
    // One sort after the loop merges the rows of the five tables.
    sortRows(rows);
    return rows;
}

std::vector<CostLine> costLines(db::Connection &conn, int djlx, qint64 id)
{
    const ledgers::ReadSnapshot snapshot(conn);
    std::vector<CostLine> lines;
    const QString table = salesCostTable(djlx);
    if (table.isEmpty())
        return lines;
    // Type 29 reads dj and je into the zkdj and zkje fields.
    const bool settlement = djlx == 29;
    const QString price = settlement ? QStringLiteral("a.dj") : QStringLiteral("a.zkdj");
    const QString amount = settlement ? QStringLiteral("a.je") : QStringLiteral("a.zkje");
    db::Rows q = conn.exec(
        QStringLiteral("SELECT a.hh, a.spbm, g.spmc, g.cbsf, a.sl, %1, %2, a.cbjj, a.ph, a.scrq "
                       "FROM %3 a LEFT JOIN spbm g ON g.spbm = a.spbm WHERE a.id = ? ORDER BY a.hh")
            .arg(price, amount, table),
        {id});
    const int sign = salesCostSign(djlx);
    while (q.next()) {
        CostLine l;
        l.hh = q.value(0).toInt();
        l.spbm = q.value(1).toString();
        l.spmc = q.value(2).toString();
        l.cbsf = q.value(3).toString().trimmed();
        l.sl = q.value(4).toDouble();
        l.zkdj = q.value(5).toDouble();
        l.zkje = q.value(6).toDouble();
        l.cbjj = q.value(7).toDouble();
        l.ph = q.value(8).toString();
        l.scrq = q.value(9).toDate();
        l.cbje = core::roundTo(l.sl * l.cbjj, 2);
        // Only the profit takes the sign; amount and cost stay as stored. For sl 2 and cbjj 3.456,
        // cbje is 6.91; with zkje 10.00, lr is 3.09, or −3.09 on a type 5 document.
        l.lr = core::roundTo(sign * (l.zkje - l.cbje), 2);
        lines.push_back(std::move(l));
    }
    return lines;
}

std::vector<ReturnDifferenceLine> returnDifferenceLines(db::Connection &conn,
                                                        const ledgers::Period &period)
{
    const ledgers::ReadSnapshot snapshot(conn);
    std::vector<ReturnDifferenceLine> lines;
    const ledgers::IdRange range = ledgers::periodIdRange(conn, period);
    if (range.isEmpty())
        return lines;
    // Every jhthd line within the period's ids and dates is read, whatever its header's type.
    ledgers::SqlCondition where;
    where.add(range.condition(QStringLiteral("a.id")));
    where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
    db::Rows q = conn.exec(
        QStringLiteral("SELECT a.id, a.hh, b.djlx, b.hcbz, b.rq, b.djbh, b.zy, a.spbm, a.sl, "
                       "a.cbjj, a.dj, a.je, a.ph, a.scrq FROM jhthd a JOIN prindx b ON b.id = a.id "
                       "%1 ORDER BY a.id, a.hh")
            .arg(where.where()),
        where.values());
    while (q.next()) {
        ReturnDifferenceLine l;
        l.id = q.value(0).toLongLong();
        l.hh = q.value(1).toInt();
        l.djlx = q.value(2).toInt();
        l.hcbz = q.value(3).toInt() != 0;
        l.rq = q.value(4).toDate();
        l.djbh = q.value(5).toString();
        l.zy = q.value(6).toString();
        l.spbm = q.value(7).toString();
        l.sl = q.value(8).toDouble();
        l.cbjj = q.value(9).toDouble();
        l.dj = q.value(10).toDouble();
        l.je = q.value(11).toDouble();
        l.ph = q.value(12).toString();
        l.scrq = q.value(13).toDate();
        l.cbje = core::roundTo(l.sl * l.cbjj, 2);
        // Worked: sl 4 and cbjj 2.5 give cbje 10.00; with je 9.00, the difference cjje is −1.00.
        l.cjje = core::roundTo(l.je - l.cbje, 2);
        lines.push_back(std::move(l));
    }
    return lines;
}

} // namespace statistics
