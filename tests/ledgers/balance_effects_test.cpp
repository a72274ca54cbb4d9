#include "documents/balance_effects.h"
#include "ledger_fixture.h"
#include "ledger_proofs.h"
#include "ledgers/account_ledger.h"
#include "ledgers/balance_sides.h"

#include <QHash>
#include <QSqlQuery>

namespace {

using namespace ledgertest;
using ledgers::BalanceSide;
using ledgers::DailyReportKind;

// The partner ledger's increase and decrease per type on both sides.
TEST(BalanceSides, IncreaseAndDecreasePerType)
{
    struct Case
    {
        int djlx;
        double increase, decrease;  // receivable side, je 1000 and sfje 300
    };
    const Case cases[] = {
        {1, 300, 1000}, {5, 300, 1000}, {8, 300, 1000}, {24, 300, 1000}, {27, 300, 1000},
        {2, 1000, 300}, {4, 1000, 300}, {7, 1000, 300}, {25, 1000, 300}, {26, 1000, 300},
        {29, 1000, 300}, {3, 300, 0}, {6, 0, 300}, {9, 0, 0}, {23, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.djlx);
        const auto ys = ledgers::sideAmounts(BalanceSide::Receivable, c.djlx, 1000, 300);
        EXPECT_EQ(ys.increase, c.increase);
        EXPECT_EQ(ys.decrease, c.decrease);
        const auto yf = ledgers::sideAmounts(BalanceSide::Payable, c.djlx, 1000, 300);
        EXPECT_EQ(yf.increase, c.decrease);
        EXPECT_EQ(yf.decrease, c.increase);
        EXPECT_EQ(ledgers::isPartnerLedgerType(c.djlx), c.increase != 0 || c.decrease != 0);
    }
    EXPECT_EQ(ledgers::balanceSideFromText(QStringLiteral("ys")), BalanceSide::Receivable);
    EXPECT_EQ(ledgers::balanceSideFromText(QStringLiteral("yf")), BalanceSide::Payable);
    EXPECT_EQ(ledgers::balanceSideFromText(QStringLiteral("x")), BalanceSide::Payable);
    // Settled in full when made: kept only for payments and receipts.
    EXPECT_TRUE(ledgers::settledWhenMade(4, 1000, 1000));
    EXPECT_TRUE(ledgers::settledWhenMade(1, 0.1 + 0.2, 0.3));
    EXPECT_FALSE(ledgers::settledWhenMade(4, 1000, 999.99));
    EXPECT_FALSE(ledgers::settledWhenMade(6, 500, 500));
}

TEST(BalanceSides, DailyReportSigns)
{
    struct Case
    {
        DailyReportKind kind;
        std::vector<int> added, subtracted;
    };
    const Case cases[] = {
        {DailyReportKind::Sales, {4, 6, 29}, {5}},
        {DailyReportKind::Retail, {7}, {8}},
        {DailyReportKind::Purchases, {1, 3}, {2}},
    };
    for (const Case &c : cases) {
        for (int djlx = 1; djlx <= 31; ++djlx) {
            SCOPED_TRACE(djlx);
            const bool add = std::count(c.added.begin(), c.added.end(), djlx) > 0;
            const bool sub = std::count(c.subtracted.begin(), c.subtracted.end(), djlx) > 0;
            EXPECT_EQ(ledgers::dailyReportSign(c.kind, djlx), add ? 1 : sub ? -1 : 0);
        }
    }
}

// Money in and out of one account per type; a reversal keeps its columns with negated
// amounts; a transfer into the account is money in even when it also pays from it.
TEST(BalanceEffects, MoneyInAndOutOfOneAccount)
{
    struct Case
    {
        int djlx;
        double je, sfje;
        const char *xjyhbm;
        const char *ckbm2;
        double in, out;
    };
    const Case cases[] = {
        {2, 100, 40, "A", "", 40, 0}, {4, 100, 40, "a", "", 40, 0}, {6, 0, 40, "A", "", 40, 0},
        {7, 40, 40, "A", "", 40, 0}, {29, 100, 40, "A", "", 40, 0},
        {1, 100, 40, "A", "", 0, 40}, {3, 0, 40, "A", "", 0, 40}, {5, 100, 40, "A", "", 0, 40},
        {8, 40, 40, "A", "", 0, 40}, {22, 70, 0, "A", "", 70, 0}, {21, 70, 0, "A", "", 0, 70},
        {4, -100, -40, "A", "", -40, 0},
        {4, 100, 40, "B", "", 0, 0},
        {23, 500, 0, "A", "B", 0, 500}, {23, 500, 0, "B", "A", 500, 0},
        {23, 500, 0, "A", "a", 500, 0}, {23, 500, 0, "B", "C", 0, 0},
        {24, 100, 0, "A", "", 0, 0}, {14, 100, 0, "A", "A", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.djlx);
        const auto m = documents::moneyMovement(c.djlx, c.je, c.sfje, QString::fromLatin1(c.xjyhbm),
                                                QString::fromLatin1(c.ckbm2), QStringLiteral("A"));
        EXPECT_EQ(m.in, c.in);
        EXPECT_EQ(m.out, c.out);
    }
}

class BalanceProof : public LedgerTest
{
protected:
    // Every document type that moves a partner or an account, some reversed, on two days
    // and for two partners and two accounts.
    void saveMix()
    {
        on({2024, 3, 1});
        save(1, {goods(AVG, 10, 6)}, 25);
        save(4, {goods(AVG, 5, 20, 5)}, 40);
        const qint64 ret = save(5, {goods(AVG, 1, 20, 5)}, 0, CT2);
        save(2, {goods(AVG, 2, 6, 5)}, 12, CT2, YH2);
        save(3, {}, 30, CT1, YH2);
        save(6, {}, 55.5, CT2);
        save(7, {goods(AVG, 1, 15, 5)}, 15);
        save(8, {goods(AVG, 1, 15, 5)}, 15, CT1, YH2);
        item(21, 12.3);
        item(22, 7.7, CT1, YH2);
        item(24, 50);
        item(25, 20, CT2);
        item(26, 33.33);
        item(27, 3.33, CT2);
        transfer(YH1, YH2, 100);
        on({2024, 3, 2});
        reverse(ret);
        const qint64 sale = save(4, {goods(AVG, 3, 10, 5)}, 30, CT2, YH2);
        reverse(sale);
        reverse(transfer(YH2, YH1, 20));
    }
};

// qmys - qmyf of every partner is its opening plus the net receivable of its documents,
// which is also what its receivable ledger adds up (increase less decrease); the payable
// ledger is the mirror. Every account's qmye is its opening plus its money in less out.
TEST_F(BalanceProof, BalancesAreOpeningsPlusMovements)
{
    saveMix();
    EXPECT_EQ(partnerMismatches(conn()).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(accountMismatches(conn()).join(QLatin1Char('\n')).toStdString(), "");
    // A balance moved behind the documents' back is found.
    conn().execute(QStringLiteral("UPDATE wldwbm SET qmys = qmys + 1 WHERE dwbm = 'CT002'"));
    conn().execute(QStringLiteral("UPDATE xjyhbm SET qmye = qmye - 1 WHERE bm = 'YH001'"));
    EXPECT_EQ(partnerMismatches(conn()).size(), 1);
    EXPECT_EQ(accountMismatches(conn()).size(), 1);
    conn().execute(QStringLiteral("UPDATE wldwbm SET qmys = qmys - 1 WHERE dwbm = 'CT002'"));
    conn().execute(QStringLiteral("UPDATE xjyhbm SET qmye = qmye + 1 WHERE bm = 'YH001'"));
    // The receivable and payable ledgers mirror each other.
    db::Rows p = conn().exec(QStringLiteral("SELECT djlx, je, sfje FROM prindx"));
    while (p.next()) {
        const int djlx = p.value(0).toInt();
        EXPECT_DOUBLE_EQ(
            ledgers::sideAmounts(BalanceSide::Receivable, djlx, p.value(1).toDouble(),
                                 p.value(2).toDouble()).net(),
            -ledgers::sideAmounts(BalanceSide::Payable, djlx, p.value(1).toDouble(),
                                  p.value(2).toDouble()).net());
    }

    for (const QString &account : {YH1, YH2}) {
        SCOPED_TRACE(account.toStdString());
        const QVariantList row = conn().firstRow(
            QStringLiteral("SELECT qcye, qmye FROM xjyhbm WHERE bm = ?"), {account});
        // The account ledger from before the first document ends on today's balance.
        ledgers::AccountLedger ledger;
        ledger.load(conn(), account, ledgers::Period({2024, 2, 1}, {2024, 12, 31}));
        EXPECT_DOUBLE_EQ(ledger.opening(), row.at(0).toDouble());
        ASSERT_FALSE(ledger.rows().empty());
        EXPECT_DOUBLE_EQ(ledger.rows().back().ye, row.at(1).toDouble());
    }
}

// The cash and bank ledger's cases: what is listed, in which column, and the balance at the
// end whatever comes after it.
TEST_F(BalanceProof, AccountLedgerCases)
{
    on({2024, 3, 1});
    const qint64 sale = save(4, {goods(AVG, 10, 100, 5)}, 400);           // 1000, 400 in
    const qint64 purchase = save(1, {goods(AVG, 5, 50)}, 250);            // 250 out
    const qint64 other = save(4, {goods(AVG, 1, 80, 5)}, 80, CT1, YH2);   // other account
    on({2024, 3, 2});
    const qint64 out = transfer(YH1, YH2, 500);
    on({2024, 4, 5});
    save(6, {}, 70);                                                      // after the end

    struct Expect
    {
        qint64 id;
        double zjje, jsje, ye;
    };
    struct Case
    {
        QString account;
        double opening;
        std::vector<Expect> rows;
    };
    const Case cases[] = {
        {YH1, 1000, {{sale, 400, 0, 1400}, {purchase, 0, 250, 1150}, {out, 0, 500, 650}}},
        {YH2, 0, {{other, 80, 0, 80}, {out, 500, 0, 580}}},
    };
    const ledgers::Period march({2024, 3, 1}, {2024, 3, 31});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.account.toStdString());
        ledgers::AccountLedger ledger;
        ledger.load(conn(), c.account, march);
        EXPECT_TRUE(ledger.accountFound());
        EXPECT_DOUBLE_EQ(ledger.opening(), c.opening);
        ASSERT_EQ(ledger.rows().size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ledger.rows()[i].id, c.rows[i].id);
            EXPECT_DOUBLE_EQ(ledger.rows()[i].zjje, c.rows[i].zjje);
            EXPECT_DOUBLE_EQ(ledger.rows()[i].jsje, c.rows[i].jsje);
            EXPECT_DOUBLE_EQ(ledger.rows()[i].ye, c.rows[i].ye);
        }
    }

    // A reversal pair hidden keeps the opening and the last balance.
    on({2024, 3, 3});
    reverse(purchase);
    ledgers::AccountLedger ledger;
    ledger.load(conn(), YH1, march);
    ASSERT_EQ(ledger.rows().size(), 4u);
    EXPECT_DOUBLE_EQ(ledger.rows().back().ye, 900);
    ledger.hideReversed(true);
    EXPECT_DOUBLE_EQ(ledger.opening(), 1000);
    EXPECT_DOUBLE_EQ(ledger.rows().back().ye, 900);
    EXPECT_DOUBLE_EQ(ledger.rows()[1].ye, 1400);  // the hidden purchase moves nothing

    // A hostile code shows an empty ledger.
    ledgers::AccountLedger none;
    none.load(conn(), QStringLiteral("' OR 1=1 --"), march);
    EXPECT_FALSE(none.accountFound());
    EXPECT_TRUE(none.rows().empty());
    EXPECT_DOUBLE_EQ(none.opening(), 0);
}

} // namespace
