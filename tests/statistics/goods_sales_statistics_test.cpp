#include "ledger_fixture.h"
#include "statistics/goods_sales_statistics.h"

namespace {

using namespace ledgertest;
using ledgers::DocumentFilter;
using ledgers::Period;
using statistics::MonthlySalesStatistics;
using statistics::SalesDiscountStatistics;

const QString Idle = QStringLiteral("SP03");     // active, never sold
const QString Retired = QStringLiteral("SP04");  // inactive

class GoodsSalesTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped())
            return;
        conn().execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, zz) "
                                      "VALUES ('SP03', '橡皮', '加权平均法', 0)"));
        conn().execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, zz) "
                                      "VALUES ('SP04', '旧货', '加权平均法', 1)"));
    }

    // `sl` at `dj` with the discount rate `zk` (0.9: ten per cent off), costing 5 each.
    static DocumentLine discounted(const QString &spbm, double sl, double dj, double zk)
    {
        DocumentLine l = goods(spbm, sl, dj, 5);
        l.zk = zk;
        documents::recalcLine(l, QStringLiteral("0.##"));
        return l;
    }

    static QStringList codes(const ledgers::StatisticsTable &t)
    {
        QStringList out;
        for (int r = 0; r < t.rowCount(); ++r)
            out << t.key(r);
        return out;
    }
};

// A line of 10 at 20 discounted to 180 gives 200 before, 20 off and 180 after; a consignment
// settlement adds its je before and after discount and tax included, without discount or
// tax; a return subtracts; every active goods item has a row, zeros included.
TEST_F(GoodsSalesTest, DiscountStatisticsPerGoods)
{
    on({2024, 3, 5});
    save(4, {discounted(AVG, 10, 20, 0.9)});
    save(28, {stock(BAT, 4, 8, 4, QStringLiteral("P1"))});
    save(29, {stock(BAT, 1, 100, 4, QStringLiteral("P1"))});
    save(5, {discounted(AVG, 1, 20, 0.9)});
    on({2024, 4, 1});
    save(4, {goods(AVG, 7, 10)});  // after the period

    const SalesDiscountStatistics s =
        SalesDiscountStatistics::read(conn(), Period({2024, 3, 1}, {2024, 3, 31}), {});
    EXPECT_EQ(codes(s.table), (QStringList{AVG, BAT, Idle}));
    struct Case
    {
        QString goods;
        double sl, je, zke, zkje, se, hsje, cbje, lr;
    };
    const Case cases[] = {
        // 10 − 1 sold at 20 less 10 %, cost 5 each
        {AVG, 9, 180, 18, 162, 0, 162, 45, 117},
        // the settlement of 1 at 100, cost 4
        {BAT, 1, 100, 0, 100, 0, 100, 4, 96},
        {Idle, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.goods.toStdString());
        const int r = s.table.find(c.goods);
        ASSERT_GE(r, 0);
        EXPECT_EQ(s.table.value(r, s.quantity), c.sl);
        EXPECT_EQ(s.table.value(r, s.amount), c.je);
        EXPECT_EQ(s.table.value(r, s.discount), c.zke);
        EXPECT_EQ(s.table.value(r, s.discounted), c.zkje);
        EXPECT_EQ(s.table.value(r, s.tax), c.se);
        EXPECT_EQ(s.table.value(r, s.inclusive), c.hsje);
        EXPECT_EQ(s.table.value(r, s.cost), c.cbje);
        EXPECT_EQ(s.table.value(r, s.profit), c.lr);
    }

    // The filters are bound codes: a partner with a quote matches nothing.
    DocumentFilter hostile;
    hostile.partner = QStringLiteral("CT001' OR '1'='1");
    const SalesDiscountStatistics none =
        SalesDiscountStatistics::read(conn(), Period({2024, 3, 1}, {2024, 3, 31}), hostile);
    EXPECT_EQ(none.table.value(none.table.find(AVG), none.quantity), 0);
    EXPECT_EQ(none.table.rowCount(), 3);
}

// Months of one year, grouped by the database or added up by the logic alike: the last
// day of December counts in December, the first of January of the next year not at all,
// even when a document saved after it is dated back into the year; a
// return subtracts in its month; a consignment settlement adds its je; the year is the sum
// of the months on every row.
TEST_F(GoodsSalesTest, SalesByMonthOfOneYear)
{
    on({2023, 3, 10});
    save(4, {goods(AVG, 5, 10)});
    save(5, {goods(AVG, 2, 10)});
    on({2023, 5, 2});
    save(28, {stock(BAT, 4, 8, 4, QStringLiteral("P1"))});
    save(29, {stock(BAT, 1, 100, 4, QStringLiteral("P1"))});
    on({2023, 12, 31});
    save(7, {goods(AVG, 3, 10)}, 30);
    on({2024, 1, 1});
    save(4, {goods(AVG, 100, 10)});
    // Back-dated after it: the year's documents then span ids that include the next year's.
    on({2023, 6, 15});
    save(4, {goods(AVG, 4, 10)});

    for (const auto strategy :
         {ledgers::GroupStrategy::Database, ledgers::GroupStrategy::Logic}) {
        SCOPED_TRACE(strategy == ledgers::GroupStrategy::Logic ? "logic" : "database");
        const MonthlySalesStatistics s = MonthlySalesStatistics::read(conn(), 2023, {}, strategy);
        EXPECT_EQ(s.year, 2023);
        const auto sl = [&](const QString &g, int m) {
            return s.table.value(s.table.find(g), MonthlySalesStatistics::quantityMeasure(m));
        };
        const auto zkje = [&](const QString &g, int m) {
            return s.table.value(s.table.find(g), MonthlySalesStatistics::amountMeasure(m));
        };
        struct Case
        {
            QString goods;
            int month;
            double sl, zkje;
        };
        const Case cases[] = {
            {AVG, 3, 3, 30},  {AVG, 12, 3, 30}, {AVG, 1, 0, 0},    {AVG, 6, 4, 40},
            {AVG, 13, 10, 100},
            {BAT, 5, 1, 100}, {BAT, 13, 1, 100}, {Idle, 13, 0, 0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.goods.toStdString() + " month " + std::to_string(c.month));
            EXPECT_EQ(sl(c.goods, c.month), c.sl);
            EXPECT_EQ(zkje(c.goods, c.month), c.zkje);
        }
        for (int r = 0; r < s.table.rowCount(); ++r) {
            double months = 0;
            for (int m = 1; m <= 12; ++m)
                months += s.table.value(r, MonthlySalesStatistics::quantityMeasure(m));
            EXPECT_EQ(s.table.value(r, MonthlySalesStatistics::quantityMeasure(13)), months)
                << s.table.key(r).toStdString();
        }
        EXPECT_EQ(s.table.find(Retired), -1);
        // A goods filter keeps to that item.
        DocumentFilter pen;
        pen.goods = BAT;
        const MonthlySalesStatistics p = MonthlySalesStatistics::read(conn(), 2023, pen, strategy);
        EXPECT_EQ(p.table.value(p.table.find(AVG), MonthlySalesStatistics::quantityMeasure(13)), 0);
        EXPECT_EQ(p.table.value(p.table.find(BAT), MonthlySalesStatistics::quantityMeasure(13)), 1);
    }
    EXPECT_EQ(MonthlySalesStatistics::measureFields().size(), 26);
}

} // namespace
