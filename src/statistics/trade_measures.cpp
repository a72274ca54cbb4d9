#include "statistics/trade_measures.h"

#include "core/numeric.h"
#include "db/concurrent_reads.h"
#include "db/connection.h"
#include "db/dialect.h"

namespace statistics {

using ledgers::GroupedRead;
using ledgers::GroupedTotals;
using ledgers::GroupStrategy;

Dimension dimensionFromMode(int mode)
{
    return mode >= 1 && mode <= 5 ? Dimension(mode) : Dimension::None;
}

QString keyExpression(Dimension dimension)
{
    switch (dimension) {
    case Dimension::Goods:
        return QStringLiteral("a.spbm");
    case Dimension::Partner:
        return QStringLiteral("b.dwbm");
    case Dimension::Warehouse:
        return QStringLiteral("b.ckbm");
    case Dimension::Handler:
        return QStringLiteral("b.jsr");
    case Dimension::Department:
        return QStringLiteral("b.bmbm");
    case Dimension::None:
        break;
    }
    return {};
}

TradeKind tradeKindFromInt(int kind)
{
    return kind == 1 || kind == 2 ? TradeKind(kind) : TradeKind::None;
}

const std::vector<TradeLineTable> &tradeLineTables(TradeKind kind)
{
    static const std::vector<TradeLineTable> purchases{
        {QStringLiteral("jhd"), 1, +1, false},
        {QStringLiteral("jhthd"), 2, -1, false},
    };
    static const std::vector<TradeLineTable> sales{
        {QStringLiteral("xsd"), 4, +1, false},   {QStringLiteral("xsthd"), 5, -1, false},
        {QStringLiteral("lsd"), 7, +1, false},   {QStringLiteral("lsthd"), 8, -1, false},
        {QStringLiteral("wtjs"), 29, +1, true},
    };
    static const std::vector<TradeLineTable> none;
    switch (kind) {
    case TradeKind::Purchases:
        return purchases;
    case TradeKind::Sales:
        return sales;
    case TradeKind::None:
        break;
    }
    return none;
}

namespace {

// The sums read per table: sl, je, zkje, sj, hsje, cost.
enum ReadSum { RSl, RJe, RZkje, RSj, RHsje, RCost, ReadSumCount };

QStringList readMeasures(const db::Connection &conn, bool consignment, bool withCost,
                         const QString &alias = QStringLiteral("a"))
{
    const QString a = alias + QLatin1Char('.');
    // The consignment's tax is an integer zero, not one of the tax column's type: the union
    // of the tables then stays a subquery on PostgreSQL, read without parallel workers,
    // which measured as fast or faster on a busy server than the parallel plan a typed zero
    // allows.
    QStringList m{a + QStringLiteral("sl"), a + QStringLiteral("je"),
                  consignment ? a + QStringLiteral("je") : a + QStringLiteral("zkje"),
                  consignment ? QStringLiteral("0") : a + QStringLiteral("sj"),
                  consignment ? a + QStringLiteral("je") : a + QStringLiteral("hsje")};
    if (withCost)
        m << conn.dialect().round(a + QStringLiteral("cbjj * ") + a + QStringLiteral("sl"), 2);
    return m;
}

// Adds the sums read (readMeasures' order) with `sign` into the trade measures of `into`.
void addRead(const GroupedTotals &read, double sign, GroupedTotals &into)
{
    std::vector<double> values(size_t(TradeMeasureCount), 0.0);
    for (int k = 0; k < read.size(); ++k) {
        const std::vector<double> &s = read.sums[size_t(k)];
        const double cost = s.size() > size_t(RCost) ? s[RCost] : 0.0;
        values[Quantity] = sign * s[RSl];
        values[Amount] = sign * s[RJe];
        values[Discount] = sign * (s[RJe] - s[RZkje]);
        values[DiscountedAmount] = sign * s[RZkje];
        values[Tax] = sign * s[RSj];
        values[TaxInclusive] = sign * s[RHsje];
        values[Cost] = sign * cost;
        values[Profit] = sign * (s[RZkje] - cost);
        into.add(read.keys.at(k), values);
    }
}

// Every line table of the scope's kind in one statement: the union of tradeLinesUnion with
// each table's measures (readMeasures, signed by the table), keyed and narrowed by the
// scope. Empty `from` for the kind None.
GroupedRead allTablesRead(const db::Connection &conn, const TradeScope &scope,
                          const ledgers::IdRange *ids)
{
    const TradeLinesUnion lines =
        tradeLinesUnion(scope.kind, ids, [&](const TradeLineTable &t) {
            return readMeasures(conn, t.consignment, scope.withCost, QStringLiteral("l"));
        });
    GroupedRead r;
    if (lines.from.isEmpty())
        return r;
    r.from = lines.from;
    r.key = scope.key;
    r.measures = lines.measures;
    r.where = lines.where;
    r.where.add(scope.period.within(QStringLiteral("b.rq")), scope.period.withinValues());
    r.where.add(scope.filter.render());
    return r;
}

// Every line table of the kind in one statement (allTablesRead), grouped. A server groups
// a read narrowed by id in pieces at once: a year of sales in about half the time.
void addAllTables(db::Connection &conn, const TradeScope &scope, const ledgers::IdRange *ids,
                  GroupStrategy strategy, GroupedTotals &into)
{
    if (strategy == GroupStrategy::Database && ids) {
        std::vector<GroupedRead> pieces;
        for (const ledgers::IdRange &piece : ids->split(db::ConcurrentReads::pieces(conn)))
            pieces.push_back(allTablesRead(conn, scope, &piece));
        if (!pieces.empty() && !pieces.front().from.isEmpty())
            addRead(ledgers::readGroupedPieces(conn, pieces), 1, into);
        return;
    }
    const GroupedRead r = allTablesRead(conn, scope, ids);
    if (!r.from.isEmpty())
        addRead(ledgers::readGrouped(conn, r, strategy), 1, into);
}

} // namespace

namespace {

// The lines of one table dated in `period`, narrowed by the scope.
GroupedRead tableRead(const db::Connection &conn, const TradeLineTable &table,
                      const TradeScope &scope, const ledgers::Period &period,
                      const ledgers::IdRange *ids)
{
    GroupedRead r;
    r.from = ledgers::linesOf(table.table);
    r.key = scope.key;
    r.measures = readMeasures(conn, table.consignment, scope.withCost);
    // A table's lines belong to documents of its own type (reversals keep the type): the
    // type leads the header index (djlx, rq), so only those documents are looked at.
    r.where.add(QStringLiteral("b.djlx = ?"), {table.djlx});
    r.where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
    if (ids)
        r.where.add(ids->condition(QStringLiteral("a.id")));
    r.where.add(scope.filter.render());
    return r;
}

void addTable(db::Connection &conn, const TradeLineTable &table, const TradeScope &scope,
              const ledgers::IdRange *ids, GroupStrategy strategy, GroupedTotals &into)
{
    addRead(ledgers::readGrouped(conn, tableRead(conn, table, scope, scope.period, ids), strategy),
            table.sign, into);
}

// Every table of the kind, each cut into pieces of the period that `parts` readers read at
// once (ledgers::readGroupedTogether), two pieces a reader, so that the one that finishes
// first takes another while the others read: a year of sales on an SQLite file.
void addTablesInParts(db::Connection &conn, const TradeScope &scope, const ledgers::IdRange *ids,
                      int parts, GroupedTotals &into)
{
    std::vector<GroupedRead> reads;
    std::vector<double> signs;
    const std::vector<ledgers::Period> pieces = scope.period.split(2 * parts);
    for (const TradeLineTable &t : tradeLineTables(scope.kind)) {
        for (const ledgers::Period &piece : pieces) {
            reads.push_back(tableRead(conn, t, scope, piece, ids));
            signs.push_back(t.sign);
        }
    }
    if (!reads.empty())
        addRead(ledgers::readGroupedTogether(conn, reads, signs), 1, into);
}

// The totals rounded back to six places: sums of values of at most six decimals, which
// come out the same however their lines were cut and added up.
void roundTotals(GroupedTotals &totals)
{
    for (std::vector<double> &s : totals.sums)
        for (double &v : s)
            v = core::roundTo(v, core::QuantityDecimals);
}

} // namespace

TradeLinesUnion tradeLinesUnion(
    TradeKind kind, const ledgers::IdRange *ids,
    const std::function<QStringList(const TradeLineTable &)> &measures)
{
    TradeLinesUnion u;
    const std::vector<TradeLineTable> &tables = tradeLineTables(kind);
    if (tables.empty())
        return u;
    QStringList parts;
    QVariantList values;
    for (const TradeLineTable &t : tables) {
        const QStringList m = measures(t);
        QStringList columns{QStringLiteral("l.id"), QStringLiteral("l.spbm")};
        for (int i = 0; i < m.size(); ++i) {
            columns << (t.sign < 0 ? QStringLiteral("-(%1) AS m%2") : QStringLiteral("%1 AS m%2"))
                           .arg(m.at(i))
                           .arg(i);
        }
        QString part = QStringLiteral("SELECT %1 FROM %2 l").arg(columns.join(QStringLiteral(", ")),
                                                              t.table);
        if (ids) {
            const ledgers::SqlCondition c = ids->condition(QStringLiteral("l.id"));
            part += c.where();
            values << c.values();
        }
        parts << part;
        if (u.measures.isEmpty()) {
            for (int i = 0; i < m.size(); ++i)
                u.measures << QStringLiteral("a.m%1").arg(i);
        }
    }
    u.from = QStringLiteral("(%1) a JOIN prindx b ON b.id = a.id")
                 .arg(parts.join(QStringLiteral(" UNION ALL ")));
    // The union's values come first in the statement, then the conditions'.
    u.where.add(QStringLiteral("1 = 1"), values);
    // Only the documents of the tables' own types (reversals keep the type).
    QStringList marks;
    QVariantList types;
    for (const TradeLineTable &t : tables) {
        marks << QStringLiteral("?");
        types << t.djlx;
    }
    u.where.add(QStringLiteral("b.djlx IN (%1)").arg(marks.join(QStringLiteral(", "))), types);
    return u;
}

void addTradeMeasures(db::Connection &conn, const TradeLineTable &table, const TradeScope &scope,
                      GroupStrategy strategy, GroupedTotals &into)
{
    if (scope.key.isEmpty() || !scope.period.isValid())
        return;
    ledgers::IdRange ids;
    if (scope.narrowById) {
        ids = ledgers::periodIdRange(conn, scope.period);
        if (ids.isEmpty())
            return;
    }
    addTable(conn, table, scope, scope.narrowById ? &ids : nullptr, strategy, into);
}

GroupedTotals readTradeMeasures(db::Connection &conn, const TradeScope &scope,
                                GroupStrategy strategy)
{
    GroupedTotals totals;
    if (scope.key.isEmpty() || !scope.period.isValid())
        return totals;
    ledgers::IdRange ids;
    if (scope.narrowById) {
        ids = ledgers::periodIdRange(conn, scope.period);
        if (ids.isEmpty())
            return totals;
    }
    const ledgers::IdRange *narrow = scope.narrowById ? &ids : nullptr;
    if (scope.oneStatement) {
        addAllTables(conn, scope, narrow, strategy, totals);
        return totals;
    }
    const int parts = strategy == GroupStrategy::Logic ? db::ConcurrentReads::parts(conn) : 1;
    if (parts > 1) {
        addTablesInParts(conn, scope, narrow, parts, totals);
    } else {
        for (const TradeLineTable &t : tradeLineTables(scope.kind))
            addTable(conn, t, scope, narrow, strategy, totals);
    }
    roundTotals(totals);
    return totals;
}

void preferFastestRead(const db::Connection &conn, TradeScope &scope)
{
    const bool server = conn.backend() == db::Backend::Postgres;
    scope.oneStatement = server;
    scope.narrowById = server;
}

GroupedTotals readTradeMeasures(db::Connection &conn, const TradeScope &scope)
{
    return readTradeMeasures(conn, scope, ledgers::preferredStrategy(conn));
}

} // namespace statistics
