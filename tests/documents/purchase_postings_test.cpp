#include "document_fixture.h"
#include "support/account_fixture.h"

#include "documents/line_arithmetic.h"
#include "documents/return_lines.h"

#include <gtest/gtest.h>

namespace {

using documents::Document;
using documents::DocumentLine;
using documents::SaveResult;

// Purchase receipts (1) and returns (2) over the fixture's goods: SP01 by moving average
// (100 at 5), SP02 by batch (P1: 100 at 4). Supplier CT001, account YH001 with 1000.
class PurchasePostings : public testsupport::DocumentTest
{
protected:
    double value(const QString &sql, const QVariantList &params = {})
    {
        return scalarOf(sql, params);
    }
    double payable() { return value(QStringLiteral("SELECT qmyf FROM wldwbm")); }
    double cash() { return value(QStringLiteral("SELECT qmye FROM xjyhbm")); }
    double stock(const char *spbm)
    {
        return value(QStringLiteral("SELECT kcsl FROM spbm WHERE spbm = ?"),
                     {QString::fromLatin1(spbm)});
    }
    double stockValue(const char *spbm)
    {
        return value(QStringLiteral("SELECT kcje FROM spbm WHERE spbm = ?"),
                     {QString::fromLatin1(spbm)});
    }
    double batch(const char *ph, double jj)
    {
        return value(QStringLiteral("SELECT SL FROM sppctz WHERE SPBM = 'SP02' AND PH = ? "
                                    "AND JJ = ?"),
                     {QString::fromLatin1(ph), jj});
    }

    // A purchase order of `djlx` 1 with lines of the given quantities of SP01 at 5.
    qint64 purchaseOrder(const QVector<double> &quantities)
    {
        const qint64 id = value(QStringLiteral("SELECT coalesce(max(id), 0) + 1 FROM prindxdd"));
        conn().execute(QStringLiteral("INSERT INTO prindxdd (id, djlx, djbh, rq, dwbm, je, zdr) "
                                      "VALUES (?, 1, ?, ?, 'CT001', 0, '张三')"),
                       {id, QStringLiteral("JD-%1").arg(id), Today});
        for (int i = 0; i < quantities.size(); ++i)
            conn().execute(QStringLiteral("INSERT INTO jhdd (id, hh, spbm, sl, dj, zk) "
                                          "VALUES (?, ?, 'SP01', ?, 5, 1)"),
                           {id, i + 1, quantities.at(i)});
        return id;
    }
    DocumentLine fromOrder(qint64 order, int hh, double sl)
    {
        DocumentLine l = line(QStringLiteral("SP01"), sl, 5, 0);
        l.yyid = order;
        l.yyhh = hh;
        return l;
    }
    QPair<int, int> orderFlags(qint64 order)
    {
        db::Rows q = conn().exec(
            QStringLiteral("SELECT yzxbz, wcbz FROM prindxdd WHERE id = ?"), {order});
        q.next();
        return {q.value(0).toInt(), q.value(1).toInt()};
    }
};

// The receipt's line of 10 at 3.333, discount 0.9, tax 17%: the goods come in at the
// discounted price before tax, which becomes the latest purchase price, and the payable
// rises by the tax-inclusive total less what is paid.
TEST_F(PurchasePostings, ReceiptEntersStockAtTheDiscountedPriceBeforeTax)
{
    DocumentLine l;
    l.spbm = QStringLiteral("SP01");
    l.sl = 10;
    l.dj = 3.333;
    l.zk = 0.9;
    l.sll = 17;
    documents::recalcLine(l, QStringLiteral("0.##"));
    EXPECT_DOUBLE_EQ(l.je, 33.33);
    EXPECT_DOUBLE_EQ(l.zkdj, 3);
    EXPECT_DOUBLE_EQ(l.zkje, 30);
    EXPECT_DOUBLE_EQ(l.sj, 5.1);
    EXPECT_DOUBLE_EQ(l.hsje, 35.1);
    EXPECT_DOUBLE_EQ(l.hsdj, 3.51);

    Document doc = document(1, {l}, 10);
    const qint64 id = checkAndSave(doc);
    EXPECT_DOUBLE_EQ(stock("SP01"), 110);
    EXPECT_DOUBLE_EQ(stockValue("SP01"), 530);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT zxjj FROM spbm WHERE spbm = 'SP01'")), 3);
    EXPECT_DOUBLE_EQ(payable(), 25.1);
    EXPECT_DOUBLE_EQ(cash(), 990);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT ye FROM prindx WHERE id = ?"), {id}), 25.1);
    EXPECT_TRUE(doc.header.djbh.startsWith(QStringLiteral("JH-")));
}

struct RoundTripCase
{
    int djlx;
    const char *costMethod;
    double sfje;
};

// For each type and costing method: the postings move stock, batch, payable and cash the
// right way, and the red reversal brings every running balance back (the written-back
// purchase price stays).
TEST_F(PurchasePostings, SaveThenReversalRestoresEveryBalance)
{
    const RoundTripCase cases[] = {
        {1, "average", 0}, {1, "average", 100}, {1, "batch", 20},
        {2, "average", 0}, {2, "batch", 15},
    };
    for (const RoundTripCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.djlx << " " << c.costMethod << " " << c.sfje);
        const bool isBatch = QByteArray(c.costMethod) == "batch";
        const QStringList before = balances(UndoneByReversal);
        const double stockBefore = stock(isBatch ? "SP02" : "SP01");
        const double payableBefore = payable(), cashBefore = cash();

        // A receipt brings 6 at 4 (a new batch P9 for batch goods); a return sends back 6
        // at the cost of the line (5 on average, batch P1 at 4).
        DocumentLine l = isBatch ? line(QStringLiteral("SP02"), 6, 4, 4,
                                        c.djlx == 1 ? QStringLiteral("P9") : QStringLiteral("P1"),
                                        BatchDate)
                                 : line(QStringLiteral("SP01"), 6, 4, 5);
        Document doc = document(c.djlx, {l}, c.sfje);
        const qint64 id = checkAndSave(doc);
        ASSERT_GT(id, 0);

        const double sign = c.djlx == 1 ? 1 : -1;
        EXPECT_DOUBLE_EQ(stock(isBatch ? "SP02" : "SP01"), stockBefore + sign * 6);
        EXPECT_DOUBLE_EQ(payable(), payableBefore + sign * (24 - c.sfje));
        EXPECT_DOUBLE_EQ(cash(), cashBefore - sign * c.sfje);
        if (isBatch && c.djlx == 1) {
            EXPECT_DOUBLE_EQ(batch("P9", 4), 6);
        }
        if (isBatch && c.djlx == 2) {
            EXPECT_DOUBLE_EQ(batch("P1", 4), 94);
        }

        const SaveResult r = service().reverse(id, testsupport::administratorRights());
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        EXPECT_EQ(balances(UndoneByReversal), before);
        // Restore the batch used by the next case.
        if (isBatch && c.djlx == 2) {
            EXPECT_DOUBLE_EQ(batch("P1", 4), 100);
        }
    }
}

TEST_F(PurchasePostings, ReceiptWritesBackThePriceAndAReversalKeepsIt)
{
    Document doc = document(1, {line(QStringLiteral("SP01"), 2, 7.5, 0)});
    const qint64 id = checkAndSave(doc);
    ASSERT_TRUE(service().reverse(id, testsupport::administratorRights()).saved());
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT zxjj FROM spbm WHERE spbm = 'SP01'")), 7.5);

    // A return writes no price.
    Document ret = document(2, {line(QStringLiteral("SP01"), 1, 9, 5)});
    checkAndSave(ret);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT zxjj FROM spbm WHERE spbm = 'SP01'")), 7.5);
}

// An order is complete once the received quantities summed over its lines reach the
// ordered ones; a reversal opens it again.
TEST_F(PurchasePostings, ReceiptsTakeOverAndCompleteTheirOrder)
{
    struct Case
    {
        QVector<double> ordered;
        QVector<QVector<QPair<int, double>>> receipts;  // per receipt: (order line, quantity)
        bool complete;
    };
    const Case cases[] = {
        {{10}, {{{1, 6}}, {{1, 4}}}, true},
        {{10}, {{{1, 6}}, {{1, 3}}}, false},
        {{10, 5}, {{{1, 15}}}, true},
        {{10, 5}, {{{1, 10}, {2, 4}}}, false},
    };
    for (const Case &c : cases) {
        const qint64 order = purchaseOrder(c.ordered);
        SCOPED_TRACE(order);
        qint64 last = 0;
        for (const auto &receipt : c.receipts) {
            QVector<DocumentLine> lines;
            for (const auto &[hh, sl] : receipt)
                lines << fromOrder(order, hh, sl);
            Document doc = document(1, lines);
            last = checkAndSave(doc);
        }
        EXPECT_EQ(orderFlags(order), qMakePair(1, c.complete ? 1 : 0));
        ASSERT_TRUE(service().reverse(last, testsupport::administratorRights()).saved());
        EXPECT_EQ(orderFlags(order), qMakePair(1, 0));
    }
}

TEST_F(PurchasePostings, ADeliveryToAVanishedOrderLineIsRefused)
{
    const qint64 order = purchaseOrder({10});
    Document doc = document(1, {fromOrder(order, 1, 4)});
    conn().execute(QStringLiteral("DELETE FROM jhdd WHERE id = ?"), {order});
    const QStringList before = balances();
    const auto failure = service().check(doc);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, QStringLiteral("SP01商品所引用的订单行已不存在，单据没有保存。"));

    // Deleted between check and save: the save writes nothing either.
    const SaveResult r = service().save(doc);
    EXPECT_FALSE(r.saved());
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM prindx WHERE djlx = 1")), 0);
}

// A batch number as long as a line can hold is kept by the batch ledger, and a return
// copied from the receipt finds that batch again.
TEST_F(PurchasePostings, ALongBatchNumberIsKeptAndFoundByTheReturn)
{
    const QString ph(50, QChar(u'批'));
    Document receipt = document(1, {line(QStringLiteral("SP02"), 6, 4.5, 0, ph, BatchDate)});
    const qint64 id = checkAndSave(receipt);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SL FROM sppctz WHERE PH = ?"), {ph}), 6);

    const Document saved = *service().load(id);
    Document ret = document(2, documents::linesForReturn(saved, saved.header.djbh,
                                                         documents::ReturnCost::DiscountedPrice,
                                                         {}, QStringLiteral("0.##")));
    ret.lines[0].sl = 2;
    documents::recalcLine(ret.lines[0], QStringLiteral("0.##"));
    checkAndSave(ret);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SL FROM sppctz WHERE PH = ?"), {ph}), 4);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT count(*) FROM sppctz")), 2);
}

} // namespace
