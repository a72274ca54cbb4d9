#include "ledger_fixture.h"
#include "db/movement_summary.h"
#include "ledgers/stock_ledger.h"
#include "ledgers/stock_movements.h"
#include "statistics/stock_statistics.h"

#include <cmath>

namespace {

using namespace ledgertest;
using ledgers::Period;
using ledgers::StatisticsTable;

const Period March({2024, 3, 1}, {2024, 3, 31});
const Period April({2024, 4, 1}, {2024, 4, 30});

double valueOf(const StatisticsTable &t, const QString &spbm, const char *field)
{
    const int row = t.find(spbm);
    const int m = t.measureIndex(QString::fromLatin1(field));
    EXPECT_GE(row, 0) << spbm.toStdString();
    EXPECT_GE(m, 0) << field;
    return row < 0 || m < 0 ? std::nan("") : t.value(row, m);
}

class StockStatistics : public LedgerTest
{
protected:
    // A goods of its own with `opening` bought at 5 on the first of February.
    void addStockedGoods(const QString &spbm, double opening)
    {
        addGoods(spbm, Average, 5);
        on({2024, 2, 1});
        save(1, {goods(spbm, opening, 5)});
    }
};

// A period without documents: every movement is 0 and both stocks are today's less what
// moved after the end, in quantity and value.
TEST_F(StockStatistics, PeriodWithoutDocumentsRollsTodayBack)
{
    on({2024, 4, 2});
    save(1, {goods(AVG, 10, 5)});
    save(4, {goods(AVG, 4, 20, 5)});
    const auto s = statistics::readStockMovementStatistics(conn(), March, {});
    const StatisticsTable &t = s.table;
    ASSERT_TRUE(s.amountsShown);
    for (const auto &k : ledgers::stockMovementKinds()) {
        EXPECT_EQ(valueOf(t, AVG, k.key.toLatin1().constData()), 0) << k.key.toStdString();
        EXPECT_EQ(valueOf(t, AVG, (k.key + "je").toLatin1().constData()), 0);
    }
    for (const char *f : {"rk1", "rkje1", "ck1", "ckje1"})
        EXPECT_EQ(valueOf(t, AVG, f), 0) << f;
    EXPECT_EQ(valueOf(t, AVG, "rkck0"), 6);
    EXPECT_EQ(valueOf(t, AVG, "rkckje0"), 30);
    EXPECT_EQ(valueOf(t, AVG, "kcsl"), 100);
    EXPECT_EQ(valueOf(t, AVG, "kcsl0"), 100);
    EXPECT_EQ(valueOf(t, AVG, "kcje"), 500);
    EXPECT_EQ(valueOf(t, AVG, "kcje0"), 500);
    // Batch goods without movements keep their stock; "sp01" is found whatever its case.
    EXPECT_EQ(valueOf(t, BAT, "kcsl0"), 100);
    EXPECT_EQ(t.find(QStringLiteral("sp01")), t.find(AVG));
}

// Transfers, assembly and cost adjustments by warehouse: all warehouses count a transfer
// out and in (stock unchanged), one warehouse only its side through ckbm2, without any
// value; a cost adjustment goes out at the old cost and in at the new amount.
TEST_F(StockStatistics, TransfersAssemblyAndCostAdjustmentPerWarehouse)
{
    on({2024, 3, 10});
    save(14, {stock(AVG, 3, 5, 5)}, 0, CT1, YH1, CK1, CK2);
    save(16, {assembly(false, AVG, 2, 5), assembly(true, AVG, 1, 5)}, 0, CT1, YH1, CK1, CK2);
    save(15, {stock(AVG, 4, 6, 5)});

    struct Case
    {
        QString warehouse;
        double chyk1, chyk2, zzcx1, zzcx2, chtj1, chtj2, rk1, ck1, opening, closing;
    };
    const Case cases[] = {
        {{}, 3, 3, 2, 1, 4, 4, 3 + 1 + 4, 3 + 2 + 4, 100, 99},
        {CK1, 3, 0, 2, 0, 4, 4, 4, 3 + 2 + 4, 100, 95},
        {CK2, 0, 3, 0, 1, 0, 0, 4, 0, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warehouse.toStdString());
        const auto s = statistics::readStockMovementStatistics(conn(), March, c.warehouse);
        const StatisticsTable &t = s.table;
        EXPECT_EQ(s.amountsShown, c.warehouse.isEmpty());
        EXPECT_EQ(valueOf(t, AVG, "chyk1"), c.chyk1);
        EXPECT_EQ(valueOf(t, AVG, "chyk2"), c.chyk2);
        EXPECT_EQ(valueOf(t, AVG, "zzcx1"), c.zzcx1);
        EXPECT_EQ(valueOf(t, AVG, "zzcx2"), c.zzcx2);
        EXPECT_EQ(valueOf(t, AVG, "chtj1"), c.chtj1);
        EXPECT_EQ(valueOf(t, AVG, "chtj2"), c.chtj2);
        EXPECT_EQ(valueOf(t, AVG, "rk1"), c.rk1);
        EXPECT_EQ(valueOf(t, AVG, "ck1"), c.ck1);
        EXPECT_EQ(valueOf(t, AVG, "kcsl0"), c.opening);
        EXPECT_EQ(valueOf(t, AVG, "kcsl"), c.closing);
        if (c.warehouse.isEmpty()) {
            EXPECT_EQ(valueOf(t, AVG, "chtj1je"), 20);  // 4 at the old cost of 5
            EXPECT_EQ(valueOf(t, AVG, "chtj2je"), 24);  // the new amount
            EXPECT_EQ(valueOf(t, AVG, "kcje0"), 500);
            EXPECT_DOUBLE_EQ(valueOf(t, AVG, "kcje"),
                             scalarOf(QStringLiteral("SELECT kcje FROM spbm WHERE spbm = ?"),
                                      {AVG}));
        } else {
            // No company value beside one warehouse's quantities.
            EXPECT_EQ(valueOf(t, AVG, "kcje"), 0);
            EXPECT_EQ(valueOf(t, AVG, "kcje0"), 0);
        }
    }
}

// Transfers priced off their cost (out at the cost they recorded, in at their price) and a
// later sale: the stock ledger, the movement statistics and the purchase-sales-stock
// statistics give the same opening and closing amount for periods before, across and
// after them, ending on a month's last day or within a month, and of each warehouse the
// same quantities.
TEST_F(StockStatistics, TransfersOffTheirCostRollBackAlikeEverywhere)
{
    const auto cost = [this] {
        return scalarOf(QStringLiteral("SELECT cbjj FROM spbm WHERE spbm = ?"), {AVG});
    };
    on({2024, 3, 10});
    save(14, {stock(AVG, 3, 6, cost())}, 0, CT1, YH1, CK1, CK2);  // out 15.00, in 18.00
    on({2024, 4, 15});
    save(14, {stock(AVG, 2, 7, cost())}, 0, CT1, YH1, CK1, CK2);  // out 10.06, in 14.00
    on({2024, 6, 20});
    save(4, {goods(AVG, 1, 20, cost())});                          // out 5.07
    ASSERT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT kcje FROM spbm WHERE spbm = ?"), {AVG}),
                     501.87);

    struct Case
    {
        const char *name;
        QDate start, end;
        double opening, closing;
        double openingCk2, closingCk2;  // quantities in the receiving warehouse
    };
    const Case cases[] = {
        {"before both", {2024, 2, 1}, {2024, 2, 29}, 500, 500, 0, 0},
        {"across the first, ending within a month", {2024, 3, 1}, {2024, 4, 10}, 500, 503, 0, 3},
        {"across the second, ending on a month's last day", {2024, 3, 15}, {2024, 4, 30}, 503,
         506.94, 3, 5},
        {"after both, before the sale", {2024, 4, 20}, {2024, 6, 10}, 506.94, 506.94, 5, 5},
        {"after everything", {2024, 7, 1}, {2024, 7, 31}, 501.87, 501.87, 5, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Period period(c.start, c.end);
        ledgers::StockLedger ledger;
        ledger.load(conn(), {AVG, {}, std::nullopt, 0}, period);
        const double ledgerClosing =
            ledger.rows().empty() ? ledger.openingAmount() : ledger.rows().back().je;
        EXPECT_DOUBLE_EQ(ledger.openingAmount(), c.opening);
        EXPECT_DOUBLE_EQ(ledgerClosing, c.closing);

        const auto movements = statistics::readStockMovementStatistics(conn(), period, {});
        EXPECT_DOUBLE_EQ(valueOf(movements.table, AVG, "kcje0"), c.opening);
        EXPECT_DOUBLE_EQ(valueOf(movements.table, AVG, "kcje"), c.closing);

        // The purchase-sales-stock statistics show the closing only: the opening is the
        // closing of the day before.
        const auto trade = [&](const Period &p) {
            return valueOf(statistics::readTradeStockStatistics(conn(), p, {},
                                                                statistics::GoodsScope::AllGoods)
                               .table,
                           AVG, "kcje");
        };
        EXPECT_DOUBLE_EQ(trade(period), c.closing);
        EXPECT_DOUBLE_EQ(trade(Period(c.start.addDays(-30), c.start.addDays(-1))), c.opening);

        ledgers::StockLedger received;
        received.load(conn(), {AVG, CK2, std::nullopt, 0}, period);
        const auto inCk2 = statistics::readStockMovementStatistics(conn(), period, CK2);
        EXPECT_DOUBLE_EQ(received.openingQuantity(), c.openingCk2);
        EXPECT_DOUBLE_EQ(valueOf(inCk2.table, AVG, "kcsl0"), c.openingCk2);
        EXPECT_DOUBLE_EQ(valueOf(inCk2.table, AVG, "kcsl"), c.closingCk2);
    }
}

// What is dated after a period's partial month is read from the month-end balances by the
// statistics and from the movement summary by the goods ledger, the partial month itself
// from the lines. A row of each changed behind the lines' back, each by its own amount (as
// if 10 more had been sold in April, and 20 more), moves the closing of a period ending
// before its month, by the change of the one its read takes, and not of one ending within.
TEST_F(StockStatistics, RollBacksReadWholeMonthsAfterThePeriodFromBalancesAndSummary)
{
    on({2024, 4, 20});
    save(4, {goods(AVG, 1, 20, 5)});
    conn().execute(QStringLiteral("UPDATE kcydhz SET sl = sl + 10, je = je + 50 "
                                  "WHERE lx = 'xsd' AND ny = 202404"));
    conn().execute(QStringLiteral("UPDATE kcymjc SET sl = sl - 20, je = je - 100 "
                                  "WHERE spbm = ? AND ny >= 202404"),
                   {AVG});
    struct Case
    {
        const char *name;
        QDate end;
        double ledgerOpening;
        double closing;
    };
    const Case cases[] = {
        {"April whole after the end", {2024, 3, 31}, 99 + 1 + 10, 99 + 1 + 20},
        {"April partial after the end", {2024, 4, 10}, 99 + 1, 99 + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Period period({2024, 3, 1}, c.end);
        ledgers::StockLedger ledger;
        ledger.load(conn(), {AVG, {}, std::nullopt, 0}, period);
        EXPECT_EQ(ledger.openingQuantity(), c.ledgerOpening);
        const auto movements = statistics::readStockMovementStatistics(conn(), period, {});
        EXPECT_EQ(valueOf(movements.table, AVG, "kcsl"), c.closing);
        EXPECT_EQ(valueOf(movements.table, AVG, "kcje"), 500 - 5 * (99 + 1 - c.closing));
        EXPECT_EQ(valueOf(statistics::readTradeStockStatistics(conn(), period, {},
                                                               statistics::GoodsScope::AllGoods)
                              .table,
                          AVG, "kcsl"),
                  c.closing);
        EXPECT_EQ(valueOf(statistics::readSellerStatistics(conn(), period, {}).table, AVG,
                          "rkck0"),
                  99 - c.closing);
    }
    db::rebuildMovementSummary(conn());
}

// A month's opening and closing stock in all warehouses and in each, of a goods that moved
// before, within and after it (its second warehouse first typed in lower case, later in
// upper case), of one that moved only before it (a balance, no movement) and of one that
// moved only after it; every listed goods in the order of its code, whatever its case.
TEST_F(StockStatistics, MonthsOfGoodsMovedBeforeWithinAndOnlyAfterThem)
{
    const QString early = QStringLiteral("sp015");
    const QString late = QStringLiteral("SP03");
    addGoods(early, Average, 5);
    addGoods(late, Average, 5);
    on({2024, 1, 20});
    save(1, {goods(early, 4, 5)}, 0, CT1, YH1, CK2);
    on({2024, 2, 10});
    save(1, {goods(AVG, 10, 5)});
    on({2024, 3, 12});
    save(4, {goods(AVG, 3, 9, 5)});
    on({2024, 3, 15});
    save(1, {goods(QStringLiteral("sp01"), 2, 5)}, 0, CT1, YH1, CK2);
    on({2024, 4, 5});
    save(4, {goods(AVG, 1, 9, 5)}, 0, CT1, YH1, CK2);
    on({2024, 4, 10});
    save(1, {goods(late, 6, 5)}, 0, CT1, YH1, CK2);
    on({2024, 5, 3});
    save(1, {goods(AVG, 4, 5)}, 0, CT1, YH1, CK2);
    on({2024, 6, 1});
    save(4, {goods(late, 2, 9, 5)}, 0, CT1, YH1, CK2);

    struct Case
    {
        const Period *period;
        QString warehouse;
        QString spbm;
        double opening, closing;
    };
    const Case cases[] = {
        {&March, {}, AVG, 110, 109},  {&March, CK1, AVG, 110, 107}, {&March, CK2, AVG, 0, 2},
        {&April, {}, AVG, 109, 108},  {&April, CK1, AVG, 107, 107}, {&April, CK2, AVG, 2, 1},
        {&March, {}, early, 4, 4},    {&March, CK1, early, 0, 0},   {&March, CK2, early, 4, 4},
        {&April, {}, early, 4, 4},    {&April, CK2, early, 4, 4},   {&March, {}, late, 0, 0},
        {&March, CK2, late, 0, 0},    {&April, {}, late, 0, 6},     {&April, CK1, late, 0, 0},
        {&April, CK2, late, 0, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.period->start().toString(Qt::ISODate).toStdString() + " "
                     + c.warehouse.toStdString() + " " + c.spbm.toStdString());
        const auto s = statistics::readStockMovementStatistics(conn(), *c.period, c.warehouse);
        EXPECT_EQ(valueOf(s.table, c.spbm, "kcsl0"), c.opening);
        EXPECT_EQ(valueOf(s.table, c.spbm, "kcsl"), c.closing);
        EXPECT_LT(s.table.find(AVG), s.table.find(early));
        EXPECT_LT(s.table.find(early), s.table.find(BAT));
        EXPECT_LT(s.table.find(BAT), s.table.find(late));
        EXPECT_EQ(valueOf(statistics::readTradeStockStatistics(conn(), *c.period, c.warehouse,
                                                               statistics::GoodsScope::AllGoods)
                              .table,
                          c.spbm, "kcsl"),
                  c.closing);
    }
}

// Purchases and sales against stock, with the selected-goods scope.
TEST_F(StockStatistics, PurchasesSalesAndStock)
{
    on({2024, 3, 10});
    save(1, {goods(AVG, 10, 5)});
    save(2, {goods(AVG, 10, 5, 5)});            // purchases equal to their returns
    save(4, {goods(AVG, 4, 3, 5)});             // sold at a loss
    save(5, {goods(AVG, 1, 3, 5)});
    save(7, {line(BAT, 2, 10, 4, QStringLiteral("P1"), BatchDate)}, 20);
    save(28, {stock(AVG, 5, 8, 5)});            // consignment out
    save(29, {stock(AVG, 2, 9, 5)});            // settled: sold, no stock moved
    on({2024, 4, 2});
    save(4, {goods(AVG, 1, 20, 5)});

    auto s = statistics::readTradeStockStatistics(conn(), March, {},
                                                  statistics::GoodsScope::AllGoods);
    const StatisticsTable &t = s.table;
    EXPECT_EQ(valueOf(t, AVG, "jh1"), 0);
    EXPECT_EQ(valueOf(t, AVG, "jhje1"), 0);
    EXPECT_EQ(valueOf(t, AVG, "jhjj"), 0);
    EXPECT_EQ(valueOf(t, AVG, "xs1"), 4 - 1 + 2);
    EXPECT_EQ(valueOf(t, AVG, "xsje1"), 12 - 3 + 18);
    EXPECT_EQ(valueOf(t, AVG, "cbje"), 20 - 5 + 10);
    EXPECT_EQ(valueOf(t, AVG, "ml"), 27 - 25);
    EXPECT_DOUBLE_EQ(valueOf(t, AVG, "xsjj"), 5.4);
    // 100 + 10 - 10 - 4 + 1 - 5 (consigned out) at the period end; the settlement moved none.
    EXPECT_EQ(valueOf(t, AVG, "kcsl"), 92);
    EXPECT_EQ(valueOf(t, AVG, "kcje"), 460);
    EXPECT_EQ(valueOf(t, AVG, "kcjj"), 5);
    EXPECT_EQ(valueOf(t, BAT, "ml"), 20 - 8);
    EXPECT_EQ(valueOf(t, BAT, "kcsl"), 98);

    // A loss shows as a negative gross profit.
    on({2024, 3, 11});
    save(4, {goods(AVG, 10, 1, 5)});
    s = statistics::readTradeStockStatistics(conn(), March, {}, statistics::GoodsScope::AllGoods);
    EXPECT_EQ(valueOf(s.table, AVG, "ml"), 2 + 10 - 50);

    // Scope 2: nothing selected gives no rows; a selection (any case) and its clearing show.
    s = statistics::readTradeStockStatistics(conn(), March, {},
                                             statistics::GoodsScope::SelectedGoods);
    EXPECT_EQ(s.table.rowCount(), 0);
    statistics::setGoodsSelected(conn(), BAT, true);
    s = statistics::readTradeStockStatistics(conn(), March, CK1,
                                             statistics::GoodsScope::SelectedGoods);
    ASSERT_EQ(s.table.rowCount(), 1);
    EXPECT_EQ(s.table.key(0), BAT);
    EXPECT_FALSE(s.amountsShown);
    EXPECT_EQ(valueOf(s.table, BAT, "kcje"), 0);
    EXPECT_EQ(valueOf(s.table, BAT, "kcsl"), 98);
    const auto rows = statistics::readGoodsSelection(conn());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows.at(0).selected);
    EXPECT_TRUE(rows.at(1).selected);
    statistics::clearGoodsSelection(conn());
    s = statistics::readTradeStockStatistics(conn(), March, {},
                                             statistics::GoodsScope::SelectedGoods);
    EXPECT_EQ(s.table.rowCount(), 0);
}

// The example of the sellers' bases: opening 10, in the period bought 5, sold 6, lost 1,
// after it sold 1 (today 7).
TEST_F(StockStatistics, SellerBasesAndRatios)
{
    const QString SP = QStringLiteral("SP03");
    addStockedGoods(SP, 10);
    on({2024, 3, 5});
    save(1, {goods(SP, 5, 5)});
    save(4, {goods(SP, 6, 9, 5)});
    save(12, {stock(SP, 1, 5)});
    on({2024, 4, 2});
    save(4, {goods(SP, 1, 9, 5)});
    on({2024, 3, 6});
    save(4, {goods(AVG, 3, 9, 5)});
    save(5, {goods(AVG, 5, 9, 5)});  // returns above sales

    auto s = statistics::readSellerStatistics(conn(), March, {});
    StatisticsTable &t = s.table;
    EXPECT_EQ(valueOf(t, SP, "kcsl"), 7);
    const double bases[] = {15, 14, 5, -2, 8};
    const double ratios[] = {40, 42.86, 120, -300, 75};
    for (int b = 0; b < 5; ++b) {
        SCOPED_TRACE(statistics::sellerBaseCaptions().at(b).toStdString());
        statistics::applySellerBase(t, statistics::SellerBase(b));
        EXPECT_EQ(valueOf(t, SP, "js"), bases[b]);
        EXPECT_DOUBLE_EQ(valueOf(t, SP, "bl"), ratios[b]);
        // Returns above sales: a negative ratio, dropped by the best sellers at 0.
        EXPECT_LE(valueOf(t, AVG, "bl"), 0);
    }
    statistics::applySellerBase(t, statistics::SellerBase::Purchases);
    // Sold without purchases: base 0, ratio 0, kept by slow sellers at any threshold.
    EXPECT_EQ(valueOf(t, AVG, "js"), 0);
    EXPECT_EQ(valueOf(t, AVG, "bl"), 0);
    for (int threshold : {0, 10, 100})
        EXPECT_TRUE(statistics::passesThreshold(statistics::SellerKind::SlowSellers, 0, threshold));
    EXPECT_FALSE(statistics::passesThreshold(statistics::SellerKind::BestSellers, -300, 0));
    EXPECT_TRUE(statistics::passesThreshold(statistics::SellerKind::BestSellers, 0, 0));

    // One warehouse restricts the stock and every movement.
    on({2024, 3, 7});
    save(14, {stock(SP, 3, 5, 5)}, 0, CT1, YH1, CK1, CK2);
    on({2024, 3, 8});
    save(4, {goods(SP, 1, 9, 5)}, 0, CT1, YH1, CK2);
    s = statistics::readSellerStatistics(conn(), March, CK2);
    EXPECT_EQ(valueOf(s.table, SP, "kcsl"), 2);
    EXPECT_EQ(valueOf(s.table, SP, "rkck1"), 2);
    EXPECT_EQ(valueOf(s.table, SP, "xs1"), 1);
    EXPECT_EQ(valueOf(s.table, SP, "jh1"), 0);
    EXPECT_EQ(valueOf(s.table, SP, "rkck0"), 0);
}

// The spread over the warehouses: stock today, the period's net sales with settlements in
// their own column, a return above the sales negative, a warehouse added after the last
// run and a warehouse row without its record.
TEST_F(StockStatistics, WarehouseDistribution)
{
    on({2024, 3, 10});
    save(14, {stock(AVG, 30, 5, 5)}, 0, CT1, YH1, CK1, CK2);
    save(4, {goods(AVG, 5, 20, 5)});
    save(5, {goods(AVG, 2, 20, 5)}, 0, CT1, YH1, CK2);  // CK002 sold nothing: -2
    save(28, {stock(AVG, 5, 8, 5)});
    save(29, {stock(AVG, 2, 9, 5)});
    on({2024, 4, 2});
    save(4, {goods(AVG, 7, 20, 5)});

    auto stock = statistics::readStockDistribution(conn());
    ASSERT_EQ(stock.warehouses.columns().size(), 2u);
    EXPECT_EQ(stock.warehouses.columns().at(1).field, QStringLiteral("bCK002"));
    EXPECT_EQ(stock.warehouses.columns().at(1).title, QStringLiteral("门店"));
    EXPECT_EQ(valueOf(stock.table, AVG, "bCK001"), 100 - 30 - 5 - 5 - 7);
    EXPECT_EQ(valueOf(stock.table, AVG, "bCK002"), 32);
    EXPECT_EQ(valueOf(stock.table, AVG, "hj"), 85);
    EXPECT_EQ(valueOf(stock.table, BAT, "hj"), 100);

    auto sales = statistics::readSalesDistribution(conn(), March);
    EXPECT_EQ(valueOf(sales.table, AVG, "bCK001"), 5);
    EXPECT_EQ(valueOf(sales.table, AVG, "bCK002"), -2);
    EXPECT_EQ(valueOf(sales.table, AVG, "wtjs"), 2);
    EXPECT_EQ(valueOf(sales.table, AVG, "hj"), 5);
    EXPECT_EQ(valueOf(sales.table, BAT, "hj"), 0);

    conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK003', '外仓')"));
    stock = statistics::readStockDistribution(conn());
    ASSERT_EQ(stock.warehouses.columns().size(), 3u);
    EXPECT_EQ(stock.warehouses.columns().at(2).title, QStringLiteral("外仓"));
    // A stock row of a warehouse without its record (deleting a warehouse in use is
    // refused, so only a damaged set has one) shows under a column titled by its code.
    conn().execute(QStringLiteral("INSERT INTO sptz (ckbm, spbm, sl, qcsl) "
                                  "VALUES ('CK009', 'SP01', 0, 0)"));
    stock = statistics::readStockDistribution(conn());
    conn().execute(QStringLiteral("DELETE FROM sptz WHERE ckbm = 'CK009'"));
    ASSERT_EQ(stock.warehouses.columns().size(), 4u);
    EXPECT_EQ(stock.warehouses.columns().back().title, QStringLiteral("CK009"));
    EXPECT_EQ(valueOf(stock.table, AVG, "bCK009"), 0);
    EXPECT_EQ(valueOf(stock.table, AVG, "hj"), 85);
}

} // namespace
