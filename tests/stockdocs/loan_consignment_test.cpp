#include "core/numeric.h"
#include "support/account_fixture.h"
#include "document_fixture.h"
#include "documents/line_arithmetic.h"
#include "documents/settlement_policies.h"
#include "stockdocs/consignment_policies.h"
#include "stockdocs/loan_policies.h"
#include "stockdocs/stock_policies.h"
#include "support/scripted_prompts.h"

namespace {

using documents::Document;
using documents::DocumentLine;
using documents::Field;
using documents::SaveResult;

const QString CT = QStringLiteral("CT001");
const QString CK1 = QStringLiteral("CK001");
const QString CK2 = QStringLiteral("CK002");
const QString AVG = QStringLiteral("SP01");  // 100 at 5 in CK001
const QString BAT = QStringLiteral("SP02");  // batch goods, 100 at 4 in CK001

class LoanAndConsignment : public testsupport::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        stockdocs::registerStockPolicies();
    }

    static DocumentLine goodsLine(const QString &spbm, double sl, double dj, double cbjj = 0)
    {
        DocumentLine l;
        l.spbm = spbm;
        l.sl = sl;
        l.dj = dj;
        l.cbjj = cbjj;
        documents::recalcStockLine(l);
        return l;
    }
    Document doc(int djlx, const QVector<DocumentLine> &lines, double sfje = 0,
                 const QString &ckbm = CK1)
    {
        Document d = document(djlx, lines, sfje);
        d.header.ckbm = ckbm;
        return d;
    }

    double stock(const QString &ckbm, const QString &spbm)
    {
        return scalarOf(QStringLiteral("SELECT sl FROM sptz WHERE ckbm = ? AND spbm = ?"),
                        {ckbm, spbm});
    }
    double ledger(const char *table, const char *column, const QString &spbm)
    {
        return scalarOf(QStringLiteral("SELECT %1 FROM %2 WHERE dwbm = ? AND spbm = ?")
                            .arg(QLatin1String(column), QLatin1String(table)),
                        {CT, spbm});
    }
    double receivable() { return scalarOf(QStringLiteral("SELECT qmys FROM wldwbm"), {}); }
    double cash() { return scalarOf(QStringLiteral("SELECT qmye FROM xjyhbm"), {}); }
    int documentCount() { return int(scalarOf(QStringLiteral("SELECT count(*) FROM prindx"))); }

    // Reverses `id` and expects every running balance back at `before`.
    void reverseTo(qint64 id, const QStringList &before)
    {
        const SaveResult r = service().reverse(id, testsupport::administratorRights());
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        EXPECT_EQ(balances(UndoneByReversal), before);
        EXPECT_TRUE(service().load(id)->header.isReversed());
    }
};

// Each loan type moves the warehouse and its partner ledger by the line at its price; the
// reversal undoes both.
TEST_F(LoanAndConsignment, LoanDocumentsPostAndReverse)
{
    struct Case
    {
        int djlx;
        int firstDjlx;  // a document saved first, 10 at 6 (0: none)
        double sl, dj;
        const char *table;
        double stockDelta;
        double ledgerSl, ledgerCbje;  // the ledger after the save
    };
    const Case cases[] = {
        {17, 0, 10, 5, "jjsptz", 10, 10, 50},
        {19, 0, 10, 5, "jcsptz", -10, 10, 50},
        {18, 17, 4, 6, "jjsptz", -4, 6, 36},
        {20, 19, 4, 6, "jcsptz", 4, 6, 36},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.djlx);
        conn().execute(QStringLiteral("DELETE FROM jjsptz"));
        conn().execute(QStringLiteral("DELETE FROM jcsptz"));
        if (c.firstDjlx) {
            Document first = doc(c.firstDjlx, {goodsLine(AVG, 10, 6)});
            checkAndSave(first);
            EXPECT_DOUBLE_EQ(stockdocs::loanReturnPrice(conn(), c.djlx, AVG, CT), 6);
        }
        const QStringList before = balances(UndoneByReversal);
        const double stockBefore = stock(CK1, AVG);
        Document d = doc(c.djlx, {goodsLine(AVG, c.sl, c.dj)});
        const qint64 id = checkAndSave(d);
        EXPECT_DOUBLE_EQ(d.header.je, core::roundAmount(c.sl * c.dj));
        EXPECT_DOUBLE_EQ(stock(CK1, AVG) - stockBefore, c.stockDelta);
        EXPECT_DOUBLE_EQ(ledger(c.table, "sl", AVG), c.ledgerSl);
        EXPECT_DOUBLE_EQ(ledger(c.table, "cbje", AVG), c.ledgerCbje);
        reverseTo(id, before);
        // The reversed documents are out of the way of the next case's ledger rows.
        if (c.firstDjlx) {
            const qint64 firstId = qint64(scalarOf(
                QStringLiteral("SELECT min(id) FROM prindx WHERE djlx = ? AND hcbz = 0"),
                {c.firstDjlx}));
            service().reverse(firstId, testsupport::administratorRights());
        }
    }
}

// A line that would take a loan or consignment ledger below zero refuses the whole
// document: the lines before it are not posted either, and nothing is written.
TEST_F(LoanAndConsignment, LedgerBelowZeroRefusesWholeDocument)
{
    Document borrowed = doc(17, {goodsLine(AVG, 10, 5)});
    checkAndSave(borrowed);
    Document dispatched = doc(28, {goodsLine(AVG, 10, 6, 5)});
    checkAndSave(dispatched);

    const QString loanRefusal = QStringLiteral("SP02商品借进借出台帐数量不能为负值。");
    const QString consignRefusal = QStringLiteral("SP02委托代销台帐数量不能为负值。");
    struct Case
    {
        int djlx;
        QVector<DocumentLine> lines;
        double sfje;
        QString message;
        int line;
    };
    const Case cases[] = {
        // More than was borrowed, and goods never borrowed from the partner.
        {18, {goodsLine(AVG, 12, 5)}, 0, QStringLiteral("SP01商品借进借出台帐数量不能为负值。"), 0},
        {18, {goodsLine(AVG, 5, 5), DocumentLine{}, goodsLine(BAT, 1, 4)}, 0, loanRefusal, 2},
        {20, {goodsLine(AVG, 1, 5)}, 0, QStringLiteral("SP01商品借进借出台帐数量不能为负值。"), 0},
        {29, {goodsLine(AVG, 4, 7, 5), goodsLine(BAT, 1, 7)}, 10, consignRefusal, 1},
        {30, {goodsLine(AVG, 4, 6, 5), goodsLine(BAT, 1, 6)}, 0, consignRefusal, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.djlx);
        const QStringList before = balances();
        const int count = documentCount();
        Document d = doc(c.djlx, c.lines, c.sfje);
        ASSERT_FALSE(service().check(d).has_value());
        const SaveResult r = service().save(d);
        EXPECT_EQ(r.status, SaveResult::Status::Refused);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(balances(), before);
        EXPECT_EQ(documentCount(), count);
    }

    // The reversal of a borrowing of which part went back is refused the same way.
    Document returned = doc(18, {goodsLine(AVG, 4, 5)});
    checkAndSave(returned);
    const QStringList before = balances();
    const SaveResult r = service().reverse(borrowed.header.id, testsupport::administratorRights());
    EXPECT_EQ(r.status, SaveResult::Status::Refused);
    EXPECT_EQ(r.message, QStringLiteral("SP01商品借进借出台帐数量不能为负值。"));
    EXPECT_EQ(balances(), before);
    EXPECT_FALSE(service().load(borrowed.header.id)->header.isReversed());
}

// A dispatch settled, partly returned and repriced: each step's document values and
// postings, then every step reversed, latest first, back to the balances before it.
TEST_F(LoanAndConsignment, ConsignmentStepsPostAndReverse)
{
    testsupport::ScriptedPrompts prompts;
    struct Step
    {
        int djlx;
        double sl, dj, cbjj, sfje;
        QString ckbm;
        double je, ye;
        double ledgerSl, ledgerCbje, ledgerDxje;  // after the step
        double receivableDelta, cashDelta;
        double ck1Delta, ck2Delta;
    };
    const Step steps[] = {
        // Dispatch 10 at cost 4, price 6.
        {28, 10, 6, 4, 0, CK1, 60, 0, 10, 40, 60, 0, 0, -10, 0},
        // Settle 4 at 7 with 10 received.
        {29, 4, 7, 4, 10, CK1, 28, 18, 6, 24, 32, 18, 10, 0, 0},
        // Settle 1 at 7 with more received than the total: the receivable falls.
        {29, 1, 7, 4, 10, CK1, 7, -3, 5, 20, 25, -3, 10, 0, 0},
        // Two come back into the other warehouse at their cost.
        {30, 2, 6, 4, 0, CK2, 12, 0, 3, 12, 13, 0, 0, 0, 2},
        // The consignment price of the three left rises by 1, then falls by 0.5.
        {31, 3, 1, 0, 0, CK1, 3, 0, 3, 12, 16, 0, 0, 0, 0},
        {31, 3, -0.5, 0, 0, CK1, -1.5, 0, 3, 12, 14.5, 0, 0, 0, 0},
    };
    std::vector<std::pair<qint64, QStringList>> saved;
    for (const Step &s : steps) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(s.djlx).arg(s.dj).toStdString());
        const QStringList before = balances(UndoneByReversal);
        const double ys = receivable();
        const double ye = cash();
        const double ck1 = stock(CK1, AVG);
        const double ck2 = stock(CK2, AVG);
        double cbjj = s.cbjj;
        if (s.djlx == 29 || s.djlx == 30) {
            EXPECT_DOUBLE_EQ(cbjj = stockdocs::consignmentLineCost(conn(), s.djlx, AVG, CT), 4);
        }
        Document d = doc(s.djlx, {goodsLine(AVG, s.sl, s.dj, cbjj)}, s.sfje, s.ckbm);
        const qint64 id = checkAndSave(d);
        EXPECT_DOUBLE_EQ(d.header.je, s.je);
        EXPECT_DOUBLE_EQ(d.header.ye, s.ye);
        EXPECT_DOUBLE_EQ(ledger("wtdxtz", "sl", AVG), s.ledgerSl);
        EXPECT_DOUBLE_EQ(ledger("wtdxtz", "cbje", AVG), s.ledgerCbje);
        EXPECT_DOUBLE_EQ(ledger("wtdxtz", "dxje", AVG), s.ledgerDxje);
        EXPECT_DOUBLE_EQ(receivable() - ys, s.receivableDelta);
        EXPECT_DOUBLE_EQ(cash() - ye, s.cashDelta);
        EXPECT_DOUBLE_EQ(stock(CK1, AVG) - ck1, s.ck1Delta);
        EXPECT_DOUBLE_EQ(stock(CK2, AVG) - ck2, s.ck2Delta);
        saved.emplace_back(id, before);
    }
    // The dispatch's unit values as the ledger keeps them.
    EXPECT_DOUBLE_EQ(ledger("wtdxtz", "cbjj", AVG), 4);
    EXPECT_TRUE(prompts.entries().isEmpty());
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        SCOPED_TRACE(it->first);
        reverseTo(it->first, it->second);
    }
}

// The dispatch example on its own: the ledger's unit cost and price after it.
TEST_F(LoanAndConsignment, DispatchSetsLedgerUnitValues)
{
    Document d = doc(28, {goodsLine(AVG, 10, 6, 4)});
    checkAndSave(d);
    EXPECT_DOUBLE_EQ(ledger("wtdxtz", "cbjj", AVG), 4);
    EXPECT_DOUBLE_EQ(ledger("wtdxtz", "dxjj", AVG), 6);
    EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT kcje FROM spbm WHERE spbm = ?"), {AVG}),
                     460);
}

// Goods all settled leave the consignee's row without quantity; a price adjustment there
// still moves its consignment value, and its reversal moves it back.
TEST_F(LoanAndConsignment, PriceAdjustmentOnRowWithoutQuantity)
{
    Document dispatch = doc(28, {goodsLine(AVG, 2, 6, 5)});
    checkAndSave(dispatch);
    Document settle = doc(29, {goodsLine(AVG, 2, 6, 5)});
    checkAndSave(settle);
    ASSERT_DOUBLE_EQ(ledger("wtdxtz", "sl", AVG), 0);
    ASSERT_DOUBLE_EQ(ledger("wtdxtz", "dxje", AVG), 0);

    const QStringList before = balances(UndoneByReversal);
    Document adjust = doc(31, {goodsLine(AVG, 2, 0.5)});
    const qint64 id = checkAndSave(adjust);
    EXPECT_DOUBLE_EQ(ledger("wtdxtz", "sl", AVG), 0);
    EXPECT_DOUBLE_EQ(ledger("wtdxtz", "cbje", AVG), 0);
    EXPECT_DOUBLE_EQ(ledger("wtdxtz", "dxje", AVG), 1);
    reverseTo(id, before);
    EXPECT_DOUBLE_EQ(ledger("wtdxtz", "dxje", AVG), 0);
}

// What a settlement leaves owed is collected by a customer receipt like a sale: the receipt
// lists it among the partner's open documents and lowers its balance; more than the balance
// is refused; reversing the receipt opens the balance again.
TEST_F(LoanAndConsignment, CustomerReceiptCollectsSettlement)
{
    Document dispatched = doc(28, {goodsLine(AVG, 10, 6, 4)});
    checkAndSave(dispatched);
    Document settled = doc(29, {goodsLine(AVG, 4, 7, 4)}, 10);
    const qint64 settlement = checkAndSave(settled);
    auto ye = [&] {
        return scalarOf(QStringLiteral("SELECT ye FROM prindx WHERE id = ?"), {settlement});
    };
    const auto open = documents::openDocuments(conn(), 6, CT);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.at(0).id, settlement);
    EXPECT_EQ(open.at(0).djlx, 29);
    EXPECT_DOUBLE_EQ(open.at(0).ye, 18);

    auto receipt = [&](double amount) {
        Document r = service().newDocument(6);
        r.header.dwbm = CT;
        r.header.xjyhbm = QStringLiteral("YH001");
        r.header.sfje = amount;
        r.lines << documents::settlementLine(1, settlement, amount);
        return r;
    };
    const QStringList before = balances();
    const double ys = receivable();
    const double ck = cash();
    Document tooMuch = receipt(20);
    ASSERT_FALSE(service().check(tooMuch).has_value());
    const SaveResult refused = service().save(tooMuch);
    EXPECT_EQ(refused.status, SaveResult::Status::Refused);
    EXPECT_EQ(refused.message, documents::OverSettlementMessage.arg(settled.header.djbh));
    EXPECT_EQ(balances(), before);

    Document collected = receipt(18);
    const qint64 id = checkAndSave(collected);
    EXPECT_DOUBLE_EQ(ye(), 0);
    EXPECT_DOUBLE_EQ(receivable(), ys - 18);
    EXPECT_DOUBLE_EQ(cash(), ck + 18);
    EXPECT_TRUE(documents::openDocuments(conn(), 6, CT).isEmpty());

    ASSERT_TRUE(service().reverse(id, testsupport::administratorRights()).saved());
    EXPECT_DOUBLE_EQ(ye(), 18);
    EXPECT_EQ(balances(), before);
}

// The header checks of the partner documents, and the settlement's credit question.
TEST_F(LoanAndConsignment, ChecksAndCreditQuestion)
{
    struct Case
    {
        int djlx;
        QString dwbm, ckbm;
        double sfje;
        QString account;
        QString message;
        Field field;
    };
    const QString noPartner = QStringLiteral("往来单位不能为空。  ");
    const Case cases[] = {
        {17, {}, CK1, 0, QStringLiteral("YH001"), noPartner, Field::Partner},
        {28, {}, CK1, 0, QStringLiteral("YH001"), noPartner, Field::Partner},
        {19, CT, {}, 0, QStringLiteral("YH001"), QStringLiteral("仓库不能为空。  "),
         Field::Warehouse},
        {30, CT, {}, 0, QStringLiteral("YH001"), QStringLiteral("仓库不能为空。  "),
         Field::Warehouse},
        // Settlements and price adjustments have no warehouse.
        {29, CT, {}, -1, QStringLiteral("YH001"), QStringLiteral("付款金额不能小于0。  "),
         Field::Amount},
        {29, CT, {}, 5, {}, QStringLiteral("付款账户不能为空。  "), Field::Account},
        {31, CT, {}, 0, {}, {}, Field::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.djlx);
        Document d = doc(c.djlx, {goodsLine(AVG, 1, 5)}, c.sfje, c.ckbm);
        d.header.dwbm = c.dwbm;
        d.header.xjyhbm = c.account;
        const auto f = service().check(d);
        EXPECT_EQ(f ? f->message : QString(), c.message);
        EXPECT_EQ(f ? f->field : Field::None, c.field);
    }
    // A negative consignment price is refused except in a price adjustment.
    Document negative = doc(28, {goodsLine(AVG, 1, -1, 4)});
    const auto f = service().check(negative);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->message, QStringLiteral("单价不能小于0。  "));

    conn().execute(QStringLiteral("UPDATE wldwbm SET ysksx = 10, qmys = 5"));
    for (const bool yes : {false, true}) {
        testsupport::ScriptedPrompts prompts;
        prompts.answer(yes);
        Document d = doc(29, {goodsLine(AVG, 4, 7, 4)}, 20);
        const auto failure = service().check(d);
        EXPECT_EQ(prompts.lastText(), QStringLiteral("应收款已超过受信额度，累计应收款为13,是否继续？"));
        EXPECT_EQ(failure.has_value(), !yes);
        if (failure) {
            EXPECT_EQ(failure->field, Field::Amount);
        }
    }
    conn().execute(QStringLiteral("UPDATE wldwbm SET qmys = 0"));
}

} // namespace
