/*
 * Drives the purchase receipt window, the purchase return window and the earlier-document picker
 * from the keyboard, checking prompts, focus and what each save writes to the database. Each test
 * opens the sales data set, routes message boxes into a ScriptedPrompts recorder and, for the
 * windows, routes dialogs into a list that should stay empty. Text is typed through the salestest
 * helpers into whatever widget has focus, so the order of clicks and Enter presses decides which
 * cell gets each value. The shared state object carries parameters into the picker and its answers
 * back out, and the receipt saved in the second test is what its return then reads.
 */
#include "sales_window_support.h"

#include "core/bill_forms.h"
#include "core/window_registry.h"
#include "documents/forms/earlier_document_picker.h"
#include "documents/forms/header_code_edit.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/purchase_return_window.h"
#include "documents/forms/trade_document_window.h"
#include "documents/invariant_checker.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>

using documents::forms::HeaderSlot;
using documents::forms::Tjhd;
using documents::forms::Tjhthd;
using salestest::enter;
using salestest::focused;
using salestest::openDocument;
using salestest::refusingDialogs;
using salestest::showActive;
using salestest::type;

namespace {

// Lets the checks compare stock, payable and price figures as plain doubles against literal
// numbers.
double number(db::Connection &conn, const char *sql)
{
    return conn.scalar(QString::fromUtf8(sql)).toDouble();
}

} // namespace

// Qt test class; each private slot is one test case, run through the JXC_QTEST registration at the
// end of the file.
class PurchaseWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the clerk types is never dropped in silence: a supplier's code that finds nothing,
    // left by Tab, is told and stays in the field to be mended; a quantity that is no number
    // is told in the look of every refusal of a typed value and stays in the cell's editor.
    void typedValuesAreToldAndKept()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        openDocument(1, 1);
        Tjhd w(conn);
        // Dialogs the window would open are refused and logged in shown, so an empty list at the
        // end proves no dialog was needed.
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        documents::forms::HeaderCodeEdit *partner = w.headerEdit(HeaderSlot::Partner);
        // A new receipt puts focus first on the partner code field.
        QCOMPARE(focused(), partner->edit());
        // CT00001 matches no partner, so Tab must raise the unknown-code message built from the
        // lookup name and the typed text.
        type(QStringLiteral("CT00001"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(prompts.lastText(), documents::forms::unknownTypedCodeMessage(
                                         QStringLiteral("wldw"), QStringLiteral("CT00001")));
        // Focus and text stay on the bad code and code() stays empty because nothing was accepted;
        // QTRY waits because the selection may be set after the key is handled.
        QCOMPARE(focused(), partner->edit());
        QCOMPARE(partner->text(), QStringLiteral("CT00001"));
        QTRY_COMPARE(partner->edit()->selectedText(), QStringLiteral("CT00001"));
        QVERIFY(partner->code().isEmpty());
        // Mended, Tab takes the code as Enter does.
        type(QStringLiteral("CT001"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(partner->code(), QStringLiteral("CT001"));
        QCOMPARE(partner->text(), QStringLiteral("甲公司"));
        // The one earlier prompt is still the only one; a good code adds none.
        QCOMPARE(prompts.texts().size(), 1);

        // With the grid focused, typing lands in the goods code cell of the first line.
        w.grid()->setFocus();
        type(QStringLiteral("SP02"));
        enter();
        QCOMPARE(w.document().lines[0].spbm, QStringLiteral("SP02"));
        w.grid()->goToCell(0, QStringLiteral("sl"));
        type(QStringLiteral("abc"));
        // Cleared right before Enter so the comparison sees only the refusal of abc.
        prompts.clear();
        enter();
        // The refusal of a non-number uses this text, this caption and the information icon.
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("请输入数字。")});
        QCOMPARE(prompts.entries().last().caption, QStringLiteral("提示信息"));
        QCOMPARE(prompts.entries().last().icon, core::PromptPort::Icon::Information);
        // The editor stays open on the quantity cell with abc kept and selected, so the next
        // typing replaces it.
        const QModelIndex cell = w.grid()->currentIndex();
        QCOMPARE(cell.column(), w.lineModel()->columnOf("sl"));
        QTRY_VERIFY(qobject_cast<QLineEdit *>(w.grid()->indexWidget(cell)));
        auto *editor = qobject_cast<QLineEdit *>(w.grid()->indexWidget(cell));
        QCOMPARE(editor->text(), QStringLiteral("abc"));
        QCOMPARE(editor->selectedText(), QStringLiteral("abc"));
        type(QStringLiteral("5"));
        enter();
        // QTRY gives the committed value time to reach the document.
        QTRY_COMPARE(w.document().lines[0].sl, 5.0);
        QCOMPARE(prompts.texts().size(), 1);
        QVERIFY(shown.isEmpty());
    }

    // A receipt typed from the keyboard: the supplier by name, a batch goods line whose
    // batch number is typed on the line, quantity and price; saved, it raises the stock of
    // that batch, the payable and the latest purchase price. Then a return takes the
    // receipt's lines through 原进货单 and sends part back out of the same batch.
    void receiptAndReturnOfPartOfIt()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        // Types 1 and 2, the receipt and return opened below, must have registered bill forms.
        QVERIFY(core::hasBillForm(1));
        QVERIFY(core::hasBillForm(2));

        openDocument(1, 1);
        {
            Tjhd w(conn);
            w.setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(w));
            QCOMPARE(w.titleLabel()->text(), QStringLiteral("____入库单____"));
            QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());
            type(QStringLiteral("甲公司"));
            enter();
            QCOMPARE(w.headerEdit(HeaderSlot::Partner)->code(), QStringLiteral("CT001"));
            // enterToLines walks the rest of the header with Enter into the grid.
            salestest::enterToLines(w.grid(), &shown);  // the warehouse shown is kept
            type(QStringLiteral("SP02"));
            enter();
            QCOMPARE(w.document().lines[0].spbm, QStringLiteral("SP02"));
            w.grid()->goToCell(0, QStringLiteral("ph"));
            type(QStringLiteral("B7"));
            enter();
            w.grid()->goToCell(0, QStringLiteral("sl"));
            type(QStringLiteral("10"));
            enter();
            // After the quantity, Enter moves to the price cell, so 3.333 is typed there without
            // going to it.
            type(QStringLiteral("3.333"));
            enter();
            w.grid()->goToCell(0, QStringLiteral("zk"));
            type(QStringLiteral("0.9"));
            enter();
            // 3.333 × 0.9 = 2.9997, which the window rounds to 3.0 for the discounted price.
            QCOMPARE(w.document().lines[0].zkdj, 3.0);
            QCOMPARE(w.document().lines[0].ph, QStringLiteral("B7"));
            // Yes is queued before Enter on the save button raises the confirm question.
            prompts.answer(true);
            w.button(QStringLiteral("save"))->setFocus();
            enter();
            QCOMPARE(prompts.texts(), QStringList{QStringLiteral("     确认保存  ?   ")});
            QVERIFY(shown.isEmpty());
        }
        // 10 at 3.0 gives batch B7 a stock of 10 at that price, a payable of 30 to CT001 and a
        // latest purchase price of 3.0.
        QCOMPARE(number(conn, "SELECT SL FROM sppctz WHERE PH = 'B7' AND JJ = 3"), 10.0);
        QCOMPARE(number(conn, "SELECT qmyf FROM wldwbm WHERE dwbm = 'CT001'"), 30.0);
        QCOMPARE(number(conn, "SELECT zxjj FROM spbm WHERE spbm = 'SP02'"), 3.0);
        const qint64 receipt = conn.scalar(QStringLiteral("SELECT max(id) FROM prindx")).toLongLong();
        QCOMPARE(conn.scalar(QStringLiteral("SELECT djbh FROM prindx WHERE id = ?"), {receipt})
                     .toString(),
                 QStringLiteral("JH-2024-03-05-1"));

        QStringList asked;
        // Replaces the Tdjyy picker: it logs the three parameters the window sets and answers as
        // if the receipt were chosen; restore is kept alive for the whole slot.
        auto restore = salestest::standIn(QStringLiteral("Tdjyy"), [&] {
            core::SharedState &s = core::shared();
            asked << QStringList{s.Param1, s.Param2, s.Param3}.join(QLatin1Char(' '));
            s.OpenId = receipt;
            s.Result1 = QStringLiteral("JH-2024-03-05-1");
            s.DialogResult = 1;
        });
        prompts.clear();
        openDocument(1, 2);
        Tjhthd r(conn);
        r.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(r));
        // Asking for a receipt before a partner is chosen is refused with a prompt, and focus goes
        // to the partner field.
        r.button(QStringLiteral("receipt"))->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("请选择往来单位。  "));
        QCOMPARE(focused(), r.headerEdit(HeaderSlot::Partner)->edit());
        type(QStringLiteral("CT001"));
        enter();
        r.button(QStringLiteral("receipt"))->click();
        // The picker is asked for type 1 documents of CT001, third parameter Enabled.
        QCOMPARE(asked.last(), QStringLiteral("1 CT001 Enabled"));
        // The goods leave at the price they came in at, so the batch row is found.
        QCOMPARE(r.document().lines[0].cbjj, 3.0);
        // The line keeps batch B7 and points back to the receipt through yyid.
        QCOMPARE(r.document().lines[0].ph, QStringLiteral("B7"));
        QCOMPARE(r.document().lines[0].yyid, receipt);
        r.grid()->setFocus();
        r.grid()->goToCell(0, QStringLiteral("sl"));
        // Only 4 of the 10 go back.
        type(QStringLiteral("4"));
        enter();
        prompts.answer(true);
        // save() is called directly; the queued Yes answers its confirmation.
        QVERIFY(r.save());
        // The batch falls from 10 to 6, no batch stock goes below zero, and the invariant checker
        // returns no messages.
        QCOMPARE(number(conn, "SELECT SL FROM sppctz WHERE PH = 'B7' AND JJ = 3"), 6.0);
        QCOMPARE(number(conn, "SELECT count(*) FROM sppctz WHERE SL < 0"), 0.0);
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // The earlier-document picker from the keyboard: Enter on a document chooses it, Enter
    // on a filler row after the documents counts as cancelling; 查看单据 only when asked.
    void earlierDocumentPickerChoosesWithEnter()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // Adds a type 1 document for CT001 so the picker has one to list.
        conn.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, ckbm, je, ye, "
                                    "zdr) VALUES (7, 1, 'JH-2024-03-01-1', ?, 'CT001', 'CK001', "
                                    "30, 30, '张三')"),
                     {QDate(2024, 3, 1)});
        core::SharedState &s = core::shared();
        // The picker reads its filters from the shared state: type, partner and, here, Enabled.
        s.Param1 = QStringLiteral("1");
        s.Param2 = QStringLiteral("CT001");
        s.Param3 = QStringLiteral("Enabled");
        {
            documents::forms::Tdjyy picker(conn);
            QVERIFY(showActive(picker));
            // shownRowCount counts the filler rows as well as the documents.
            QCOMPARE(picker.grid()->shownRowCount(), 13);
            QCOMPARE(focused(), picker.grid()->view());
            // Enter on the first row chooses the inserted document: DialogResult 2, its id and its
            // number.
            enter();
            QCOMPARE(s.DialogResult, 2);
            QCOMPARE(s.OpenId, 7);
            QCOMPARE(s.Result1, QStringLiteral("JH-2024-03-01-1"));
        }
        // With Param3 cleared, the view-document button is expected to be disabled.
        s.Param3.clear();
        documents::forms::Tdjyy picker(conn);
        QVERIFY(showActive(picker));
        // Stops the loop below from passing when there are no buttons at all.
        QVERIFY(!picker.findChildren<QPushButton *>().isEmpty());
        for (QPushButton *b : picker.findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("查看单据"))
                QVERIFY(!b->isEnabled());
        }
        // Down moves to the next row, which the test expects to be a filler row; Enter there gives
        // DialogResult 0, as cancelling does.
        QTest::keyClick(picker.grid()->view(), Qt::Key_Down);
        enter();
        QCOMPARE(s.DialogResult, 0);
    }
};

// Registers the class with the project's Qt test runner; the moc include supplies its Q_OBJECT
// code.
JXC_QTEST(PurchaseWindowTest)
#include "purchase_window_test.moc"
