/*
 * Builds two tables of trade totals, one row per code of a dimension (goods, partners, warehouses,
 * handlers or departments): TradeStatistics for purchases or sales with average prices, and
 * SalesRanking for sales with cost and profit. Each read takes a read snapshot, sets up the
 * measure columns, and loads the dimension's rows. It then reads the net measures keyed by the
 * dimension through readTradeMeasures, using the read preferFastestRead picks. A vector sends each
 * TradeMeasure to its column, and the table is finished. Averages are derived from the finished
 * values.
 */
#include "statistics/trade_statistics.h"

#include "db/connection.h"
#include "ledgers/read_snapshot.h"

namespace statistics {

using ledgers::StatisticsTable;

// Gives the code column's caption, the name column's caption and the short noun; None gives an
// empty DimensionInfo.
DimensionInfo dimensionInfo(Dimension dimension)
{
    switch (dimension) {
    case Dimension::Goods:
        return {QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("商品")};
    case Dimension::Partner:
        return {QStringLiteral("单位编码"), QStringLiteral("单位名称"), QStringLiteral("单位")};
    case Dimension::Warehouse:
        return {QStringLiteral("仓库编码"), QStringLiteral("仓库名称"), QStringLiteral("仓库")};
    case Dimension::Handler:
        return {QStringLiteral("员工编码"), QStringLiteral("员工名称"), QStringLiteral("员工")};
    case Dimension::Department:
        return {QStringLiteral("部门编码"), QStringLiteral("部门名称"), QStringLiteral("部门")};
    case Dimension::None:
        break;
    }
    return {};
}

// The field names in the order loadDimensionRows selects its eight columns: code, name, a third
// text (category for goods, dq for partners, the code again for departments, otherwise ''), then
// the goods' spgg, spxh, spcd, sptm and fl.
const QStringList &dimensionTextFields()
{
    static const QStringList fields{QStringLiteral("bm"),   QStringLiteral("mc"),
                                    QStringLiteral("bm1"),  QStringLiteral("spgg"),
                                    QStringLiteral("spxh"), QStringLiteral("spcd"),
                                    QStringLiteral("sptm"), QStringLiteral("fl")};
    return fields;
}

void loadDimensionRows(db::Connection &conn, StatisticsTable &table, Dimension dimension)
{
    // Every dimension reads all the text columns; the goods' own are empty elsewhere.
    const QString noGoods = QStringLiteral(", '', '', '', '', ''");
    QString sql;
    switch (dimension) {
    // Goods, partners and handlers list only rows with zz = 0; warehouses and departments list
    // every row.
    case Dimension::Goods:
        sql = QStringLiteral("SELECT spbm, spmc, coalesce(fl, ''), spgg, spxh, spcd, sptm, fl "
                             "FROM spbm WHERE zz = 0 ORDER BY spbm");
        break;
    case Dimension::Partner:
        sql = QStringLiteral("SELECT dwbm, dwmc, coalesce(dq, '')%1 FROM wldwbm WHERE zz = 0 "
                             "ORDER BY dwbm").arg(noGoods);
        break;
    case Dimension::Warehouse:
        sql = QStringLiteral("SELECT ckbm, ckmc, ''%1 FROM ckbm ORDER BY ckbm").arg(noGoods);
        break;
    case Dimension::Handler:
        sql = QStringLiteral("SELECT YGBM, YGMC, ''%1 FROM ygbm WHERE ZZ = 0 ORDER BY YGBM")
                  .arg(noGoods);
        break;
    case Dimension::Department:
        sql = QStringLiteral("SELECT bmbm, bmmc, bmbm%1 FROM bmbm ORDER BY bmbm").arg(noGoods);
        break;
    case Dimension::None:
        return;
    }
    table.loadRows(conn, sql);
}

namespace {

// Only handler and department tables get the extra row added by addOtherRow.
bool hasOtherRow(Dimension d)
{
    return d == Dimension::Handler || d == Dimension::Department;
}

} // namespace

TradeStatistics TradeStatistics::read(db::Connection &conn, Dimension dimension, TradeKind kind,
                                      const ledgers::Period &period,
                                      const ledgers::DocumentFilter &filter)
{
    const ledgers::ReadSnapshot snapshot(conn);
    TradeStatistics s;
    StatisticsTable &t = s.table;
    // Columns are added before rows are loaded, and the returned indices are kept for setValue
    // below. Quantity and the averages have six decimals, amounts two.
    s.quantity = t.addMeasure(QStringLiteral("jhsl"), 6);
    s.average = t.addMeasure(QStringLiteral("jhjj"), 6);
    s.amount = t.addMeasure(QStringLiteral("jhje"), 2);
    s.tax = t.addMeasure(QStringLiteral("se"), 2);
    s.inclusiveAverage = t.addMeasure(QStringLiteral("hsdj"), 6);
    s.inclusive = t.addMeasure(QStringLiteral("hsje"), 2);
    // A None dimension or kind returns the columns with no rows.
    if (dimension == Dimension::None || kind == TradeKind::None)
        return s;
    loadDimensionRows(conn, t, dimension);
    if (hasOtherRow(dimension))
        t.addOtherRow();

    TradeScope scope;
    scope.kind = kind;
    scope.key = keyExpression(dimension);
    scope.period = period;
    scope.filter = filter;
    // Without cost, readTradeMeasures skips the lines' cost expression.
    scope.withCost = false;  // no cost or profit shown here
    preferFastestRead(conn, scope);
    // -1 leaves Amount, Discount, Cost and Profit unshown; the amount column jhje takes
    // DiscountedAmount, the amount after discount.
    std::vector<int> into(size_t(TradeMeasureCount), -1);
    into[Quantity] = s.quantity;
    into[DiscountedAmount] = s.amount;
    into[Tax] = s.tax;
    into[TaxInclusive] = s.inclusive;
    t.addTotals(readTradeMeasures(conn, scope), into);
    t.finish();
    // The averages run after finish, so they divide the finished amounts by the finished
    // quantities at six decimals, e.g. 100.00 over 3 for about 33.333333 a unit.
    for (int r = 0; r < t.rowCount(); ++r) {
        const double sl = t.value(r, s.quantity);
        t.setValue(r, s.average, StatisticsTable::ratio(t.value(r, s.amount), sl, 6));
        t.setValue(r, s.inclusiveAverage, StatisticsTable::ratio(t.value(r, s.inclusive), sl, 6));
    }
    return s;
}

// Gives the same six names, in the same order, as the constructor adds its columns.
QStringList SalesRanking::measureFields()
{
    return {QStringLiteral("sl"),   QStringLiteral("zkje"), QStringLiteral("se"),
            QStringLiteral("hsje"), QStringLiteral("cbje"), QStringLiteral("lr")};
}

SalesRanking::SalesRanking()
{
    quantity = table.addMeasure(QStringLiteral("sl"), 6);
    amount = table.addMeasure(QStringLiteral("zkje"), 2);
    tax = table.addMeasure(QStringLiteral("se"), 2);
    inclusive = table.addMeasure(QStringLiteral("hsje"), 2);
    cost = table.addMeasure(QStringLiteral("cbje"), 2);
    profit = table.addMeasure(QStringLiteral("lr"), 2);
}

void SalesRanking::addTotals(const ledgers::GroupedTotals &totals)
{
    // Unlike TradeStatistics, Cost and Profit are shown too; Amount and Discount stay at -1.
    std::vector<int> into(size_t(TradeMeasureCount), -1);
    into[Quantity] = quantity;
    into[DiscountedAmount] = amount;
    into[Tax] = tax;
    into[TaxInclusive] = inclusive;
    into[Cost] = cost;
    into[Profit] = profit;
    table.addTotals(totals, into);
}

SalesRanking SalesRanking::read(db::Connection &conn, Dimension dimension,
                                const ledgers::Period &period,
                                const ledgers::DocumentFilter &filter)
{
    const ledgers::ReadSnapshot snapshot(conn);
    SalesRanking s;
    if (dimension == Dimension::None)
        return s;
    loadDimensionRows(conn, s.table, dimension);
    if (hasOtherRow(dimension))
        s.table.addOtherRow();
    // The kind is always Sales, and withCost keeps its default true so that cost and profit are
    // read; no averages are derived here.
    TradeScope scope;
    scope.kind = TradeKind::Sales;
    scope.key = keyExpression(dimension);
    scope.period = period;
    scope.filter = filter;
    preferFastestRead(conn, scope);
    s.addTotals(readTradeMeasures(conn, scope));
    s.table.finish();
    return s;
}

} // namespace statistics
