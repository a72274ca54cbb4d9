#include "document_fixture.h"
#include "support/account_fixture.h"

#include "documents/settlement_allocation.h"
#include "documents/settlement_policies.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using documents::Document;
using documents::SaveResult;

// The twins: a payment settles purchase receipts and returns, a receipt sales and returns.
struct Twin
{
    int payment;
    int debt;
    int ret;
    const char *partnerColumn;
    double cashSign;  // how the cash account moves with the amount
};
const Twin Twins[] = {{3, 1, 2, "qmyf", -1}, {6, 4, 5, "qmys", 1}};

// Customer and supplier CT001 with one return of 30 and one debt of 100 open, the return
// listed first; account YH001 holds 1000.
class SettlementPostings : public testsupport::DocumentTest
{
protected:
    struct Open
    {
        qint64 ret = 0;
        qint64 debt = 0;
    };
    Open openBoth(const Twin &t)
    {
        Open o;
        Document r = document(t.ret, {line(QStringLiteral("SP01"), 3, 10, 5)});
        o.ret = checkAndSave(r);
        Document d = document(t.debt, {line(QStringLiteral("SP01"), 10, 10, 5)});
        o.debt = checkAndSave(d);
        return o;
    }
    double ye(qint64 id) { return scalarOf(QStringLiteral("SELECT ye FROM prindx WHERE id = ?"), {id}); }
    double partner(const Twin &t)
    {
        return scalarOf(QStringLiteral("SELECT %1 FROM wldwbm WHERE dwbm = 'CT001'")
                            .arg(QLatin1String(t.partnerColumn)));
    }
    double cash() { return scalarOf(QStringLiteral("SELECT qmye FROM xjyhbm")); }
    int rows(const char *sql) { return int(scalarOf(QString::fromLatin1(sql))); }

    // A payment or receipt of `amount` from CT001 into YH001 settling by the allocation of
    // the amount over the partner's open documents, as 自动分配 does.
    Document settlement(const Twin &t, double amount, db::Connection *on = nullptr)
    {
        Document doc = service().newDocument(t.payment);
        doc.header.dwbm = QStringLiteral("CT001");
        doc.header.xjyhbm = QStringLiteral("YH001");
        doc.header.sfje = amount;
        const auto open = documents::openDocuments(on ? *on : conn(), t.payment,
                                                   QStringLiteral("CT001"));
        QVector<double> shown;
        for (const auto &d : open)
            shown << d.ye;
        const auto a = documents::allocateSettlement(amount, shown);
        for (int i = 0; i < open.size(); ++i)
            doc.lines << documents::settlementLine(i + 1, open.at(i).id, a.settled.at(i));
        return doc;
    }
    // A settlement of one document by hand.
    Document byHand(const Twin &t, double amount, qint64 djid, double jsje)
    {
        Document doc = service().newDocument(t.payment);
        doc.header.dwbm = QStringLiteral("CT001");
        doc.header.xjyhbm = QStringLiteral("YH001");
        doc.header.sfje = amount;
        doc.lines << documents::settlementLine(1, djid, jsje);
        return doc;
    }
};

// Returns are listed negated; the allocation of 80 settles -20 of the return and the whole
// debt, which takes 20 off the return's stored balance of 30. The partner and the cash move
// by the whole amount. Reversal gives every balance back and keeps the reversed document's
// lines beside its own negated ones.
TEST_F(SettlementPostings, SaveSettlesAndReversalRestoresEveryBalance)
{
    for (const Twin &t : Twins) {
        SCOPED_TRACE(t.payment);
        const Open o = openBoth(t);
        const auto open = documents::openDocuments(conn(), t.payment, QStringLiteral("CT001"));
        ASSERT_EQ(open.size(), 2);
        EXPECT_EQ(open.at(0).id, o.ret);
        EXPECT_DOUBLE_EQ(open.at(0).ye, -30);
        EXPECT_DOUBLE_EQ(open.at(1).ye, 100);
        const QStringList before = balances();
        const double partnerBefore = partner(t);
        const double cashBefore = cash();

        Document pay = settlement(t, 80);
        const qint64 id = checkAndSave(pay);
        ASSERT_GT(id, 0);
        EXPECT_DOUBLE_EQ(ye(o.ret), 10);
        EXPECT_DOUBLE_EQ(ye(o.debt), 0);
        EXPECT_DOUBLE_EQ(partner(t), partnerBefore - 80);
        EXPECT_DOUBLE_EQ(cash(), cashBefore + t.cashSign * 80);
        const auto loaded = service().load(id);
        ASSERT_TRUE(loaded);
        EXPECT_DOUBLE_EQ(loaded->header.je, 80);
        ASSERT_EQ(loaded->lines.size(), 2);
        EXPECT_DOUBLE_EQ(documents::settledAmount(loaded->lines.at(0)), -20);
        EXPECT_DOUBLE_EQ(documents::settledAmount(loaded->lines.at(1)), 100);

        const SaveResult r = service().reverse(id, testsupport::administratorRights());
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        EXPECT_DOUBLE_EQ(ye(o.ret), 30);
        EXPECT_DOUBLE_EQ(ye(o.debt), 100);
        EXPECT_EQ(balances(), before);
        EXPECT_EQ(service().load(id)->lines.size(), 2);
        const auto reversal = service().load(r.id);
        ASSERT_EQ(reversal->lines.size(), 2);
        EXPECT_DOUBLE_EQ(documents::settledAmount(reversal->lines.at(0)), 20);
        EXPECT_DOUBLE_EQ(documents::settledAmount(reversal->lines.at(1)), -100);
        EXPECT_DOUBLE_EQ(reversal->header.sfje, -80);
        // Neither can be reversed again.
        EXPECT_FALSE(service().reverse(id, testsupport::administratorRights()).saved());
        EXPECT_FALSE(service().reverse(r.id, testsupport::administratorRights()).saved());
        EXPECT_DOUBLE_EQ(ye(o.debt), 100);
    }
}

// A settlement never takes a document past zero, nor to the other side, nor touches a
// reversed document or another partner's: the whole save is refused and nothing moves.
TEST_F(SettlementPostings, OverSettlementIsRefusedAndNothingMoves)
{
    conn().execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT002', '乙公司')"));
    for (const Twin &t : Twins) {
        SCOPED_TRACE(t.payment);
        const Open o = openBoth(t);
        Document reversedDebt = document(t.debt, {line(QStringLiteral("SP01"), 1, 10, 5)});
        const qint64 reversed = checkAndSave(reversedDebt);
        ASSERT_TRUE(service().reverse(reversed, testsupport::administratorRights()).saved());
        Document other = document(t.debt, {line(QStringLiteral("SP01"), 1, 10, 5)});
        other.header.dwbm = QStringLiteral("CT002");
        const qint64 otherPartner = checkAndSave(other);

        struct Case
        {
            const char *what;
            qint64 djid;
            double jsje;
        };
        const Case cases[] = {
            {"more than the debt", o.debt, 100.01},
            {"more than the return", o.ret, -30.5},
            {"the other sign on a debt", o.debt, -10},
            {"the other sign on a return", o.ret, 10},
            {"a reversed document", reversed, 5},
            {"another partner's document", otherPartner, 5},
            {"a document that does not exist", 999999, 5},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const QStringList before = balances();
            const double debtBefore = ye(o.debt);
            const double retBefore = ye(o.ret);
            const int documents = rows("SELECT count(*) FROM prindx");
            // An amount above every settled sum: the document guard refuses, not the sum.
            Document pay = byHand(t, 200, c.djid, c.jsje);
            ASSERT_FALSE(service().check(pay).has_value());
            const SaveResult r = service().save(pay);
            EXPECT_EQ(r.status, SaveResult::Status::Refused);
            EXPECT_FALSE(r.message.isEmpty());
            EXPECT_EQ(balances(), before);
            EXPECT_DOUBLE_EQ(ye(o.debt), debtBefore);
            EXPECT_DOUBLE_EQ(ye(o.ret), retBefore);
            EXPECT_EQ(rows("SELECT count(*) FROM prindx"), documents);
        }
        // Exactly the balance is allowed, on either side.
        Document exact = byHand(t, 100, o.debt, 100);
        exact.lines << documents::settlementLine(2, o.ret, -30);
        checkAndSave(exact);
        EXPECT_DOUBLE_EQ(ye(o.debt), 0);
        EXPECT_DOUBLE_EQ(ye(o.ret), 0);
        EXPECT_TRUE(documents::openDocuments(conn(), t.payment, QStringLiteral("CT001")).isEmpty());
    }
}

// Two workstations list the same open debt of 100 and each settles 70: the second save
// finds the balance lowered by the first inside its own transaction and is refused.
TEST_F(SettlementPostings, TwoConnectionsCannotSettleADocumentPastZero)
{
    for (const Twin &t : Twins) {
        SCOPED_TRACE(t.payment);
        const Open o = openBoth(t);
        std::unique_ptr<db::Connection> second = accountSet().openAnother();
        documents::DocumentService otherDesk(*second, settings());
        Document mine = byHand(t, 70, o.debt, 70);
        Document theirs = byHand(t, 70, o.debt, 70);
        ASSERT_FALSE(service().check(mine).has_value());
        ASSERT_FALSE(otherDesk.check(theirs).has_value());
        const double partnerBefore = partner(t);

        EXPECT_TRUE(service().save(mine).saved());
        const SaveResult r = otherDesk.save(theirs);
        EXPECT_EQ(r.status, SaveResult::Status::Refused);
        EXPECT_DOUBLE_EQ(ye(o.debt), 30);
        EXPECT_DOUBLE_EQ(partner(t), partnerBefore - 70);
    }
}

// The save check of the twins: partner, amount and account, in that order.
TEST_F(SettlementPostings, SaveCheckNamesTheMissingField)
{
    struct Case
    {
        int payment;
        const char *partner;
        double amount;
        const char *account;
        const char *message;
    };
    const Case cases[] = {
        {3, "", 10, "YH001", "收款单位不能为空。  "},
        {6, "", 10, "YH001", "付款单位不能为空。  "},
        {3, "CT001", 0, "YH001", "付款金额不能为0。  "},
        {6, "CT001", 0, "", "付款金额不能为0。  "},
        {6, "CT001", 10, "", "付款账户不能为空。  "},
        {3, "CT001", -10, "", "付款账户不能为空。  "},
    };
    for (const Case &c : cases) {
        Document doc = service().newDocument(c.payment);
        doc.header.dwbm = QString::fromUtf8(c.partner);
        doc.header.xjyhbm = QString::fromUtf8(c.account);
        doc.header.sfje = c.amount;
        const auto failure = service().check(doc);
        ASSERT_TRUE(failure.has_value()) << c.payment << " " << c.message;
        EXPECT_EQ(failure->message.toStdString(), c.message);
    }
}

// Without open documents the whole amount moves the partner and cash and no line is kept.
TEST_F(SettlementPostings, AmountWithoutOpenDocumentsMovesPartnerAndCash)
{
    for (const Twin &t : Twins) {
        SCOPED_TRACE(t.payment);
        const double partnerBefore = partner(t);
        const double cashBefore = cash();
        Document pay = settlement(t, 25);
        pay.lines << documents::settlementLine(1, 0, 0);
        const qint64 id = checkAndSave(pay);
        EXPECT_DOUBLE_EQ(partner(t), partnerBefore - 25);
        EXPECT_DOUBLE_EQ(cash(), cashBefore + t.cashSign * 25);
        EXPECT_TRUE(service().load(id)->lines.isEmpty());
    }
}

// 重选单据: the settlement saved is taken back and the new one posted in one transaction.
// The documents offered are the open ones plus those the payment settles, at the balance
// they would have without it; partner and cash stay as saved. A refused new settlement
// leaves the old one standing; the reversal afterwards restores every balance.
TEST_F(SettlementPostings, ResettlementReplacesTheSettlementInOneTransaction)
{
    for (const Twin &t : Twins) {
        SCOPED_TRACE(t.payment);
        const Open o = openBoth(t);
        const QStringList before = balances();
        Document pay = settlement(t, 80);
        const qint64 id = checkAndSave(pay);
        const double partnerSaved = partner(t);
        const double cashSaved = cash();

        const auto offered = documents::resettlementDocuments(conn(), t.payment,
                                                              QStringLiteral("CT001"), id);
        ASSERT_EQ(offered.size(), 2);
        EXPECT_EQ(offered.at(0).id, o.ret);
        EXPECT_DOUBLE_EQ(offered.at(0).ye, -30);
        EXPECT_EQ(offered.at(1).id, o.debt);
        EXPECT_DOUBLE_EQ(offered.at(1).ye, 100);

        // Refused: more than the debt's balance without this payment. Nothing moves.
        const SaveResult refused = service().resettle(
            id, {documents::settlementLine(2, o.debt, 100.01)}, testsupport::administratorRights());
        EXPECT_EQ(refused.status, SaveResult::Status::Refused);
        EXPECT_DOUBLE_EQ(ye(o.ret), 10);
        EXPECT_DOUBLE_EQ(ye(o.debt), 0);
        EXPECT_EQ(service().load(id)->lines.size(), 2);

        const SaveResult r = service().resettle(
            id, {documents::settlementLine(1, 0, 0), documents::settlementLine(2, o.debt, 50)}, testsupport::administratorRights());
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        EXPECT_DOUBLE_EQ(ye(o.ret), 30);
        EXPECT_DOUBLE_EQ(ye(o.debt), 50);
        EXPECT_DOUBLE_EQ(partner(t), partnerSaved);
        EXPECT_DOUBLE_EQ(cash(), cashSaved);
        const auto loaded = service().load(id);
        ASSERT_EQ(loaded->lines.size(), 1);
        EXPECT_EQ(loaded->lines.at(0).hh, 2);
        EXPECT_EQ(documents::settledDocument(loaded->lines.at(0)), o.debt);

        const SaveResult reversal = service().reverse(id, testsupport::administratorRights());
        ASSERT_TRUE(reversal.saved());
        EXPECT_DOUBLE_EQ(ye(o.ret), 30);
        EXPECT_DOUBLE_EQ(ye(o.debt), 100);
        EXPECT_EQ(balances(), before);
        for (const qint64 gone : {id, reversal.id}) {
            const SaveResult again = service().resettle(
                gone, {documents::settlementLine(1, o.debt, 10)}, testsupport::administratorRights());
            EXPECT_EQ(again.status, SaveResult::Status::Refused);
            EXPECT_EQ(again.message, documents::NotResettlableMessage);
        }
        EXPECT_DOUBLE_EQ(ye(o.debt), 100);
        // A document of a type without settlements cannot be settled anew.
        EXPECT_EQ(service().resettle(o.debt, {documents::settlementLine(1, o.ret, -1)}, testsupport::administratorRights()).status,
                  SaveResult::Status::Refused);
        EXPECT_DOUBLE_EQ(ye(o.ret), 30);
    }
}

// Another workstation settles what a re-selection was about to take: the re-settlement is
// refused as a whole and the payment keeps its old settlement.
TEST_F(SettlementPostings, ResettlementRacingAnotherWorkstationKeepsTheOldSettlement)
{
    for (const Twin &t : Twins) {
        SCOPED_TRACE(t.payment);
        const Open o = openBoth(t);
        Document pay = byHand(t, 40, o.debt, 40);
        const qint64 id = checkAndSave(pay);
        ASSERT_DOUBLE_EQ(ye(o.debt), 60);
        // This desk offers the debt at 100 (60 open plus its own 40) ...
        const auto offered = documents::resettlementDocuments(conn(), t.payment,
                                                              QStringLiteral("CT001"), id);
        ASSERT_EQ(offered.size(), 2);
        EXPECT_DOUBLE_EQ(offered.at(1).ye, 100);
        // ... while the other settles the 60 still open.
        std::unique_ptr<db::Connection> second = accountSet().openAnother();
        documents::DocumentService otherDesk(*second, settings());
        Document theirs = byHand(t, 60, o.debt, 60);
        ASSERT_FALSE(otherDesk.check(theirs).has_value());
        ASSERT_TRUE(otherDesk.save(theirs).saved());

        const SaveResult r = service().resettle(id, {documents::settlementLine(2, o.debt, 100)}, testsupport::administratorRights());
        EXPECT_EQ(r.status, SaveResult::Status::Refused);
        EXPECT_DOUBLE_EQ(ye(o.debt), 0);
        const auto kept = service().load(id);
        ASSERT_EQ(kept->lines.size(), 1);
        EXPECT_DOUBLE_EQ(documents::settledAmount(kept->lines.at(0)), 40);
        // What it may take is its own 40 again.
        EXPECT_TRUE(service().resettle(id, {documents::settlementLine(2, o.debt, 40)}, testsupport::administratorRights()).saved());
        EXPECT_DOUBLE_EQ(ye(o.debt), 0);
    }
}

// The settled amounts never add up to more than the amount (nor, for a negative amount,
// to less): a receipt of 15 cannot settle 30 against a debt, on the save or on a
// re-settlement; nothing changes when refused. Settling exactly the amount saves; a return
// settled beside a debt counts negative.
TEST_F(SettlementPostings, SettledSumNeverExceedsTheAmount)
{
    for (const Twin &t : Twins) {
        SCOPED_TRACE(t.payment);
        const Open o = openBoth(t);
        const QString caption = t.payment == 3 ? QStringLiteral("付款金额")
                                               : QStringLiteral("收款金额");
        const QStringList before = balances();

        Document over = byHand(t, 15, o.debt, 30);
        const auto failure = service().check(over);
        ASSERT_TRUE(failure.has_value());
        const QString message = QStringLiteral("结算金额合计30.00超过了%1%2，单据没有保存。")
                                    .arg(caption, QStringLiteral("15.00"));
        EXPECT_EQ(failure->message, message);
        const SaveResult r = service().save(over);
        EXPECT_EQ(r.status, SaveResult::Status::Refused);
        EXPECT_EQ(r.message, message);
        EXPECT_EQ(balances(), before);

        // A negative amount may not settle below itself.
        Document under = byHand(t, -10, o.ret, -30);
        const auto negative = service().check(under);
        ASSERT_TRUE(negative.has_value());
        EXPECT_EQ(negative->message,
                  QStringLiteral("结算金额合计-30.00低于%1-10.00，单据没有保存。").arg(caption));

        // 100 of the debt less 30 of the return: 70 is exactly the amount.
        Document exact = byHand(t, 70, o.debt, 100);
        exact.lines << documents::settlementLine(2, o.ret, -30);
        const qint64 id = checkAndSave(exact);
        EXPECT_EQ(ye(o.debt), 0);
        EXPECT_EQ(ye(o.ret), 0);

        // Settled anew with more than its amount: refused, the old settlement stays.
        const QStringList settled = balances();
        const SaveResult again =
            service().resettle(id, {documents::settlementLine(1, o.debt, 100)}, testsupport::administratorRights());
        EXPECT_EQ(again.status, SaveResult::Status::Refused);
        EXPECT_EQ(again.message, QStringLiteral("结算金额合计100.00超过了%1%2，单据没有保存。")
                                     .arg(caption, QStringLiteral("70.00")));
        EXPECT_EQ(balances(), settled);
        ASSERT_TRUE(service().reverse(id, testsupport::administratorRights()).saved());
    }
}

// A settled amount that is no number, or one its column cannot hold, is answered by the
// check like every other number of a document; the save and a re-settlement refuse it with
// the same words, and nothing moves.
TEST_F(SettlementPostings, SettledAmountsThatAreNoNumbersAreAnswered)
{
    const QString notANumber = QStringLiteral("请输入数字。");
    const QString tooLarge = QStringLiteral("结算金额超出可以保存的范围。  ");
    const struct
    {
        const char *what;
        double jsje;
        const QString &message;
    } cases[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), notANumber},
        {"-inf", -std::numeric_limits<double>::infinity(), notANumber},
        {"+inf", std::numeric_limits<double>::infinity(), notANumber},
        {"1e300", 1e300, tooLarge},
        {"-1e300", -1e300, tooLarge},
        {"1e16", 1e16, tooLarge},
    };
    for (const Twin &t : Twins) {
        SCOPED_TRACE(t.payment);
        const Open o = openBoth(t);
        Document fair = byHand(t, 10, o.debt, 10);
        const qint64 saved = checkAndSave(fair);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            const QStringList before = balances();
            const int documents = rows("SELECT count(*) FROM prindx");
            // The bad amount on the second line, after a fair one.
            Document pay = byHand(t, 50, o.debt, 5);
            pay.lines << documents::settlementLine(2, o.ret, c.jsje);
            std::optional<documents::CheckFailure> failure;
            EXPECT_NO_THROW(failure = service().check(pay));
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->message, c.message);
            EXPECT_EQ(failure->field, documents::Field::Lines);
            EXPECT_EQ(failure->line, 1);

            const SaveResult r = service().save(pay);
            EXPECT_EQ(r.status, SaveResult::Status::Refused);
            EXPECT_EQ(r.message, c.message);
            const SaveResult again = service().resettle(
                saved, {documents::settlementLine(1, o.debt, c.jsje)},
                testsupport::administratorRights());
            EXPECT_EQ(again.status, SaveResult::Status::Refused);
            EXPECT_EQ(again.message, c.message);
            EXPECT_EQ(balances(), before);
            EXPECT_EQ(rows("SELECT count(*) FROM prindx"), documents);
            EXPECT_DOUBLE_EQ(ye(o.debt), 90);
            EXPECT_DOUBLE_EQ(ye(o.ret), 30);
        }
        // Two amounts that each fit but whose sum does not.
        Document both = byHand(t, 50, o.debt, 9e15);
        both.lines << documents::settlementLine(2, o.debt, 9e15);
        std::optional<documents::CheckFailure> failure;
        EXPECT_NO_THROW(failure = service().check(both));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, QStringLiteral("结算金额合计超出可以保存的范围。  "));
        ASSERT_TRUE(service().reverse(saved, testsupport::administratorRights()).saved());
    }
}

} // namespace
