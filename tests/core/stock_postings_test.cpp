/*
 * Tests the stock postings in core. StockIn and StockOut post one line's quantity at a unit cost
 * for a goods code, a warehouse, a batch number and a production date. PostStockMove posts one
 * StockMove, and PostStockMoves posts many at once, optionally reporting what each move left.
 * Goods costed by moving average update the spbm totals (kcsl, kcje, cbjj, gzbz) and the sptz row
 * of each warehouse. Batch goods also keep sppctz rows, identified by warehouse, stored cost,
 * batch number and date. The PostingTest fixture supplies conn, addGoods, totals, warehouseQty and
 * count; the last test uses the plain account fixture and shows that postings made there are
 * refused.
 */
#include "core/balance_postings.h"
#include "db/db_error.h"
#include "posting_fixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <vector>

namespace {

using core::StockIn;
using core::StockOut;

class StockPostings : public testsupport::PostingTest
{
protected:
    // One sppctz row as read back; scrq stays a QVariant so that a NULL production date can be
    // told apart from a real one.
    struct BatchRow
    {
        QString ckbm;
        double jj;
        QString ph;
        QVariant scrq;
        double sl;
        int gzbz;
    };

    // Rows come in insertion order (ORDER BY ID), so index 0 is the first batch created for the
    // goods.
    std::vector<BatchRow> batches(const QString &spbm)
    {
        db::Rows q = conn().exec(QStringLiteral("SELECT CKBM, JJ, PH, SCRQ, SL, GZBZ FROM sppctz "
                                                 "WHERE SPBM = ? ORDER BY ID"),
                                  {spbm});
        std::vector<BatchRow> rows;
        while (q.next()) {
            rows.push_back({q.value(0).toString(), q.value(1).toDouble(), q.value(2).toString(),
                            q.value(3), q.value(4).toDouble(), q.value(5).toInt()});
        }
        return rows;
    }
};

// --- goods costed by moving average --------------------------------------------------

struct Move
{
    // true posts through StockIn, false through StockOut.
    bool in;
    double unitCost;
    double qty;
};

struct AverageCase
{
    const char *name;
    std::vector<Move> moves;
    // The expected spbm quantity, value and unit cost after all moves, and the quantity in CK001's
    // sptz row.
    double kcsl, kcje, cbjj, warehouse;
};

TEST_F(StockPostings, MovingAverageTable)
{
    // In "partial issue", receipts of 10 at 2 and 10 at 3 give a value of 50 over 20 units, an
    // average of 2.5; issuing 4 at 2.5 leaves 16 units worth 40.
    const std::vector<AverageCase> cases{
        {"receipt into empty stock", {{true, 2.5, 10}}, 10, 25, 2.5, 10},
        // 3 x 3.333333 = 9.999999 adds 10.00 to the value.
        {"line amount rounded to cents", {{true, 3.333333, 3}}, 3, 10, 3.333333, 3},
        // The unit cost keeps its last value when the quantity reaches 0.
        {"issue of everything", {{true, 2.5, 10}, {false, 2.5, 10}}, 0, 0, 2.5, 0},
        {"issue without a warehouse row", {{false, 2, 5}}, -5, -10, 2, -5},
        {"two receipts average", {{true, 2, 10}, {true, 3, 10}}, 20, 50, 2.5, 20},
        {"partial issue", {{true, 2, 10}, {true, 3, 10}, {false, 2.5, 4}}, 16, 40, 2.5, 16},
        // A reversal posts the negated quantity at the line's own cost.
        {"reversed issue puts goods back",
         {{true, 4, 5}, {false, 4, 3}, {false, 4, -3}}, 5, 20, 4, 5},
        {"reversed receipt takes goods out", {{true, 4, 5}, {true, 4, -5}}, 0, 0, 4, 0},
        // Quantities within a millionth of zero are zero.
        {"residue counts as zero", {{true, 2, 1}, {false, 2, 1.0000001}}, 0, 0, 2, 0},
    };
    int n = 0;
    for (const AverageCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own goods code (SP00001, SP00002, ... zero-padded to 5 digits), so no
        // case sees the totals of another.
        const QString spbm = QStringLiteral("SP%1").arg(++n, 5, 10, QLatin1Char('0'));
        addGoods(spbm);
        for (const Move &m : c.moves) {
            const bool ok = m.in ? StockIn(conn(), spbm, "CK001", "", QDate(), m.unitCost, m.qty)
                                 : StockOut(conn(), spbm, "CK001", "", QDate(), m.unitCost, m.qty);
            ASSERT_TRUE(ok);
        }
        const Totals t = totals(spbm);
        EXPECT_EQ(t.kcsl, c.kcsl);
        EXPECT_EQ(t.kcje, c.kcje);
        EXPECT_EQ(t.cbjj, c.cbjj);
        // In every case gzbz ends at 1 once a posting has touched the goods.
        EXPECT_EQ(t.gzbz, 1);
        ASSERT_TRUE(warehouseQty("CK001", spbm).has_value());
        EXPECT_EQ(*warehouseQty("CK001", spbm), c.warehouse);
    }
    // Goods costed by average never touch the batch stock.
    EXPECT_EQ(count("sppctz"), 0);
}

TEST_F(StockPostings, WarehousesKeepTheirOwnStockBesideTheTotals)
{
    addGoods("SP00001");
    ASSERT_TRUE(StockIn(conn(), "SP00001", "CK001", "", QDate(), 2, 10));
    ASSERT_TRUE(StockIn(conn(), "SP00001", "CK002", "", QDate(), 4, 10));
    ASSERT_TRUE(StockOut(conn(), "SP00001", "CK002", "", QDate(), 3, 12));
    // Each warehouse keeps its own quantity: CK002 goes to 10 - 12 = -2. The totals are 20 - 12 =
    // 8 units, a value of 20 + 40 - 36 = 24, and a unit cost of 24 / 8 = 3.
    EXPECT_EQ(*warehouseQty("CK001", "SP00001"), 10);
    EXPECT_EQ(*warehouseQty("CK002", "SP00001"), -2);
    EXPECT_EQ(count("sptz"), 2);
    const Totals t = totals("SP00001");
    EXPECT_EQ(t.kcsl, 8);
    EXPECT_EQ(t.kcje, 24);
    EXPECT_EQ(t.cbjj, 3);
}

TEST_F(StockPostings, ThirdsAverageToSixDecimalsAndAmountsToCents)
{
    addGoods("SP00001");
    // 2/3 is posted as 0.666667: one unit adds 0.67, two more add 1.33.
    ASSERT_TRUE(StockIn(conn(), "SP00001", "CK001", "", QDate(), 2.0 / 3.0, 1));
    EXPECT_EQ(totals("SP00001").kcje, 0.67);
    EXPECT_EQ(totals("SP00001").cbjj, 0.67);
    // Two more units at 0.666667 add 1.333334, rounded to 1.33, so the value is 2.00 and the
    // average is 2 / 3, stored as 0.666667.
    ASSERT_TRUE(StockIn(conn(), "SP00001", "CK001", "", QDate(), 2.0 / 3.0, 2));
    Totals t = totals("SP00001");
    EXPECT_EQ(t.kcsl, 3);
    EXPECT_EQ(t.kcje, 2);
    EXPECT_EQ(t.cbjj, 0.666667);

    // Three units at 0.333333 add 0.999999, rounded to 1.00: the value is 3 over 6 units, an
    // average of 0.5.
    ASSERT_TRUE(StockIn(conn(), "SP00001", "CK001", "", QDate(), 1.0 / 3.0, 3));
    t = totals("SP00001");
    EXPECT_EQ(t.kcsl, 6);
    EXPECT_EQ(t.kcje, 3);
    EXPECT_EQ(t.cbjj, 0.5);

    // Issuing 0.3 at 0.5 takes 0.15: 3 - 0.15 = 2.85 remains, against 5.7 units.
    ASSERT_TRUE(StockOut(conn(), "SP00001", "CK001", "", QDate(), 0.5, 0.1 + 0.2));
    t = totals("SP00001");
    EXPECT_EQ(t.kcsl, 5.7);  // no binary residue of 0.1 + 0.2 is stored
    EXPECT_EQ(t.kcje, 2.85);
    EXPECT_EQ(t.cbjj, 0.5);
}

// A document whose lines all took the unit cost shown when they were entered leaves a few
// cents of value when the last unit goes. Without quantity that value is nothing; kept,
// it would raise the cost of the next receipt.
TEST_F(StockPostings, ValueLeftWithoutQuantityDoesNotFeedTheNextAverage)
{
    addGoods("SP00001");
    // 6 x 0.833333 = 4.999998, stored as 5.00.
    ASSERT_TRUE(StockIn(conn(), "SP00001", "CK001", "", QDate(), 5.0 / 6.0, 6));
    EXPECT_EQ(totals("SP00001").kcje, 5);
    const double lineCost = totals("SP00001").cbjj;
    EXPECT_EQ(lineCost, 0.833333);
    // Each issue takes 0.833333, rounded to 0.83. Before the last one, 1 unit is worth 0.85; after
    // it, 0.02 of value remains with no quantity.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(StockOut(conn(), "SP00001", "CK001", "", QDate(), lineCost, 1));  // 0.83 each
    Totals t = totals("SP00001");
    EXPECT_EQ(t.kcsl, 0);
    EXPECT_EQ(t.kcje, 0);     // 0.02 were left
    EXPECT_EQ(t.cbjj, 0.85);  // the last average, 0.85 for 1

    // The receipt costs exactly 1; the 0.02 left over would otherwise have made it 1.02.
    ASSERT_TRUE(StockIn(conn(), "SP00001", "CK001", "", QDate(), 1, 1));
    t = totals("SP00001");
    EXPECT_EQ(t.kcje, 1);
    EXPECT_EQ(t.cbjj, 1);
}

// --- goods costed by batch ---------------------------------------------------------------

TEST_F(StockPostings, BatchReceiptIssueAndReversal)
{
    addGoods("SP00001", Batch);
    const QDate made(2024, 3, 1);
    ASSERT_TRUE(StockIn(conn(), "SP00001", "CK001", "P1", made, 4, 5));
    auto rows = batches("SP00001");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ckbm, "CK001");
    EXPECT_EQ(rows[0].jj, 4);
    EXPECT_EQ(rows[0].ph, "P1");
    EXPECT_EQ(db::toDate(rows[0].scrq), made);
    EXPECT_EQ(rows[0].sl, 5);
    EXPECT_EQ(rows[0].gzbz, 0);  // a new batch keeps the default flag

    // The same warehouse, cost, number and date reach the same row: 5 + 5 - 3 = 7 units.
    ASSERT_TRUE(StockIn(conn(), "SP00001", "CK001", "P1", made, 4, 5));
    ASSERT_TRUE(StockOut(conn(), "SP00001", "CK001", "P1", made, 4, 3));
    rows = batches("SP00001");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sl, 7);
    EXPECT_EQ(rows[0].gzbz, 1);  // moved by a later posting
    EXPECT_EQ(*warehouseQty("CK001", "SP00001"), 7);
    const Totals t = totals("SP00001");
    EXPECT_EQ(t.kcsl, 7);
    // 7 units x 4 = 28.
    EXPECT_EQ(t.kcje, 28);
    EXPECT_EQ(t.cbjj, 4);

    // The reversal of the issue puts the goods back into the same batch.
    ASSERT_TRUE(StockOut(conn(), "SP00001", "CK001", "P1", made, 4, -3));
    EXPECT_EQ(batches("SP00001")[0].sl, 10);
}

TEST_F(StockPostings, NegativeReceiptIntoUnknownBatchIsRefusedBeforeAnyWrite)
{
    addGoods("SP00001", Batch);
    // A negative receipt into a batch that does not exist returns false; no batch or warehouse row
    // is written, and gzbz on spbm stays 0.
    EXPECT_FALSE(StockIn(conn(), "SP00001", "CK001", "P1", QDate(), 4, -2));
    EXPECT_EQ(count("sppctz"), 0);
    EXPECT_FALSE(warehouseQty("CK001", "SP00001").has_value());
    const Totals t = totals("SP00001");
    EXPECT_EQ(t.kcsl, 0);
    EXPECT_EQ(t.gzbz, 0);
}

TEST_F(StockPostings, IssueFromUnknownBatchCreatesItNegative)
{
    addGoods("SP00001", Batch);
    // Issuing from a missing batch creates that batch with quantity -2 at cost 3, so the goods'
    // value falls to -6.
    ASSERT_TRUE(StockOut(conn(), "SP00001", "CK001", "P9", QDate(2024, 5, 6), 3, 2));
    const auto rows = batches("SP00001");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sl, -2);
    EXPECT_EQ(rows[0].jj, 3);
    EXPECT_EQ(*warehouseQty("CK001", "SP00001"), -2);
    EXPECT_EQ(totals("SP00001").kcsl, -2);
    EXPECT_EQ(totals("SP00001").kcje, -6);
}

TEST_F(StockPostings, BatchIdentityTable)
{
    struct Post
    {
        QString ckbm;
        double jj;
        QString ph;
        QDate scrq;
    };
    struct Case
    {
        const char *name;
        Post first, second;
        size_t rows;
    };
    const QDate d1(2024, 3, 1), d2(2024, 3, 2);
    const std::vector<Case> cases{
        {"no production date twice is one batch",
         {"CK001", 4, "P1", {}}, {"CK001", 4, "P1", {}}, 1},
        {"null date and a date are two batches", {"CK001", 4, "P1", {}}, {"CK001", 4, "P1", d1}, 2},
        {"two dates are two batches", {"CK001", 4, "P1", d1}, {"CK001", 4, "P1", d2}, 2},
        {"same date is one batch", {"CK001", 4, "P1", d1}, {"CK001", 4, "P1", d1}, 1},
        {"other number", {"CK001", 4, "P1", d1}, {"CK001", 4, "P2", d1}, 2},
        {"other cost", {"CK001", 4, "P1", d1}, {"CK001", 4.5, "P1", d1}, 2},
        {"other warehouse", {"CK001", 4, "P1", d1}, {"CK002", 4, "P1", d1}, 2},
        // A cost is found again by its stored form, however the caller computed it.
        {"thirds", {"CK001", 2.0 / 3.0, "P1", d1}, {"CK001", 0.666667, "P1", d1}, 1},
        {"binary residue", {"CK001", 0.1 + 0.2, "P1", {}}, {"CK001", 0.3, "P1", {}}, 1},
        // No batch number is the empty number, never a null one.
        {"null and empty number", {"CK001", 4, QString(), {}}, {"CK001", 4, "", {}}, 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString spbm = QStringLiteral("SP%1").arg(++n, 5, 10, QLatin1Char('0'));
        addGoods(spbm, Batch);
        const Post &a = c.first;
        const Post &b = c.second;
        // The first post receives 2 units and the second issues 1. If both identify the same
        // batch, one row holds 1; otherwise a second row is created at -1.
        ASSERT_TRUE(StockIn(conn(), spbm, a.ckbm, a.ph, a.scrq, a.jj, 2));
        ASSERT_TRUE(StockOut(conn(), spbm, b.ckbm, b.ph, b.scrq, b.jj, 1));
        const auto rows = batches(spbm);
        ASSERT_EQ(rows.size(), c.rows);
        if (c.rows == 1)
            EXPECT_EQ(rows[0].sl, 1);
        else
            EXPECT_EQ(rows[1].sl, -1);
    }
    // A batch number that is absent is stored as an empty string, never as NULL.
    EXPECT_EQ(count(QStringLiteral("sppctz WHERE PH IS NULL")), 0);
}

TEST_F(StockPostings, IssueWithEmptyDateFindsOnlyTheUndatedBatch)
{
    addGoods("SP00001", Batch);
    ASSERT_TRUE(StockIn(conn(), "SP00001", "CK001", "P1", QDate(), 4, 5));
    ASSERT_TRUE(StockIn(conn(), "SP00001", "CK001", "P1", QDate(2024, 3, 1), 4, 5));
    // An issue without a date matches only the batch stored with a NULL date and empties it; the
    // dated batch keeps its 5.
    ASSERT_TRUE(StockOut(conn(), "SP00001", "CK001", "P1", QDate(), 4, 5));
    const auto rows = batches("SP00001");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].scrq.isNull());
    EXPECT_EQ(rows[0].sl, 0);
    EXPECT_EQ(rows[1].sl, 5);
}

// Codes and batch numbers as people type them are stored and found again as they stand:
// a quote ends no text, '%' and '_' match only themselves, ';' and "--" are characters.
TEST_F(StockPostings, AwkwardCodesAndBatchNumbersAreTakenLiterally)
{
    // The codes hold a quote, the wildcard characters '%' and '_', a semicolon and "--".
    const QString goods = "SP'%_;--";
    const QString store = "CK'; --";
    conn().execute("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, '怪仓')", {store});
    addGoods(goods, Batch);
    // Its stock must end at 6, one unit per batch number, so no lookup for the awkward code may
    // reach it.
    addGoods("SP00001", Batch);  // what a pattern "SP%" or "SP___..." would also reach
    const QStringList numbers = {"P'1", "P%", "P_", "P;--", "P1", "PX"};
    for (int i = 0; i < numbers.size(); ++i) {
        // Batch i of the awkward goods receives 10 + i units, from 10 to 15, 75 in all.
        ASSERT_TRUE(StockIn(conn(), goods, store, numbers[i], QDate(), 2, 10 + i));
        ASSERT_TRUE(StockIn(conn(), "SP00001", "CK001", numbers[i], QDate(), 2, 1));
    }
    ASSERT_TRUE(StockOut(conn(), goods, store, "P%", QDate(), 2, 5));
    ASSERT_TRUE(StockOut(conn(), goods, store, "P_", QDate(), 2, 5));
    ASSERT_TRUE(StockOut(conn(), goods, store, "P'1", QDate(), 2, 5));

    const auto rows = batches(goods);
    ASSERT_EQ(rows.size(), size_t(numbers.size()));
    // P'1, P% and P_ each lose 5 (10, 11 and 12 become 5, 6 and 7); the other three keep 13, 14
    // and 15.
    const double expected[] = {5, 6, 7, 13, 14, 15};
    for (int i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(rows[size_t(i)].ph, numbers[i]);
        EXPECT_EQ(rows[size_t(i)].ckbm, store);
        EXPECT_EQ(rows[size_t(i)].sl, expected[i]) << numbers[i].toStdString();
    }
    EXPECT_EQ(*warehouseQty(store, goods), 75 - 15);
    EXPECT_EQ(totals(goods).kcsl, 60);
    EXPECT_EQ(totals("SP00001").kcsl, 6);
    EXPECT_EQ(*warehouseQty("CK001", "SP00001"), 6);
    // One sptz row for each pair of goods and warehouse.
    EXPECT_EQ(count("sptz"), 2);
}

// --- codes that are not posted, and misuse ----------------------------------------------

TEST(NoStockGoodsCode, Table)
{
    // Only codes that begin with "FW", in any letter case, are no-stock codes; a single "F", the
    // empty code, "0" and a code with FW in the middle are not.
    const struct
    {
        const char *code;
        bool noStock;
    } cases[] = {{"FW00001", true}, {"fw00001", true}, {"Fw", true},  {"SP00001", false},
                 {"F", false},      {"", false},       {"0", false},  {"XFW01", false}};
    for (const auto &c : cases)
        EXPECT_EQ(core::IsNoStockGoodsCode(QString::fromLatin1(c.code)), c.noStock) << c.code;
}

TEST_F(StockPostings, EmptyLinesAndNoStockGoodsWriteNothing)
{
    addGoods("FW00001");
    // A no-stock code (in both letter cases), "0", the empty code and a blank all return true from
    // every posting, including reversals and the loan and consign ledgers.
    for (const QString spbm : {"FW00001", "fw00001", "0", "", " "}) {
        SCOPED_TRACE(spbm.toStdString());
        EXPECT_TRUE(StockIn(conn(), spbm, "CK001", "", QDate(), 3, 5));
        EXPECT_TRUE(StockOut(conn(), spbm, "CK001", "", QDate(), 3, 5));
        EXPECT_TRUE(StockIn(conn(), spbm, "CK001", "", QDate(), 3, -5));
        EXPECT_TRUE(core::LoanLedgerIn(conn(), spbm, "CT00001", "jj", 3, 5));
        EXPECT_TRUE(core::LoanLedgerOut(conn(), spbm, "CT00001", "jc", 3, 5));
        EXPECT_TRUE(core::ConsignLedgerIn(conn(), spbm, "CT00001", 10, 8, 2));
        EXPECT_TRUE(core::ConsignLedgerOut(conn(), spbm, "CT00001", 10, 8, 2));
    }
    // None of the stock or ledger tables gets a row.
    for (const char *table : {"sptz", "sppctz", "jjsptz", "jcsptz", "wtdxtz"})
        EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
    const Totals t = totals("FW00001");
    EXPECT_EQ(t.kcsl, 0);
    EXPECT_EQ(t.gzbz, 0);
}

TEST_F(StockPostings, UnknownGoodsIsAnErrorAndWritesNothing)
{
    // An unknown goods code throws instead of returning false.
    EXPECT_THROW(StockIn(conn(), "SP99999", "CK001", "", QDate(), 1, 1), db::DbError);
    EXPECT_THROW(StockOut(conn(), "SP99999", "CK001", "", QDate(), 1, 1), db::DbError);
    EXPECT_EQ(count("sptz"), 0);
}

// The moves of a document posted together (on a server: two round trips for all of them)
// leave exactly what StockIn and StockOut leave one after another: the same totals, unit
// costs (an amount left without quantity cleared at the line that empties the goods), rows
// per warehouse and per batch (created where missing), and the same values read right after
// each move. Goods named twice, in other letter case, batch goods and goods without stock,
// codes with quotes and with letters beyond ASCII.
TEST_F(StockPostings, MovesPostedTogetherLeaveWhatOneByOneLeaves)
{
    addGoods("A");
    addGoods("B", Batch);
    addGoods("C");
    addGoods("Q\"1");
    addGoods("R\\,{2}");
    addGoods("甲Ä");
    using M = core::StockMove;
    const QDate d(2024, 2, 3);
    const struct Case
    {
        const char *name;
        QVector<M> moves;
    } cases[] = {
        {"one goods down to zero and below",
         {{"A", "CK001", "", {}, 2, 5, true}, {"A", "CK001", "", {}, 2, 3, false},
          {"a", "CK001", "", {}, 2.3, 2, false}, {"A", "CK001", "", {}, 2, 1, false},
          {"A", "CK001", "", {}, 3.1, 4, true}}},
        {"a batch twice, one going negative, and a new batch",
         {{"B", "CK001", "P1", d, 5, 3, true}, {"B", "CK001", "P1", d, 5, 1, false},
          {"B", "CK001", "P1", d, 5, 4, false}, {"B", "CK001", "P2", {}, 6, 2, false},
          {"b", "CK001", "p1", d, 5, 1, true}}},
        {"warehouses interleaved, goods without stock, an empty line",
         {{"A", "CK001", "", {}, 1, 2, true}, {"C", "CK002", "", {}, 1.5, 3, true},
          {"FW01", "CK001", "", {}, 1, 1, false}, {"A", "CK002", "", {}, 1, 1, false},
          {"0", "CK001", "", {}, 0, 1, false}, {"C", "CK002", "", {}, 1.5, 3, false}}},
        {"many goods at once, codes and numbers with quotes, a code of other letters",
         {{"A", "CK001", "", {}, 2, 5, true}, {"C", "CK001", "", {}, 1.5, 3, true},
          {"B", "CK001", "P\"1", d, 5, 3, true}, {"Q\"1", "CK001", "", {}, 1, 2, true},
          {"R\\,{2}", "CK002", "", {}, 1, 4, true}, {"甲Ä", "CK001", "", {}, 3, 1, true},
          {"A", "CK001", "", {}, 2, 1, false}, {"甲Ä", "CK001", "", {}, 3, 1, false},
          {"c", "CK001", "", {}, 1.5, 1, false}, {"B", "CK001", "P\"1", d, 5, 1, false},
          {"q\"1", "CK001", "", {}, 1, 1, false}, {"R\\,{2}", "CK002", "", {}, 1, 4, false}}},
        {"a batch without a production date among other goods, then again",
         {{"A", "CK001", "", {}, 1, 1, true}, {"B", "CK001", "P2", {}, 6, 2, true},
          {"C", "CK001", "", {}, 1.5, 3, true}, {"A", "CK001", "", {}, 1, 1, false},
          {"B", "CK001", "P2", {}, 6, 1, false}, {"C", "CK001", "", {}, 1.5, 1, false}}},
        {"values to round",
         {{"A", "CK001", "", {}, 0.3333333, 1.0 / 3, true},
          {"A", "CK001", "", {}, 0.1234567, 2.0 / 3, true},
          {"A", "CK001", "", {}, 0.2, 1, false}}},
    };
    // A snapshot of spbm, sptz and sppctz as sorted text lines, so the runs from the same starting
    // point can be compared.
    const auto state = [this] {
        QStringList out;
        for (const char *sql :
             {"SELECT spbm, kcsl, kcje, cbjj, gzbz FROM spbm ORDER BY spbm",
              "SELECT ckbm, spbm, sl FROM sptz ORDER BY ckbm, spbm",
              "SELECT CKBM, SPBM, JJ, PH, SCRQ, SL, GZBZ FROM sppctz "
              "ORDER BY CKBM, SPBM, JJ, PH, SCRQ"}) {
            db::Rows q = conn().exec(QString::fromLatin1(sql));
            while (q.next()) {
                QStringList row;
                for (int c = 0; c < q.record().count(); ++c)
                    row << q.value(c).toString();
                out << row.join(QLatin1Char(' '));
            }
        }
        return out;
    };
    // What posting one move left behind: the warehouse quantity, then the matching batch's
    // quantity if such a row exists. For "0" and codes starting with "FW" the list stays empty.
    const auto readAfter = [this](const M &m) {
        QStringList out;
        if (m.spbm == QLatin1String("0") || m.spbm.startsWith(QLatin1String("FW")))
            return out;
        out << QString::number(*warehouseQty(m.ckbm, m.spbm));
        const QVariant batch = conn().scalar(
            "SELECT SL FROM sppctz WHERE CKBM = ? AND SPBM = ? AND JJ = ? AND PH = ?",
            {m.ckbm, m.spbm, m.unitCost, m.ph});
        if (!batch.isNull())
            out << QString::number(batch.toDouble());
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The savepoint lets each case be posted three ways from the same starting state.
        conn().execute("SAVEPOINT moves");
        QList<QStringList> oneByOneAfter;
        for (const M &m : c.moves) {
            ASSERT_TRUE(core::PostStockMove(conn(), m));
            oneByOneAfter << readAfter(m);
        }
        const QStringList oneByOne = state();
        conn().execute("ROLLBACK TO SAVEPOINT moves");

        std::vector<core::StockAfterMove> after;
        // std::nullopt means success; after gets one entry per move, holding the warehouse and
        // batch quantities read right after that move.
        EXPECT_EQ(core::PostStockMoves(conn(), c.moves, &after), std::nullopt);
        EXPECT_EQ(state(), oneByOne);
        ASSERT_EQ(after.size(), size_t(c.moves.size()));
        for (int i = 0; i < c.moves.size(); ++i) {
            QStringList read;
            // An empty optional stands for a value that was not read, matching an entry missing
            // from readAfter's list.
            if (after[size_t(i)].warehouse)
                read << QString::number(*after[size_t(i)].warehouse);
            if (after[size_t(i)].batch)
                read << QString::number(*after[size_t(i)].batch);
            EXPECT_EQ(read, oneByOneAfter.at(i)) << "move " << i;
        }
        conn().execute("ROLLBACK TO SAVEPOINT moves");
        // Without reading back, the same.
        EXPECT_EQ(core::PostStockMoves(conn(), c.moves), std::nullopt);
        EXPECT_EQ(state(), oneByOne);
        conn().execute("ROLLBACK TO SAVEPOINT moves");
        // Releasing the savepoint lets the next case open a new one.
        conn().execute("RELEASE SAVEPOINT moves");
    }
}

// Moves posted together of which one cannot be posted (a goods that does not exist, a
// quantity beyond range) fail, and what the others moved goes with them.
TEST_F(StockPostings, MovesPostedTogetherFailWholeWhenOneCannotBePosted)
{
    addGoods("A");
    addGoods("C");
    using M = core::StockMove;
    const struct Case
    {
        const char *name;
        QVector<M> moves;
    } cases[] = {
        {"a goods that does not exist",
         {{"A", "CK001", "", {}, 2, 5, true}, {"X9", "CK001", "", {}, 1, 1, true},
          {"C", "CK001", "", {}, 1, 2, true}}},
        {"a quantity beyond range",
         {{"A", "CK001", "", {}, 2, 5, true}, {"C", "CK001", "", {}, 1, 1e300, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute("SAVEPOINT moves");
        // On a server the moves wait for the next statement, which fails with them.
        EXPECT_THROW(
            {
                core::PostStockMoves(conn(), c.moves);
                conn().scalar("SELECT 1");
            },
            db::DbError);
        // After rolling back, no trace of A's receipt or of any warehouse row remains.
        conn().execute("ROLLBACK TO SAVEPOINT moves");
        EXPECT_EQ(totals("A").kcsl, 0);
        EXPECT_EQ(count("sptz"), 0);
    }
}

// Uses the plain account fixture rather than PostingTest; the postings below must all be refused.
class PostingsOutsideTransaction : public testsupport::AccountTest
{
};

TEST_F(PostingsOutsideTransaction, AreRefusedAsErrors)
{
    db::Connection &conn = this->conn();
    conn.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) VALUES ('SP00001', 'x', ?)"),
                 {QStringLiteral("加权平均法")});
    EXPECT_THROW(StockIn(conn, "SP00001", "CK001", "", QDate(), 1, 1), db::DbError);
    EXPECT_THROW(StockOut(conn, "SP00001", "CK001", "", QDate(), 1, 1), db::DbError);
    // Cash and partner balances and the loan and consign ledgers are refused too, not only the
    // stock postings.
    EXPECT_THROW(core::AddCashBalance(conn, "YH001", 1), db::DbError);
    EXPECT_THROW(core::AddPartnerBalance(conn, "CT00001", "ys", 1), db::DbError);
    EXPECT_THROW(core::LoanLedgerIn(conn, "SP00001", "CT00001", "jj", 1, 1), db::DbError);
    EXPECT_THROW(core::ConsignLedgerIn(conn, "SP00001", "CT00001", 1, 1, 1), db::DbError);
    // None of the refused calls changed the goods' quantity.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT kcsl FROM spbm")).toDouble(), 0);
}

} // namespace
