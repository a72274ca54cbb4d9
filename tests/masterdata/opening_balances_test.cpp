/*
 * Tests the store behind the opening-balance window: partners' opening receivable and payable, and
 * cash accounts' opening balances. A save takes each row as code, value shown and value typed. It
 * writes the opening and moves the running balance by the difference from the stored opening, so
 * postings made meanwhile stay in it. savePartners takes receivable rows, then payable rows, and
 * returns how many rows it wrote.
 */
#include "core/balance_postings.h"
#include "masterdata/opening_balances.h"
#include "opening_fixture.h"

#include <gtest/gtest.h>

namespace {

using masterdata::OpeningAmountEdit;
using masterdata::OpeningBalancesStore;

class OpeningBalances : public testsupport::OpeningTest
{
protected:
    // The column name is spliced into the text, while the partner code is bound as a parameter.
    double partner(const char *column, const QString &dwbm = QStringLiteral("CT00001"))
    {
        return number(QStringLiteral("SELECT %1 FROM wldwbm WHERE dwbm = ?")
                          .arg(QString::fromLatin1(column)),
                      {dwbm});
    }
};

// Traced: 0 → 1000 sets both balances to 1000 and the sale makes the running balance 1500. Then
// 1000 → 800 moves it by −200 to 1300, keeping the 500.
TEST_F(OpeningBalances, ReceivableMovesRunningBalanceByTheChangeKeepingPostedSales)
{
    OpeningBalancesStore store(conn(), testsupport::administratorRights());
    EXPECT_EQ(store.savePartners({{QStringLiteral("CT00001"), 0, 1000}}, {}), 1);
    EXPECT_DOUBLE_EQ(partner("qcys"), 1000);
    EXPECT_DOUBLE_EQ(partner("qmys"), 1000);

    // The window is opened (it reads 1000), then a sale of 500 is posted meanwhile.
    const QVector<masterdata::PartnerOpening> shown = store.partners();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_DOUBLE_EQ(shown.at(0).qcys, 1000);
    posted([&] { core::AddPartnerBalance(conn(), QStringLiteral("CT00001"), "ys", 500); });
    EXPECT_DOUBLE_EQ(partner("qmys"), 1500);

    EXPECT_EQ(store.savePartners({{QStringLiteral("CT00001"), shown.at(0).qcys, 800}}, {}), 1);
    EXPECT_DOUBLE_EQ(partner("qcys"), 800);
    EXPECT_DOUBLE_EQ(partner("qmys"), 1300);
    EXPECT_DOUBLE_EQ(partner("qmyf"), 0);
}

// The difference is taken from the stored opening, not from what the stale window showed: 800 −
// 1000 gives a running balance of 800, where 800 − 0 would give 1800.
TEST_F(OpeningBalances, TwoWindowsOpenAtOnceNeverMoveTheRunningBalanceTwice)
{
    OpeningBalancesStore store(conn(), testsupport::administratorRights());
    // Both windows read 0; the first saves 1000, the second (still showing 0) saves 800.
    store.savePartners({{QStringLiteral("CT00001"), 0, 1000}}, {});
    store.savePartners({{QStringLiteral("CT00001"), 0, 800}}, {});
    EXPECT_DOUBLE_EQ(partner("qcys"), 800);
    EXPECT_DOUBLE_EQ(partner("qmys"), 800);
}

TEST_F(OpeningBalances, PayableAndReceivableMoveIndependently)
{
    OpeningBalancesStore store(conn(), testsupport::administratorRights());
    posted([&] { core::AddPartnerBalance(conn(), QStringLiteral("CT00002"), "yf", 40); });
    // The 40 already posted stays in the payable running balance, 40 + 250.5 = 290.5, and the
    // receivable columns are untouched.
    EXPECT_EQ(store.savePartners({}, {{QStringLiteral("CT00002"), 0, 250.5}}), 1);
    const QVariantMap r = row(QStringLiteral("SELECT qcys, qcyf, qmys, qmyf FROM wldwbm "
                                             "WHERE dwbm = 'CT00002'"));
    EXPECT_DOUBLE_EQ(r.value("qcyf").toDouble(), 250.5);
    EXPECT_DOUBLE_EQ(r.value("qmyf").toDouble(), 290.5);
    EXPECT_DOUBLE_EQ(r.value("qcys").toDouble(), 0);
    EXPECT_DOUBLE_EQ(r.value("qmys").toDouble(), 0);
}

TEST_F(OpeningBalances, UnchangedRowsAndInactivePartnersAreLeftAlone)
{
    OpeningBalancesStore store(conn(), testsupport::administratorRights());
    // The partner inserted with zz = 1 is not listed.
    for (const auto &p : store.partners())
        EXPECT_NE(p.dwbm, QStringLiteral("CT00003"));
    // A value typed back to what was shown writes nothing, also not to the running balance.
    exec("UPDATE wldwbm SET qcys = 10, qmys = 99 WHERE dwbm = 'CT00001'");
    // 10.001 counts as the shown 10, so no row is written and the running balance keeps its 99,
    // even though that does not match the opening.
    EXPECT_EQ(store.savePartners({{QStringLiteral("CT00001"), 10, 10.001}}, {}), 0);
    EXPECT_DOUBLE_EQ(partner("qmys"), 99);
    EXPECT_DOUBLE_EQ(partner("qmys", QStringLiteral("CT00003")), 70);
}

TEST_F(OpeningBalances, CashOpeningMovesTheAccountBalance)
{
    OpeningBalancesStore store(conn(), testsupport::administratorRights());
    posted([&] { core::AddCashBalance(conn(), QStringLiteral("YH002"), -30); });
    const QVector<masterdata::CashOpening> shown = store.cashAccounts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(1).mc, QStringLiteral("银行"));
    // YH001, typed back to its shown 0, is skipped. YH002 goes from −30 to −30 + 200 = 170.
    EXPECT_EQ(store.saveCash({{QStringLiteral("YH001"), 0, 0},
                              {QStringLiteral("YH002"), 0, 200}}),
              1);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT qmye FROM xjyhbm WHERE bm = 'YH002'")), 170);
    // Returning the opening to 0 moves the running balance back by 200 to −30.
    store.saveCash({{QStringLiteral("YH002"), 200, 0}});
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT qmye FROM xjyhbm WHERE bm = 'YH002'")), -30);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT qcye FROM xjyhbm WHERE bm = 'YH002'")), 0);
}

// Blank text reads as 0 and two decimals are kept by rounding: 3.14159 gives 3.14 and 2.675 gives
// 2.68. Other characters, a second point, an exponent, inf, nan or too many digits give no value.
TEST(OpeningAmountEntry, TypedTextBecomesAnAmountWithTwoDecimals)
{
    struct Case
    {
        const char *text;
        std::optional<double> amount;
    };
    const Case cases[] = {
        {"", 0.0}, {"   ", 0.0}, {"3.14159", 3.14}, {" 12 ", 12.0}, {"2.675", 2.68},
        {"-5", -5.0}, {"abc", std::nullopt}, {"1.2.3", std::nullopt}, {"12元", std::nullopt},
        // Nothing the amount columns cannot hold, and no number in another notation.
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e5", std::nullopt},
        {"99999999999999999", std::nullopt}, {"999999999999999.5", 999999999999999.5},
    };
    for (const Case &c : cases) {
        const auto got = masterdata::parseOpeningAmount(QString::fromUtf8(c.text));
        // Checked first, so an absent value is never dereferenced.
        ASSERT_EQ(got.has_value(), c.amount.has_value()) << c.text;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.amount) << c.text;
        }
    }
}

// Zero passes only when both opening values are zero, so a payable of 5 alone makes the partner
// non-zero.
TEST(OpeningAmountEntry, AmountFiltersLookAtBothOpeningValues)
{
    using masterdata::opening::AmountFilter;
    masterdata::PartnerOpening none;
    masterdata::PartnerOpening payable;
    payable.qcyf = 5;
    EXPECT_TRUE(masterdata::passesAmountFilter(none, AmountFilter::Zero));
    EXPECT_FALSE(masterdata::passesAmountFilter(none, AmountFilter::NonZero));
    EXPECT_FALSE(masterdata::passesAmountFilter(payable, AmountFilter::Zero));
    EXPECT_TRUE(masterdata::passesAmountFilter(payable, AmountFilter::NonZero));
    EXPECT_TRUE(masterdata::passesAmountFilter(payable, AmountFilter::All));
}

} // namespace
