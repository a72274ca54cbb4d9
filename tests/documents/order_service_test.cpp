#include "document_fixture.h"
#include "support/account_fixture.h"

#include "core/rights_cache.h"
#include "documents/earlier_documents.h"
#include "documents/order_linkage.h"
#include "documents/order_policies.h"

#include <QThread>

#include <thread>

#include <gtest/gtest.h>

namespace {

using documents::Document;
using documents::DocumentLine;
using documents::SaveResult;
using documents::PurchaseOrder;
using documents::SalesOrder;

// Purchase and sales orders of partner CT001 over the fixture's goods, delivered by
// receipts (1) and sales (4).
class OrderService : public testsupport::DocumentTest
{
protected:
    Document order(int type, const QVector<double> &quantities)
    {
        Document o = service().newOrder(type);
        o.header.dwbm = QStringLiteral("CT001");
        for (double sl : quantities)
            o.lines << line(QStringLiteral("SP01"), sl, 5, 0);
        return o;
    }
    qint64 saveOrder(Document &o)
    {
        const auto failure = service().checkOrder(o);
        EXPECT_FALSE(failure.has_value()) << failure->message.toStdString();
        const SaveResult r = service().saveOrder(o, testsupport::administratorRights());
        EXPECT_TRUE(r.saved()) << r.message.toStdString();
        return r.id;
    }
    DocumentLine delivered(qint64 orderId, int hh, double sl)
    {
        DocumentLine l = line(QStringLiteral("SP01"), sl, 5, 5);
        l.yyid = orderId;
        l.yyhh = hh;
        return l;
    }
    // (yzxbz, wcbz)
    QPair<int, int> flags(qint64 id)
    {
        db::Rows q = conn().exec(
            QStringLiteral("SELECT yzxbz, wcbz FROM prindxdd WHERE id = ?"), {id});
        q.next();
        return {q.value(0).toInt(), q.value(1).toInt()};
    }
    QStringList orderLines(const char *table, qint64 id)
    {
        db::Rows q = conn().exec(QStringLiteral("SELECT hh, spbm, sl, jhsl FROM %1 WHERE id = ? "
                                                 "ORDER BY hh")
                                      .arg(QString::fromLatin1(table)),
                                  {id});
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toInt())
                        .arg(q.value(1).toString()).arg(q.value(2).toDouble())
                        .arg(q.value(3).toDouble());
        return rows;
    }
};

// Orders post nothing; both types draw their ids from one sequence and count their numbers
// apart by type and day; the total is the tax-inclusive sum and an empty handler is null.
TEST_F(OrderService, OrdersShareOneIdSequenceNumberByTypeAndPostNothing)
{
    const QStringList before = balances();
    const QVector<std::pair<int, QString>> expected{
        {PurchaseOrder, "JHD-2024-03-05-1"}, {SalesOrder, "XSD-2024-03-05-1"},
        {PurchaseOrder, "JHD-2024-03-05-2"}};
    qint64 previous = 0;
    for (const auto &[type, number] : expected) {
        Document o = order(type, {2, 3});
        o.header.extra.insert(QStringLiteral("jhrq"), QDate(2024, 3, 20));
        const qint64 id = saveOrder(o);
        EXPECT_EQ(id, previous + 1);
        previous = id;
        EXPECT_EQ(o.header.djbh, number);
        const std::optional<Document> loaded = service().loadOrder(id);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->header.djlx, type);
        EXPECT_DOUBLE_EQ(loaded->header.je, 25);
        EXPECT_EQ(loaded->header.dateExtra(QStringLiteral("jhrq")), QDate(2024, 3, 20));
        EXPECT_EQ(loaded->lines.size(), 2);
        EXPECT_TRUE(scalarOf(QStringLiteral("SELECT count(*) FROM prindxdd WHERE id = ? "
                                            "AND jsr IS NULL"),
                             {id})
                    == 1);
    }
    EXPECT_EQ(service().previousOrderId(PurchaseOrder, 3), std::optional<qint64>(1));
    EXPECT_EQ(service().previousOrderId(PurchaseOrder, 1), std::nullopt);
    EXPECT_EQ(service().nextOrderId(SalesOrder, 2), std::nullopt);
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), 0);
}

TEST_F(OrderService, CheckRefusesInOrder)
{
    struct Case
    {
        const char *name;
        int type;
        std::function<void(Document &)> change;
        bool handlerRequired;
        const char *message;
        documents::Field field;
    };
    using F = documents::Field;
    const Case cases[] = {
        {"no supplier", PurchaseOrder, [](Document &o) { o.header.dwbm.clear(); }, false,
         "供货单位不能为空。  ", F::Partner},
        {"no customer", SalesOrder, [](Document &o) { o.header.dwbm.clear(); }, false,
         "购货单位不能为空。  ", F::Partner},
        {"handler required", SalesOrder, [](Document &) {}, true, "经手人不能为空。  ",
         F::Handler},
        {"zero quantity", PurchaseOrder, [](Document &o) { o.lines[0].sl = 0; }, false,
         "数量不能小于等于0。  ", F::Lines},
        {"no lines", PurchaseOrder, [](Document &o) { o.lines.clear(); }, false,
         "没有录入入库商品。  ", F::Lines},
        {"date before the opening of the books", SalesOrder,
         [](Document &o) { o.header.rq = QDate(2020, 1, 1); }, false,
         "单据日期不能小于开帐日期。  ", F::Date},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings().handlerRequired = c.handlerRequired;
        settings().openAccountDate = QDate(2024, 1, 1);
        applySettings();
        Document o = order(c.type, {1});
        c.change(o);
        const auto failure = service().checkOrder(o);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, QString::fromUtf8(c.message));
        EXPECT_EQ(failure->field, c.field);
    }
}

// An open order is rewritten in place: same id and number, its lines replaced.
TEST_F(OrderService, AnOpenOrderIsChangedInPlace)
{
    Document o = order(SalesOrder, {2});
    const qint64 id = saveOrder(o);
    Document changed = *service().loadOrder(id);
    changed.lines[0].sl = 4;
    changed.lines[0] = line(QStringLiteral("SP01"), 4, 5, 0);
    changed.lines << DocumentLine{} << line(QStringLiteral("SP02"), 1, 8, 0);
    changed.header.zy = QStringLiteral("改过");
    EXPECT_EQ(saveOrder(changed), id);
    const Document loaded = *service().loadOrder(id);
    EXPECT_EQ(loaded.header.djbh, o.header.djbh);
    EXPECT_EQ(loaded.header.zy, QStringLiteral("改过"));
    EXPECT_DOUBLE_EQ(loaded.header.je, 28);
    EXPECT_EQ(orderLines("xsdd", id), QStringList({"1 SP01 4 0", "2 SP02 1 0"}));
}

// The window of one workstation holds an open order while another delivers against it or
// stops it: the change saved afterwards is refused and the order keeps its lines, so the
// delivery still names its line.
TEST_F(OrderService, AChangeAfterAnotherWorkstationDeliveredOrStoppedIsRefused)
{
    for (const bool delivery : {true, false}) {
        SCOPED_TRACE(delivery ? "delivery" : "stop");
        Document o = order(PurchaseOrder, {10, 5});
        const qint64 id = saveOrder(o);
        Document shown = *service().loadOrder(id);
        ASSERT_TRUE(documents::orderEditable(shown.header));

        auto other = accountSet().openAnother();
        documents::DocumentService otherService(*other, service().settings());
        if (delivery) {
            Document receipt = otherService.newDocument(1);
            receipt.header.dwbm = QStringLiteral("CT001");
            receipt.header.ckbm = QStringLiteral("CK001");
            receipt.lines = {delivered(id, 2, 5)};
            ASSERT_FALSE(otherService.check(receipt).has_value());
            ASSERT_TRUE(otherService.save(receipt).saved());
        } else {
            ASSERT_TRUE(otherService.stopOrder(id, testsupport::administratorRights()).saved());
        }
        const QStringList linesBefore = orderLines("jhdd", id);

        shown.lines.remove(1);
        ASSERT_FALSE(service().checkOrder(shown).has_value());
        const SaveResult r = service().saveOrder(shown, testsupport::administratorRights());
        EXPECT_EQ(r.status, SaveResult::Status::Refused);
        EXPECT_EQ(r.message, documents::OrderTakenOverMessage);
        EXPECT_EQ(orderLines("jhdd", id), linesBefore);
        EXPECT_EQ(flags(id), qMakePair(delivery ? 1 : 0, delivery ? 0 : 1));
    }
}

// The change is saved while another workstation's delivery is still inside its saving
// transaction: it waits for that delivery and is refused once the delivery has committed.
TEST_F(OrderService, AChangeSavedDuringADeliveryWaitsAndIsRefused)
{
    Document o = order(PurchaseOrder, {10, 5});
    const qint64 id = saveOrder(o);
    Document shown = *service().loadOrder(id);
    shown.lines.remove(1);
    ASSERT_FALSE(service().checkOrder(shown).has_value());

    SaveResult changed;
    std::thread other;
    ASSERT_TRUE(db::runInWriteTransaction(conn(), [&] {
        DocumentLine l = delivered(id, 2, 5);
        EXPECT_TRUE(documents::linkOrderLine(conn(), QStringLiteral("jhdd"), l,
                                             documents::Direction::Save));
        // The other workstation saves its change meanwhile; give it the time to reach the
        // order before the delivery commits (its outcome is the same if it comes later).
        other = std::thread([&] {
            auto otherConn = accountSet().openAnother();
            documents::DocumentService otherService(*otherConn, service().settings());
            changed = otherService.saveOrder(shown, testsupport::administratorRights());
        });
        QThread::msleep(300);
        return true;
    }));
    other.join();
    EXPECT_EQ(changed.status, SaveResult::Status::Refused);
    EXPECT_EQ(changed.message, documents::OrderTakenOverMessage);
    EXPECT_EQ(orderLines("jhdd", id), QStringList({"1 SP01 10 0", "2 SP01 5 5"}));
}

// Saving or stopping an order needs a right of its type: the order window's or the order
// browser's. The report centre opens orders for editing to operators holding neither; their
// saves and stops are refused and change nothing.
TEST_F(OrderService, WritingAnOrderNeedsAnOrderRightOfItsType)
{
    struct Case
    {
        const char *name;
        QStringList granted;
        bool purchase;
        bool sales;
    };
    const Case cases[] = {
        {"no right", {}, false, false},
        {"report centre only", {QStringLiteral("报表中心")}, false, false},
        {"purchase order", {QStringLiteral("采购订单")}, true, false},
        {"purchase order query", {QStringLiteral("采购订单查询")}, true, false},
        {"sales order", {QStringLiteral("销售订单")}, false, true},
        {"sales order query", {QStringLiteral("销售订单查询")}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const core::RightsCache rights(2, c.granted);
        for (const int type : {PurchaseOrder, SalesOrder}) {
            SCOPED_TRACE(type);
            const bool allowed = type == PurchaseOrder ? c.purchase : c.sales;
            const QString refusal = core::rightRefusalText(
                type == PurchaseOrder ? QStringLiteral("采购订单") : QStringLiteral("销售订单"));
            const char *lineTable = type == PurchaseOrder ? "jhdd" : "xsdd";
            const auto count = [this] {
                return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM prindxdd")).toInt();
            };

            Document fresh = order(type, {3});
            ASSERT_FALSE(service().checkOrder(fresh).has_value());
            const int before = count();
            const SaveResult made = service().saveOrder(fresh, rights);
            EXPECT_EQ(made.saved(), allowed);
            EXPECT_EQ(count(), before + (allowed ? 1 : 0));
            if (!allowed) {
                EXPECT_EQ(made.message, refusal);
            }

            Document o = order(type, {2});
            const qint64 id = saveOrder(o);
            Document changed = *service().loadOrder(id);
            changed.lines[0] = line(QStringLiteral("SP01"), 7, 5, 0);
            ASSERT_FALSE(service().checkOrder(changed).has_value());
            const SaveResult saved = service().saveOrder(changed, rights);
            EXPECT_EQ(saved.saved(), allowed);
            EXPECT_EQ(orderLines(lineTable, id),
                      QStringList{allowed ? QStringLiteral("1 SP01 7 0")
                                          : QStringLiteral("1 SP01 2 0")});

            const SaveResult stopped = service().stopOrder(id, rights);
            EXPECT_EQ(stopped.saved(), allowed);
            EXPECT_EQ(flags(id), qMakePair(0, allowed ? 1 : 0));
            if (!allowed) {
                EXPECT_EQ(saved.message, refusal);
                EXPECT_EQ(stopped.message, refusal);
            }
        }
    }
}

// A stop completes the order once; the reversal of any delivery opens it again, taken
// over for good.
TEST_F(OrderService, AReversedDeliveryReopensAStoppedOrder)
{
    Document o = order(PurchaseOrder, {10});
    const qint64 id = saveOrder(o);
    Document receipt = document(1, {delivered(id, 1, 4)});
    const qint64 receiptId = checkAndSave(receipt);
    EXPECT_EQ(flags(id), qMakePair(1, 0));

    ASSERT_TRUE(service().stopOrder(id, testsupport::administratorRights()).saved());
    EXPECT_EQ(flags(id), qMakePair(1, 1));
    const SaveResult again = service().stopOrder(id, testsupport::administratorRights());
    EXPECT_EQ(again.status, SaveResult::Status::Refused);
    EXPECT_EQ(again.message, documents::OrderAlreadyCompleteMessage);
    EXPECT_EQ(service().stopOrder(999, testsupport::administratorRights()).message,
              documents::OrderMissingMessage);

    ASSERT_TRUE(service().reverse(receiptId, testsupport::administratorRights()).saved());
    EXPECT_EQ(flags(id), qMakePair(1, 0));
    EXPECT_EQ(orderLines("jhdd", id), QStringList({"1 SP01 10 0"}));
}

// Sales orders are complete by their totals too: 15 delivered on the first of lines of 10
// and 5 completes the order; reversing the sale re-opens it.
TEST_F(OrderService, SalesCompleteASalesOrderByItsTotals)
{
    Document o = order(SalesOrder, {10, 5});
    const qint64 id = saveOrder(o);
    const QStringList before = balances(UndoneByReversal);
    Document sale = document(4, {delivered(id, 1, 15)});
    const qint64 saleId = checkAndSave(sale);
    EXPECT_EQ(flags(id), qMakePair(1, 1));
    EXPECT_EQ(orderLines("xsdd", id), QStringList({"1 SP01 10 15", "2 SP01 5 0"}));
    ASSERT_TRUE(service().reverse(saleId, testsupport::administratorRights()).saved());
    EXPECT_EQ(flags(id), qMakePair(1, 0));
    EXPECT_EQ(balances(UndoneByReversal), before);
}

// A delivery naming an order line that a change of the order removed after the check
// refuses with our message and writes nothing, for receipts and sales alike.
TEST_F(OrderService, ADeliveryToALineRemovedMeanwhileIsRefusedWithItsMessage)
{
    for (const int type : {PurchaseOrder, SalesOrder}) {
        SCOPED_TRACE(type);
        Document o = order(type, {10, 5});
        const qint64 id = saveOrder(o);
        Document delivery = document(type == PurchaseOrder ? 1 : 4, {delivered(id, 2, 5)});
        ASSERT_FALSE(service().check(delivery).has_value());

        Document changed = *service().loadOrder(id);
        changed.lines.remove(1);
        saveOrder(changed);
        const QStringList before = balances();
        const SaveResult r = service().save(delivery);
        EXPECT_EQ(r.status, SaveResult::Status::Refused);
        EXPECT_EQ(r.message, QStringLiteral("SP01商品所引用的订单行已不存在，单据没有保存。"));
        EXPECT_EQ(balances(), before);
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM prindx")), 0);
    }
}

// An order pulled for a second delivery brings only what is still open: 40 of 100 after 60
// were delivered, nothing of a line delivered in full; an order whose line is already on
// the document is recognised there, so that it is not pulled twice. The picker's totals
// are ordered, delivered and open per order.
TEST_F(OrderService, PullingTakesWhatIsOpenAndKnowsAnOrderAlreadyOnTheDocument)
{
    for (const int type : {PurchaseOrder, SalesOrder}) {
        SCOPED_TRACE(type);
        Document o = order(type, {100, 20, 5});
        const qint64 id = saveOrder(o);
        Document first = document(type == PurchaseOrder ? 1 : 4,
                                  {delivered(id, 1, 60), delivered(id, 2, 20),
                                   delivered(id, 3, 7)});
        checkAndSave(first);

        const auto rows = documents::listOpenOrders(conn(), type, QStringLiteral("CT001"));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].ordered, 125);
        EXPECT_EQ(rows[0].delivered, 87);
        EXPECT_EQ(rows[0].open, 40);

        const QString number = rows[0].djbh;
        const QVector<DocumentLine> pulled =
            documents::openOrderLines(conn(), type, id, number);
        ASSERT_EQ(pulled.size(), 1);
        EXPECT_EQ(pulled[0].spbm, QStringLiteral("SP01"));
        EXPECT_EQ(pulled[0].sl, 40);
        EXPECT_EQ(pulled[0].dj, 5);
        EXPECT_EQ(pulled[0].yyid, id);
        EXPECT_EQ(pulled[0].yyhh, 1);
        EXPECT_EQ(pulled[0].bz, number);

        QVector<DocumentLine> onDocument{line(QStringLiteral("SP01"), 1, 5, 5), DocumentLine()};
        EXPECT_FALSE(documents::orderOnDocument(onDocument, id));
        onDocument << pulled;
        EXPECT_TRUE(documents::orderOnDocument(onDocument, id));
        EXPECT_FALSE(documents::orderOnDocument(onDocument, id + 1000));

        // The second delivery of what was pulled completes the order.
        Document second = document(type == PurchaseOrder ? 1 : 4, pulled);
        checkAndSave(second);
        EXPECT_EQ(flags(id), qMakePair(1, 1));
        EXPECT_TRUE(documents::openOrderLines(conn(), type, id, number).isEmpty());
    }
}

} // namespace
