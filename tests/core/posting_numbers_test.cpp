/*
 * Checks that postings and the rounding helpers refuse numbers no balance column can hold. A
 * fixture first puts something into every balance a posting can move. Each case then runs a sound
 * cash posting followed by a bad one in a write transaction. It expects a db::DbError, no open
 * transaction, and every balance unchanged. A second test calls roundAmount, roundQuantity and
 * roundTo directly on values around their limits.
 */
#include "core/balance_postings.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// These are quiet NaN and positive infinity; negative infinity is written as -Inf where needed.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Every balance a posting can move, as committed.
QStringList balances(db::Connection &c)
{
    // Snapshots every balance as one string per row, so two snapshots compare as plain lists;
    // ORDER BY keeps the row order fixed where a table holds several rows.
    QStringList out;
    for (const char *sql : {"SELECT kcsl, kcje, cbjj FROM spbm ORDER BY spbm",
                            "SELECT ckbm, spbm, sl FROM sptz ORDER BY ckbm, spbm",
                            "SELECT sl, jj FROM sppctz", "SELECT qmys, qmyf FROM wldwbm",
                            "SELECT qmye FROM xjyhbm", "SELECT sl, cbje FROM jjsptz",
                            "SELECT sl, cbje FROM jcsptz", "SELECT sl, cbje, dxje FROM wtdxtz"}) {
        db::Rows q = c.exec(QString::fromLatin1(sql));
        while (q.next()) {
            QStringList row;
            // The loop takes at most three columns and stops once value(i) is no longer valid,
            // which lets the one- and two-column queries share it.
            for (int i = 0; i < 3 && q.value(i).isValid(); ++i)
                row << q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

class PostingNumbers : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        for (const char *sql : {
                 "INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')",
                 "INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00001', '甲公司')",
                 "INSERT INTO xjyhbm (bm, mc) VALUES ('YH001', '现金')",
                 "INSERT INTO spbm (spbm, spmc, cbsf) VALUES ('SP00001', 'a', '加权平均法')",
                 "INSERT INTO spbm (spbm, spmc, cbsf) VALUES ('SP00002', 'b', '指定批次法')",
             })
            conn().execute(QString::fromUtf8(sql));
        // Something in every balance, so that a poisoned value would show.
        ASSERT_TRUE(db::runInWriteTransaction(conn(), [&] {
            // Gives every balance a nonzero start: SP00002 goes in under batch P1, and the loan
            // ledger gets both a jj and a jc row.
            return core::StockIn(conn(), "SP00001", "CK001", "", {}, 2, 10)
                && core::StockIn(conn(), "SP00002", "CK001", "P1", {}, 3, 10)
                && core::AddPartnerBalance(conn(), "CT00001", "ys", 100)
                && core::AddCashBalance(conn(), "YH001", 100)
                && core::LoanLedgerIn(conn(), "SP00001", "CT00001", "jj", 2, 1)
                && core::LoanLedgerIn(conn(), "SP00001", "CT00001", "jc", 2, 1)
                && core::ConsignLedgerIn(conn(), "SP00001", "CT00001", 5, 2, 1);
        }));
    }
};

// A number that is not finite or does not fit its column never reaches a balance: the
// posting throws and the whole transaction rolls back, on both backends.
TEST_F(PostingNumbers, NumbersThatCannotBeStoredRollTheSaveBack)
{
    db::Connection &c = conn();
    struct Case
    {
        const char *name;
        std::function<bool()> post;
    };
    // Each case breaks one rule. Some pass NaN or an infinity. One has a product that overflows
    // (1e10 x 1e300), one a quantity of 1e13. The last posts two receipts of 9e11 at 9000, where
    // the summed totals rather than a single argument pass the column.
    const Case cases[] = {
        {"stock in, NaN quantity", [&] { return core::StockIn(c, "SP00001", "CK001", "", {}, 2, NaN); }},
        {"stock in, NaN cost", [&] { return core::StockIn(c, "SP00001", "CK001", "", {}, NaN, 1); }},
        {"stock in, infinite cost", [&] { return core::StockIn(c, "SP00001", "CK001", "", {}, Inf, 1); }},
        {"stock in, amount overflows", [&] { return core::StockIn(c, "SP00001", "CK001", "", {}, 1e10, 1e300); }},
        {"stock out, -inf quantity", [&] { return core::StockOut(c, "SP00001", "CK001", "", {}, 2, -Inf); }},
        {"stock in, batch NaN cost", [&] { return core::StockIn(c, "SP00002", "CK001", "P1", {}, NaN, 1); }},
        {"stock in, quantity too large", [&] { return core::StockIn(c, "SP00001", "CK001", "", {}, 0, 1e13); }},
        {"stock in, totals beyond the amount column", [&] {
             return core::StockIn(c, "SP00001", "CK001", "", {}, 9000, 9e11)
                 && core::StockIn(c, "SP00001", "CK001", "", {}, 9000, 9e11);
         }},
        {"partner NaN", [&] { return core::AddPartnerBalance(c, "CT00001", "ys", NaN); }},
        {"partner beyond the column", [&] { return core::AddPartnerBalance(c, "CT00001", "yf", 1e17); }},
        {"cash infinite", [&] { return core::AddCashBalance(c, "YH001", Inf); }},
        {"loan NaN", [&] { return core::LoanLedgerIn(c, "SP00001", "CT00001", "jj", NaN, 1); }},
        {"loan out infinite", [&] { return core::LoanLedgerOut(c, "SP00001", "CT00001", "jc", 2, Inf); }},
        {"consignment NaN amount", [&] { return core::ConsignLedgerIn(c, "SP00001", "CT00001", NaN, 1, 1); }},
        {"consignment infinite quantity", [&] { return core::ConsignLedgerOut(c, "SP00001", "CT00001", 1, 1, Inf); }},
    };
    // The snapshot is taken once, so a case that leaked a change would also fail every case after
    // it.
    const QStringList before = balances(c);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // runInWriteTransaction must let the DbError escape rather than return false, having
        // rolled back the cash posting made before the bad one.
        EXPECT_THROW(db::runInWriteTransaction(c, [&] {
            // A sound posting first: the bad one must take it back with it.
            return core::AddCashBalance(c, "YH001", 1) && k.post();
        }), db::DbError);
        EXPECT_FALSE(c.inTransaction());
        EXPECT_EQ(balances(c), before);
    }
}

TEST(StoredNumbers, RoundingRefusesWhatNoColumnHolds)
{
    struct Case
    {
        double value;
        bool amount;
        bool quantity;
    };
    // amount and quantity say whether roundAmount and roundQuantity accept the value. As the cases
    // set the limits, 1e12 is an amount but not a quantity, -999999999999.5 is both, and
    // 999999999999999.99 is an amount only.
    const Case cases[] = {
        {NaN, false, false},
        {Inf, false, false},
        {-Inf, false, false},
        {1e300, false, false},
        {9999999999999999.0, false, false},  // rounds to 1e16
        {999999999999999.99, true, false},
        {-999999999999.5, true, true},
        {1e12, true, false},
        {0.0, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        if (c.amount)
            EXPECT_NO_THROW(core::roundAmount(c.value));
        else
            EXPECT_THROW(core::roundAmount(c.value), core::InvalidNumber);
        if (c.quantity)
            EXPECT_NO_THROW(core::roundQuantity(c.value));
        else
            EXPECT_THROW(core::roundQuantity(c.value), core::InvalidNumber);
    }
    // roundTo on NaN must throw something catchable as db::DbError, the same type the posting test
    // expects from runInWriteTransaction.
    EXPECT_THROW(core::roundTo(NaN, 2), db::DbError);
}

} // namespace
