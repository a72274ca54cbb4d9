/*
 * Tests the postings that keep the borrowed-in, lent-out and consignment ledgers (jjsptz, jcsptz,
 * wtdxtz), the partner balances and the cash balances. Each posting runs against the fixture's
 * connection, and the tests read the resulting row back through ledger() and count(). The tests
 * rely on partner CT00001 and account YH001 already being present, and each test adds goods
 * SP00001. The expected numbers show quantities being checked against what is held, unit costs
 * derived from amount over quantity to six decimals, and amounts kept to cents.
 */
#include "core/balance_postings.h"
#include "db/db_error.h"
#include "posting_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using core::ConsignLedgerCost;
using core::ConsignLedgerIn;
using core::ConsignLedgerOut;
using core::LoanLedgerCost;
using core::LoanLedgerIn;
using core::LoanLedgerOut;

class LedgerPostings : public testsupport::PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        // A test the base fixture skipped returns here, before touching the connection.
        if (IsSkipped())
            return;
        addGoods("SP00001");
    }
};

// --- borrowed in and lent out -------------------------------------------------------------

TEST_F(LedgerPostings, LoanKindChoosesTheLedger)
{
    // Only "jj" posts to jjsptz; "jc", an unknown kind and an empty kind all go to jcsptz. In each
    // case, 5 units at unit cost 3 give sl 5, cbje 15, cbjj 3 and gzbz 1.
    const struct
    {
        const char *kind;
        const char *table;
    } cases[] = {{"jj", "jjsptz"}, {"jc", "jcsptz"}, {"xx", "jcsptz"}, {"", "jcsptz"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // Both ledgers are emptied so each case can check that its one posting landed in exactly
        // one table.
        conn().execute(QStringLiteral("DELETE FROM jjsptz"));
        conn().execute(QStringLiteral("DELETE FROM jcsptz"));
        ASSERT_TRUE(LoanLedgerIn(conn(), "SP00001", "CT00001", c.kind, 3, 5));
        const auto row = ledger(c.table, "CT00001", "SP00001");
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->sl, 5);
        EXPECT_EQ(row->cbje, 15);
        EXPECT_EQ(row->cbjj, 3);
        EXPECT_EQ(row->gzbz, 1);
        EXPECT_EQ(count("jjsptz") + count("jcsptz"), 1);
        // The cost is read back with the same kind, so it chooses the same table as the posting
        // did.
        EXPECT_EQ(LoanLedgerCost(conn(), "SP00001", "CT00001", c.kind), 3);
    }
}

// One posting: in selects LoanLedgerIn over LoanLedgerOut, and accepted is the return value it
// must give.
struct LoanMove
{
    bool in;
    double unitCost;
    double qty;
    bool accepted;
};

// The moves run in order on fresh goods; rowExpected says whether jjsptz must end with a row, and
// sl, cbje and cbjj are its expected values.
struct LoanCase
{
    const char *name;
    std::vector<LoanMove> moves;
    bool rowExpected;
    double sl, cbje, cbjj;
};

TEST_F(LedgerPostings, LoanLedgerTable)
{
    // Sample trace for "second borrowing averages": 5 at 2 and 5 at 4 give cbje 10+20=30 over sl
    // 10, so cbjj is 3. For the last case the amounts go by cents: 1.00 comes in, and each return
    // takes 0.33, so two returns leave 0.34 on one unit (cbjj 0.34). The third return leaves 0.01
    // on no goods, which is cleared to 0 while cbjj stays.
    const std::vector<LoanCase> cases{
        {"return without a row is refused", {{false, 3, 2, false}}, false, 0, 0, 0},
        {"negative borrowing without a row is refused", {{true, 3, -2, false}}, false, 0, 0, 0},
        {"negative return creates the row", {{false, 3, -2, true}}, true, 2, 6, 3},
        {"returning more than held is refused",
         {{true, 3, 5, true}, {false, 3, 6, false}}, true, 5, 15, 3},
        {"negative borrowing beyond the held is refused",
         {{true, 3, 5, true}, {true, 3, -6, false}}, true, 5, 15, 3},
        {"returning everything keeps the unit cost",
         {{true, 3, 5, true}, {false, 3, 5, true}}, true, 0, 0, 3},
        {"a millionth below zero is zero",
         {{true, 3, 5, true}, {false, 3, 5.0000001, true}}, true, 0, 0, 3},
        {"second borrowing averages",
         {{true, 2, 5, true}, {true, 4, 5, true}}, true, 10, 30, 3},
        // The cost leaving is the caller's: the cost amount may go below zero.
        {"cost amount may turn negative",
         {{true, 1, 2, true}, {false, 3, 1, true}}, true, 1, -1, -1},
        // Returned one by one at the ledger's cost, a cent is left over without goods.
        {"value left without quantity is cleared",
         {{true, 1.0 / 3.0, 3, true}, {false, 0.333333, 1, true}, {false, 0.333333, 1, true},
          {false, 0.333333, 1, true}},
         true, 0, 0, 0.34},
    };
    int n = 0;
    for (const LoanCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own goods code ("SP10001" for n = 1), so no case sees another's row.
        const QString spbm = QStringLiteral("SP1%1").arg(++n, 4, 10, QLatin1Char('0'));
        addGoods(spbm);
        for (const LoanMove &m : c.moves) {
            const bool ok = m.in ? LoanLedgerIn(conn(), spbm, "CT00001", "jj", m.unitCost, m.qty)
                                 : LoanLedgerOut(conn(), spbm, "CT00001", "jj", m.unitCost, m.qty);
            // ASSERT stops the whole test at the first posting that is accepted or refused against
            // expectation.
            ASSERT_EQ(ok, m.accepted);
        }
        const auto row = ledger("jjsptz", "CT00001", spbm);
        ASSERT_EQ(row.has_value(), c.rowExpected);
        // Cases whose every posting was refused must leave no row, so there is nothing to compare.
        if (!row)
            continue;
        EXPECT_EQ(row->sl, c.sl);
        EXPECT_EQ(row->cbje, c.cbje);
        EXPECT_EQ(row->cbjj, c.cbjj);
    }
    // Every case posts with kind "jj", so the lent-out ledger must stay empty.
    EXPECT_EQ(count("jcsptz"), 0);
}

TEST_F(LedgerPostings, LoanCostWithoutRowIsZeroAndSkipsNoCode)
{
    EXPECT_EQ(LoanLedgerCost(conn(), "SP00001", "CT00001", "jj"), 0);
    // The row goes straight into jcsptz for a goods code the fixture never added; the cost read
    // still finds it under "jc". Under "jj" it reads 0, because that kind reads jjsptz.
    conn().execute(QStringLiteral("INSERT INTO jcsptz (dwbm, spbm, sl, cbje, cbjj) "
                                  "VALUES ('CT00001', 'FW00001', 1, 2.5, 2.5)"));
    EXPECT_EQ(LoanLedgerCost(conn(), "FW00001", "CT00001", "jc"), 2.5);
    EXPECT_EQ(LoanLedgerCost(conn(), "FW00001", "CT00001", "jj"), 0);
}

// --- consignment ----------------------------------------------------------------------------

TEST_F(LedgerPostings, ConsignmentDispatchSettlementAdjustmentReturn)
{
    // Dispatch of 10 at cost 4.00 and consignment price 6.00.
    ASSERT_TRUE(ConsignLedgerIn(conn(), "SP00001", "CT00001", 60, 40, 10));
    // The dispatch amounts are value 60 and cost 40 for 10 units, so the unit prices come out as
    // 60/10 and 40/10.
    auto row = ledger("wtdxtz", "CT00001", "SP00001");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->sl, 10);
    EXPECT_EQ(row->cbje, 40);
    EXPECT_EQ(row->dxje, 60);
    EXPECT_EQ(row->cbjj, 4);
    EXPECT_EQ(row->dxjj, 6);
    EXPECT_EQ(row->gzbz, 1);

    // Settlement of 4 at 7.00: the ledger loses 4, 28.00 of value and 16.00 of cost.
    ASSERT_TRUE(ConsignLedgerOut(conn(), "SP00001", "CT00001", 28, 16, 4));
    row = ledger("wtdxtz", "CT00001", "SP00001");
    EXPECT_EQ(row->sl, 6);
    EXPECT_EQ(row->cbje, 24);
    EXPECT_EQ(row->dxje, 32);
    EXPECT_EQ(row->cbjj, 4);
    // 32 over 6 units, kept to six decimals.
    EXPECT_EQ(row->dxjj, 5.333333);

    // A price adjustment of 6 units at -0.50 moves the value only.
    ASSERT_TRUE(ConsignLedgerIn(conn(), "SP00001", "CT00001", -3, 0, 0));
    // A quantity of 0 with a value of -3 changes dxje alone: 32-3=29, and dxjj becomes
    // 29/6=4.833333.
    row = ledger("wtdxtz", "CT00001", "SP00001");
    EXPECT_EQ(row->sl, 6);
    EXPECT_EQ(row->cbje, 24);
    EXPECT_EQ(row->dxje, 29);
    EXPECT_EQ(row->dxjj, 4.833333);

    const core::ConsignCost cost = ConsignLedgerCost(conn(), "SP00001", "CT00001");
    EXPECT_EQ(cost.cbjj, 4);
    EXPECT_EQ(cost.dxjj, 4.833333);

    // Settling or returning more than the consignee holds is refused and changes nothing.
    EXPECT_FALSE(ConsignLedgerOut(conn(), "SP00001", "CT00001", 49, 28, 7));
    // The refused settlement of 7 against 6 held must leave the row as it was.
    EXPECT_EQ(ledger("wtdxtz", "CT00001", "SP00001")->sl, 6);
    EXPECT_EQ(ledger("wtdxtz", "CT00001", "SP00001")->dxje, 29);

    // Returning the rest at a rounded price leaves no cost without goods; the consignment
    // value left over stays, to be settled or adjusted away.
    ASSERT_TRUE(ConsignLedgerOut(conn(), "SP00001", "CT00001", 28.98, 24.01, 6));
    // Cost 24-24.01 would leave -0.01 on no goods and is cleared to 0. Value 29-28.98 leaves 0.02.
    // Both unit prices keep their last values, as nothing is divided by a zero quantity.
    row = ledger("wtdxtz", "CT00001", "SP00001");
    EXPECT_EQ(row->sl, 0);
    EXPECT_EQ(row->cbje, 0);
    EXPECT_EQ(row->dxje, 0.02);
    EXPECT_EQ(row->cbjj, 4);
    EXPECT_EQ(row->dxjj, 4.833333);

    // A price adjustment on the row without quantity moves its value only.
    ASSERT_TRUE(ConsignLedgerIn(conn(), "SP00001", "CT00001", -0.02, 0, 0));
    row = ledger("wtdxtz", "CT00001", "SP00001");
    EXPECT_EQ(row->sl, 0);
    EXPECT_EQ(row->cbje, 0);
    EXPECT_EQ(row->dxje, 0);
    // With sl 0, the value rises to 5 but dxjj keeps 4.833333 instead of being recomputed.
    ASSERT_TRUE(ConsignLedgerIn(conn(), "SP00001", "CT00001", 5, 0, 0));
    EXPECT_EQ(ledger("wtdxtz", "CT00001", "SP00001")->dxje, 5);
    EXPECT_EQ(ledger("wtdxtz", "CT00001", "SP00001")->dxjj, 4.833333);
}

TEST_F(LedgerPostings, ConsignmentWithoutRow)
{
    // Without a row, neither a settlement nor an incoming posting with negative quantity is
    // accepted, and no row is created.
    EXPECT_FALSE(ConsignLedgerOut(conn(), "SP00001", "CT00001", 12, 8, 2));
    EXPECT_FALSE(ConsignLedgerIn(conn(), "SP00001", "CT00001", -12, -8, -2));
    EXPECT_EQ(count("wtdxtz"), 0);
    const core::ConsignCost none = ConsignLedgerCost(conn(), "SP00001", "CT00001");
    EXPECT_EQ(none.cbjj, 0);
    EXPECT_EQ(none.dxjj, 0);

    // The reversal of a settlement creates the row with the goods coming back.
    ASSERT_TRUE(ConsignLedgerOut(conn(), "SP00001", "CT00001", -12, -8, -2));
    const auto row = ledger("wtdxtz", "CT00001", "SP00001");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->sl, 2);
    EXPECT_EQ(row->cbje, 8);
    EXPECT_EQ(row->dxje, 12);
    EXPECT_EQ(row->cbjj, 4);
    EXPECT_EQ(row->dxjj, 6);
}

// Partner, goods and account codes as people type them are stored and found literally.
TEST_F(LedgerPostings, AwkwardCodesAreTakenLiterally)
{
    const QString partner = "CT'%_;--";
    const QString goods = "SP'%_;--";
    const QString account = "YH'_%";
    conn().execute("INSERT INTO wldwbm (dwbm, dwmc) VALUES (?, '怪单位')", {partner});
    conn().execute("INSERT INTO xjyhbm (bm, mc) VALUES (?, '怪账户')", {account});
    addGoods(goods);

    ASSERT_TRUE(LoanLedgerIn(conn(), goods, partner, "jj", 2, 5));
    ASSERT_TRUE(LoanLedgerIn(conn(), "SP00001", "CT00001", "jj", 3, 1));
    ASSERT_TRUE(LoanLedgerOut(conn(), goods, partner, "jj", 2, 2));
    // As LIKE patterns, "CT%" and "SP_0001" would match CT00001 and SP00001; taken literally, they
    // name no existing row and the return is refused.
    EXPECT_FALSE(LoanLedgerOut(conn(), "SP00001", "CT%", "jj", 3, 1));  // no such partner
    EXPECT_FALSE(LoanLedgerOut(conn(), "SP_0001", "CT00001", "jj", 3, 1));
    ASSERT_TRUE(ConsignLedgerIn(conn(), goods, partner, 30, 20, 10));
    EXPECT_FALSE(ConsignLedgerOut(conn(), goods, "CT_00001", 3, 2, 1));

    auto loan = ledger("jjsptz", partner, goods);
    ASSERT_TRUE(loan.has_value());
    EXPECT_EQ(loan->sl, 3);
    EXPECT_EQ(loan->cbje, 6);
    EXPECT_EQ(ledger("jjsptz", "CT00001", "SP00001")->sl, 1);
    EXPECT_EQ(count("jjsptz"), 2);
    EXPECT_EQ(LoanLedgerCost(conn(), goods, partner, "jj"), 2);
    // As patterns these would match the rows posted above; literally there is no such row, so the
    // cost is 0.
    EXPECT_EQ(LoanLedgerCost(conn(), "SP%", "CT%", "jj"), 0);
    auto consigned = ledger("wtdxtz", partner, goods);
    ASSERT_TRUE(consigned.has_value());
    EXPECT_EQ(consigned->sl, 10);
    EXPECT_EQ(ConsignLedgerCost(conn(), goods, partner).dxjj, 3);
    EXPECT_EQ(count("wtdxtz"), 1);

    ASSERT_TRUE(core::AddPartnerBalance(conn(), partner, "ys", 7));
    // The call succeeds but matches no partner literally, so CT00001's qmys stays 0.
    ASSERT_TRUE(core::AddPartnerBalance(conn(), "CT%", "ys", 100));
    ASSERT_TRUE(core::AddCashBalance(conn(), account, 8));
    // "YH%" and "YH00_" would both match YH001 as patterns; line checks below show YH001
    // unchanged.
    ASSERT_TRUE(core::AddCashBalance(conn(), "YH%", 100));
    ASSERT_TRUE(core::AddCashBalance(conn(), "YH00_", 100));
    EXPECT_EQ(conn().scalar("SELECT qmys FROM wldwbm WHERE dwbm = ?", {partner}).toDouble(), 7);
    EXPECT_EQ(conn().scalar("SELECT qmys FROM wldwbm WHERE dwbm = 'CT00001'").toDouble(), 0);
    EXPECT_EQ(conn().scalar("SELECT qmye FROM xjyhbm WHERE bm = ?", {account}).toDouble(), 8);
    EXPECT_EQ(conn().scalar("SELECT qmye FROM xjyhbm WHERE bm = 'YH001'").toDouble(), 0);
}

// --- partners and cash --------------------------------------------------------------------

TEST_F(LedgerPostings, PartnerBalances)
{
    conn().execute(QStringLiteral("UPDATE wldwbm SET qmys = 100, qmyf = 20"));
    // "ys" posts to qmys and "yf" to qmyf; 0.125 is taken as 0.13, so qmyf goes from 20 to 20.13.
    EXPECT_TRUE(core::AddPartnerBalance(conn(), "CT00001", "ys", -50));
    EXPECT_TRUE(core::AddPartnerBalance(conn(), "CT00001", "yf", 0.125));  // 0.13
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT qmys FROM wldwbm")).toDouble(), 50);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT qmyf FROM wldwbm")).toDouble(), 20.13);

    // A partner code that matches nothing changes nothing; an unknown side is an error.
    EXPECT_TRUE(core::AddPartnerBalance(conn(), "CT99999", "ys", 10));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT qmys FROM wldwbm")).toDouble(), 50);
    EXPECT_THROW(core::AddPartnerBalance(conn(), "CT00001", "xx", 10), db::DbError);
}

TEST_F(LedgerPostings, CashBalanceAddsWithoutBinaryResidue)
{
    // Ten additions of 0.1 must land on exactly 1.0, which plain double sums would miss.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(core::AddCashBalance(conn(), "YH001", 0.1));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT qmye FROM xjyhbm")).toDouble(), 1.0);
    ASSERT_TRUE(core::AddCashBalance(conn(), "YH001", -1.255));  // -1.26
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT qmye FROM xjyhbm")).toDouble(), -0.26);
    // An unknown account is accepted and adds no row: the table still holds one.
    EXPECT_TRUE(core::AddCashBalance(conn(), "YH999", 5));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM xjyhbm")).toInt(), 1);
}

} // namespace
