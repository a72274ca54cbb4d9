/*
 * Checks core::resetAccountSet against the business rows the fixture seeds. Every table in
 * core::accountResetTables must end empty. The seeded master rows must stay, with running balances
 * set back to their openings. A failure partway through must leave the whole set as it was. The
 * fixture is built on testsupport::AdminTest, which may skip the test, and the counts and values
 * asserted below are the ones those seeded rows give.
 */
#include "admin_fixture.h"

#include "system/account_reset.h"
#include "db/db_error.h"

#include <gtest/gtest.h>

namespace {

// Fixture that adds the seeded business data to the administrator set prepared by AdminTest.
class AccountReset : public testsupport::AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // seedBusiness runs only when the base fixture did not skip the test.
        if (IsSkipped())
            return;
        seedBusiness();
    }
};

TEST_F(AccountReset, EmptiesDocumentsHeldBillsOrdersAndTheLog)
{
    const int rights = count(QStringLiteral("zltPromises"));
    core::resetAccountSet(conn(), testsupport::administratorRights());

    // Pinning the list at 37 tables makes any change to the reset list fail here, so the expected
    // counts below get looked at again.
    EXPECT_EQ(core::accountResetTables().size(), 37);
    // Streaming the table name makes a failing count say which table was not emptied.
    for (const QString &table : core::accountResetTables())
        EXPECT_EQ(count(table), 0) << table.toStdString();
    // Everything but documents and running balances stays.
    EXPECT_EQ(count(QStringLiteral("spbm")), 2);
    EXPECT_EQ(count(QStringLiteral("wldwbm")), 1);
    EXPECT_EQ(count(QStringLiteral("bomindex")), 1);
    EXPECT_EQ(count(QStringLiteral("bomdetail")), 1);
    EXPECT_EQ(count(QStringLiteral("CuXiaoFeiYong")), 1);
    EXPECT_EQ(count(QStringLiteral("sybm")), 1);
    EXPECT_EQ(count(QStringLiteral("jbdwbm")), 1);
    EXPECT_EQ(count(QStringLiteral("ztxx")), 1);
    EXPECT_EQ(count(QStringLiteral("zltPromises")), rights);
}

TEST_F(AccountReset, RunningBalancesGoBackToTheirOpenings)
{
    // Only SP001 was seeded with an opening, so it is the item whose values are traced; SP002
    // shows the no-opening case.
    core::resetAccountSet(conn(), testsupport::administratorRights());

    // Goods: stock and cost as opened, posted flag cleared, prices untouched.
    EXPECT_DOUBLE_EQ(number("SELECT kcsl FROM spbm WHERE spbm='SP001'"), 10);
    EXPECT_DOUBLE_EQ(number("SELECT kcje FROM spbm WHERE spbm='SP001'"), 50);
    EXPECT_DOUBLE_EQ(number("SELECT cbjj FROM spbm WHERE spbm='SP001'"), 5);
    EXPECT_EQ(number("SELECT gzbz FROM spbm WHERE spbm='SP001'"), 0);
    EXPECT_DOUBLE_EQ(number("SELECT zxjj FROM spbm WHERE spbm='SP001'"), 4.8);
    EXPECT_DOUBLE_EQ(number("SELECT ysj1 FROM spbm WHERE spbm='SP001'"), 9);
    // SP002 has no opening stock, so both its quantity and its amount come back as zero.
    EXPECT_DOUBLE_EQ(number("SELECT kcsl FROM spbm WHERE spbm='SP002'"), 0);
    EXPECT_DOUBLE_EQ(number("SELECT kcje FROM spbm WHERE spbm='SP002'"), 0);

    // Ledger rows without an opening quantity are gone; the others hold their opening.
    for (const char *table : {"sptz", "jjsptz", "jcsptz", "wtdxtz"}) {
        SCOPED_TRACE(table);
        const QString t = QString::fromLatin1(table);
        EXPECT_EQ(count(t), 1);
        EXPECT_EQ(number("SELECT count(*) FROM " + t + " WHERE spbm='SP002'"), 0);
        EXPECT_DOUBLE_EQ(number("SELECT sl FROM " + t + " WHERE spbm='SP001'"),
                         number("SELECT qcsl FROM " + t + " WHERE spbm='SP001'"));
    }
    EXPECT_DOUBLE_EQ(number("SELECT sl FROM sptz"), 10);
    EXPECT_EQ(count(QStringLiteral("sppctz")), 1);
    // The batch ledger keeps one row, batch P1, at the same opening quantity 10 with its posted
    // flag cleared.
    EXPECT_DOUBLE_EQ(number("SELECT SL FROM sppctz WHERE PH='P1'"), 10);
    EXPECT_EQ(number("SELECT GZBZ FROM sppctz"), 0);
    for (const char *table : {"jjsptz", "jcsptz", "wtdxtz"}) {
        SCOPED_TRACE(table);
        const QString t = QString::fromLatin1(table);
        // In these three ledgers the cost amount is set back to its opening, while cbjj is
        // expected at 4 rather than the 5 that spbm keeps for SP001.
        EXPECT_DOUBLE_EQ(number("SELECT cbje FROM " + t), number("SELECT qccbje FROM " + t));
        EXPECT_DOUBLE_EQ(number("SELECT cbjj FROM " + t), 4);
        EXPECT_EQ(number("SELECT gzbz FROM " + t), 0);
    }
    EXPECT_DOUBLE_EQ(number("SELECT dxje FROM wtdxtz"), 27);
    EXPECT_DOUBLE_EQ(number("SELECT dxjj FROM wtdxtz"), 9);

    // Partners and cash accounts; member cards keep their purchase totals.
    EXPECT_DOUBLE_EQ(number("SELECT qmys FROM wldwbm"), 100);
    EXPECT_DOUBLE_EQ(number("SELECT qmyf FROM wldwbm"), 20);
    EXPECT_DOUBLE_EQ(number("SELECT qmye FROM xjyhbm"), 500);
    EXPECT_DOUBLE_EQ(number("SELECT ljje FROM hyk"), 300);
}

TEST_F(AccountReset, AFailureMidwayLeavesTheSetUntouched)
{
    // The cash accounts are updated after every table is emptied and most balances are
    // set back.
    failOn(QStringLiteral("xjyhbm"), QStringLiteral("UPDATE"));
    // Taken after the failure is armed but before the call, so equality afterwards shows that the
    // emptying and balance updates done before the cash-account step were all undone.
    const auto before = snapshot();

    EXPECT_THROW(core::resetAccountSet(conn(), testsupport::administratorRights()), db::DbError);
    // After the exception no transaction may be left open on the shared connection.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(snapshot(), before);
}

} // namespace
