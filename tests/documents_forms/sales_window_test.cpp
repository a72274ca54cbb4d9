/*
 * Drives the sales window (Txsd) and, for retail returns, Txsthd the way an operator would: keys
 * go to whatever widget has the focus, through the salestest helpers. Afterwards it checks both
 * the screen and the rows the account set holds. Each slot opens a fresh sales account set with
 * OPEN_SALES_SET, which skips the slot when no PostgreSQL test server is configured. Before each
 * window is built, the slot sets the shared open mode, id and type with openNew or openSaved.
 * ScriptedPrompts answers the program's questions and records their texts. refusingDialogs records
 * every picker or print request in `shown` and chooses nothing, so an empty `shown` at the end
 * means no dialog was asked for.
 */
#include "sales_window_support.h"
#include "support/account_fixture.h"

#include "core/bill_forms.h"
#include "core/document_types.h"
#include "core/window_registry.h"
#include "documents/document_service.h"
#include "documents/forms/header_code_edit.h"
#include "documents/forms/save_failure_text.h"
#include "documents/line_arithmetic.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/sales_return_window.h"
#include "documents/forms/trade_document_window.h"
#include "ui/date_box.h"
#include "masterdata/forms/number_box.h"
#include "support/qt_test_registry.h"
#include "ui/grid_footer.h"
#include "support/answered_boxes.h"
#include "support/own_server.h"
#include "support/scripted_prompts.h"
#include "../ui/window_test_support.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <functional>

using documents::forms::DocumentFrame;
using documents::forms::FrameDialogs;
using documents::forms::HeaderSlot;
using documents::forms::Txsd;
using documents::forms::Txsthd;
using salestest::enter;
using salestest::focused;
using salestest::type;

using salestest::number;
using salestest::refusingDialogs;
using salestest::showActive;

namespace {

// The running balances a sale or return moves.
QStringList balances(db::Connection &conn)
{
    QStringList out;
    // The five queries cover goods totals, stock per warehouse, stock per batch, partner
    // receivables and account balances. Each is ordered, so two snapshots of equal data compare
    // equal row for row.
    for (const QString &sql : {QStringLiteral("SELECT spbm, kcsl, kcje FROM spbm ORDER BY spbm"),
                               QStringLiteral("SELECT ckbm, spbm, sl FROM sptz ORDER BY ckbm, spbm"),
                               QStringLiteral("SELECT ph, sl FROM sppctz ORDER BY ph"),
                               QStringLiteral("SELECT dwbm, qmys FROM wldwbm ORDER BY dwbm"),
                               QStringLiteral("SELECT bm, qmye FROM xjyhbm ORDER BY bm")}) {
        db::Rows q = conn.exec(sql);
        while (q.next()) {
            QStringList row;
            // Every column of the row is taken, so a query with more or fewer columns needs no
            // other change here.
            for (int i = 0; i < q.record().count(); ++i)
                row << QString::number(q.value(i).toDouble(), 'f', 4) + q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}


// Mode 1 means a new document, so the id is 0. The document type goes into Param1 as text, which
// is what salestest::openDocument(1, type) also does.
void openNew(int type)
{
    core::SharedState &s = core::shared();
    s.OpenMode = 1;
    s.OpenId = 0;
    s.Param1 = QString::number(type);
}

// The default mode 2 opens a saved document that can be reversed. Callers pass 3, or
// int(core::OpenViewOnly), for view only.
void openSaved(int type, qint64 id, int mode = 2)
{
    core::SharedState &s = core::shared();
    s.OpenMode = mode;
    s.OpenId = id;
    s.Param1 = QString::number(type);
}

// Returns the display text of the line model cell at `row`, with the column found by field name.
// This is why formatted values such as "37.50" or "-2" are compared as strings.
QString cell(const DocumentFrame &w, int row, const QString &field)
{
    const auto *m = w.lineModel();
    return m->data(m->index(row, m->columnOf(field))).toString();
}

} // namespace

// Each slot builds its own windows and account set, so slots do not depend on one another's data.
// Only the shared state set in openSalesSet carries the operator and business date.
class SalesWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A quantity refused in the program's real message box, answered by Enter or by a
    // click on 确定: the program runs on, the line keeps its quantity and the cell takes
    // a number typed next.
    void quantityRefusedInTheRealBox()
    {
        // Declares connHolder and conn, and clears the data module's connection when the slot's
        // scope ends.
        OPEN_SALES_SET(conn)
        using Answer = testsupport::AnsweredBoxes::Answer;
        // The same sale is typed once per way of dismissing the box. Each pass has its own
        // AnsweredBoxes and window, on the one account set.
        for (const Answer answer : {Answer::Enter, Answer::Click}) {
            testsupport::AnsweredBoxes boxes(answer);
            QStringList shown;
            openNew(4);
            Txsd w(conn);
            w.setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(w));
            type(QStringLiteral("甲公司"));
            enter();
            // Passes the empty header stops with Enter and drops from `shown` any picker recorded
            // on the way.
            salestest::enterToLines(w.grid(), &shown);
            type(QStringLiteral("6901"));
            enter();
            // Barcode 6901 resolves to SP01 and leaves the cursor in the quantity column, ready
            // for "3".
            QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("sl"));
            type(QStringLiteral("3"));
            enter();
            w.grid()->goToCell(0, QStringLiteral("sl"));
            type(QStringLiteral("x"));
            enter();
            // The box is answered asynchronously, so the slot waits until its text has been
            // recorded. The stored quantity must still be the 3 typed before.
            QTRY_COMPARE(boxes.texts(), QStringList{QStringLiteral("请输入数字。")});
            QCOMPARE(w.document().lines[0].sl, 3.0);
            // Once the box is gone, the focus must be back in the grid. Otherwise the "2" typed
            // next would land elsewhere.
            QTRY_VERIFY(w.grid()->isAncestorOf(focused()) || focused() == w.grid());
            w.grid()->goToCell(0, QStringLiteral("sl"));
            type(QStringLiteral("2"));
            enter();
            QTRY_COMPARE(w.document().lines[0].sl, 2.0);
            // Still one box: the valid "2" raised no second one.
            QCOMPARE(boxes.texts().size(), 1);
            QVERIFY(shown.isEmpty());
        }
    }

    // A sale typed from the keyboard alone: customer by its Chinese name, the warehouse
    // kept, goods by barcode, quantity and price, received amount, save.
    void wholeSaleFromTheKeyboard()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        openNew(4);
        Txsd w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        // The title carries the operator name set in the shared state by openSalesSet.
        QCOMPARE(w.windowTitle(), QStringLiteral("制单：张三"));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("____销售单____"));
        QVERIFY(w.numberEdit()->text().startsWith(QStringLiteral("XS-")));
        QCOMPARE(w.headerEdit(HeaderSlot::Warehouse)->text(), QStringLiteral("总仓"));
        QCOMPARE(w.headerEdit(HeaderSlot::Account)->text(), QStringLiteral("现金"));
        QCOMPARE(w.lineModel()->rowCount(), 16);
        // A new document has nothing to reverse or browse to, so these three buttons stay disabled
        // while save is enabled.
        for (const char *key : {"hc", "prev", "next"})
            QVERIFY(!w.button(QLatin1String(key))->isEnabled());
        QVERIFY(w.button(QStringLiteral("save"))->isEnabled());
        QVERIFY(!w.reversedStamp()->isVisible() && !w.reversalStamp()->isVisible());

        // The customer field has the focus first, so typing the name needs no click.
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());
        type(QStringLiteral("甲公司"));
        enter();
        QCOMPARE(w.headerEdit(HeaderSlot::Partner)->code(), QStringLiteral("CT001"));
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Warehouse)->edit());
        // The header edit shows the customer's name 甲公司, but code() returns CT001.
        salestest::enterToLines(w.grid(), &shown);  // the warehouse shown is kept
        type(QStringLiteral("6901"));
        enter();
        QCOMPARE(cell(w, 0, QStringLiteral("spbm")), QStringLiteral("SP01"));
        QCOMPARE(cell(w, 0, QStringLiteral("spmc")), QStringLiteral("铅笔"));
        QCOMPARE(w.document().lines[0].cbjj, 5.0);
        QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("sl"));
        type(QStringLiteral("3"));
        enter();
        type(QStringLiteral("12.5"));
        enter();
        QCOMPARE(w.grid()->currentIndex().column(), w.lineModel()->columnOf("zk"));
        // 3 × 12.5 = 37.50, shown with two decimals in the cell and in the grid footer.
        QCOMPARE(cell(w, 0, QStringLiteral("hsje")), QStringLiteral("37.50"));
        QCOMPARE(w.grid()->footer()->text(w.lineModel()->columnOf("hsje")),
                 QStringLiteral("37.50"));
        // A quantity that is no number is refused in its cell.
        w.grid()->goToCell(0, QStringLiteral("sl"));
        type(QStringLiteral("x"));
        enter();
        QCOMPARE(prompts.lastText(), QStringLiteral("请输入数字。"));
        QCOMPARE(w.document().lines[0].sl, 3.0);

        // Receiving 30 of 37.5 leaves a balance of 7.5. This appears as ye, then as the customer's
        // qmys, while the cash account goes from 1000 to 1030.
        w.amountBox()->setFocus();
        w.amountBox()->selectAll();
        type(QStringLiteral("30"));
        enter();
        QCOMPARE(focused(), static_cast<QWidget *>(w.collectionDateBox()));
        enter();
        QCOMPARE(focused(), w.summaryEdit());
        type(QStringLiteral("门市"));
        enter();
        QCOMPARE(focused(), w.grid());

        // One Yes is queued for the save question. Without it, the question is answered No and
        // nothing is saved.
        prompts.clear();
        prompts.answer(true);
        w.button(QStringLiteral("save"))->setFocus();
        enter();
        // The question text is compared with its spaces exactly as the program shows it.
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("     确认保存  ?   ")});
        QVERIFY(shown.isEmpty());

        db::Rows h = conn.exec(QStringLiteral(
            "SELECT djlx, djbh, dwbm, ckbm, xjyhbm, je, sfje, ye, zy, zdr, rq FROM prindx"));
        QVERIFY(h.next());
        QCOMPARE(h.value(0).toInt(), 4);
        // The number is the XS- prefix, the business date 2024-03-05 and sequence 1 for the first
        // sale of that day.
        QCOMPARE(h.value(1).toString(), QStringLiteral("XS-2024-03-05-1"));
        QCOMPARE(h.value(2).toString(), QStringLiteral("CT001"));
        QCOMPARE(h.value(3).toString(), QStringLiteral("CK001"));
        QCOMPARE(h.value(4).toString(), QStringLiteral("YH001"));
        QCOMPARE(h.value(5).toDouble(), 37.5);
        QCOMPARE(h.value(6).toDouble(), 30.0);
        QCOMPARE(h.value(7).toDouble(), 7.5);
        QCOMPARE(h.value(8).toString(), QStringLiteral("门市"));
        QCOMPARE(h.value(9).toString(), QStringLiteral("张三"));
        QVERIFY(!h.next());
        QCOMPARE(number(conn, "SELECT count(*) FROM xsd"), 1.0);
        // 100 in stock at CK001 minus the 3 sold gives 97.
        QCOMPARE(number(conn, "SELECT sl FROM sptz WHERE spbm = 'SP01'"), 97.0);
        QCOMPARE(number(conn, "SELECT qmys FROM wldwbm WHERE dwbm = 'CT001'"), 7.5);
        QCOMPARE(number(conn, "SELECT qmye FROM xjyhbm WHERE bm = 'YH001'"), 1030.0);

        // The next document is empty and the customer field has the focus.
        QVERIFY(w.headerEdit(HeaderSlot::Partner)->code().isEmpty());
        // After the save, the window starts the next sale, with a blank first line and the
        // customer field focused again.
        QVERIFY(w.document().lines.at(0).isBlank());
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());
        uitest::saveShot(&w, QStringLiteral("sale-new"));
    }

    // Each refusal names its field and leaves the database as it was; a database failure
    // inside the save tells the operator that nothing was saved and keeps the entries.
    void refusalsKeepTheEntriesAndTheDatabase()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        openNew(4);
        Txsd w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        // This snapshot is compared after the No answer and after the failed save. Neither may
        // move a balance.
        const QStringList before = balances(conn);

        w.button(QStringLiteral("save"))->click();
        // An empty document is refused first for its customer, and the focus goes to that field.
        QCOMPARE(prompts.lastText(), QStringLiteral("购货单位不能为空。  "));
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());

        w.headerEdit(HeaderSlot::Partner)->setCode(QStringLiteral("CT001"));
        w.button(QStringLiteral("save"))->click();
        // With a customer set, the next refusal is for having no lines, and the focus goes to the
        // grid.
        QCOMPARE(prompts.lastText(), QStringLiteral("没有录入入库商品。  "));
        QCOMPARE(focused(), w.grid());

        // Text typed into a header field that finds nothing and left by Tab is told and kept
        // there to be mended, the choice before it kept until then.
        w.headerEdit(HeaderSlot::Partner)->setFocus();
        // setCode put the name 甲公司 in the edit and the caret is at its end, so the typed text
        // becomes "甲公司xyz". The chosen code stays CT001 until the text is mended.
        type(QStringLiteral("xyz"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(prompts.lastText(), documents::forms::unknownTypedCodeMessage(
                                         QStringLiteral("wldw"), QStringLiteral("甲公司xyz")));
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Partner)->edit());
        QCOMPARE(w.headerEdit(HeaderSlot::Partner)->text(), QStringLiteral("甲公司xyz"));
        QCOMPARE(w.headerEdit(HeaderSlot::Partner)->code(), QStringLiteral("CT001"));
        // Setting the code again puts the field's text back to the customer's name.
        w.headerEdit(HeaderSlot::Partner)->setCode(QStringLiteral("CT001"));
        // A code that finds nothing opens the picker with the typed text.
        w.headerEdit(HeaderSlot::Warehouse)->setFocus();
        w.headerEdit(HeaderSlot::Warehouse)->edit()->selectAll();
        type(QStringLiteral("CK9"));
        enter();
        // The refusing picker returns false, so the focus stays in the warehouse field. The
        // picker's entry is the only one `shown` keeps until the end of the slot.
        QCOMPARE(shown, QStringList{QStringLiteral("picker ckbm CK9")});
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Warehouse)->edit());
        w.headerEdit(HeaderSlot::Warehouse)->setCode(QStringLiteral("CK001"));

        w.grid()->setFocus();
        type(QStringLiteral("SP01"));
        enter();
        type(QStringLiteral("0"));
        enter();
        w.button(QStringLiteral("save"))->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("数量不能小于等于0。  "));
        QCOMPARE(w.grid()->currentIndex().row(), 0);

        w.grid()->goToCell(0, QStringLiteral("sl"));
        type(QStringLiteral("2"));
        enter();
        // An amount received needs an account, so clearing the account makes the save refuse it.
        w.amountBox()->setValue(5);
        w.headerEdit(HeaderSlot::Account)->clearChoice();
        w.button(QStringLiteral("save"))->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("付款账户不能为空。  "));
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Account)->edit());
        w.headerEdit(HeaderSlot::Account)->setCode(QStringLiteral("YH001"));

        // Answering No to the save question changes nothing either.
        prompts.clear();
        w.button(QStringLiteral("save"))->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("     确认保存  ?   ")});
        QCOMPARE(balances(conn), before);

        // The database fails inside the save: nothing is written, the operator is told.
        conn.execute(QStringLiteral("DROP TABLE xsd"));
        prompts.clear();
        prompts.answer(true);
        w.button(QStringLiteral("save"))->click();
        QCOMPARE(prompts.lastText(), documents::NotSavedMessage);
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx"), 0.0);
        QCOMPARE(balances(conn), before);
        QCOMPARE(w.document().lines[0].spbm, QStringLiteral("SP01"));
        QCOMPARE(w.headerEdit(HeaderSlot::Partner)->code(), QStringLiteral("CT001"));
        // The single entry is the warehouse picker from earlier. The failed save asked for no
        // dialog.
        QVERIFY(shown.size() == 1);
    }
    // A sale that cannot be read is opened two ways, through core::OpenBillForm and by building
    // the window directly. Each way must report the problem in one prompt and show no window.
    void openingASaleThatCannotBeReadShowsNoWindow()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // Two lines with quantities 1 and 2. The second line is the only one that matches "sl >
        // 1".
        const qint64 id = salestest::onCredit(conn, 4, QList<double>{1, 2});
        QVERIFY(id > 0);

        const struct
        {
            const char *name;
            qint64 id;
            bool linesFail;
        } cases[] = {{"its second line fails", id, true}, {"it is gone", id + 1000, false}};
        for (const auto &c : cases) {
            // The FailingRows lives for one pass only, so the last open after the loop reads the
            // sale normally.
            std::unique_ptr<testsupport::FailingRows> broken;
            if (c.linesFail) {
                broken = std::make_unique<testsupport::FailingRows>(
                    conn, QStringLiteral("xsd"), QStringLiteral("sl"), QStringLiteral("sl > 1"));
            }
            prompts.clear();
            // A window that comes up is noted and closed, so that the test goes on.
            QStringList windows;
            // Every 10 ms, any modal dialog is recorded and rejected. A window that wrongly comes
            // up is then seen in `windows` and cannot block the test.
            QTimer watch;
            watch.setInterval(10);
            QObject::connect(&watch, &QTimer::timeout, [&windows] {
                if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                    windows << modal->windowTitle();
                    modal->reject();
                }
            });
            watch.start();
            // The call must return true while showing no window and giving exactly one prompt.
            QVERIFY2(core::OpenBillForm(4, core::OpenViewOnly, c.id), c.name);
            watch.stop();
            QVERIFY2(windows.isEmpty(), c.name);
            QVERIFY2(prompts.entries().size() == 1, c.name);
            QVERIFY2(!prompts.lastText().isEmpty(), c.name);

            openSaved(4, c.id, int(core::OpenViewOnly));
            Txsd w(conn);
            w.show();
            // Built directly, the window stays hidden even after show(), and the second prompt is
            // its own report.
            QVERIFY2(!w.isVisible(), c.name);
            QVERIFY2(prompts.entries().size() == 2, c.name);
        }
        openSaved(4, id, int(core::OpenViewOnly));
        Txsd w(conn);
        QVERIFY(showActive(w));
        // With nothing failing, the same sale opens and its second line shows quantity 2. This
        // shows the failure came from FailingRows and not from the sale.
        QCOMPARE(cell(w, 1, QStringLiteral("sl")), QStringLiteral("2"));
    }

    // A saved sale in mode 2: read-only, reversed after the question, its stamp shown;
    // browsing reaches the reversal, which cannot be reversed; mode 3 never reverses.
    void reversalStampsAndBrowsing()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        const QStringList start = balances(conn);
        qint64 ids[2] = {};
        for (int i = 0; i < 2; ++i) {
            // Quantities 2 and 3, on credit, so ids[0] is the older of the two.
            ids[i] = salestest::onCredit(conn, 4, 2.0 + i);
            QVERIFY(ids[i] > 0);
        }
        // The key is cleared here, so the "hc" seen after the reversal can only come from that
        // reversal.
        core::shared().RefreshKey.clear();
        openSaved(4, ids[0]);
        Txsd w(conn);
        QStringList shown;
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        QCOMPARE(w.lineModel()->rowCount(), 17);
        QCOMPARE(cell(w, 0, QStringLiteral("spmc")), QStringLiteral("铅笔"));
        QVERIFY(w.headerEdit(HeaderSlot::Partner)->edit()->isReadOnly());
        QVERIFY(!w.button(QStringLiteral("save"))->isEnabled());
        QVERIFY(!w.button(QStringLiteral("config"))->isEnabled());
        QVERIFY(!w.button(QStringLiteral("newLine"))->isVisible());
        QVERIFY(w.button(QStringLiteral("hc"))->isEnabled());
        QVERIFY(!w.reversedStamp()->isVisible());

        // No answer is queued, so the reversal is declined and still only the two sales exist.
        w.button(QStringLiteral("hc"))->click();  // answered No
        QCOMPARE(prompts.lastText(), documents::ReverseQuestion);
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx"), 2.0);
        prompts.answer(true);
        // The Yes reverses the sale and adds its reversal document, which browsing reaches after
        // ids[1].
        w.button(QStringLiteral("hc"))->click();
        QVERIFY(w.reversedStamp()->isVisible());
        QVERIFY(!w.button(QStringLiteral("hc"))->isEnabled());
        QCOMPARE(core::shared().RefreshKey, QStringLiteral("hc"));

        // prev on the oldest document stays where it is. The id checks below depend on this.
        w.button(QStringLiteral("prev"))->click();  // the oldest: nothing changes
        QCOMPARE(w.document().header.id, ids[0]);
        w.button(QStringLiteral("next"))->click();
        QCOMPARE(w.document().header.id, ids[1]);
        QVERIFY(!w.reversedStamp()->isVisible());
        QVERIFY(w.button(QStringLiteral("hc"))->isEnabled());
        // The document after ids[1] is the reversal of ids[0]. It carries the reversal stamp, its
        // own summary and the negated quantity -2, and cannot be reversed again.
        w.button(QStringLiteral("next"))->click();
        QVERIFY(w.document().header.isReversal());
        QVERIFY(w.reversalStamp()->isVisible());
        QVERIFY(!w.button(QStringLiteral("hc"))->isEnabled());
        QCOMPARE(w.document().header.zy, QStringLiteral("（红字反冲）"));
        QCOMPARE(cell(w, 0, QStringLiteral("sl")), QStringLiteral("-2"));
        uitest::saveShot(&w, QStringLiteral("sale-reversal"));
        w.button(QStringLiteral("prev"))->click();
        // Two steps back from the reversal lands on ids[0] again, which still shows that it was
        // reversed.
        w.button(QStringLiteral("prev"))->click();
        QVERIFY(w.reversedStamp()->isVisible());

        // Print in mode 2 hands over only the document's own lines.
        w.setDialogs({{}, {}, [&shown](const QAbstractItemModel *lines) {
                          shown << QStringLiteral("print %1 rows").arg(lines->rowCount());
                      }, {}});
        w.button(QStringLiteral("print"))->click();
        // One row, the document's own line, rather than all the grid rows.
        QCOMPARE(shown.last(), QStringLiteral("print 1 rows"));
        QCOMPARE(core::shared().PrintFormKey, QStringLiteral("xsd"));
        // The print variables come from the shared state. Entry 10 holds the warehouse name and
        // entry 11 the customer's contact 李四 from wldwbm.
        QCOMPARE(core::shared().PrintVarCount, 14);
        QCOMPARE(core::shared().PrintVarNames[10], QStringLiteral("仓库"));
        QCOMPARE(core::shared().PrintVarValues[10], QStringLiteral("总仓"));
        QCOMPARE(core::shared().PrintVarValues[11], QStringLiteral("李四"));
        w.close();

        // The second sale reversed too: every balance is back where it started.
        openSaved(4, ids[1], 3);
        Txsd view(conn);
        QVERIFY(showActive(view));
        QVERIFY(!view.button(QStringLiteral("hc"))->isEnabled());
        view.reverse();
        QCOMPARE(number(conn, "SELECT count(*) FROM prindx"), 3.0);
        view.close();
        documents::DocumentService service(conn, documents::DocumentSettings::fromShared(
                                                     core::shared()));
        // The service reverses ids[1] with administrator rights. With both sales reversed, every
        // balance returns to its starting value.
        QVERIFY(service.reverse(ids[1], testsupport::administratorRights()).saved());
        QCOMPARE(balances(conn), start);
    }

    // Hiding the discount and the tax through 配置 resets them on every line; a saved
    // document shows its discount and tax although the layout hides them.
    void columnSettingsResetHiddenDiscountAndTax()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // 17 becomes the tax rate of new lines. The guard sets it back to 0 so later slots are
        // unaffected.
        core::shared().DefaultTaxRate = 17;
        auto noTax = qScopeGuard([] { core::shared().DefaultTaxRate = 0; });
        openNew(4);
        Txsd w(conn);
        QStringList shown;
        FrameDialogs dialogs = refusingDialogs(&shown);
        // Stands in for the layout dialog and hides the discount and tax columns of document type
        // 4 in lpz. The window is then expected to reset those values on every line.
        dialogs.columnSettings = [&conn, &shown] {
            shown << QStringLiteral("layout ") + core::shared().Param1;
            conn.execute(QStringLiteral("UPDATE lpz SET xsbz = 0 WHERE djlx = 4 AND "
                                        "upper(zdlm) IN ('ZK', 'ZKDJ', 'ZKJE', 'SLL', 'SJ', "
                                        "'HSDJ', 'HSJE')"));
        };
        w.setDialogs(dialogs);
        QVERIFY(showActive(w));
        type(QStringLiteral("CT001"));
        enter();
        salestest::enterToLines(w.grid(), &shown);
        type(QStringLiteral("SP01"));
        enter();
        QCOMPARE(w.document().lines[0].sll, 17.0);  // the default tax rate, column shown
        type(QStringLiteral("10"));
        enter();
        type(QStringLiteral("10"));
        enter();
        type(QStringLiteral("0.9"));
        enter();
        // 10 × 10 at discount 0.9 is 90, and 17% tax brings it to 105.3.
        QCOMPARE(w.document().lines[0].hsje, 105.3);

        w.button(QStringLiteral("config"))->click();
        QCOMPARE(shown, QStringList{QStringLiteral("layout 4")});
        const auto *m = w.lineModel();
        QVERIFY(w.grid()->isColumnHidden(m->columnOf("zk")));
        QVERIFY(w.grid()->isColumnHidden(m->columnOf("hsje")));
        QCOMPARE(w.document().lines[0].zk, 1.0);
        QCOMPARE(w.document().lines[0].sll, 0.0);
        // With the discount reset to 1 and the tax to 0, the line is 10 × 10 = 100 on both the
        // tax-inclusive amount and the footer total.
        QCOMPARE(w.document().lines[0].hsje, 100.0);
        QCOMPARE(w.grid()->footer()->text(m->columnOf("je")), QStringLiteral("100.00"));

        // A saved line with discount 0.8 and tax 13 reveals both groups.
        documents::DocumentService service(conn, documents::DocumentSettings::fromShared(
                                                     core::shared()));
        documents::Document doc = service.newDocument(4);
        doc.header.dwbm = QStringLiteral("CT001");
        doc.header.ckbm = QStringLiteral("CK001");
        documents::DocumentLine line;
        line.spbm = QStringLiteral("SP01");
        line.sl = 1;
        line.dj = 10;
        line.zk = 0.8;
        line.sll = 13;
        line.cbjj = 5;
        documents::recalcLine(line, QStringLiteral("0.##"));
        doc.lines << line;
        QVERIFY(!service.check(doc));
        const qint64 id = service.save(doc).id;
        openSaved(4, id, 3);
        Txsd view(conn);
        QVERIFY(showActive(view));
        QVERIFY(!view.grid()->isColumnHidden(m->columnOf("zkdj")));
        QVERIFY(!view.grid()->isColumnHidden(m->columnOf("sj")));
        // 10 at discount 0.8 is 8, and 13% tax gives 9.04. A saved line with values in hidden
        // columns shows those columns anyway.
        QCOMPARE(cell(view, 0, QStringLiteral("hsje")), QStringLiteral("9.04"));
    }

    // The retail bills of the retail desk are shown from their own line tables and
    // reversed without a receivable; the sales windows never enter them.
    void retailBillsAreShownAndReversed()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        const QStringList start = balances(conn);
        documents::DocumentService service(conn, documents::DocumentSettings::fromShared(
                                                     core::shared()));
        // Types 7 and 8 keep their lines in lsd and lsthd. They are saved through the service,
        // since the slot's comment says the sales windows never enter them.
        for (int type : {7, 8}) {
            documents::Document doc = service.newDocument(type);
            doc.header.ckbm = QStringLiteral("CK001");
            doc.header.dwbm = QStringLiteral("CT001");
            documents::DocumentLine line;
            line.spbm = QStringLiteral("SP01");
            line.sl = 3;
            line.dj = 12;
            line.zk = 1;
            line.cbjj = 5;
            documents::recalcLine(line, QStringLiteral("0.##"));
            doc.lines << line;
            QVERIFY2(!service.check(doc), qPrintable(prompts.lastText()));
            const documents::SaveResult saved = service.save(doc);
            QVERIFY(saved.saved());
            const QString table = type == 7 ? QStringLiteral("lsd") : QStringLiteral("lsthd");
            QCOMPARE(number(conn, QStringLiteral("SELECT count(*) FROM %1").arg(table)), 1.0);

            openSaved(type, saved.id);
            std::unique_ptr<DocumentFrame> w;
            // Type 7 is shown in Txsd and type 8 in Txsthd, both through the common DocumentFrame.
            if (type == 7)
                w = std::make_unique<Txsd>(conn);
            else
                w = std::make_unique<Txsthd>(conn);
            QVERIFY(showActive(*w));
            QCOMPARE(w->djlx(), type);
            QCOMPARE(cell(*w, 0, QStringLiteral("spmc")), QStringLiteral("铅笔"));
            // 3 × 12 = 36.00.
            QCOMPARE(cell(*w, 0, QStringLiteral("hsje")), QStringLiteral("36.00"));
            prompts.answer(true);
            w->button(QStringLiteral("hc"))->click();
            QVERIFY(w->reversedStamp()->isVisible());
            // Reversing writes a second line row into the bill's own table.
            QCOMPARE(number(conn, QStringLiteral("SELECT count(*) FROM %1").arg(table)), 2.0);
        }
        // Each retail bill reversed cancels its stock movement. No receivable is involved, so the
        // snapshot matches the start.
        QCOMPARE(balances(conn), start);
    }

    // 打印 on a new sale saves it without the question, prints the saved lines and starts
    // the next sale; a refused check prints nothing.
    void printingANewSaleSavesItFirst()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        openNew(4);
        Txsd w(conn);
        FrameDialogs dialogs = refusingDialogs(&shown);
        // Records the row count, print variable 9 and print variable 0. These are expected to be
        // the document number and the customer name.
        dialogs.printDialog = [&shown](const QAbstractItemModel *lines) {
            shown << QStringLiteral("print %1 %2 %3")
                         .arg(lines->rowCount())
                         .arg(core::shared().PrintVarValues[9], core::shared().PrintVarValues[0]);
        };
        w.setDialogs(dialogs);
        QVERIFY(showActive(w));
        w.button(QStringLiteral("print"))->click();
        // Printing runs the save check first, so an empty customer is refused and nothing is
        // printed.
        QCOMPARE(prompts.lastText(), QStringLiteral("购货单位不能为空。  "));
        QVERIFY(shown.isEmpty());
        type(QStringLiteral("CT001"));
        enter();
        salestest::enterToLines(w.grid(), &shown);
        type(QStringLiteral("SP01"));
        enter();
        type(QStringLiteral("1"));
        enter();
        prompts.clear();
        w.button(QStringLiteral("print"))->setFocus();
        enter();
        // No prompts at all: printing saves without the save question.
        QCOMPARE(prompts.texts(), QStringList());
        QCOMPARE(shown, QStringList{QStringLiteral("print 1 XS-2024-03-05-1 甲公司")});
        QCOMPARE(number(conn, "SELECT count(*) FROM xsd"), 1.0);
        QVERIFY(w.headerEdit(HeaderSlot::Partner)->code().isEmpty());
        // The next sale takes sequence 2 of the same business date.
        QCOMPARE(w.numberEdit()->text(), QStringLiteral("XS-2024-03-05-2"));
    }

    // A date typed with dots, day first, is the document's date, saved so; a slashed one,
    // day first, is told and kept, also by 保存, and nothing is saved.
    void dottedDateIsTakenWhole()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        openNew(4);
        Txsd w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        type(QStringLiteral("CT001"));
        enter();
        salestest::enterToLines(w.grid(), &shown);
        type(QStringLiteral("SP01"));
        enter();
        type(QStringLiteral("1"));
        enter();

        w.dateBox()->setFocus();
        w.dateBox()->selectAll();
        // A slashed day-first date is kept as typed. It is refused only by the save, which names
        // the text and writes nothing.
        type(QStringLiteral("4/3/2024"));
        QCOMPARE(w.dateBox()->text(), QStringLiteral("4/3/2024"));
        prompts.clear();
        w.button(QStringLiteral("save"))->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("不是有效的日期：4/3/2024")});
        QCOMPARE(w.dateBox()->text(), QStringLiteral("4/3/2024"));
        QCOMPARE(number(conn, "SELECT count(*) FROM xsd"), 0.0);

        w.dateBox()->setFocus();
        w.dateBox()->selectAll();
        type(QStringLiteral("4.3.2024"));
        QCOMPARE(w.dateBox()->text(), QStringLiteral("4.3.2024"));
        enter();
        // Dots read day first: 4.3.2024 is 4 March 2024. Enter rewrites the text in ISO form.
        QCOMPARE(w.dateBox()->value(), QDate(2024, 3, 4));
        QCOMPARE(w.dateBox()->text(), QStringLiteral("2024-03-04"));
        prompts.answer(true);
        w.button(QStringLiteral("save"))->click();
        QCOMPARE(number(conn, "SELECT count(*) FROM xsd"), 1.0);
        QCOMPARE(conn.scalar(QStringLiteral("SELECT rq FROM prindx")).toDate(),
                 QDate(2024, 3, 4));
    }
};

// Registers the test class with the test runner. The .moc include supplies the Q_OBJECT code of
// this class, which is declared in this .cpp file.
JXC_QTEST(SalesWindowTest)
#include "sales_window_test.moc"
