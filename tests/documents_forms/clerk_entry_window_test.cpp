#include "sales_window_support.h"
#include "support/account_fixture.h"

#include "documents/forms/header_code_edit.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/order_window.h"
#include "documents/forms/trade_document_window.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/order_policies.h"
#include "masterdata/forms/number_box.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/date_box.h"

#include <QLineEdit>
#include <QPushButton>

using documents::forms::HeaderSlot;
using salestest::enter;
using salestest::focused;
using salestest::openDocument;
using salestest::refusingDialogs;
using salestest::showActive;
using salestest::type;

namespace {

// Whether the focus is in `w` (a box, or a part of a composed box).
bool focusIn(QWidget *w)
{
    QWidget *f = focused();
    return f && w && (f == w || w->isAncestorOf(f));
}

} // namespace

// Entry as a clerk does it, from the keyboard only: Enter walks through every header field
// into the lines, an empty field the document can do without is passed with Enter alone,
// and a line's quantity never lands in its batch number.
class ClerkEntryWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A receipt typed from the keyboard: every header field is a stop (the empty
    // department and handler are passed with Enter, no picker opens); then a goods typed by
    // barcode goes to its quantity (it is not costed by batch), and a batch goods to its
    // batch number, then on through the date to the quantity.
    void receiptByBarcodeStoresQuantityAndPrice()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        openDocument(1, 1);
        {
            documents::forms::Tjhd w(conn);
            w.setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(w));
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());
            type(QStringLiteral("甲公司"));
            enter();
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Warehouse)->edit());
            enter();
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Department)->edit());
            enter();  // empty and not required: passed
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Handler)->edit());
            enter();
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Account)->edit());
            QCOMPARE(shown, QStringList());
            enter();
            QVERIFY(focusIn(w.amountBox()));
            enter();
            QCOMPARE(focused(), w.summaryEdit());
            type(QStringLiteral("补货"));
            enter();
            QCOMPARE(focused(), w.grid());

            type(QStringLiteral("6901"));
            enter();
            type(QStringLiteral("50"));
            enter();
            type(QStringLiteral("24"));
            enter();
            const documents::DocumentLine &plain = w.document().lines[0];
            QCOMPARE(plain.spbm, QStringLiteral("SP01"));
            QCOMPARE(plain.sl, 50.0);
            QCOMPARE(plain.dj, 24.0);
            QVERIFY(plain.ph.isEmpty());

            w.grid()->goToCell(1, QStringLiteral("spbm"));
            type(QStringLiteral("SP02"));
            enter();
            type(QStringLiteral("B9"));
            enter();
            enter();  // no production date
            type(QStringLiteral("5"));
            enter();
            type(QStringLiteral("3"));
            enter();
            prompts.answer(true);
            w.button(QStringLiteral("save"))->setFocus();
            enter();
            QCOMPARE(prompts.texts(), QStringList{QStringLiteral("     确认保存  ?   ")});
        }
        QCOMPARE(conn.scalar(QStringLiteral("SELECT zy FROM prindx")).toString(),
                 QStringLiteral("补货"));
        db::Rows q = conn.exec(QStringLiteral("SELECT spbm, ph, sl, dj FROM jhd ORDER BY hh"));
        QStringList lines;
        while (q.next()) {
            lines << QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toString().trimmed(),
                                                       q.value(1).toString().trimmed())
                         .arg(q.value(2).toDouble()).arg(q.value(3).toDouble());
        }
        QCOMPARE(lines, QStringList({QStringLiteral("SP01||50|24"),
                                     QStringLiteral("SP02|B9|5|3")}));
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // A sale: Enter reaches every header field, the collection date too, then the lines.
    // A batch goods goes to its quantity, since the batch picker set its batch.
    void saleHeaderByEnter()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        openDocument(1, 4);
        documents::forms::Txsd w(conn);
        w.setDialogs(refusingDialogs(&shown));
        w.setSalesDialogs({[] {
            core::SharedState &s = core::shared();
            s.Result1 = QStringLiteral("P1");
            s.Result2.clear();
            s.ResultFloat = 4;
            s.DialogResult = 5;
            return true;
        }});
        QVERIFY(showActive(w));
        const QList<QWidget *> stops{w.headerEdit(HeaderSlot::Warehouse)->edit(),
                                     w.headerEdit(HeaderSlot::Department)->edit(),
                                     w.headerEdit(HeaderSlot::Handler)->edit(),
                                     w.headerEdit(HeaderSlot::Account)->edit(),
                                     w.amountBox(),
                                     w.collectionDateBox(),
                                     w.summaryEdit(),
                                     w.grid()};
        type(QStringLiteral("CT001"));
        for (QWidget *stop : stops) {
            enter();
            QVERIFY2(focusIn(stop), qPrintable(stop->metaObject()->className()));
        }
        type(QStringLiteral("SP02"));
        enter();
        QCOMPARE(w.document().lines[0].ph, QStringLiteral("P1"));
        type(QStringLiteral("7"));
        enter();
        QCOMPARE(w.document().lines[0].sl, 7.0);
        QVERIFY(w.document().lines[0].ph == QStringLiteral("P1"));
    }

    // The handler of an order is optional: Enter on it empty moves on without a picker.
    // Text typed that finds nobody opens the employee picker and keeps the focus after Esc,
    // so that the clerk corrects it. While the configuration requires a handler, Enter on
    // it empty opens the picker, and Esc keeps the focus there.
    void emptyOptionalHandlerPassesWithEnter()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        openDocument(1, documents::PurchaseOrder);
        documents::forms::Tjhdd w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        type(QStringLiteral("CT001"));
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Handler)->edit());
        type(QStringLiteral("无此人"));
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Handler)->edit());
        QCOMPARE(shown, QStringList{QStringLiteral("picker ygbm 无此人")});
        w.headerEdit(HeaderSlot::Handler)->edit()->clear();
        enter();
        QCOMPARE(shown.size(), 1);
        QVERIFY(focusIn(w.collectionDateBox()));
        QVERIFY(w.headerEdit(HeaderSlot::Handler)->code().isEmpty());
        enter();
        QCOMPARE(focused(), w.summaryEdit());
        enter();
        QCOMPARE(focused(), w.grid());

        core::shared().HandlerRequired = true;
        auto restore = qScopeGuard([] { core::shared().HandlerRequired = false; });
        openDocument(1, documents::PurchaseOrder);
        documents::forms::Tjhdd required(conn);
        required.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(required));
        type(QStringLiteral("CT001"));
        enter();
        shown.clear();
        enter();
        QCOMPARE(shown, QStringList{QStringLiteral("picker ygbm ")});
        QCOMPARE(focused(), required.headerEdit(HeaderSlot::Handler)->edit());
    }

    // Nothing can be settled on a reversed document nor on its reversal: their settlement
    // history button is off; on a standing one it is on, and it goes off when the shown
    // document is reversed.
    void settlementHistoryOnlyOnStandingDocuments()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        documents::DocumentService service(
            conn, documents::DocumentSettings::fromShared(core::shared()));
        const auto sale = [&] {
            documents::Document d = service.newDocument(4);
            d.header.dwbm = QStringLiteral("CT001");
            d.header.ckbm = QStringLiteral("CK001");
            documents::DocumentLine l;
            l.spbm = QStringLiteral("SP01");
            l.sl = 1;
            l.dj = 10;
            l.zk = 1;
            l.cbjj = 5;
            d.lines << l;
            return service.save(d).id;
        };
        const qint64 reversed = sale();
        const qint64 standing = sale();
        QVERIFY(service.reverse(reversed, testsupport::administratorRights()).saved());
        const qint64 reversal =
            conn.scalar(QStringLiteral("SELECT max(id) FROM prindx")).toLongLong();
        const struct
        {
            qint64 id;
            bool enabled;
        } cases[] = {{reversed, false}, {reversal, false}, {standing, true}};
        for (const auto &c : cases) {
            openDocument(2, 4, c.id);
            documents::forms::Txsd w(conn);
            QVERIFY(showActive(w));
            QCOMPARE(w.button(QStringLiteral("receipts"))->isEnabled(), c.enabled);
            if (c.enabled) {
                prompts.answer(true);
                w.reverse();
                QVERIFY(!w.button(QStringLiteral("receipts"))->isEnabled());
            }
        }
    }
};

JXC_QTEST(ClerkEntryWindowTest)
#include "clerk_entry_window_test.moc"
