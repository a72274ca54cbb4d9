/*
 * Checks that every statistics and ledger reader gives the same figures for a period ending on
 * 2099-12-31 as for one ending on 9999-12-31, since no document is dated between those days. SetUp
 * saves documents on 2024-03-05 and on 2099-12-31. Each test then reads its statistics over both
 * periods and compares them field by field.
 */
#include "ledger_fixture.h"
#include "ledgers/partner_analysis.h"
#include "ledgers/stock_ledger.h"
#include "ledgers/stock_movements.h"
#include "statistics/sales_cost.h"
#include "statistics/stock_statistics.h"

namespace {

using namespace ledgertest;
using ledgers::Period;

// A period may end on the last day a date column holds: its figures are those of a period
// ending a century earlier when nothing was dated in between, on either backend.
class FarDates : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped())
            return;
        // The earlier documents fall well inside both periods; the later ones sit on the boundary
        // of the nearer period.
        on({2024, 3, 5});
        save(1, {goods(AVG, 10, 6)});
        save(4, {goods(AVG, 4, 20, 5)}, 30);
        save(5, {goods(AVG, 1, 20, 5)});
        on({2099, 12, 31});  // the last day of the nearer period counts in both
        save(4, {goods(AVG, 2, 25, 5)}, 0, CT2);
        save(7, {goods(AVG, 1, 30, 5)}, 30);
    }

    // Near ends on the very day of the latest documents, so any off-by-one at the end date would
    // drop them from Near but not from Far.
    const Period Near{{2024, 3, 1}, {2099, 12, 31}};
    const Period Far{{2024, 3, 1}, {9999, 12, 31}};
};

TEST_F(FarDates, StockMovementStatistics)
{
    const auto near = statistics::readStockMovementStatistics(conn(), Near, {});
    const auto far = statistics::readStockMovementStatistics(conn(), Far, {});
    // Both tables must put AVG on the same row, or the per-cell comparisons below would pair
    // unrelated rows.
    const int row = near.table.find(AVG);
    ASSERT_GE(row, 0);
    ASSERT_EQ(far.table.find(AVG), row);
    // Not two empty readings: the period's sales are there.
    const int sold = near.table.measureIndex(QStringLiteral("xsd"));
    ASSERT_GE(sold, 0);
    EXPECT_EQ(near.table.value(row, sold), 6);
    // Equal measure counts let one index walk both tables, and each failure names its measure
    // field.
    ASSERT_EQ(far.table.measureCount(), near.table.measureCount());
    for (int m = 0; m < near.table.measureCount(); ++m) {
        EXPECT_EQ(far.table.value(row, m), near.table.value(row, m))
            << near.table.measureField(m).toStdString();
    }
}

TEST_F(FarDates, SalesCostList)
{
    const auto near = statistics::salesCostRows(conn(), Near);
    ASSERT_EQ(near.size(), 4u);
    // The near reading uses the default read strategy; every explicit strategy must reproduce it
    // for the far period.
    for (const auto read : {statistics::SalesCostRead::Preferred,
                            statistics::SalesCostRead::Database, statistics::SalesCostRead::Logic}) {
        SCOPED_TRACE(int(read));
        const auto far = statistics::salesCostRows(conn(), Far, {}, read);
        ASSERT_EQ(far.size(), near.size());
        for (size_t i = 0; i < near.size(); ++i) {
            EXPECT_EQ(far[i].id, near[i].id);
            EXPECT_EQ(far[i].zkje, near[i].zkje);
            EXPECT_EQ(far[i].cbje, near[i].cbje);
        }
    }
}

TEST_F(FarDates, StockLedger)
{
    // Reads the ledger once with an empty warehouse code and once for CK1.
    for (const QString &warehouse : {QString(), CK1}) {
        SCOPED_TRACE(warehouse.toStdString());
        ledgers::StockLedgerScope scope;
        scope.goods = AVG;
        scope.warehouse = warehouse;
        ledgers::StockLedger near;
        near.load(conn(), scope, Near);
        ledgers::StockLedger far;
        far.load(conn(), scope, Far);
        // Far must match Near's five rows, and also its opening balance and last row's running
        // quantity and amount.
        ASSERT_EQ(near.rows().size(), 5u);
        ASSERT_EQ(far.rows().size(), near.rows().size());
        EXPECT_EQ(far.openingQuantity(), near.openingQuantity());
        EXPECT_EQ(far.openingAmount(), near.openingAmount());
        EXPECT_EQ(far.rows().back().kcsl, near.rows().back().kcsl);
        EXPECT_EQ(far.rows().back().je, near.rows().back().je);
    }
}

TEST_F(FarDates, PartnerDealings)
{
    const auto near = ledgers::readPartnerDealings(conn(), Near);
    const auto far = ledgers::readPartnerDealings(conn(), Far);
    ASSERT_EQ(far.size(), near.size());
    // Set by any partner with sales, so the test fails if both readings are all zero.
    bool sold = false;
    for (size_t i = 0; i < near.size(); ++i) {
        SCOPED_TRACE(near[i].dwbm.toStdString());
        EXPECT_EQ(far[i].dwbm, near[i].dwbm);
        EXPECT_EQ(far[i].xsje, near[i].xsje);
        EXPECT_EQ(far[i].hkje, near[i].hkje);
        EXPECT_EQ(far[i].ysk, near[i].ysk);
        EXPECT_EQ(far[i].yfk, near[i].yfk);
        sold = sold || near[i].xsje != 0;
    }
    EXPECT_TRUE(sold);
}

} // namespace
