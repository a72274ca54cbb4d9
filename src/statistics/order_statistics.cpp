/*
 * Reads order statistics and order details from the order line tables joined to the order headers
 * prindxdd. orderWhere builds the shared condition: the header type equal to the kind number, the
 * header date in the period, and the filter cut down by orderFilter to partner, goods and handler.
 * OrderStatistics::read sums the lines per dimension key into the table's measures. It derives the
 * price per row only after the table is finished. readOrderDetails sums the same lines per order.
 */
#include "statistics/order_statistics.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "ledgers/grouped_read.h"
#include "ledgers/read_snapshot.h"

#include <QSqlQuery>

namespace statistics {

using ledgers::DocumentFilter;
using ledgers::StatisticsTable;

namespace {

QString orderLines(int kind)
{
    // Kind 1 reads jhdd; every other value reads xsdd.
    return kind == 1 ? QStringLiteral("jhdd") : QStringLiteral("xsdd");
}

// "<lines> a JOIN prindxdd b ON b.id = a.id" narrowed to the kind and the period, with the
// filter's partner, goods and handler.
ledgers::SqlCondition orderWhere(int kind, const ledgers::Period &period,
                                 const DocumentFilter &filter)
{
    ledgers::SqlCondition where;
    // The order type leads the header index (djlx, rq).
    where.add(QStringLiteral("b.djlx = ?"), {kind});
    where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
    where.add(orderFilter(filter).render());
    return where;
}

} // namespace

bool isOrderDimension(Dimension dimension)
{
    return dimension == Dimension::Goods || dimension == Dimension::Partner
        || dimension == Dimension::Handler;
}

DocumentFilter orderFilter(const DocumentFilter &filter)
{
    DocumentFilter f;
    f.partner = filter.partner;
    f.goods = filter.goods;
    f.handler = filter.handler;
    return f;
}

OrderStatistics::OrderStatistics()
{
    // Each measure's index is kept so read can address it; quantities carry 6 decimals, prices and
    // amounts 2.
    ordered = table.addMeasure(QStringLiteral("dhsl"), 6);
    price = table.addMeasure(QStringLiteral("dhjj"), 2);
    amount = table.addMeasure(QStringLiteral("dhje"), 2);
    delivered = table.addMeasure(QStringLiteral("ydsl"), 6);
    open = table.addMeasure(QStringLiteral("wdsl"), 6);
}

OrderStatistics OrderStatistics::read(db::Connection &conn, Dimension dimension, TradeKind kind,
                                      const ledgers::Period &period,
                                      const DocumentFilter &filter)
{
    const ledgers::ReadSnapshot snapshot(conn);
    OrderStatistics s;
    // An unsupported dimension, no kind or an invalid period returns the object with its measures
    // and no rows.
    if (!isOrderDimension(dimension) || kind == TradeKind::None || !period.isValid())
        return s;
    StatisticsTable &t = s.table;
    loadDimensionRows(conn, t, dimension);
    if (dimension == Dimension::Handler)
        t.addOtherRow();

    ledgers::GroupedRead r;
    r.from = QStringLiteral("%1 a JOIN prindxdd b ON b.id = a.id").arg(orderLines(int(kind)));
    r.key = keyExpression(dimension);
    // The four line expressions map in order onto ordered, amount, delivered and open; price is
    // not summed.
    r.measures = {QStringLiteral("a.sl"), QStringLiteral("a.hsje"), QStringLiteral("a.jhsl"),
                  QStringLiteral("a.sl - a.jhsl")};
    r.where = orderWhere(int(kind), period, filter);
    t.addTotals(ledgers::readGrouped(conn, r, ledgers::preferredStrategy(conn)),
                {s.ordered, s.amount, s.delivered, s.open});
    t.finish();
    for (int row = 0; row < t.rowCount(); ++row)
        t.setValue(row, s.price, StatisticsTable::ratio(t.value(row, s.amount),
                                                        t.value(row, s.ordered), 6, 2));
    return s;
}

std::vector<OrderDetailRow> readOrderDetails(db::Connection &conn, int kind,
                                             const ledgers::Period &period,
                                             const DocumentFilter &filter)
{
    const ledgers::ReadSnapshot snapshot(conn);
    std::vector<OrderDetailRow> rows;
    // Here the kind is a plain int, so only 1 and 2 pass.
    if ((kind != 1 && kind != 2) || !period.isValid())
        return rows;
    const ledgers::SqlCondition where = orderWhere(kind, period, filter);
    // Grouped per order first; the header texts are joined to the few grouped rows.
    const QString sql =
        QStringLiteral("SELECT g.id, h.djlx, h.rq, h.djbh, h.zy, g.sl, g.jhsl, g.wdsl, g.je "
                       "FROM (SELECT a.id AS id, sum(a.sl) AS sl, sum(a.jhsl) AS jhsl, "
                       "sum(a.sl - a.jhsl) AS wdsl, sum(a.hsdj * a.sl) AS je "
                       "FROM %1 a JOIN prindxdd b ON b.id = a.id%2 GROUP BY a.id) g "
                       "JOIN prindxdd h ON h.id = g.id ORDER BY g.id")
            .arg(orderLines(kind), where.where());
    db::Rows q = conn.exec(sql, where.values());
    while (q.next()) {
        OrderDetailRow r;
        r.id = q.value(0).toLongLong();
        r.djlx = q.value(1).toInt();
        r.rq = db::toDate(q.value(2));
        r.djbh = q.value(3).toString();
        r.zy = q.value(4).toString();
        r.dhsl = core::roundTo(q.value(5).toDouble(), 6);
        r.ydsl = core::roundTo(q.value(6).toDouble(), 6);
        r.wdsl = core::roundTo(q.value(7).toDouble(), 6);
        // The price weighs each line's hsdj by its sl: lines of 2 × 10 and 3 × 20 give 80 over 5,
        // which is 16.00.
        r.jg = StatisticsTable::ratio(q.value(8).toDouble(), r.dhsl, 6, 2);
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace statistics
