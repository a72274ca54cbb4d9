#include "statistics/trade_measures.h"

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

QStringList readMeasures(const db::Connection &conn, bool consignment)
{
    const QString cost = conn.dialect().round(QStringLiteral("a.cbjj * a.sl"), 2);
    if (consignment)
        return {QStringLiteral("a.sl"), QStringLiteral("a.je"), QStringLiteral("a.je"),
                QStringLiteral("0"),    QStringLiteral("a.je"), cost};
    return {QStringLiteral("a.sl"), QStringLiteral("a.je"),   QStringLiteral("a.zkje"),
            QStringLiteral("a.sj"), QStringLiteral("a.hsje"), cost};
}

} // namespace

namespace {

void addTable(db::Connection &conn, const TradeLineTable &table, const TradeScope &scope,
              const ledgers::IdRange *ids, GroupStrategy strategy, GroupedTotals &into)
{
    GroupedRead r;
    r.from = ledgers::linesOf(table.table);
    r.key = scope.key;
    r.measures = readMeasures(conn, table.consignment);
    r.where.add(scope.period.within(QStringLiteral("b.rq")), scope.period.withinValues());
    if (ids)
        r.where.add(ids->condition(QStringLiteral("a.id")));
    r.where.add(scope.filter.render());
    const GroupedTotals read = ledgers::readGrouped(conn, r, strategy);
    const double sign = table.sign;
    std::vector<double> values(size_t(TradeMeasureCount), 0.0);
    for (int k = 0; k < read.size(); ++k) {
        const std::vector<double> &s = read.sums[size_t(k)];
        values[Quantity] = sign * s[RSl];
        values[Amount] = sign * s[RJe];
        values[Discount] = sign * (s[RJe] - s[RZkje]);
        values[DiscountedAmount] = sign * s[RZkje];
        values[Tax] = sign * s[RSj];
        values[TaxInclusive] = sign * s[RHsje];
        values[Cost] = sign * s[RCost];
        values[Profit] = sign * (s[RZkje] - s[RCost]);
        into.add(read.keys.at(k), values);
    }
}

} // namespace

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
    for (const TradeLineTable &t : tradeLineTables(scope.kind))
        addTable(conn, t, scope, scope.narrowById ? &ids : nullptr, strategy, totals);
    return totals;
}

GroupedTotals readTradeMeasures(db::Connection &conn, const TradeScope &scope)
{
    return readTradeMeasures(conn, scope, ledgers::preferredStrategy(conn));
}

} // namespace statistics
