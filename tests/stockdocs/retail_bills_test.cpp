#include "core/numeric.h"
#include "support/account_fixture.h"
#include "document_fixture.h"
#include "documents/line_arithmetic.h"
#include "stockdocs/retail_held_bills.h"
#include "stockdocs/retail_policy.h"

namespace {

using documents::Document;
using documents::DocumentLine;
using documents::Field;
using documents::SaveResult;
using stockdocs::RetailPolicy;

const QString AVG = QStringLiteral("SP01");  // 100 at 5 in CK001
const QString BAT = QStringLiteral("SP02");  // batch P1 of BatchDate, 100 at 4 in CK001

class RetailBills : public testsupport::DocumentTest
{
protected:
    int count(const char *table)
    {
        return conn()
            .scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))
            .toInt();
    }

    // A line as the desk makes it: a discount ratio and the retail arithmetic.
    static DocumentLine deskLine(const QString &spbm, double sl, double dj, double zk,
                                 double cbjj, const QString &ph = {}, const QDate &scrq = {})
    {
        DocumentLine l = line(spbm, sl, dj, cbjj, ph, scrq);
        l.zk = zk;
        documents::recalcLine(l, QStringLiteral("0.##"));
        return l;
    }

    // A bill of the desk with `tendered` in the tendered box and card VIP1.
    Document bill(int djlx, double tendered)
    {
        Document doc = document(djlx, {deskLine(AVG, 2, 15, 0.9, 5),
                                       DocumentLine{},
                                       deskLine(BAT, 1, 8.25, 1, 4, QStringLiteral("P1"),
                                                BatchDate)},
                                tendered);
        doc.header.extra.insert(QStringLiteral("kh"), QStringLiteral("VIP1"));
        return doc;
    }

    SaveResult checkAndSaveBy(Document &doc, const RetailPolicy &policy)
    {
        const auto failure = service().check(doc, policy);
        EXPECT_FALSE(failure.has_value()) << (failure ? failure->message.toStdString() : "");
        return service().save(doc, policy);
    }
};

// What a sale and a return move: stock at the line's cost, the amount due (never the
// amount tendered) into or out of the account, the card up or down; the reversal undoes
// stock and cash.
TEST_F(RetailBills, SaleAndReturnPostTheAmountDueAndReversalRestoresBalances)
{
    struct Case
    {
        int djlx;
        const char *prefix;
        double stockSign;  // goods out (-1) or back in (+1)
        double cashSign;   // money in (+1) or out (-1)
    };
    const Case cases[] = {{7, "LS-", -1, 1}, {8, "LT-", 1, -1}};
    double ljje = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.djlx);
        const QStringList before = balances(UndoneByReversal);
        const double cash = scalarOf(QStringLiteral("SELECT qmye FROM xjyhbm WHERE bm='YH001'"));
        Document doc = bill(c.djlx, 100);
        const SaveResult r = checkAndSaveBy(doc, RetailPolicy(c.djlx));
        ASSERT_TRUE(r.saved()) << r.message.toStdString();

        // 2 x 13.50 + 8.25 = 35.25 due; 100 tendered, 64.75 back to the customer.
        const Document saved = *service().load(r.id);
        EXPECT_TRUE(saved.header.djbh.startsWith(QLatin1String(c.prefix)));
        EXPECT_DOUBLE_EQ(saved.header.je, 35.25);
        EXPECT_DOUBLE_EQ(saved.header.sfje, 35.25);
        EXPECT_DOUBLE_EQ(saved.header.ye, 0);
        EXPECT_EQ(saved.header.textExtra(QStringLiteral("kh")), QStringLiteral("VIP1"));
        ASSERT_EQ(saved.lines.size(), 2);
        EXPECT_EQ(saved.lines[1].hh, 2);
        EXPECT_DOUBLE_EQ(saved.lines[0].zkdj, 13.5);
        EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT qmye FROM xjyhbm WHERE bm='YH001'")),
                         core::roundAmount(cash + c.cashSign * 35.25));
        EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm='SP01'")),
                         100 + c.stockSign * 2);
        EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT SL FROM sppctz WHERE PH='P1'")),
                         100 + c.stockSign * 1);
        ljje = core::roundAmount(ljje + c.cashSign * 35.25);
        EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT ljje FROM hyk WHERE kh='VIP1'")), ljje);
        EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT scje FROM hyk WHERE kh='VIP1'")),
                         c.cashSign * 35.25);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT scrq FROM hyk WHERE kh='VIP1'")).toDate(),
                  Today);

        ASSERT_TRUE(service().reverse(r.id, testsupport::administratorRights()).saved());
        EXPECT_EQ(balances(UndoneByReversal), before);
    }
}

// The tendered amount is what the payment checks look at: not below 0, not below the
// amount due; a bill with an amount due names its account. The bill books the amount due.
TEST_F(RetailBills, TenderedAmountChecks)
{
    struct Case
    {
        const char *name;
        int djlx;
        double tendered;
        const char *account;
        QString message;  // empty: saves
        Field field;
    };
    const Case cases[] = {
        {"below zero", 7, -1, "YH001", QStringLiteral("付款金额不能小于0。  "), Field::Amount},
        {"a cent short", 7, 35.24, "YH001", stockdocs::SaleTenderedShortMessage, Field::Amount},
        {"nothing tendered", 7, 0, "YH001", stockdocs::SaleTenderedShortMessage, Field::Amount},
        {"paid back short", 8, 30, "YH001", stockdocs::ReturnTenderedShortMessage,
         Field::Amount},
        {"paid without account", 7, 35.25, "", stockdocs::SaleNoAccountMessage, Field::Account},
        {"paid back without account", 8, 35.25, "", stockdocs::ReturnNoAccountMessage,
         Field::Account},
        {"more than due books the amount due", 7, 100, "YH001", {}, Field::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double cash = scalarOf(QStringLiteral("SELECT qmye FROM xjyhbm WHERE bm='YH001'"));
        Document doc = bill(c.djlx, c.tendered);
        doc.header.xjyhbm = QString::fromUtf8(c.account);
        const RetailPolicy policy(c.djlx);
        const auto failure = service().check(doc, policy);
        if (!c.message.isEmpty()) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->message, c.message);
            EXPECT_EQ(failure->field, c.field);
            continue;
        }
        ASSERT_FALSE(failure.has_value()) << failure->message.toStdString();
        ASSERT_TRUE(service().save(doc, policy).saved());
        EXPECT_DOUBLE_EQ(scalarOf(QStringLiteral("SELECT qmye FROM xjyhbm WHERE bm='YH001'")),
                         core::roundAmount(cash + 35.25));
    }
    EXPECT_EQ(count("prindx"), 1);
}

// The stock posting of SP02 refuses (as a posting that finds too little stock does).
class RefusingRetailSale : public RetailPolicy
{
public:
    explicit RefusingRetailSale(qint64 heldId) : RetailPolicy(7, heldId) {}
    bool postLine(documents::PolicyContext &ctx, const documents::DocumentHeader &h,
                  const DocumentLine &l, documents::Direction d) const override
    {
        return l.spbm != BAT && RetailPolicy::postLine(ctx, h, l, d);
    }
    // Its lines are posted by postLine, one by one, on every database.
    std::optional<core::StockMove> stockMove(const documents::DocumentHeader &,
                                             const DocumentLine &,
                                             documents::Direction) const override
    {
        return std::nullopt;
    }
};

// A line whose stock posting refuses takes the whole bill back: no header, no earlier
// line's stock, no cash, no card; a held bill it was resumed from stays held.
TEST_F(RetailBills, RefusedLineRollsBackTheWholeSaleAndKeepsTheHeldBill)
{
    Document doc = bill(7, 50);
    const qint64 heldId = stockdocs::holdRetailBill(conn(), doc);
    const QStringList before = balances();

    const RefusingRetailSale policy(heldId);
    ASSERT_FALSE(service().check(doc, policy).has_value());
    const SaveResult r = service().save(doc, policy);

    EXPECT_EQ(r.status, SaveResult::Status::Refused);
    EXPECT_EQ(r.message, QStringLiteral("SP02商品库存数量不够。"));
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(count("prindx"), 0);
    EXPECT_EQ(count("lsd"), 0);
    EXPECT_TRUE(stockdocs::loadHeldRetailBill(conn(), heldId).has_value());
}

// Held bills: stored apart from the documents, moving nothing, numbered from 1, listed
// for their operator only, kept until the resumed sale is saved or held again.
TEST_F(RetailBills, HeldBillStaysUntilTheResumedSaleIsSavedOrHeldAgain)
{
    const QStringList before = balances();
    Document doc = bill(7, 20);
    doc.header.zy = QStringLiteral("等顾客取钱");
    const qint64 first = stockdocs::holdRetailBill(conn(), doc);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(count("prindx"), 0);

    const std::optional<Document> held = stockdocs::loadHeldRetailBill(conn(), first);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->header.dwbm, QStringLiteral("CT001"));
    EXPECT_EQ(held->header.zdr, QStringLiteral("张三"));
    EXPECT_EQ(held->header.textExtra(QStringLiteral("kh")), QStringLiteral("VIP1"));
    ASSERT_EQ(held->lines.size(), 2);  // the blank line is not held
    EXPECT_EQ(held->lines[1].hh, 2);
    EXPECT_EQ(held->lines[1].spbm, BAT);
    EXPECT_DOUBLE_EQ(held->lines[0].zk, 0.9);

    // Another operator's bill is not listed for 张三.
    Document other = bill(7, 0);
    other.header.zdr = QStringLiteral("李四");
    stockdocs::holdRetailBill(conn(), other);
    const QVector<stockdocs::HeldBillRow> rows = stockdocs::heldRetailBills(conn(),
                                                                             QStringLiteral("张三"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, first);
    EXPECT_EQ(rows[0].zy, QStringLiteral("等顾客取钱"));
    EXPECT_EQ(rows[0].dwmc, QStringLiteral("甲公司"));

    // Held again after resuming: one held bill, under a new id.
    const qint64 again = stockdocs::holdRetailBill(conn(), *held, first);
    EXPECT_EQ(again, 3);
    EXPECT_FALSE(stockdocs::loadHeldRetailBill(conn(), first).has_value());
    EXPECT_EQ(count("prindxcg"), 2);

    // Saved after resuming: gone with the save.
    Document resumed = *stockdocs::loadHeldRetailBill(conn(), again);
    resumed.header.djbh = service().newDocument(7).header.djbh;
    resumed.header.sfje = 35.25;  // the desk tenders the amount due of the resumed sale
    ASSERT_TRUE(checkAndSaveBy(resumed, RetailPolicy(7, again)).saved());
    EXPECT_FALSE(stockdocs::loadHeldRetailBill(conn(), again).has_value());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM lsdcg WHERE id = ?"), {again})
                  .toInt(),
              0);
    EXPECT_EQ(count("prindx"), 1);
}

// A held bill taken at another desk (resumed and saved, or deleted) is never sold twice.
TEST_F(RetailBills, HeldBillGoneElsewhereRefusesTheSave)
{
    Document doc = bill(7, 40);
    const qint64 id = stockdocs::holdRetailBill(conn(), doc);
    EXPECT_TRUE(stockdocs::deleteHeldRetailBill(conn(), id));
    EXPECT_FALSE(stockdocs::deleteHeldRetailBill(conn(), id));
    const QStringList before = balances();

    const RetailPolicy policy(7, id);
    ASSERT_FALSE(service().check(doc, policy).has_value());
    const SaveResult r = service().save(doc, policy);

    EXPECT_EQ(r.status, SaveResult::Status::Refused);
    EXPECT_EQ(r.message, stockdocs::HeldBillGoneMessage);
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(count("prindx"), 0);
}

} // namespace
