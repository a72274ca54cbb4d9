/*
 * Tests pulling a bill of materials into stock document lines and costing them. pullInBom scales a
 * saved list by a number of sets, and pulledDocumentLines turns the result into lines whose cost
 * comes from a callback. applyCostByMethod and applyIncomingPrice fill a line's cost or price from
 * the goods record and its costing method. The fixture saves one list whose product SP04 rolls up
 * the cost of SP01 and SP03, so an assembly built from it can be saved and its stock value read
 * back.
 */
#include "core/master_lookup.h"
#include "core/numeric.h"
#include "document_fixture.h"
#include "documents/line_arithmetic.h"
#include "stockdocs/bom_pull_in.h"
#include "stockdocs/bom_store.h"
#include "stockdocs/stock_line_rules.h"
#include "stockdocs/stock_policies.h"
#include "stockdocs/stock_texts.h"

namespace {

using documents::DocumentLine;
using stockdocs::CostColumn;
namespace texts = stockdocs::texts;

// Adds two goods costed by moving average, gives SP03 stock and saves the one list the tests pull
// in as list 1.
class PullInDocuments : public testsupport::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // When the base fixture has skipped the test, nothing more is set up.
        if (IsSkipped())
            return;
        stockdocs::registerStockPolicies();
        addGoods(QStringLiteral("SP03"), Average);
        addGoods(QStringLiteral("SP04"), Average);
        // The stock-in runs in its own committed transaction, leaving SP03 at an average cost of
        // 2, the price its component line gets in the tests below.
        db::Transaction tx(conn());
        core::StockIn(conn(), QStringLiteral("SP03"), QStringLiteral("CK001"), {}, {}, 2, 50);
        tx.commit();
        // 3 of SP01 and 1 of SP03 make 1 of SP04.
        stockdocs::BomStore(conn()).save(
            {0, QStringLiteral("组装"),
             {{QStringLiteral("SP01"), 3, texts::BomOut}, {QStringLiteral("SP03"), 1, texts::BomOut},
              {QStringLiteral("SP04"), 1, texts::BomIn}}});
    }

    // The cost a window gives an out line of goods costed by moving average.
    static void averageCost(DocumentLine &line, const core::GoodsRecord &goods)
    {
        // No batch choice is passed, so average-costed goods take their moving-average cost into
        // the price column: 5 for SP01 and 2 for SP03.
        stockdocs::applyCostByMethod(line, goods, std::nullopt, CostColumn::Price);
    }
};

// 5 sets of a list of 3 and 1 give out lines of 15 and 5 and one product line of 5 that
// carries the components' cost; saved, the product enters stock at that cost.
TEST_F(PullInDocuments, AssemblyFromListRollsTheCostUp)
{
    // 5 sets of list 1: 3 x 5 = 15 of SP01, 1 x 5 = 5 of SP03 and 5 of SP04. An empty refusal
    // means the list was pulled in.
    const stockdocs::PullIn pull = stockdocs::pullInBom(conn(), 1, 5);
    ASSERT_TRUE(pull.refusal.isEmpty());
    // true asks for the assembly form, which adds the product line priced at the components' total
    // over its quantity.
    const QVector<DocumentLine> lines = stockdocs::pulledDocumentLines(pull, true, averageCost);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_DOUBLE_EQ(lines[0].sl, 15);
    EXPECT_DOUBLE_EQ(lines[0].je, 75);
    EXPECT_DOUBLE_EQ(lines[1].sl, 5);
    EXPECT_DOUBLE_EQ(lines[1].je, 10);
    EXPECT_EQ(lines[2].spbm, QStringLiteral("SP04"));
    EXPECT_DOUBLE_EQ(lines[2].sl, 5);
    // (75 + 10) / 5 = 17 a unit.
    EXPECT_DOUBLE_EQ(lines[2].dj, 17);
    EXPECT_DOUBLE_EQ(lines[2].je, 85);
    EXPECT_TRUE(stockdocs::isAssemblyInLine(lines[2]));
    EXPECT_FALSE(stockdocs::isAssemblyInLine(lines[0]));

    // Type 16 is the assembly document; it needs a second warehouse, here CK002.
    documents::Document doc = service().newDocument(16);
    doc.header.ckbm = QStringLiteral("CK001");
    doc.header.extra.insert(stockdocs::SecondWarehouse, QStringLiteral("CK002"));
    doc.lines = lines;
    checkAndSave(doc);
    EXPECT_DOUBLE_EQ(doc.header.je, 85);
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT kcje FROM spbm WHERE spbm = 'SP04'")), 85);
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT cbjj FROM spbm WHERE spbm = 'SP04'")), 17);
    // SP01 started at 100 and 15 went out.
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = 'SP01'")), 85);
}

TEST_F(PullInDocuments, RequisitionTakesOnlyTheComponentsAndSeveralProductsStayUncosted)
{
    // 2 sets: 6 of SP01 and 2 of SP03.
    const stockdocs::PullIn pull = stockdocs::pullInBom(conn(), 1, 2);
    const QVector<DocumentLine> requisition =
        stockdocs::pulledDocumentLines(pull, false, averageCost);
    ASSERT_EQ(requisition.size(), 2);
    EXPECT_FALSE(requisition[0].extra.contains(stockdocs::AssemblyDirection));
    EXPECT_DOUBLE_EQ(requisition[1].dj, 2);

    // Two products: both keep cost 0 for the user to type.
    stockdocs::PullIn two = pull;
    // A duplicated product line makes two products, so no single line takes the rolled-up cost.
    two.lines << two.lines.last();
    const QVector<DocumentLine> assembly = stockdocs::pulledDocumentLines(two, true, averageCost);
    ASSERT_EQ(assembly.size(), 4);
    EXPECT_DOUBLE_EQ(assembly[2].dj, 0);
    EXPECT_DOUBLE_EQ(assembly[3].dj, 0);
}

TEST_F(PullInDocuments, CostByMethodAndIncomingPrices)
{
    core::GoodsRecord average = *core::lookupGoods(conn(), QStringLiteral("SP01"), "bm");
    core::GoodsRecord batch = *core::lookupGoods(conn(), QStringLiteral("SP02"), "bm");
    documents::BatchChoice chosen;
    chosen.jj = 4;
    chosen.ph = QStringLiteral("P1");
    chosen.scrq = BatchDate;
    chosen.scrqText = QStringLiteral("2024-01-10");

    DocumentLine l;
    l.ph = QStringLiteral("old");
    // For average-costed goods the batch choice is ignored: the price is the average cost 5 and
    // the old batch number is cleared.
    stockdocs::applyCostByMethod(l, average, chosen, CostColumn::Price);
    EXPECT_DOUBLE_EQ(l.dj, 5);
    EXPECT_TRUE(l.ph.isEmpty());

    l = {};
    // For batch goods the chosen batch supplies cost 4, batch number and production date, written
    // here to the recorded-cost column.
    stockdocs::applyCostByMethod(l, batch, chosen, CostColumn::RecordedCost);
    EXPECT_DOUBLE_EQ(l.cbjj, 4);
    EXPECT_EQ(l.ph, QStringLiteral("P1"));
    EXPECT_EQ(l.scrq, BatchDate);
    // A cancelled batch choice: cost 0 and no batch.
    stockdocs::applyCostByMethod(l, batch, std::nullopt, CostColumn::RecordedCost);
    EXPECT_DOUBLE_EQ(l.cbjj, 0);
    EXPECT_TRUE(l.ph.isEmpty());
    EXPECT_FALSE(l.scrq.isValid());

    struct Case
    {
        int djlx;
        double zxjj;
        double expected;
    };
    // Average cost 5; a latest purchase price of 7 where one is set.
    const Case cases[] = {{10, 7, 5}, {13, 7, 7}, {13, 0, 5}, {11, 7, 1.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.djlx);
        core::GoodsRecord g = average;
        g.GoodsLastCost = c.zxjj;
        DocumentLine in;
        in.sl = 2;
        in.dj = 1.5;
        stockdocs::applyIncomingPrice(in, g, c.djlx);
        EXPECT_DOUBLE_EQ(in.dj, c.expected);
        // The amount of type 11 is not checked here.
        if (c.djlx != 11) {
            EXPECT_DOUBLE_EQ(in.je, core::roundAmount(2 * c.expected));
        }
    }
}

} // namespace
