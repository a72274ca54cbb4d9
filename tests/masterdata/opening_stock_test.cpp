/*
 * Tests the opening stock store for goods kept at an average cost and goods kept in batches,
 * together with the stock list, its filters and the per-warehouse distribution. Each test writes
 * openings through OpeningStockStore with administrator rights and may post stock movements with
 * core::StockOut or core::StockIn inside posted. It then reads sptz, spbm and the batch list back
 * to check the stored numbers. Each save returns an outcome plus the totals to show, and refusals
 * and questions go through prompts, whose answer decides between Declined and Saved.
 */
#include "core/balance_postings.h"
#include "masterdata/opening_stock.h"
#include "masterdata/opening_texts.h"
#include "opening_fixture.h"

#include <gtest/gtest.h>

namespace {

using masterdata::NewBatch;
using masterdata::OpeningBatch;
using masterdata::OpeningStockStore;
using masterdata::opening::SaveOutcome;

const QString CK1 = QStringLiteral("CK001");
const QString CK2 = QStringLiteral("CK002");
const QString AVG = QStringLiteral("SP00001");
const QString BAT = QStringLiteral("SP00002");

class OpeningStock : public testsupport::OpeningTest
{
protected:
    QVariantMap goods(const QString &spbm)
    {
        return row(QStringLiteral("SELECT qckcsl, qckcje, qccbjj, kcsl, kcje, cbjj FROM spbm "
                                  "WHERE spbm = ?"),
                   {spbm});
    }
    // An empty map means there is no sptz row for that warehouse and goods, which
    // AverageEntryChecksInTheirOrder uses to show that nothing was written.
    QVariantMap warehouse(const QString &ckbm, const QString &spbm)
    {
        return row(QStringLiteral("SELECT qcsl, sl FROM sptz WHERE ckbm = ? AND spbm = ?"),
                   {ckbm, spbm});
    }
    // A fresh start is taken right before each save, so every call saves against the opening
    // stored at that moment. EntryStartedBeforeAnotherChangeMovesFromTheStoredOpening keeps an
    // older start instead.
    OpeningStockStore::Result enterAverage(const QString &ckbm, double qcsl, double price)
    {
        OpeningStockStore store(conn(), testsupport::administratorRights());
        return store.saveAverage(ckbm, AVG, store.averageStart(ckbm, AVG), qcsl, price);
    }
    // The batch is always for SP00002. An invalid QDate leaves it undated, and the warehouse
    // defaults to CK001.
    NewBatch batch(double qcsl, double jj, const QString &ph, const QDate &scrq = {},
                   const QString &ckbm = CK1)
    {
        return {ckbm, BAT, qcsl, jj, ph, scrq};
    }
};

TEST_F(OpeningStock, AverageOpeningSetsWarehouseAndGoodsTotals)
{
    // An opening of 5 at price 2 gives a shown value of 5 × 2 = 10, and both the warehouse row and
    // the goods row take that opening.
    const OpeningStockStore::Result r = enterAverage(CK1, 5, 2);
    EXPECT_EQ(r.outcome, SaveOutcome::Saved);
    EXPECT_DOUBLE_EQ(r.shown.quantity, 5);
    EXPECT_DOUBLE_EQ(r.shown.price, 2);
    EXPECT_DOUBLE_EQ(r.shown.value, 10);
    const QVariantMap w = warehouse(CK1, AVG);
    EXPECT_DOUBLE_EQ(w.value("qcsl").toDouble(), 5);
    EXPECT_DOUBLE_EQ(w.value("sl").toDouble(), 5);
    const QVariantMap g = goods(AVG);
    EXPECT_DOUBLE_EQ(g.value("qckcsl").toDouble(), 5);
    EXPECT_DOUBLE_EQ(g.value("qckcje").toDouble(), 10);
    EXPECT_DOUBLE_EQ(g.value("kcsl").toDouble(), 5);
    EXPECT_DOUBLE_EQ(g.value("kcje").toDouble(), 10);
    EXPECT_DOUBLE_EQ(g.value("cbjj").toDouble(), 2);
    EXPECT_TRUE(prompts.entries().isEmpty());

    // A second warehouse adds to the goods totals.
    enterAverage(CK2, 3, 2);
    // CK002 adds 3 at 2, so the goods quantity becomes 5 + 3 = 8 and the value 10 + 6 = 16.
    EXPECT_DOUBLE_EQ(goods(AVG).value("qckcsl").toDouble(), 8);
    EXPECT_DOUBLE_EQ(goods(AVG).value("kcje").toDouble(), 16);
}

TEST_F(OpeningStock, LoweringOpeningBelowWhatWasSoldAsksAndLeavesNegativeStockOnYes)
{
    enterAverage(CK1, 5, 2);
    // This takes 4 out of CK001, leaving sl at 5 − 4 = 1 before the opening is lowered.
    posted([&] { core::StockOut(conn(), AVG, CK1, {}, {}, 2, 4); });

    // No: nothing is written.
    EXPECT_EQ(enterAverage(CK1, 3, 2).outcome, SaveOutcome::Declined);
    // Lowering the opening to 3 would leave 3 − 4 = −1, so the store asks first; the unanswered
    // question counts as No, giving Declined.
    EXPECT_EQ(prompts.lastText(), masterdata::openingtext::NegativeStockQuestion);
    EXPECT_DOUBLE_EQ(warehouse(CK1, AVG).value("sl").toDouble(), 1);

    // From here on, prompts answer Yes.
    prompts.answer(true);
    EXPECT_EQ(enterAverage(CK1, 3, 2).outcome, SaveOutcome::Saved);
    const QVariantMap w = warehouse(CK1, AVG);
    EXPECT_DOUBLE_EQ(w.value("qcsl").toDouble(), 3);
    // sl keeps the movement, so the opening of 3 minus the 4 taken out gives −1. kcje is then −1 ×
    // 2 = −2 at the unchanged cbjj.
    EXPECT_DOUBLE_EQ(w.value("sl").toDouble(), -1);
    const QVariantMap g = goods(AVG);
    EXPECT_DOUBLE_EQ(g.value("qckcsl").toDouble(), 3);
    EXPECT_DOUBLE_EQ(g.value("qckcje").toDouble(), 6);
    EXPECT_DOUBLE_EQ(g.value("kcsl").toDouble(), -1);
    EXPECT_DOUBLE_EQ(g.value("kcje").toDouble(), -2);
    EXPECT_DOUBLE_EQ(g.value("cbjj").toDouble(), 2);
}

TEST_F(OpeningStock, EntryStartedBeforeAnotherChangeMovesFromTheStoredOpening)
{
    enterAverage(CK1, 5, 2);
    OpeningStockStore store(conn(), testsupport::administratorRights());
    // The start is taken while the stored opening is 5 and is held across the other workstation's
    // changes.
    const OpeningStockStore::AverageStart start = store.averageStart(CK1, AVG);
    // Another workstation changes the opening to 7 and sells 1 meanwhile.
    enterAverage(CK1, 7, 2);
    posted([&] { core::StockOut(conn(), AVG, CK1, {}, {}, 2, 1); });

    // The change is measured from the stored 7 to 6, so −1 is applied to sl, which is 7 − 1 = 6.
    // Measuring from the old start of 5 would have added 1 and left 7.
    EXPECT_EQ(store.saveAverage(CK1, AVG, start, 6, 2).outcome, SaveOutcome::Saved);
    EXPECT_DOUBLE_EQ(warehouse(CK1, AVG).value("sl").toDouble(), 5);  // 6 opening - 1 sold
    EXPECT_DOUBLE_EQ(goods(AVG).value("kcsl").toDouble(), 5);
    EXPECT_DOUBLE_EQ(goods(AVG).value("qckcsl").toDouble(), 6);
}

TEST_F(OpeningStock, AverageEntryChecksInTheirOrder)
{
    // Negative values are refused before anything is asked.
    EXPECT_EQ(enterAverage(CK1, -1, 2).outcome, SaveOutcome::Refused);
    // Both a negative quantity and a negative price are refused with NegativeValues before any
    // question is asked.
    EXPECT_EQ(prompts.lastText(), masterdata::openingtext::NegativeValues);
    EXPECT_EQ(enterAverage(CK1, 1, -2).outcome, SaveOutcome::Refused);

    // A quantity without price is asked; No stops.
    EXPECT_EQ(enterAverage(CK1, 4, 0).outcome, SaveOutcome::Declined);
    // A quantity of 4 at price 0 raises the question, and the default No leaves the warehouse
    // without any row.
    EXPECT_EQ(prompts.lastText(), masterdata::openingtext::ZeroCostQuestion);
    EXPECT_TRUE(warehouse(CK1, AVG).isEmpty());

    // Quantity 0 on a warehouse without a row is written (the row is new).
    prompts.clear();
    // Zero quantity at zero price asks nothing, since the zero-cost question only came with a
    // quantity, and it is still saved.
    EXPECT_EQ(enterAverage(CK1, 0, 0).outcome, SaveOutcome::Saved);
    EXPECT_TRUE(prompts.entries().isEmpty());
    EXPECT_FALSE(warehouse(CK1, AVG).isEmpty());
    // The same values again: nothing to write.
    EXPECT_EQ(enterAverage(CK1, 0, 0).outcome, SaveOutcome::Unchanged);
}

TEST_F(OpeningStock, BatchEntryAddsTheBatchAndMovesTheTotals)
{
    OpeningStockStore store(conn(), testsupport::administratorRights());
    // The batch number ' A1 ' is stored trimmed as A1, and the new batch's sl and qcsl both start
    // at the entered 10.
    const OpeningStockStore::Result r = store.addBatch(batch(10, 3, QStringLiteral(" A1 ")));
    EXPECT_EQ(r.outcome, SaveOutcome::Saved);
    EXPECT_DOUBLE_EQ(r.shown.quantity, 10);
    EXPECT_DOUBLE_EQ(r.shown.value, 30);
    const QVector<OpeningBatch> list = store.batches(CK1, BAT);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).ph, QStringLiteral("A1"));
    EXPECT_FALSE(list.at(0).scrq.isValid());
    EXPECT_DOUBLE_EQ(list.at(0).sl, 10);
    EXPECT_DOUBLE_EQ(list.at(0).qcsl, 10);

    // A second batch of 5 at 6 makes the opening value 30 + 30 = 60 over a quantity of 15, so
    // qccbjj and cbjj become 60 / 15 = 4.
    store.addBatch(batch(5, 6, QStringLiteral("B1"), QDate(2020, 3, 1)));
    const QVariantMap g = goods(BAT);
    EXPECT_DOUBLE_EQ(g.value("qckcsl").toDouble(), 15);
    EXPECT_DOUBLE_EQ(g.value("qckcje").toDouble(), 60);
    EXPECT_DOUBLE_EQ(g.value("qccbjj").toDouble(), 4);
    EXPECT_DOUBLE_EQ(g.value("kcsl").toDouble(), 15);
    EXPECT_DOUBLE_EQ(g.value("kcje").toDouble(), 60);
    EXPECT_DOUBLE_EQ(g.value("cbjj").toDouble(), 4);
    EXPECT_DOUBLE_EQ(warehouse(CK1, BAT).value("sl").toDouble(), 15);

    // A document later takes stock out of that very batch by its identity.
    posted([&] { core::StockOut(conn(), BAT, CK1, QStringLiteral("A1"), {}, 3, 4); });
    // A1 is listed first here, and taking 4 out of it by its number leaves 10 − 4 = 6.
    EXPECT_DOUBLE_EQ(store.batches(CK1, BAT).at(0).sl, 6);
}

TEST_F(OpeningStock, SameBatchIdentityIsRefusedAndEmptyDatesAreEqual)
{
    OpeningStockStore store(conn(), testsupport::administratorRights());
    // Each case below is compared against this first batch: A1, undated, at cost 3, in CK001.
    ASSERT_EQ(store.addBatch(batch(10, 3, QStringLiteral("A1"))).outcome, SaveOutcome::Saved);
    struct Case
    {
        NewBatch batch;
        SaveOutcome outcome;
    };
    // A batch counts as the same when its warehouse, its number (ignoring case), its date and its
    // cost all match. Two undated A1 batches clash, and the fourth case repeats the dated batch
    // saved just before it, while a change of date, cost or warehouse makes a new batch.
    const Case cases[] = {
        {batch(2, 3, QStringLiteral("A1")), SaveOutcome::Refused},            // both without date
        {batch(2, 3, QStringLiteral("a1")), SaveOutcome::Refused},            // case of the number
        {batch(2, 3, QStringLiteral("A1"), QDate(2020, 3, 1)), SaveOutcome::Saved},
        {batch(2, 3, QStringLiteral("A1"), QDate(2020, 3, 1)), SaveOutcome::Refused},
        {batch(2, 3, QStringLiteral("A1"), QDate(2020, 3, 2)), SaveOutcome::Saved},
        {batch(2, 3.5, QStringLiteral("A1")), SaveOutcome::Saved},            // other cost
        {batch(2, 3, QStringLiteral("A1"), {}, CK2), SaveOutcome::Saved},     // other warehouse
    };
    for (const Case &c : cases) {
        prompts.clear();
        // The streamed number and date name the failing case.
        EXPECT_EQ(store.addBatch(c.batch).outcome, c.outcome)
            << c.batch.ph.toStdString() << " " << c.batch.scrq.toString().toStdString();
        if (c.outcome == SaveOutcome::Refused) {
            EXPECT_EQ(prompts.lastText(), masterdata::openingtext::DuplicateBatch);
        }
    }
    // Refusals moved nothing: 10 + 2 + 2 + 2 in CK001.
    EXPECT_DOUBLE_EQ(warehouse(CK1, BAT).value("qcsl").toDouble(), 16);
}

TEST_F(OpeningStock, BatchEntryRefusesBadQuantitiesAndAsksAboutAZeroPrice)
{
    OpeningStockStore store(conn(), testsupport::administratorRights());
    // A negative quantity or cost is refused with NegativeBatchValues. A zero quantity has its own
    // refusal, unlike average entry, where a zero opening can be saved.
    EXPECT_EQ(store.addBatch(batch(-1, 3, QStringLiteral("X"))).outcome, SaveOutcome::Refused);
    EXPECT_EQ(prompts.lastText(), masterdata::openingtext::NegativeBatchValues);
    EXPECT_EQ(store.addBatch(batch(1, -3, QStringLiteral("X"))).outcome, SaveOutcome::Refused);
    EXPECT_EQ(store.addBatch(batch(0, 3, QStringLiteral("X"))).outcome, SaveOutcome::Refused);
    EXPECT_EQ(prompts.lastText(), masterdata::openingtext::ZeroBatchQuantity);
    // A quantity at zero cost is a question rather than a refusal: No leaves no batch, and Yes
    // saves it.
    EXPECT_EQ(store.addBatch(batch(1, 0, QStringLiteral("X"))).outcome, SaveOutcome::Declined);
    EXPECT_EQ(prompts.lastText(), masterdata::openingtext::ZeroCostQuestion);
    EXPECT_TRUE(store.batches(CK1, BAT).isEmpty());
    prompts.answer(true);
    EXPECT_EQ(store.addBatch(batch(1, 0, QStringLiteral("X"))).outcome, SaveOutcome::Saved);
}

TEST_F(OpeningStock, DeletingAnUnusedBatchTakesItsOpeningOut)
{
    OpeningStockStore store(conn(), testsupport::administratorRights());
    store.addBatch(batch(10, 3, QStringLiteral("A1")));
    store.addBatch(batch(5, 6, QStringLiteral("B1")));
    // Index 1 is B1, the second batch added.
    const qint64 id = store.batches(CK1, BAT).at(1).id;
    // Removing B1 leaves A1's 10 at 3: quantity 10, value 30 and cost 30 / 10 = 3. The shown
    // totals are those left after the removal.
    const OpeningStockStore::Result r = store.removeBatch(id, QStringLiteral("0.##"));
    EXPECT_EQ(r.outcome, SaveOutcome::Saved);
    EXPECT_DOUBLE_EQ(r.shown.quantity, 10);
    EXPECT_EQ(store.batches(CK1, BAT).size(), 1);
    const QVariantMap g = goods(BAT);
    EXPECT_DOUBLE_EQ(g.value("qckcsl").toDouble(), 10);
    EXPECT_DOUBLE_EQ(g.value("qckcje").toDouble(), 30);
    EXPECT_DOUBLE_EQ(g.value("qccbjj").toDouble(), 3);
    EXPECT_DOUBLE_EQ(g.value("kcsl").toDouble(), 10);
    EXPECT_DOUBLE_EQ(g.value("kcje").toDouble(), 30);
    EXPECT_DOUBLE_EQ(g.value("cbjj").toDouble(), 3);
    EXPECT_DOUBLE_EQ(warehouse(CK1, BAT).value("sl").toDouble(), 10);

    // A cancelled entry after 修改 puts the removed batch back as it was.
    const OpeningBatch removed = store.batches(CK1, BAT).at(0);
    store.removeBatch(removed.id, QStringLiteral("0.##"));
    EXPECT_DOUBLE_EQ(goods(BAT).value("kcsl").toDouble(), 0);
    EXPECT_EQ(store.restoreBatch(removed).outcome, SaveOutcome::Saved);
    // With the batch already back, a second restore of the same copy is refused.
    EXPECT_EQ(store.restoreBatch(removed).outcome, SaveOutcome::Refused);
    EXPECT_DOUBLE_EQ(goods(BAT).value("kcsl").toDouble(), 10);
    EXPECT_DOUBLE_EQ(goods(BAT).value("kcje").toDouble(), 30);
    EXPECT_EQ(store.batches(CK1, BAT).at(0).ph, QStringLiteral("A1"));
}

TEST_F(OpeningStock, BatchesThatDocumentsUsedOrCreatedStayWithTheirStock)
{
    OpeningStockStore store(conn(), testsupport::administratorRights());
    store.addBatch(batch(10, 3, QStringLiteral("A1")));
    // A sale moved the opening batch; a receipt created another batch.
    posted([&] {
        // Taking 2 out of A1 leaves 8, and the receipt creates R9 with 7, so every total becomes 8
        // + 7 = 15.
        core::StockOut(conn(), BAT, CK1, QStringLiteral("A1"), {}, 3, 2);
        core::StockIn(conn(), BAT, CK1, QStringLiteral("R9"), {}, 4, 7);
    });
    const QVector<OpeningBatch> list = store.batches(CK1, BAT);
    ASSERT_EQ(list.size(), 2);
    // gzbz is set on A1, which the sale moved. R9 has it clear, yet isDeletable refuses both, so a
    // clear gzbz alone does not make a batch deletable.
    EXPECT_TRUE(list.at(0).gzbz);
    EXPECT_FALSE(list.at(1).gzbz);  // created by the receipt, never moved since
    for (const OpeningBatch &b : list) {
        EXPECT_FALSE(OpeningStockStore::isDeletable(b));
        prompts.clear();
        EXPECT_EQ(store.removeBatch(b.id, QStringLiteral("0.##")).outcome, SaveOutcome::Refused);
        EXPECT_EQ(prompts.lastText(), masterdata::openingtext::BatchInUse);
    }
    // The refused removals left both batches, and the goods, warehouse and batch totals all stay
    // at 15.
    EXPECT_EQ(store.batches(CK1, BAT).size(), 2);
    EXPECT_DOUBLE_EQ(goods(BAT).value("kcsl").toDouble(), 15);
    EXPECT_DOUBLE_EQ(warehouse(CK1, BAT).value("sl").toDouble(), 15);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT sum(SL) FROM sppctz WHERE SPBM = ?"), {BAT}),
                     15);
}

TEST_F(OpeningStock, ListSumsTheChosenWarehouseAndValuesAtTheCostPrice)
{
    enterAverage(CK1, 5, 2);
    enterAverage(CK2, 3, 2);
    // A stored opening value that disagrees is not what the list shows.
    exec("UPDATE spbm SET qckcje = 999 WHERE spbm = 'SP00001'");
    QVector<masterdata::StockGoodsRow> rows =
        masterdata::loadStockGoods(conn(), masterdata::StockListMode::Opening);
    const QVector<masterdata::WarehouseStockRow> stock =
        masterdata::loadWarehouseStock(conn(), masterdata::StockListMode::Opening);
    ASSERT_EQ(rows.size(), 2);
    // An empty warehouse code sums every warehouse: 5 + 3 = 8 at 2 gives 16.
    masterdata::recomputeForWarehouse(rows, stock, QString());
    EXPECT_DOUBLE_EQ(rows.at(0).qckcsl, 8);
    EXPECT_DOUBLE_EQ(rows.at(0).qckcje, 16);
    // The code ck002 still picks CK002, where 3 at 2 gives 6; the second goods row has nothing
    // there and shows 0.
    masterdata::recomputeForWarehouse(rows, stock, QStringLiteral("ck002"));
    EXPECT_DOUBLE_EQ(rows.at(0).qckcsl, 3);
    EXPECT_DOUBLE_EQ(rows.at(0).qckcje, 6);
    EXPECT_DOUBLE_EQ(rows.at(1).qckcsl, 0);

    // The current stock after a sale, at the running average cost.
    posted([&] { core::StockOut(conn(), AVG, CK1, {}, {}, 2, 1); });
    // In current mode, after 1 is taken out of CK001, 5 − 1 = 4 at the running cost of 2 gives 8.
    QVector<masterdata::StockGoodsRow> current =
        masterdata::loadStockGoods(conn(), masterdata::StockListMode::Current);
    masterdata::recomputeForWarehouse(
        current, masterdata::loadWarehouseStock(conn(), masterdata::StockListMode::Current), CK1);
    EXPECT_DOUBLE_EQ(current.at(0).qckcsl, 4);
    EXPECT_DOUBLE_EQ(current.at(0).qccbjj, 2);
    EXPECT_DOUBLE_EQ(current.at(0).qckcje, 8);
}

TEST_F(OpeningStock, FiltersAndDistribution)
{
    using masterdata::opening::AmountFilter;
    masterdata::StockGoodsRow r;
    r.fl = QStringLiteral("0101");
    // A row with nothing in it passes the Zero filter, and category 01 matches 0101 as a prefix.
    // Category 02 fails even under All.
    EXPECT_TRUE(masterdata::passesAmountFilter(r, AmountFilter::Zero));
    EXPECT_TRUE(masterdata::passesCategoryFilter(r, QStringLiteral("01"), AmountFilter::Zero));
    EXPECT_FALSE(masterdata::passesCategoryFilter(r, QStringLiteral("01"), AmountFilter::NonZero));
    EXPECT_FALSE(masterdata::passesCategoryFilter(r, QStringLiteral("02"), AmountFilter::All));
    r.qckcsl = 2;  // a quantity without value: 金额不为0 keeps it, the category filter does not
    EXPECT_TRUE(masterdata::passesAmountFilter(r, AmountFilter::NonZero));
    EXPECT_FALSE(masterdata::passesCategoryFilter(r, QStringLiteral("01"), AmountFilter::NonZero));

    enterAverage(CK2, 3, 2);
    posted([&] { core::StockOut(conn(), AVG, CK2, {}, {}, 2, 1); });
    OpeningStockStore store(conn(), testsupport::administratorRights());
    // Opening mode lists two warehouses: the first row, named 总仓, shows 0 and CK002 shows its
    // opening of 3. Current mode shows CK002 at 3 − 1 = 2.
    const auto opening = store.distribution(AVG, masterdata::StockListMode::Opening);
    ASSERT_EQ(opening.size(), 2);
    EXPECT_EQ(opening.at(0).ckmc, QStringLiteral("总仓"));
    EXPECT_DOUBLE_EQ(opening.at(0).sl, 0);
    EXPECT_DOUBLE_EQ(opening.at(1).sl, 3);
    EXPECT_DOUBLE_EQ(store.distribution(AVG, masterdata::StockListMode::Current).at(1).sl, 2);
    using masterdata::StockListMode;
    // qc chooses the opening list, and an unrecognised text such as xx falls back to the current
    // list.
    EXPECT_EQ(masterdata::stockListModeOf(QStringLiteral("qc")), StockListMode::Opening);
    EXPECT_EQ(masterdata::stockListModeOf(QStringLiteral("xx")), StockListMode::Current);
}

} // namespace
