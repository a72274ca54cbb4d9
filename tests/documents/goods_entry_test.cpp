/*
 * Checks the rules applied when goods are entered on a line. It covers how takeCost picks cost and
 * batch by document type and cost method, how applyBatchChoice fills or clears them, how takeGoods
 * defaults price and tax, and how readColumnFlags reads the discount and tax columns from a type's
 * layout. The first three run on hand-built records without a database; the last uses the
 * DocumentTest account set.
 */
#include "document_fixture.h"

#include "documents/goods_entry.h"
#include "documents/line_arithmetic.h"

#include "core/numeric.h"

#include <gtest/gtest.h>

namespace {

using documents::CostRule;
using documents::CostStep;
using documents::DocumentLine;

// Preset prices are 12, 11 and 10, the retail price is 15 and the minimum is 9; only the cost
// method and the two costs vary between cases.
core::GoodsRecord goods(const char *method, double costPrice, double lastCost)
{
    core::GoodsRecord g;
    g.GoodsCode = QStringLiteral("SP01");
    g.GoodsName = QStringLiteral("商品");
    g.GoodsCostMethod = QString::fromUtf8(method);
    g.GoodsCostPrice = costPrice;
    g.GoodsLastCost = lastCost;
    g.GoodsPresetPrices = {12, 11, 10};
    g.GoodsRetailPrice = 15;
    g.GoodsMinPrice = 9;
    return g;
}

// A line that had a batch before: the rules must say whether it keeps it.
DocumentLine lineWithBatch()
{
    DocumentLine l;
    l.spbm = QStringLiteral("SP01");
    l.cbjj = 7;
    l.ph = QStringLiteral("OLD");
    l.scrq = QDate(2024, 1, 1);
    return l;
}

TEST(GoodsEntry, CostByTypeAndCostMethod)
{
    const struct
    {
        const char *name;
        int djlx;
        const char *method;
        double costPrice, lastCost;
        CostStep step;
        double cbjj;
        bool keepsBatch;
    } cases[] = {
        {"sale, average", 4, "加权平均法", 5, 6, CostStep::Done, 5, false},
        {"sale, batch", 4, "指定批次法", 5, 6, CostStep::PickBatch, 7, true},
        {"sale, unknown method", 4, "先进先出", 5, 6, CostStep::Kept, 7, true},
        {"retail sale, average", 7, "加权平均法", 5, 6, CostStep::Done, 5, false},
        {"return at the average cost", 5, "指定批次法", 5, 6, CostStep::Done, 5, true},
        {"return without an average cost", 5, "加权平均法", 0, 6, CostStep::Done, 6, true},
        {"retail return at the last cost", 8, "加权平均法", 5, 6, CostStep::Done, 6, true},
        {"retail return without a last cost", 8, "加权平均法", 5, 0, CostStep::Done, 5, true},
    };
    // Sales take the average cost 5 and drop the old batch. A batch-costed sale waits for a pick,
    // leaving cost 7 and batch OLD; an unknown method keeps them too. Returns keep the batch: type
    // 5 takes the cost price, or the last cost 6 when that is 0. Type 8 takes 6 first, and 5 when
    // the last cost is 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentLine l = lineWithBatch();
        EXPECT_EQ(documents::takeCost(l, goods(c.method, c.costPrice, c.lastCost),
                                      documents::costRuleFor(c.djlx)),
                  c.step);
        EXPECT_DOUBLE_EQ(l.cbjj, c.cbjj);
        EXPECT_EQ(l.ph, c.keepsBatch ? QStringLiteral("OLD") : QString());
        EXPECT_EQ(l.scrq.isValid(), c.keepsBatch);
    }
}

TEST(GoodsEntry, BatchChoiceOrCancelSetsCostAndBatch)
{
    DocumentLine l = lineWithBatch();
    documents::BatchChoice chosen;
    chosen.ph = QStringLiteral("P1");
    chosen.jj = 4.25;
    chosen.scrqText = QStringLiteral("2024-01-10");
    chosen.scrq = QDate(2024, 1, 10);
    // The chosen batch's price 4.25 becomes the cost, together with its number and date.
    documents::applyBatchChoice(l, chosen);
    EXPECT_DOUBLE_EQ(l.cbjj, 4.25);
    EXPECT_EQ(l.ph, QStringLiteral("P1"));
    EXPECT_EQ(l.scrq, QDate(2024, 1, 10));

    chosen.scrqText.clear();  // a batch without production date
    documents::applyBatchChoice(l, chosen);
    // The date follows scrqText: with it empty, scrq is cleared even though chosen.scrq still
    // holds a date.
    EXPECT_FALSE(l.scrq.isValid());

    // No choice clears the cost, the batch and the date together.
    documents::applyBatchChoice(l, std::nullopt);
    EXPECT_DOUBLE_EQ(l.cbjj, 0);
    EXPECT_TRUE(l.ph.isEmpty());
    EXPECT_FALSE(l.scrq.isValid());
}

TEST(GoodsEntry, PriceDefaultByTypeAndSwitch)
{
    const struct
    {
        int djlx;
        bool fromGoods;
        double typed;
        double dj;
    } cases[] = {
        {4, true, 0, 12}, {5, true, 0, 12}, {4, false, 0, 0}, {4, true, 8, 8},
        {7, false, 0, 15}, {8, false, 0, 15}, {7, true, 3, 3},
    };
    // Types 4 and 5 take the first preset price 12 only when salesPriceFromGoods is on. Types 7
    // and 8 take the retail price 15 either way. A typed non-zero price is kept in every case.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.djlx << " " << c.fromGoods << " " << c.typed);
        documents::DocumentSettings s;
        s.salesPriceFromGoods = c.fromGoods;
        s.defaultTaxRate = 13;
        DocumentLine l;
        l.spbm = QStringLiteral("sp01");  // typed in another case
        l.sl = 1;
        l.dj = c.typed;
        documents::takeGoods(l, goods("加权平均法", 5, 6), c.djlx, s, {true, true});
        EXPECT_EQ(l.spbm, QStringLiteral("SP01"));
        EXPECT_DOUBLE_EQ(l.dj, c.dj);
        EXPECT_DOUBLE_EQ(l.zk, 1);
        EXPECT_DOUBLE_EQ(l.sll, 13);
        // Tax-inclusive amount at the default rate 13: a price of 12 gives 13.56.
        EXPECT_DOUBLE_EQ(l.hsje, core::roundTo(c.dj * 1.13, 2));
    }
}

using ColumnLayout = testsupport::DocumentTest;

TEST_F(ColumnLayout, DiscountAndTaxColumnsReadFromTheLayout)
{
    documents::ColumnFlags f = documents::readColumnFlags(conn(), 4);
    EXPECT_TRUE(f.discountShown);
    EXPECT_TRUE(f.taxShown);
    // Hides the ZK and SJ columns of type 4 only, in the layout rows whose xtbz is 0.
    conn().execute(QStringLiteral("UPDATE lpz SET xsbz = 0 WHERE djlx = 4 AND xtbz = 0 "
                                  "AND (zdlm = 'ZK' OR zdlm = 'SJ')"));
    f = documents::readColumnFlags(conn(), 4);
    EXPECT_FALSE(f.discountShown);
    EXPECT_TRUE(f.taxShown);  // only the tax rate column counts
    // Type 5 has its own layout rows, so the change to type 4 leaves its discount shown.
    f = documents::readColumnFlags(conn(), 5);
    EXPECT_TRUE(f.discountShown);
}

} // namespace
