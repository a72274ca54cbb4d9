/*
 * Keyboard-driven tests for the purchase and sales order windows (Tjhdd, Txsdd), the order picker
 * Tddyy and the receipt window Tjhd, each checked against the tables prindxdd, jhdd, xsdd and
 * prindx afterwards. The helpers in the anonymous namespace build orders and receipts through
 * DocumentService directly, without a window, and read an order's two flags back. Windows and the
 * test exchange parameters and results through core::shared(). ScriptedPrompts supplies queued
 * answers to the questions a window asks and records their texts. refusingDialogs collects into
 * `shown` the dialogs a window opens.
 */
#include "sales_window_support.h"
#include "support/account_fixture.h"

#include "documents/earlier_documents.h"

#include "core/bill_forms.h"
#include "core/window_registry.h"
#include "documents/document_service.h"
#include "documents/forms/header_code_edit.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/order_picker.h"
#include "documents/forms/order_window.h"
#include "documents/forms/trade_document_window.h"
#include "documents/invariant_checker.h"
#include "documents/order_policies.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "ui/date_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>

using documents::forms::HeaderSlot;
using documents::forms::Tjhdd;
using documents::forms::Txsdd;
using salestest::enter;
using salestest::focused;
using salestest::openDocument;
using salestest::refusingDialogs;
using salestest::showActive;
using salestest::type;

namespace {

// Builds a fresh service per call, with settings read from shared state at that moment, so a
// setting a test changes first (PurchasePriceFromGoods) applies to orders saved afterwards.
documents::DocumentService serviceOn(db::Connection &conn)
{
    return documents::DocumentService(conn,
                                      documents::DocumentSettings::fromShared(core::shared()));
}

// An order of CT001 for SP01 at 5, saved through the document layer; its id.
qint64 savedOrder(db::Connection &conn, int type, const QVector<double> &quantities)
{
    // Each quantity becomes one line at price 5 and discount 1, so {10} gives an order amount of
    // 50 and {10, 5} gives 75.
    documents::DocumentService service = serviceOn(conn);
    documents::Document o = service.newOrder(type);
    o.header.dwbm = QStringLiteral("CT001");
    for (double sl : quantities) {
        documents::DocumentLine l;
        l.spbm = QStringLiteral("SP01");
        l.sl = sl;
        l.dj = 5;
        l.zk = 1;
        o.lines << l;
    }
    // A truthy check result means the order was refused; 0 then stands for failure, which callers
    // test with id > 0.
    if (service.checkOrder(o))
        return 0;
    return service.saveOrder(o, testsupport::administratorRights()).id;
}

// A purchase receipt on `conn` delivering `sl` of line `hh` of order `id`.
bool deliver(db::Connection &conn, qint64 id, int hh, double sl)
{
    documents::DocumentService service = serviceOn(conn);
    documents::Document receipt = service.newDocument(1);
    receipt.header.dwbm = QStringLiteral("CT001");
    receipt.header.ckbm = QStringLiteral("CK001");
    documents::DocumentLine l;
    l.spbm = QStringLiteral("SP01");
    l.sl = sl;
    l.dj = 5;
    l.zk = 1;
    l.yyid = id;
    l.yyhh = hh;
    receipt.lines << l;
    // The short-circuit skips saving when the check reports anything; true only when both the
    // check passes and the save reports saved.
    return !service.check(receipt) && service.save(receipt).saved();
}

// Returns (yzxbz, wcbz) of the order header. The tests expect (1, 0) once part of an order has
// been delivered, (1, 1) once all of it has, and (0, 1) after a stop.
QPair<int, int> flags(db::Connection &conn, qint64 id)
{
    db::Rows q = conn.exec(QStringLiteral("SELECT yzxbz, wcbz FROM prindxdd WHERE id = ?"), {id});
    q.next();
    return {q.value(0).toInt(), q.value(1).toInt()};
}

// Sums the quantities over every line of a purchase order, e.g. lines {10, 5} give 15; sales order
// lines live in xsdd instead.
double orderedQuantity(db::Connection &conn, qint64 id)
{
    return conn.scalar(QStringLiteral("SELECT sum(sl) FROM jhdd WHERE id = ?"), {id}).toDouble();
}

} // namespace

// Slots run against core::shared(), a process-wide state that several of them write (RefreshKey,
// Param1, OpenMode, PurchasePriceFromGoods). What one slot sets therefore stays for the slots
// after it unless it is reset.
class OrderWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A purchase order typed from the keyboard: supplier by name, handler, summary, one
    // line; 保存 pressed with Enter saves it without asking and starts the next order.
    void purchaseOrderEnteredFromTheKeyboard()
    {
        OPEN_SALES_SET(conn)
        conn.execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc) VALUES ('Y01', '赵六')"));
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        // Cleared first so the check after saving proves that the save itself set the refresh key.
        core::shared().RefreshKey.clear();
        openDocument(1, 1);
        Tjhdd w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("____采购订单____"));
        QCOMPARE(w.windowTitle(), QStringLiteral("制单：张三"));
        QCOMPARE(w.button(QStringLiteral("hc"))->text(), QStringLiteral("执行中止"));
        QVERIFY(!w.button(QStringLiteral("hc"))->isEnabled());
        QCOMPARE(w.numberEdit()->text(), QStringLiteral("JHD-2024-03-05-1"));
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());
        // The partner is typed by name; the saved header holds its code CT001, so the name is
        // resolved to a code.
        type(QStringLiteral("甲公司"));
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Handler)->edit());
        type(QStringLiteral("Y01"));
        enter();
        QCOMPARE(focused(), static_cast<QWidget *>(w.collectionDateBox()));
        enter();
        QCOMPARE(focused(), w.summaryEdit());
        type(QStringLiteral("急"));
        enter();
        QCOMPARE(focused(), w.grid());
        type(QStringLiteral("SP01"));
        enter();
        // After the goods code the cursor is moved to the quantity cell. Quantity 10 and then
        // price 5 are entered in turn, giving 10 × 5 = 50.
        w.grid()->goToCell(0, QStringLiteral("sl"));
        type(QStringLiteral("10"));
        enter();
        type(QStringLiteral("5"));
        enter();
        QCOMPARE(w.document().lines[0].hsje, 50.0);
        w.button(QStringLiteral("save"))->setFocus();
        // Enter on the focused 保存 button saves; nothing is asked and no dialog is shown.
        enter();
        QVERIFY(prompts.entries().isEmpty());
        QVERIFY(shown.isEmpty());
        QCOMPARE(core::shared().RefreshKey, QStringLiteral("hc"));
        // The next order starts empty, numbered after the one saved.
        QCOMPARE(w.numberEdit()->text(), QStringLiteral("JHD-2024-03-05-2"));
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());

        db::Rows q = conn.exec(QStringLiteral("SELECT djlx, djbh, dwbm, jsr, zy, je, wcbz, yzxbz "
                                               "FROM prindxdd"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("JHD-2024-03-05-1"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("CT001"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("Y01"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("急"));
        QCOMPARE(q.value(5).toDouble(), 50.0);
        // The sum is 0 only when neither flag is set: a fresh order is neither delivered against
        // nor complete.
        QCOMPARE(q.value(6).toInt() + q.value(7).toInt(), 0);
        QVERIFY(!q.next());
        // The order saved here is expected to take id 1 in the fresh set.
        QCOMPARE(orderedQuantity(conn, 1), 10.0);
        // Nothing posted.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 0);

        // Nothing entered: Esc closes without asking.
        QTest::keyClick(focused(), Qt::Key_Escape);
        // The window closes on Esc even though no answer was queued, so nothing was asked.
        QVERIFY(!w.isVisible());
        QVERIFY(prompts.entries().isEmpty());
    }

    // A saved open order is changed in place through the leaving question; once delivered
    // in full it shows 已完成 and can no longer be changed or stopped.
    void savedOrderIsChangedOnLeavingAndFrozenOnceComplete()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        // One line of 10 at 5, amount 50.
        const qint64 id = savedOrder(conn, documents::PurchaseOrder, {10});
        QVERIFY(id > 0);
        {
            openDocument(2, 1, id);
            Tjhdd w(conn);
            w.setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(w));
            // For a saved order the save button stays disabled; changes are saved only through the
            // question asked on leaving.
            QVERIFY(!w.button(QStringLiteral("save"))->isEnabled());
            QVERIFY(w.button(QStringLiteral("hc"))->isEnabled());
            QVERIFY(w.button(QStringLiteral("config"))->isEnabled());
            QVERIFY(w.lineModel()->isEditable());
            QVERIFY(!w.reversedStamp()->isVisible());
            // A changed note alone is no change.
            w.grid()->setFocus();
            w.grid()->goToCell(0, QStringLiteral("bz"));
            type(QStringLiteral("x"));
            enter();
            // Only the note column bz was changed here, so orderChanged stays false.
            QVERIFY(!w.orderChanged());
            w.grid()->goToCell(0, QStringLiteral("sl"));
            type(QStringLiteral("12"));
            enter();
            QVERIFY(w.orderChanged());
            // The yes answer is queued before Esc, so the leaving question is answered by it.
            prompts.answer(true);
            QTest::keyClick(focused(), Qt::Key_Escape);
            // The trailing spaces belong to the expected prompt text.
            QCOMPARE(prompts.texts(), QStringList{QStringLiteral("单据是否保存。   ")});
            QVERIFY(!w.isVisible());
        }
        QCOMPARE(orderedQuantity(conn, id), 12.0);
        // The amount follows the new quantity: 12 × 5 = 60.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT je FROM prindxdd WHERE id = ?"), {id})
                     .toDouble(),
                 60.0);

        QVERIFY(deliver(conn, id, 1, 12));
        prompts.clear();
        openDocument(2, 1, id);
        Tjhdd w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        QVERIFY(w.reversedStamp()->isVisible());
        QCOMPARE(w.reversedStamp()->text(), QStringLiteral("已完成"));
        QVERIFY(!w.button(QStringLiteral("hc"))->isEnabled());
        QVERIFY(!w.lineModel()->isEditable());
        // jhsl carries the quantity delivered so far for the line.
        QCOMPARE(w.document().lines[0].extra.value(QStringLiteral("jhsl")).toDouble(), 12.0);
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(prompts.entries().isEmpty());
        // An empty list means the invariant checker found nothing inconsistent.
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // The window holds an open order while another workstation delivers against it: the
    // change saved on leaving is refused with our message, the window stays and the order
    // keeps what was delivered.
    void changeRefusedWhenAnotherWorkstationDeliveredMeanwhile()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        const qint64 id = savedOrder(conn, documents::PurchaseOrder, {10, 5});
        openDocument(2, 1, id);
        Tjhdd w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        w.grid()->setFocus();
        // Grid row 1 is the order's second line, hh 2 for deliver.
        w.grid()->goToCell(1, QStringLiteral("sl"));
        type(QStringLiteral("7"));
        enter();

        // A second connection to the same database stands for the other workstation.
        auto other = connHolder->openAnother();
        QVERIFY(deliver(*other, id, 2, 5));

        prompts.answer(true);
        QTest::keyClick(focused(), Qt::Key_Escape);
        // The save on leaving is refused with the taken-over message, and the window stays open.
        QCOMPARE(prompts.lastText(), documents::OrderTakenOverMessage);
        QVERIFY(w.isVisible());
        // Still 10 + 5 = 15: the 7 typed into the window was not written.
        QCOMPARE(orderedQuantity(conn, id), 15.0);
        QCOMPARE(flags(conn, id), qMakePair(1, 0));
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // 执行中止 asks first; stopped, the order shows 已完成 and is no longer offered.
    void stopFromTheKeyboard()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        // A sales order of 3, opened in Txsdd.
        const qint64 id = savedOrder(conn, documents::SalesOrder, {3});
        openDocument(2, 2, id);
        Txsdd w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("____销售订单____"));
        w.button(QStringLiteral("hc"))->setFocus();
        // No answer is queued for this question, and it counts as No.
        enter();  // answered No: nothing happens
        QCOMPARE(flags(conn, id), qMakePair(0, 0));
        prompts.answer(true);
        enter();
        // Both presses asked the same question; only the second one had a yes queued.
        QCOMPARE(prompts.texts(), QStringList({QStringLiteral("中止后订单不再执行。   "),
                                               QStringLiteral("中止后订单不再执行。   ")}));
        // Stopping sets only the completion flag, with no delivery recorded.
        QCOMPARE(flags(conn, id), qMakePair(0, 1));
        QCOMPARE(w.reversedStamp()->text(), QStringLiteral("已完成"));
        QVERIFY(w.reversedStamp()->isVisible());
        QVERIFY(!w.button(QStringLiteral("hc"))->isEnabled());
        QVERIFY(!w.lineModel()->isEditable());
        // Once stopped, the order is no longer among the open sales orders of CT001.
        QVERIFY(documents::listOpenOrders(conn, 2, QStringLiteral("CT001")).isEmpty());
    }

    // The order picker lists the partner's open orders of the type, taken-over ones
    // included; Enter chooses, Enter on a filler row cancels; 查看单据 opens the order for
    // changes only to an operator holding the order right.
    void orderPickerFromTheKeyboard()
    {
        OPEN_SALES_SET(conn)
        const qint64 open = savedOrder(conn, documents::PurchaseOrder, {10});
        const qint64 taken = savedOrder(conn, documents::PurchaseOrder, {10});
        const qint64 complete = savedOrder(conn, documents::PurchaseOrder, {4});
        savedOrder(conn, documents::SalesOrder, {1});
        QVERIFY(deliver(conn, taken, 1, 3));
        QVERIFY(deliver(conn, complete, 1, 4));

        QList<int> modes;
        // Opening Tjhdd is replaced by a recorder of the OpenMode it would open with; `restore`
        // undoes this when the slot ends.
        auto restore = salestest::standIn(QStringLiteral("Tjhdd"),
                                          [&] { modes << core::shared().OpenMode; });

        core::SharedState &s = core::shared();
        // Param1 is the order type and Param2 the partner the picker lists for.
        s.Param1 = QStringLiteral("1");
        s.Param2 = QStringLiteral("CT001");
        {
            documents::forms::Tddyy picker(conn);
            QVERIFY(showActive(picker));
            // Two rows are listed, open and taken; the complete order and the sales order are left
            // out. The other 14 rows are filler rows.
            QCOMPARE(picker.grid()->gridModel()->rowCount(), 2 + 14);
            // Down moves to the second row, the taken order.
            QTest::keyClick(picker.grid()->view(), Qt::Key_Down);
            // Under the current operator the order opens with mode 2. After the rights of user 99
            // are loaded it opens with mode 3, and then user 1's rights are loaded again.
            picker.viewOrder();
            core::dm1().LoadUserRights(99);
            picker.viewOrder();
            core::dm1().LoadUserRights(1);
            QCOMPARE(modes, QList<int>({2, 3}));
            // Enter chooses the current row: result 2, its id, and its number, which is the second
            // order saved.
            enter();
            QCOMPARE(s.DialogResult, 2);
            QCOMPARE(s.OpenId, taken);
            QCOMPARE(s.Result1, QStringLiteral("JHD-2024-03-05-2"));
        }
        documents::forms::Tddyy picker(conn);
        QVERIFY(showActive(picker));
        // Two Downs land on the first filler row, and Enter there cancels with result 0.
        QTest::keyClick(picker.grid()->view(), Qt::Key_Down);
        QTest::keyClick(picker.grid()->view(), Qt::Key_Down);
        enter();
        QCOMPARE(s.DialogResult, 0);
        Q_UNUSED(open)
    }

    // The order taken over from a receipt window: 订单 pulls its lines with their order
    // references; pulled again onto the same receipt it is refused. 6 of 10 are received
    // first; the second receipt pulls the 4 still open, which complete it, and reversing
    // that receipt opens it again.
    void receiptsTakeTheOrderOverThroughTheOrderButton()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        const qint64 id = savedOrder(conn, documents::PurchaseOrder, {10});
        QStringList asked;
        // Stands in for the picker: it records the type and partner asked for and returns the
        // order as chosen, with DialogResult 2.
        auto restore = salestest::standIn(QStringLiteral("Tddyy"), [&] {
            core::SharedState &s = core::shared();
            asked << s.Param1 + QLatin1Char(' ') + s.Param2;
            s.OpenId = id;
            s.Result1 = QStringLiteral("JHD-2024-03-05-1");
            s.DialogResult = 2;
        });

        qint64 lastReceipt = 0;
        // Two receipts in turn: the first keeps 6 of 10, and the second pulls what is still open.
        for (const char *quantity : {"6", "4"}) {
            openDocument(1, 1);
            documents::forms::Tjhd w(conn);
            w.setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(w));
            type(QStringLiteral("CT001"));
            enter();
            w.button(QStringLiteral("order"))->setFocus();
            enter();
            // The receipt window asks the picker for purchase orders (type 1) of the partner
            // typed.
            QCOMPARE(asked.last(), QStringLiteral("1 CT001"));
            QCOMPARE(w.document().lines[0].yyid, id);
            QCOMPARE(w.document().lines[0].yyhh, 1);
            if (QByteArray(quantity) == "6") {
                // The first pull takes the whole open quantity, 10.
                QCOMPARE(w.document().lines[0].sl, 10.0);
                w.button(QStringLiteral("order"))->setFocus();
                enter();
                // A second pull of the same order onto this receipt is refused, and no second line
                // is added.
                QCOMPARE(prompts.lastText(), documents::OrderPulledTwiceMessage);
                QVERIFY(w.document().lines[1].isBlank());
                w.grid()->setFocus();
                w.grid()->goToCell(0, QStringLiteral("sl"));
                type(QString::fromLatin1(quantity));
                enter();
            } else {
                // The second receipt pulls only 10 − 6 = 4, the part still open.
                QCOMPARE(w.document().lines[0].sl, 4.0);
            }
            prompts.answer(true);
            QVERIFY(w.save());
            // The newest posted receipt, kept so the last one can be reversed.
            lastReceipt = conn.scalar(QStringLiteral("SELECT max(id) FROM prindx")).toLongLong();
            // (1, 0) after 6 of 10 have arrived and (1, 1) once the 4 more complete the order.
            QCOMPARE(flags(conn, id), qMakePair(1, QByteArray(quantity) == "4" ? 1 : 0));
        }
        QVERIFY(serviceOn(conn).reverse(lastReceipt, testsupport::administratorRights()).saved());
        // Reversing the receipt of 4 makes the order incomplete again.
        QCOMPARE(flags(conn, id), qMakePair(1, 0));
        QVERIFY(shown.isEmpty());
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // Printing: a new order is saved first (one whose check fails prints nothing); a saved
    // one prints as shown without saving its pending changes; the twelve variables of each
    // type.
    void printingOrders()
    {
        OPEN_SALES_SET(conn)
        conn.execute(QStringLiteral("UPDATE wldwbm SET dh = '010-1234' WHERE dwbm = 'CT001'"));
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        auto dialogs = refusingDialogs(&shown);
        // Printing is recorded as the number of rows it would print, in place of a real print
        // dialog.
        dialogs.printDialog = [&shown](const QAbstractItemModel *lines) {
            shown << QStringLiteral("print %1 rows").arg(lines->rowCount());
        };
        core::SharedState &s = core::shared();
        {
            openDocument(1, 1);
            Tjhdd w(conn);
            w.setDialogs(dialogs);
            QVERIFY(showActive(w));
            // A new order is saved before printing. With no partner the check fails, its message
            // is shown and nothing prints.
            w.button(QStringLiteral("print"))->click();
            QCOMPARE(prompts.lastText(), QStringLiteral("供货单位不能为空。  "));
            QVERIFY(shown.isEmpty());
        }
        // A sales order of 2 + 3, whose first line is changed to 9 below without saving.
        const qint64 id = savedOrder(conn, documents::SalesOrder, {2, 3});
        openDocument(2, 2, id);
        Txsdd w(conn);
        w.setDialogs(dialogs);
        QVERIFY(showActive(w));
        w.grid()->setFocus();
        w.grid()->goToCell(0, QStringLiteral("sl"));
        type(QStringLiteral("9"));
        enter();
        w.button(QStringLiteral("print"))->click();
        // Both rows of the order are printed.
        QCOMPARE(shown, QStringList{QStringLiteral("print 2 rows")});
        QCOMPARE(s.PrintFormKey, QStringLiteral("xsdd"));
        QCOMPARE(s.PrintVarCount, 12);
        const QStringList names(s.PrintVarNames.begin(), s.PrintVarNames.begin() + 12);
        QCOMPARE(names, QStringList({"单位名称", "单位地址", "单位电话", "单位帐号", "单位税号",
                                     "单位邮编", "制单日期", "单据编号", "客户联系人",
                                     "单据经办人", "交货日期", "备注"}));
        // Index 2 is the phone, 7 the order number and 8 the partner's contact.
        QCOMPARE(s.PrintVarValues[2], QStringLiteral("010-1234"));
        QCOMPARE(s.PrintVarValues[7], QStringLiteral("XSD-2024-03-05-1"));
        QCOMPARE(s.PrintVarValues[8], QStringLiteral("李四"));
        // Still 2 + 3 = 5 in xsdd: printing did not save the pending 9.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT sum(sl) FROM xsdd WHERE id = ?"), {id})
                     .toDouble(),
                 5.0);
    }

    // A saved order's line without price or discount shows the defaults a new line takes;
    // that alone is no change to save on leaving.
    void zeroPriceOfASavedOrderTakesTheDefaultUnasked()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        // With PurchasePriceFromGoods set, the default purchase price comes from the goods' zxjj,
        // 4.5.
        conn.execute(QStringLiteral("UPDATE spbm SET zxjj = 4.5 WHERE spbm = 'SP01'"));
        core::shared().PurchasePriceFromGoods = true;
        const qint64 id = savedOrder(conn, documents::PurchaseOrder, {2});
        // Zeroes the saved price and discount directly in the table, past the document layer.
        conn.execute(QStringLiteral("UPDATE jhdd SET dj = 0, zk = 0 WHERE id = ?"), {id});
        openDocument(2, 1, id);
        Tjhdd w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        // The line shows the default price 4.5, discount 1 and amount 2 × 4.5 = 9.
        QCOMPARE(w.document().lines[0].dj, 4.5);
        QCOMPARE(w.document().lines[0].zk, 1.0);
        QCOMPARE(w.document().lines[0].je, 9.0);
        // Esc closes without asking, so the defaults alone do not count as a change.
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(prompts.entries().isEmpty());
    }
};

JXC_QTEST(OrderWindowTest)
#include "order_window_test.moc"
