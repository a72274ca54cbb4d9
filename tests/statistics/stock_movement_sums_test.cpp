#include "ledger_fixture.h"
#include "db/month_end_balances.h"
#include "db/movement_summary.h"
#include "documents/invariant_checker.h"
#include "ledgers/movement_totals.h"
#include "ledgers/stock_movements.h"
#include "statistics/stock_movement_sums.h"

namespace {

using namespace ledgertest;

class StockMovementSums : public LedgerTest
{
protected:
    // A goods line sold or bought at `dj` less a discount of `zk`.
    static DocumentLine discounted(const QString &spbm, double sl, double dj, double zk,
                                   double cbjj = 0)
    {
        DocumentLine l = goods(spbm, sl, dj, cbjj);
        l.zk = zk;
        documents::recalcLine(l, QStringLiteral("0.##"));
        return l;
    }
};

// A period from the tenth of February to the twentieth of May: its partial first and last
// months come from the lines, March and April from the movement summary, and so do the
// whole months after the end, the rest of May from the lines again. Every part holds
// documents of both warehouses, with discounts, and April a sale reversed; the sums equal
// the ones every line gives, whichever part a movement is read from.
TEST_F(StockMovementSums, PartialMonthsFromTheLinesWholeMonthsFromTheSummary)
{
    on({2024, 2, 5});  // before the period
    save(1, {discounted(AVG, 1, 6, 0.5)});
    on({2024, 2, 12});
    save(14, {stock(AVG, 5, 5, 5)}, 0, CT1, YH1, CK1, CK2);
    on({2024, 2, 15});
    save(1, {discounted(AVG, 10, 6, 0.9)});
    save(4, {discounted(AVG, 2, 9, 0.8, 5)}, 0, CT1, YH1, CK2);
    on({2024, 3, 31});
    save(4, {discounted(AVG, 3, 10, 0.5, 5)});
    save(1, {discounted(AVG, 4, 7, 0.75)}, 0, CT1, YH1, CK2);
    on({2024, 4, 20});
    reverse(save(4, {discounted(AVG, 1, 20, 0.9, 5)}));
    on({2024, 5, 10});
    save(1, {discounted(AVG, 2, 8, 0.5)});
    on({2024, 5, 25});  // after the end, in its month
    save(4, {discounted(AVG, 1, 10, 1, 5)});
    on({2024, 6, 3});  // after the end, a whole month
    save(4, {discounted(AVG, 2, 10, 1, 5)}, 0, CT1, YH1, CK2);

    const ledgers::Period period({2024, 2, 10}, {2024, 5, 20});
    const int jhd = ledgers::stockMovementKindIndex(QStringLiteral("jhd"));
    const int xsd = ledgers::stockMovementKindIndex(QStringLiteral("xsd"));
    struct Case
    {
        QString warehouse;
        double purchased, purchasedDiscounted, sold, soldDiscounted, later;
    };
    const Case cases[] = {
        // Bought 10 + 4 + 2 at 5.40, 5.25 and 4; sold 2 + 3 + (1 - 1) at 7.20, 5 and 18.
        {{}, 16, 54 + 21 + 8, 5, 14.4 + 15, -3},
        {CK1, 12, 54 + 8, 3, 15, -1},
        {CK2, 4, 21, 2, 14.4, -2},
    };
    for (const Case &c : cases) {
        ledgers::MovementTotals lines;
        lines.read(conn(), period, c.warehouse);
        for (auto strategy : {ledgers::GroupStrategy::Logic, ledgers::GroupStrategy::Database}) {
            SCOPED_TRACE(c.warehouse.toStdString()
                         + (strategy == ledgers::GroupStrategy::Logic ? " logic" : " database"));
            statistics::StockMovementSums sums;
            sums.read(conn(), period.start(), period.end(), c.warehouse, strategy, true);
            ASSERT_EQ(sums.goods().size(), 1u);
            const ledgers::GoodsMovements &s = sums.goods().front();
            EXPECT_EQ(s.sl[size_t(jhd)], c.purchased);
            EXPECT_EQ(sums.discounted(0, jhd), c.purchasedDiscounted);
            EXPECT_EQ(s.sl[size_t(xsd)], c.sold);
            EXPECT_DOUBLE_EQ(sums.discounted(0, xsd), c.soldDiscounted);
            EXPECT_EQ(s.laterSl, c.later);

            // Every kind, side and amount as the lines give them.
            const ledgers::GoodsMovements *g = lines.find(AVG);
            ASSERT_TRUE(g);
            EXPECT_EQ(s.sl, g->sl);
            EXPECT_EQ(s.amount, g->amount);
            EXPECT_EQ(s.inSl, g->inSl);
            EXPECT_EQ(s.inAmount, g->inAmount);
            EXPECT_EQ(s.outSl, g->outSl);
            EXPECT_EQ(s.outAmount, g->outAmount);
            EXPECT_EQ(s.laterSl, g->laterSl);
            EXPECT_EQ(s.laterAmount, g->laterAmount);
        }
    }
    EXPECT_EQ(documents::checkInvariants(conn()), QStringList());
}

// Documents saved out of date order, the month-end balances kept by each save: a first
// document in May, one before it in February (every goods and warehouse then holds rows
// from February on) and one in January, goods new in June whose code is typed in another
// case later, months without movement between, a transfer into the second warehouse and a
// reversal dated a month after its sale. Rolled back to the end of every month, to days
// within months and to before the first document, in all and per warehouse, what moved
// after the end is what every line gives.
TEST_F(StockMovementSums, LaterMovementsFromTheMonthEndBalancesEqualTheLines)
{
    const QString sp09 = QStringLiteral("SP09");
    addGoods(sp09, Average, 3);
    on({2024, 5, 10});
    save(1, {goods(AVG, 10, 6)});
    on({2024, 2, 3});
    save(1, {goods(AVG, 5, 5)}, 0, CT1, YH1, CK2);
    on({2024, 6, 5});
    save(1, {goods(sp09, 4, 3)});
    on({2024, 7, 20});
    const qint64 sale = save(4, {goods(AVG, 3, 9, 5), goods(QStringLiteral("sp09"), 1, 4, 3)});
    on({2024, 3, 15});
    save(14, {stock(AVG, 2, 5, 5)}, 0, CT1, YH1, CK1, CK2);
    on({2024, 8, 2});
    reverse(sale);
    on({2024, 1, 20});
    save(1, {goods(QStringLiteral("sp09"), 2, 3)}, 0, CT1, YH1, CK2);
    EXPECT_EQ(documents::checkInvariants(conn()), QStringList());

    const QDate ends[] = {{2023, 12, 31}, {2024, 1, 31}, {2024, 2, 10}, {2024, 2, 29},
                          {2024, 3, 31},  {2024, 4, 15}, {2024, 5, 31}, {2024, 6, 30},
                          {2024, 7, 19},  {2024, 7, 31}, {2024, 8, 31}, {2025, 1, 31}};
    for (const QDate &end : ends) {
        for (const QString &warehouse : {QString(), CK1, CK2}) {
            SCOPED_TRACE(end.toString(Qt::ISODate).toStdString() + " "
                         + warehouse.toStdString());
            const ledgers::Period period(end.addDays(-2), end);
            ledgers::MovementTotals lines;
            lines.read(conn(), period, warehouse);
            statistics::StockMovementSums sums;
            sums.read(conn(), period, warehouse);
            for (const QString &spbm : {AVG, sp09}) {
                const ledgers::GoodsMovements *l = lines.find(spbm);
                const ledgers::GoodsMovements *s = sums.find(spbm);
                EXPECT_EQ(s ? s->laterSl : 0.0, l ? l->laterSl : 0.0) << spbm.toStdString();
                EXPECT_EQ(s ? s->laterAmount : 0.0, l ? l->laterAmount : 0.0)
                    << spbm.toStdString();
            }
        }
    }
}

// The month-end rows of one goods and warehouse spelt in other cases (the codes compare
// whatever their case): what moved after a month's end is still its row of all months less
// its row of that month, in all warehouses and in each.
TEST_F(StockMovementSums, LaterMovementsPairTheMonthEndRowsWhateverTheirCase)
{
    on({2024, 2, 10});
    save(1, {goods(AVG, 10, 5)});
    save(1, {goods(AVG, 3, 5)}, 0, CT1, YH1, CK2);
    on({2024, 4, 5});
    save(4, {goods(AVG, 4, 9, 5)});
    save(4, {goods(AVG, 1, 9, 5)}, 0, CT1, YH1, CK2);
    conn().execute(QStringLiteral("UPDATE kcymjc SET spbm = ?, ckbm = ? WHERE ny = ? "
                                  "AND ckbm = ?"),
                   {AVG.toLower(), CK1.toLower(), db::AfterAllMonths, CK1});
    conn().execute(QStringLiteral("UPDATE kcymjc SET spbm = ? WHERE ny = ? AND ckbm = ?"),
                   {AVG.toLower(), 202403, CK2});
    const ledgers::Period march({2024, 3, 1}, {2024, 3, 31});
    const std::pair<QString, double> cases[] = {{QString(), -5}, {CK1, -4}, {CK2, -1}};
    for (const auto &[warehouse, later] : cases) {
        SCOPED_TRACE(warehouse.toStdString());
        statistics::StockMovementSums sums;
        sums.read(conn(), march, warehouse);
        const ledgers::GoodsMovements *s = sums.find(AVG);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->laterSl, later);
        EXPECT_EQ(s->laterAmount, later * 5);
    }
}

// The summary and month-end balances keep each movement kind as the ledgers read it: the
// same line table, warehouse column, assembly direction, posted price and side of the stock.
TEST(MovementKinds, KeptAsTheLedgersReadThem)
{
    const auto &kept = db::summaryKinds();
    const auto &read = ledgers::stockMovementKinds();
    ASSERT_EQ(kept.size(), read.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(kept[i].key.toStdString());
        EXPECT_EQ(kept[i].key, read[i].key);
        EXPECT_EQ(kept[i].lineTable, read[i].lineTable);
        EXPECT_EQ(kept[i].warehouseColumn, read[i].warehouseColumn);
        EXPECT_EQ(kept[i].rkckbz, read[i].rkckbz);
        EXPECT_EQ(kept[i].priceColumn, read[i].priceColumn);
        EXPECT_EQ(kept[i].sign, read[i].sign());
    }
}

} // namespace
