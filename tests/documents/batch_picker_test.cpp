/*
 * Tests the batch picker against stock posted through the balance postings. The fixture's setup
 * sends two warehouses, a batch-costed goods and four postings in one transaction. listBatches
 * then reads those batches for one warehouse or for all of them. passesNonZeroFilter and
 * batchChoiceOf turn a listed row into a filter decision and a carried choice. The last test needs
 * no account and checks only how a mode string chooses whether picking is enabled and whether the
 * cost column shows.
 */
#include "core/balance_postings.h"
#include "documents/batch_picker.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

namespace {

using documents::BatchListRow;
using documents::BatchPickMode;

class BatchPicker : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        // When the base setup skipped the test, no connection is ready, so nothing is inserted.
        if (IsSkipped())
            return;
        conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')"));
        // CK001 is inserted after CK002, so listing it first can only come from ordering by code.
        conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        conn().execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) VALUES "
                                      "('SP00002', '药品', '指定批次法')"));
        // Received in this order: a batch of the store first, then two of the main warehouse.
        db::Transaction t(conn());
        core::StockIn(conn(), Goods, QStringLiteral("CK002"), QStringLiteral("S1"), {}, 4, 3);
        core::StockIn(conn(), Goods, QStringLiteral("CK001"), QStringLiteral("M2"),
                      QDate(2020, 3, 1), 7, 5);
        // M1 is taken in and then issued in full, so it stays listed with quantity 0.
        core::StockIn(conn(), Goods, QStringLiteral("CK001"), QStringLiteral("M1"), {}, 6, 2);
        core::StockOut(conn(), Goods, QStringLiteral("CK001"), QStringLiteral("M1"), {}, 6, 2);
        t.commit();
    }

    static inline const QString Goods = QStringLiteral("SP00002");
};

TEST_F(BatchPicker, ListsByWarehouseCodeThenInPostingOrder)
{
    // An empty warehouse code lists the batches of every warehouse.
    const QVector<BatchListRow> all = documents::listBatches(conn(), QString(), Goods);
    // CK001's two batches come before CK002's, though S1 was posted first, and M2 comes before M1
    // in the order they were posted.
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(0).ph, QStringLiteral("M2"));
    EXPECT_EQ(all.at(0).ckmc, QStringLiteral("总仓"));
    EXPECT_EQ(all.at(0).scrq, QDate(2020, 3, 1));
    EXPECT_DOUBLE_EQ(all.at(0).jj, 7);
    EXPECT_DOUBLE_EQ(all.at(0).sl, 5);
    EXPECT_EQ(all.at(1).ph, QStringLiteral("M1"));
    // A batch that was issued in full is still listed, with quantity 0.
    EXPECT_DOUBLE_EQ(all.at(1).sl, 0);
    EXPECT_EQ(all.at(2).ckbm, QStringLiteral("CK002"));

    const QVector<BatchListRow> store =
        documents::listBatches(conn(), QStringLiteral("CK002"), Goods);
    ASSERT_EQ(store.size(), 1);
    EXPECT_EQ(store.at(0).ph, QStringLiteral("S1"));
    // Codes that exist nowhere, and a code written as an injection, list nothing.
    EXPECT_TRUE(documents::listBatches(conn(), QString(), QStringLiteral("SP99999")).isEmpty());
    // A value built as an SQL injection must match no warehouse, so it lists nothing instead of
    // every row.
    EXPECT_TRUE(
        documents::listBatches(conn(), QStringLiteral("x' or '1'='1"), Goods).isEmpty());
}

TEST_F(BatchPicker, ChoiceCarriesTheBatchIdentity)
{
    const QVector<BatchListRow> all = documents::listBatches(conn(), QString(), Goods);
    // M2 holds 5 and passes the filter, while M1 holds 0 and does not.
    EXPECT_TRUE(documents::passesNonZeroFilter(all.at(0)));
    EXPECT_FALSE(documents::passesNonZeroFilter(all.at(1)));

    const documents::BatchChoice dated = documents::batchChoiceOf(all.at(0));
    EXPECT_EQ(dated.ph, QStringLiteral("M2"));
    // The production date is carried both as a QDate and as ISO text.
    EXPECT_EQ(dated.scrqText, QStringLiteral("2020-03-01"));
    EXPECT_EQ(dated.scrq, QDate(2020, 3, 1));
    EXPECT_EQ(dated.ckbm, QStringLiteral("CK001"));
    EXPECT_DOUBLE_EQ(dated.jj, 7);
    EXPECT_DOUBLE_EQ(dated.sl, 5);

    const documents::BatchChoice undated = documents::batchChoiceOf(all.at(2));
    // A batch without a date carries empty text and an invalid QDate.
    EXPECT_TRUE(undated.scrqText.isEmpty());
    EXPECT_FALSE(undated.scrq.isValid());
}

TEST(BatchPickModes, ChoosingAndCostColumnFollowTheMode)
{
    EXPECT_EQ(documents::batchPickModeOf(QStringLiteral("lrdj")), BatchPickMode::PickForEntry);
    EXPECT_EQ(documents::batchPickModeOf(QStringLiteral("pcmx")), BatchPickMode::PickForDetail);
    EXPECT_EQ(documents::batchPickModeOf(QStringLiteral("llcx")), BatchPickMode::PickBrowse);
    EXPECT_EQ(documents::batchPickModeOf(QString()), BatchPickMode::Unknown);

    // The flag decides only for Unknown: entry always enables the choice, and browsing never does.
    EXPECT_TRUE(documents::batchChoiceEnabled(BatchPickMode::PickForEntry, false));
    EXPECT_FALSE(documents::batchChoiceEnabled(BatchPickMode::PickBrowse, true));
    EXPECT_TRUE(documents::batchChoiceEnabled(BatchPickMode::Unknown, true));
    EXPECT_FALSE(documents::batchChoiceEnabled(BatchPickMode::Unknown, false));

    // For cost, entry follows the flag, while detail and Unknown show the cost even when the flag
    // is false.
    EXPECT_FALSE(documents::batchCostShown(BatchPickMode::PickForEntry, false));
    EXPECT_TRUE(documents::batchCostShown(BatchPickMode::PickForEntry, true));
    EXPECT_TRUE(documents::batchCostShown(BatchPickMode::PickForDetail, false));
    EXPECT_TRUE(documents::batchCostShown(BatchPickMode::Unknown, false));
}

} // namespace
