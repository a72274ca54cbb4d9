/*
 * Builds per-goods statistics tables (stock movements of a period, purchases and sales against
 * stock, the spread over warehouses and the sellers' ratios) and writes the selected-goods flag.
 * Each reader holds a read snapshot, adds its measures, loads one row per active goods (zz = 0)
 * and starts kcsl from today's warehouse quantities. It then adds the sums per goods from
 * StockMovementSums and the grouped line reads, and calls finish(). Only after that does it derive
 * the closing, opening, averages or ratios row by row. The closing stock is always today's stock
 * less the net movement dated after the period end.
 */
#include "statistics/stock_statistics.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/dialect_sql.h"
#include "db/row_stream.h"
#include "statistics/stock_movement_sums.h"
#include "ledgers/sql_condition.h"
#include "ledgers/stock_movements.h"
#include "ledgers/read_snapshot.h"

#include <QSqlQuery>

namespace statistics {

using ledgers::GroupedRead;
using ledgers::GroupedTotals;
using ledgers::Period;
using ledgers::SqlCondition;
using ledgers::StatisticsTable;

namespace {

// A sales line table and the sign its quantities are added with: +1 for sales and retail, -1 for
// their returns.
struct SignedTable
{
    const char *table;
    int sign;
};
// Sales and retail less their returns.
constexpr SignedTable SalesTables[] = {{"xsd", 1}, {"xsthd", -1}, {"lsd", 1}, {"lsthd", -1}};

// Decimals for quantity measures and for amount measures; q6 and q2 round derived values to these.
constexpr int Qty = core::QuantityDecimals;
constexpr int Amt = core::AmountDecimals;

// Rounds a derived quantity to Qty decimals, so that a difference of rounded sums keeps the
// table's precision.
double q6(double v)
{
    return core::roundTo(v, Qty);
}
// Rounds a derived amount to Amt decimals (cents), like q6 does for quantities.
double q2(double v)
{
    return core::roundTo(v, Amt);
}

// The lines of `table` dated within the period, of one warehouse (the header's ckbm) or
// all; narrowed to the period's ids, which the line tables' keys begin with.
SqlCondition periodLines(const Period &period, const ledgers::IdRange &ids,
                         const QString &warehouse)
{
    // Three parts: the header date b.rq within the period with its bound values, the line id a.id
    // within `ids`, and b.ckbm only when a warehouse is given. An empty warehouse therefore means
    // every warehouse.
    SqlCondition where;
    where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
    where.add(ids.condition(QStringLiteral("a.id")));
    if (!warehouse.isEmpty())
        where.add(QStringLiteral("b.ckbm = ?"), {warehouse});
    return where;
}

// The sums per goods of a line table's lines under `where`, of its own document types.
GroupedTotals groupedLines(db::Connection &conn, const QString &table, const QStringList &measures,
                           const SqlCondition &where)
{
    // `where` is copied into the read before lineTypes is added, so the caller's condition stays
    // reusable for other tables.
    GroupedRead read;
    read.from = ledgers::linesOf(table);
    read.key = QStringLiteral("a.spbm");
    read.measures = measures;
    read.where = where;
    read.where.add(lineTypes(table));
    return ledgers::readGrouped(conn, read, ledgers::preferredStrategy(conn));
}

} // namespace

// Sums sptz.sl per spbm; with an empty warehouse every warehouse row of a goods is added together.
GroupedTotals currentStock(db::Connection &conn, const QString &warehouse)
{
    GroupedRead read;
    read.from = QStringLiteral("sptz a");
    read.key = QStringLiteral("a.spbm");
    read.measures = {QStringLiteral("a.sl")};
    if (!warehouse.isEmpty())
        read.where.add(QStringLiteral("a.ckbm = ?"), {warehouse});
    return ledgers::readGrouped(conn, read, ledgers::preferredStrategy(conn));
}

// ---------------------------------------------------------------------------------------

StockMovementStatistics readStockMovementStatistics(db::Connection &conn, const Period &period,
                                                    const QString &warehouse)
{
    // Lives until the function returns, so every read below runs while it is held.
    const ledgers::ReadSnapshot snapshot(conn);
    StockMovementStatistics s;
    StatisticsTable &t = s.table;
    // Only company-wide are amounts shown: spbm.kcje has no value per warehouse, so with one
    // chosen kcje and kcje0 stay 0.
    s.amountsShown = warehouse.isEmpty();
    const auto &kinds = ledgers::stockMovementKinds();

    // addMeasure returns the measure's index. kindSl and kindJe hold the indices of each kind in
    // the order of stockMovementKinds(), which is the order of g.sl and g.amount read below.
    const int kcsl0 = t.addMeasure(QStringLiteral("kcsl0"), Qty);
    const int kcje0 = t.addMeasure(QStringLiteral("kcje0"), Amt);
    std::vector<int> kindSl;
    std::vector<int> kindJe;
    for (const ledgers::StockMovementKind &k : kinds) {
        kindSl.push_back(t.addMeasure(k.key, Qty));
        kindJe.push_back(t.addMeasure(k.key + QStringLiteral("je"), Amt));
    }
    const int rk1 = t.addMeasure(QStringLiteral("rk1"), Qty);
    const int rkje1 = t.addMeasure(QStringLiteral("rkje1"), Amt);
    const int ck1 = t.addMeasure(QStringLiteral("ck1"), Qty);
    const int ckje1 = t.addMeasure(QStringLiteral("ckje1"), Amt);
    const int kcsl = t.addMeasure(QStringLiteral("kcsl"), Qty);
    const int kcje = t.addMeasure(QStringLiteral("kcje"), Amt);
    const int rkck0 = t.addMeasure(QStringLiteral("rkck0"), Qty);
    const int rkckje0 = t.addMeasure(QStringLiteral("rkckje0"), Amt);

    {
        // Streams the active goods in the dialect's order of codes. Columns 0 to 6 become the row
        // texts and column 7, today's value, is written to kcje.
        db::RowStream rows(conn, QStringLiteral("SELECT spbm, spmc, spgg, spxh, spcd, sptm, fl, "
                                                "kcje FROM spbm WHERE zz = 0 ORDER BY %1")
                                     .arg(db::orderKey(conn.dialect(), QStringLiteral("spbm"))));
        while (rows.next()) {
            QStringList texts;
            texts.reserve(7);
            for (int c = 0; c < 7; ++c)
                texts << rows.toString(c);
            const int row = t.addRow(texts);
            if (s.amountsShown)
                t.setValue(row, kcje, rows.toDouble(7));
        }
    }
    // kcsl starts as today's quantity; the loop after finish() rolls it back to the period end.
    t.addTotals(currentStock(conn, warehouse), {kcsl});

    StockMovementSums moves;
    // Sized by the goods listed, so the sums are not regrown while the read meets them.
    moves.reserve(size_t(t.rowCount()));
    moves.read(conn, period, warehouse);
    for (const ledgers::GoodsMovements &g : moves.goods()) {
        const int row = t.find(g.spbm);
        if (row < 0)
            continue;  // retired or unknown goods are not listed
        for (size_t k = 0; k < kinds.size(); ++k) {
            t.addToRow(row, kindSl[k], g.sl[k]);
            t.addToRow(row, kindJe[k], g.amount[k]);
        }
        t.addToRow(row, rk1, g.inSl);
        t.addToRow(row, rkje1, g.inAmount);
        t.addToRow(row, ck1, g.outSl);
        t.addToRow(row, ckje1, g.outAmount);
        t.addToRow(row, rkck0, g.laterSl);
        t.addToRow(row, rkckje0, g.laterAmount);
    }
    // Sums are complete here; the derived columns below read them through value().
    t.finish();

    // Closing = today less the net after the end; opening = closing less the period's in plus its
    // out. For example, today 100 with 30 net later gives closing 70, and with in 50 and out 20
    // the opening is 70 - 50 + 20 = 40.
    for (int r = 0; r < t.rowCount(); ++r) {
        const double closingSl = q6(t.value(r, kcsl) - t.value(r, rkck0));
        t.setValue(r, kcsl, closingSl);
        t.setValue(r, kcsl0, q6(closingSl - t.value(r, rk1) + t.value(r, ck1)));
        if (s.amountsShown) {
            // The same roll-back for values. It runs company-wide only, because with a warehouse
            // kcje holds no value to roll back.
            const double closingJe = q2(t.value(r, kcje) - t.value(r, rkckje0));
            t.setValue(r, kcje, closingJe);
            t.setValue(r, kcje0, q2(closingJe - t.value(r, rkje1) + t.value(r, ckje1)));
        }
    }
    return s;
}

// ---------------------------------------------------------------------------------------

TradeStockStatistics readTradeStockStatistics(db::Connection &conn, const Period &period,
                                              const QString &warehouse, GoodsScope scope)
{
    const ledgers::ReadSnapshot snapshot(conn);
    TradeStockStatistics s;
    StatisticsTable &t = s.table;
    // As in the movement statistics, values only company-wide.
    s.amountsShown = warehouse.isEmpty();
    const int jh1 = t.addMeasure(QStringLiteral("jh1"), Qty);
    const int jhje1 = t.addMeasure(QStringLiteral("jhje1"), Amt);
    const int jhjj = t.addMeasure(QStringLiteral("jhjj"), Qty);
    const int xs1 = t.addMeasure(QStringLiteral("xs1"), Qty);
    const int xsje1 = t.addMeasure(QStringLiteral("xsje1"), Amt);
    const int xsjj = t.addMeasure(QStringLiteral("xsjj"), Qty);
    const int cbje = t.addMeasure(QStringLiteral("cbje"), Amt);
    const int ml = t.addMeasure(QStringLiteral("ml"), Amt);
    const int kcsl = t.addMeasure(QStringLiteral("kcsl"), Qty);
    const int kcje = t.addMeasure(QStringLiteral("kcje"), Amt);
    const int kcjj = t.addMeasure(QStringLiteral("kcjj"), Qty);
    const int rkck0 = t.addMeasure(QStringLiteral("rkck0"), Qty);
    const int rkckje0 = t.addMeasure(QStringLiteral("rkckje0"), Amt);

    {
        // The selected-goods scope adds tjbz = 1, so only the ticked active goods get rows; both
        // queries order plainly by spbm.
        db::Rows q = conn.exec(scope == GoodsScope::SelectedGoods
                                    ? QStringLiteral("SELECT spbm, spmc, kcje FROM spbm "
                                                     "WHERE zz = 0 AND tjbz = 1 ORDER BY spbm")
                                    : QStringLiteral("SELECT spbm, spmc, kcje FROM spbm "
                                                     "WHERE zz = 0 ORDER BY spbm"));
        while (q.next()) {
            const int row = t.addRow({q.value(0).toString(), q.value(1).toString()});
            if (s.amountsShown)
                t.setValue(row, kcje, q.value(2).toDouble());
        }
    }
    // No goods listed: the empty table is returned and no movement or settlement is read.
    if (t.rowCount() == 0)
        return s;
    t.addTotals(currentStock(conn, warehouse), {kcsl});

    // Purchases and sales within the period and the movements after it, in one read of
    // each line table; the consignment settlements (no stock moved) beside it.
    StockMovementSums moves;
    moves.reserve(size_t(t.rowCount()));
    // With `discounted`, the purchase and sales amounts come from the lines' discounted amounts
    // (zkje), not the statistics amounts.
    moves.read(conn, period.start(), period.end(), warehouse, ledgers::GroupStrategy::Logic, true);
    // Maps a kind key to its position in sl, amount and the discounted sums.
    const auto index = [](const char *key) {
        return ledgers::stockMovementKindIndex(QString::fromLatin1(key));
    };
    const int jhd = index("jhd"), jhthd = index("jhthd");
    // Sales and retail add, and their returns subtract, in quantity, sold amount and cost alike.
    const std::pair<int, int> sales[] = {
        {index("xsd"), 1}, {index("xsthd"), -1}, {index("lsd"), 1}, {index("lsthd"), -1}};
    for (int g = 0; g < int(moves.goods().size()); ++g) {
        const ledgers::GoodsMovements &m = moves.goods()[size_t(g)];
        const int row = t.find(m.spbm);
        if (row < 0)
            continue;
        // Net purchases: purchase quantity less purchase returns, valued at their discounted
        // amounts.
        t.addToRow(row, jh1, m.sl[size_t(jhd)] - m.sl[size_t(jhthd)]);
        t.addToRow(row, jhje1, moves.discounted(g, jhd) - moves.discounted(g, jhthd));
        for (const auto &[kind, sign] : sales) {
            t.addToRow(row, xs1, sign * m.sl[size_t(kind)]);
            t.addToRow(row, xsje1, sign * moves.discounted(g, kind));
            // A sales kind's statistics amount is its cost, so cbje is the signed sum of those
            // amounts.
            t.addToRow(row, cbje, sign * m.amount[size_t(kind)]);
        }
        t.addToRow(row, rkck0, m.laterSl);
        t.addToRow(row, rkckje0, m.laterAmount);
    }
    // The consignment settlement lines give quantity, cost (sl x cbjj rounded to cents per line,
    // in SQL) and settled amount. These go to xs1, cbje and xsje1 in that order, each added with
    // +1.
    const ledgers::IdRange ids = ledgers::periodIdRange(conn, period);
    const QString cost = conn.dialect().round(QStringLiteral("a.sl * a.cbjj"), Amt);
    // Consignment settlements sell at the settled amount; they move no stock.
    t.addTotals(groupedLines(conn, QStringLiteral("wtjs"),
                             {QStringLiteral("a.sl"), cost, QStringLiteral("a.je")},
                             periodLines(period, ids, warehouse)),
                {xs1, cbje, xsje1}, +1);
    t.finish();

    for (int r = 0; r < t.rowCount(); ++r) {
        // Averages divide the rounded sums. Gross profit is sold amount less cost: for example
        // 1000 sold at a cost of 800 gives ml 200.
        t.setValue(r, jhjj, StatisticsTable::ratio(t.value(r, jhje1), t.value(r, jh1), Qty, Qty));
        t.setValue(r, xsjj, StatisticsTable::ratio(t.value(r, xsje1), t.value(r, xs1), Qty, Qty));
        t.setValue(r, ml, q2(t.value(r, xsje1) - t.value(r, cbje)));
        // Same roll-back as the movement statistics: closing = today less the net after the end.
        const double closingSl = q6(t.value(r, kcsl) - t.value(r, rkck0));
        t.setValue(r, kcsl, closingSl);
        if (s.amountsShown) {
            const double closingJe = q2(t.value(r, kcje) - t.value(r, rkckje0));
            t.setValue(r, kcje, closingJe);
            // Average cost of the closing stock, only where a closing value exists.
            t.setValue(r, kcjj, StatisticsTable::ratio(closingJe, closingSl, Qty, Qty));
        }
    }
    return s;
}

std::vector<GoodsSelectionRow> readGoodsSelection(db::Connection &conn)
{
    // Every active goods in code order; a tjbz other than 0 reads as selected.
    std::vector<GoodsSelectionRow> rows;
    db::Rows q = conn.exec(QStringLiteral(
        "SELECT spbm, spmc, spgg, tjbz FROM spbm WHERE zz = 0 ORDER BY spbm"));
    while (q.next())
        rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toInt() != 0});
    return rows;
}

void setGoodsSelected(db::Connection &conn, const QString &spbm, bool selected)
{
    // Saves lock the goods rows of their lines; a tick waiting behind them can be the one
    // the server picks to end a deadlock. It is run again, like a save.
    db::runInWriteTransaction(conn, [&] {
        // Writes 1 or 0, whatever the flag held before.
        conn.execute(QStringLiteral("UPDATE spbm SET tjbz = ? WHERE spbm = ?"),
                     {selected ? 1 : 0, spbm});
        return true;
    });
}

void clearGoodsSelection(db::Connection &conn)
{
    // Saves change goods rows while this runs. One statement over every goods row would hold
    // them all at once, taken in whatever order the table is read, and meet a save holding
    // one of them and waiting for another. So: only the rows that are set, each by its own
    // statement in the order of their codes, a few rows to a short transaction that is run
    // again, like a save, when it meets a deadlock anyway. Nothing set: nothing written,
    // and no write lock taken.
    QStringList codes;
    db::Rows q = conn.exec(
        QStringLiteral("SELECT spbm FROM spbm WHERE zz = 0 AND tjbz <> 0 ORDER BY spbm"));
    while (q.next())
        codes << q.value(0).toString();
    // Ends the read of the codes before the first write transaction opens.
    q.finish();
    // For example, 120 set codes run as three transactions of 50, 50 and 20 goods.
    constexpr int rowsPerTransaction = 50;
    for (int from = 0; from < codes.size(); from += rowsPerTransaction) {
        const QStringList part = codes.mid(from, rowsPerTransaction);
        db::runInWriteTransaction(conn, [&] {
            // The WHERE checks zz and tjbz again, so a goods cleared or retired since the codes
            // were read is not written.
            for (const QString &spbm : part)
                conn.execute(QStringLiteral("UPDATE spbm SET tjbz = 0 "
                                            "WHERE spbm = ? AND zz = 0 AND tjbz <> 0"),
                             {spbm});
            return true;
        });
    }
}

// ---------------------------------------------------------------------------------------

namespace {

// Adds hj, plus wtjs for sales only; otherwise d.consignment stays -1. The warehouse columns are
// loaded from ckbm before the goods rows.
WarehouseDistribution distributionRows(db::Connection &conn, bool sales)
{
    WarehouseDistribution d;
    d.total = d.table.addMeasure(QStringLiteral("hj"), Qty);
    if (sales)
        d.consignment = d.table.addMeasure(QStringLiteral("wtjs"), Qty);
    d.warehouses.load(conn, QStringLiteral("SELECT ckbm, ckmc FROM ckbm ORDER BY ckbm"), d.table,
                      Qty);
    d.table.loadRows(conn, QStringLiteral("SELECT spbm, spmc, spgg, spxh, spcd, sptm, fl "
                                          "FROM spbm WHERE zz = 0 ORDER BY spbm"));
    return d;
}

// Adds a quantity of a goods in a warehouse to its column and to the total.
void addToWarehouse(WarehouseDistribution &d, const QString &spbm, const QString &ckbm,
                    double sl)
{
    // Goods without a row are dropped. A warehouse without a column (measureOrAdd below 0) still
    // counts in the total.
    const int row = d.table.find(spbm);
    if (row < 0)
        return;
    const int column = d.warehouses.measureOrAdd(ckbm, d.table, Qty);
    if (column >= 0)
        d.table.addToRow(row, column, sl);
    d.table.addToRow(row, d.total, sl);
}

} // namespace

// Today's quantity per warehouse row. The code is trimmed so that a padded ckbm meets its
// warehouse column.
WarehouseDistribution readStockDistribution(db::Connection &conn)
{
    const ledgers::ReadSnapshot snapshot(conn);
    WarehouseDistribution d = distributionRows(conn, false);
    db::Rows q = conn.exec(QStringLiteral("SELECT spbm, ckbm, sl FROM sptz"));
    while (q.next())
        addToWarehouse(d, q.value(0).toString(), q.value(1).toString().trimmed(),
                       q.value(2).toDouble());
    d.table.finish();
    return d;
}

WarehouseDistribution readSalesDistribution(db::Connection &conn, const Period &period)
{
    const ledgers::ReadSnapshot snapshot(conn);
    WarehouseDistribution d = distributionRows(conn, true);
    // No warehouse filter: every warehouse gets its own column.
    const ledgers::IdRange ids = ledgers::periodIdRange(conn, period);
    const SqlCondition where = periodLines(period, ids, {});
    const db::Dialect &dialect = conn.dialect();
    // Both codes go through the dialect's group key before being used in GROUP BY.
    const QString spbm = db::groupKey(dialect, QStringLiteral("a.spbm"));
    const QString ckbm = db::groupKey(dialect, QStringLiteral("b.ckbm"));
    for (const auto &[table, sign] : SalesTables) {
        SqlCondition lines = where;
        lines.add(lineTypes(QString::fromLatin1(table)));
        const QString from = ledgers::linesOf(QString::fromLatin1(table));
        // The database groups per goods and warehouse; `continue` skips the streamed read of the
        // same table.
        if (ledgers::preferredStrategy(conn) == ledgers::GroupStrategy::Database) {
            db::Rows q = conn.exec(QStringLiteral("SELECT %1, %2, SUM(a.sl) FROM %3 WHERE %4 "
                                                   "GROUP BY %1, %2")
                                        .arg(spbm, ckbm, from, lines.text()),
                                    lines.values());
            while (q.next())
                addToWarehouse(d, q.value(0).toString(), q.value(1).toString().trimmed(),
                               sign * q.value(2).toDouble());
            continue;
        }
        // Every line forward, its goods and warehouse found once per pair of codes.
        db::RowStream rows(conn,
                           QStringLiteral("SELECT a.spbm, b.ckbm, a.sl FROM %1 WHERE %2")
                               .arg(from, lines.text()),
                           lines.values());
        // Caches row and column per raw pair of codes, joined by the 0x1f separator. A goods
        // without a row is cached as -1, so its later lines are skipped without a lookup; trimming
        // and lookups happen only on a cache miss.
        QHash<QByteArray, std::pair<int, int>> cells;  // codes -> row, column
        while (rows.next()) {
            QByteArray codes(rows.text(0), rows.textSize(0));
            codes.append('\x1f').append(rows.text(1), rows.textSize(1));
            auto it = cells.constFind(codes);
            if (it == cells.constEnd()) {
                const int row = d.table.find(rows.toString(0));
                const int column =
                    row < 0 ? -1 : d.warehouses.measureOrAdd(rows.toString(1).trimmed(), d.table, Qty);
                it = cells.insert(codes, {row, column});
            }
            const auto [row, column] = it.value();
            if (row < 0)
                continue;
            const double sl = sign * rows.toDouble(2);
            if (column >= 0)
                d.table.addToRow(row, column, sl);
            d.table.addToRow(row, d.total, sl);
        }
    }
    // Settled consignments are added to wtjs and to hj, but to no warehouse column.
    const GroupedTotals settled = groupedLines(conn, QStringLiteral("wtjs"),
                                               {QStringLiteral("a.sl")}, where);
    d.table.addTotals(settled, {d.consignment});
    d.table.addTotals(settled, {d.total});
    d.table.finish();
    return d;
}

// ---------------------------------------------------------------------------------------

const QStringList &sellerBaseCaptions()
{
    // In the order of SellerBase, so a base's value indexes its caption.
    static const QStringList captions{QStringLiteral("期初库存+本期购进"),
                                      QStringLiteral("期初库存+本期入库"),
                                      QStringLiteral("本期购进"), QStringLiteral("本期入库"),
                                      QStringLiteral("期末库存")};
    return captions;
}

SellerStatistics readSellerStatistics(db::Connection &conn, const Period &period,
                                      const QString &warehouse)
{
    const ledgers::ReadSnapshot snapshot(conn);
    SellerStatistics s;
    StatisticsTable &t = s.table;
    const int kcsl = t.addMeasure(QStringLiteral("kcsl"), Qty);
    const int rkck0 = t.addMeasure(QStringLiteral("rkck0"), Qty);
    const int rkck1 = t.addMeasure(QStringLiteral("rkck1"), Qty);
    const int xs1 = t.addMeasure(QStringLiteral("xs1"), Qty);
    const int jh1 = t.addMeasure(QStringLiteral("jh1"), Qty);
    // js and bl keep no index here; applySellerBase finds them by name.
    t.addMeasure(QStringLiteral("js"), Qty);
    t.addMeasure(QStringLiteral("bl"), Amt);
    t.loadRows(conn, QStringLiteral("SELECT spbm, spmc FROM spbm WHERE zz = 0 ORDER BY spbm"));
    // No goods: nothing is read and the bases are not applied.
    if (t.rowCount() == 0)
        return s;
    t.addTotals(currentStock(conn, warehouse), {kcsl});

    const auto index = [](const char *key) {
        return size_t(ledgers::stockMovementKindIndex(QString::fromLatin1(key)));
    };
    const size_t jhd = index("jhd"), jhthd = index("jhthd"), xsd = index("xsd"),
                 xsthd = index("xsthd"), lsd = index("lsd"), lsthd = index("lsthd");
    StockMovementSums moves;
    moves.reserve(size_t(t.rowCount()));
    moves.read(conn, period, warehouse);
    for (const ledgers::GoodsMovements &g : moves.goods()) {
        const int row = t.find(g.spbm);
        if (row < 0)
            continue;
        // rkck1 is the period's net movement, in less out; rkck0 is what follows the end.
        t.addToRow(row, rkck0, g.laterSl);
        t.addToRow(row, rkck1, g.inSl - g.outSl);
        t.addToRow(row, jh1, g.sl[jhd] - g.sl[jhthd]);
        t.addToRow(row, xs1, g.sl[xsd] - g.sl[xsthd] + g.sl[lsd] - g.sl[lsthd]);
    }
    const ledgers::IdRange ids = ledgers::periodIdRange(conn, period);
    // Consignment settlements count as sales in xs1.
    t.addTotals(groupedLines(conn, QStringLiteral("wtjs"), {QStringLiteral("a.sl")},
                             periodLines(period, ids, warehouse)),
                {xs1});
    t.finish();
    // Fills js and bl with the first base; a caller can apply another base to the same table
    // later.
    applySellerBase(t, SellerBase::OpeningPlusPurchases);
    return s;
}

double sellerBase(SellerBase base, double kcsl, double rkck0, double rkck1, double xs1, double jh1)
{
    switch (base) {
    case SellerBase::OpeningPlusPurchases:
        // kcsl - rkck0 is the closing stock, and less rkck1 it is the opening. For example, kcsl
        // 100, rkck0 10, rkck1 20 and jh1 15 give closing 90, opening 70 and a base of 85.
        return q6(kcsl - rkck0 - rkck1 + jh1);
    case SellerBase::OpeningPlusReceipts:
        // As the choice has always computed it: the closing stock plus the net sales.
        return q6(kcsl - rkck0 + xs1);
    case SellerBase::Purchases:
        return jh1;
    case SellerBase::Receipts:
        // The period's net movement, receipts less issues.
        return rkck1;
    case SellerBase::Closing:
        return q6(kcsl - rkck0);
    }
    // Reached only for a value outside the listed cases.
    return 0;
}

void applySellerBase(StatisticsTable &t, SellerBase base)
{
    // Measures are found by name, so any table carrying these seven names works, such as the one
    // readSellerStatistics builds.
    const int kcsl = t.measureIndex(QStringLiteral("kcsl"));
    const int rkck0 = t.measureIndex(QStringLiteral("rkck0"));
    const int rkck1 = t.measureIndex(QStringLiteral("rkck1"));
    const int xs1 = t.measureIndex(QStringLiteral("xs1"));
    const int jh1 = t.measureIndex(QStringLiteral("jh1"));
    const int js = t.measureIndex(QStringLiteral("js"));
    const int bl = t.measureIndex(QStringLiteral("bl"));
    for (int r = 0; r < t.rowCount(); ++r) {
        const double b = sellerBase(base, t.value(r, kcsl), t.value(r, rkck0), t.value(r, rkck1),
                                    t.value(r, xs1), t.value(r, jh1));
        t.setValue(r, js, b);
        // bl = xs1 x 100 / base; for example, 30 sold against a base of 120 gives 25.
        t.setValue(r, bl, StatisticsTable::ratio(t.value(r, xs1) * 100, b, Qty, Amt));
    }
}

bool passesThreshold(SellerKind kind, double ratio, int threshold)
{
    // A ratio equal to the threshold passes for both kinds.
    return kind == SellerKind::BestSellers ? ratio >= threshold : ratio <= threshold;
}

} // namespace statistics
