#include "core/data_module.h"
#include "db/movement_summary.h"
#include "support/account_fixture.h"
#include "core/shared_state.h"
#include "documents/document_service.h"
#include "documents/forms/document_frame.h"
#include "documents/forms/document_query_dialogs.h"
#include "documents/forms/document_query_window.h"
#include "documents/forms/earlier_document_picker.h"
#include "documents/forms/order_picker.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "support/printed_grid.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "ui/date_box.h"
#include "ui/print_form.h"
#include "ui/report_renderer.h"
#include "ui/report_template.h"
#include "../ui/window_test_support.h"
#include "sales_window_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

using documents::forms::Tywdjcx;
using documents::forms::Tywdjcx1;
using documents::forms::Tywdjcx2;
using salestest::enter;
using salestest::type;

namespace {

// Saves a sale (4) or sales return (5) of `sl` pencils at 10 for CT001, dated `daysBack`
// days before today's clock date, and sets the texts given; returns the id.
qint64 saveDocument(db::Connection &conn, int djlx, double sl, int daysBack,
                    const QString &djbh = {}, const QString &zy = {},
                    const QString &bmbm = {})
{
    documents::DocumentService service(conn, documents::DocumentSettings::fromShared(
                                                 core::shared()));
    documents::Document doc = service.newDocument(djlx);
    doc.header.dwbm = QStringLiteral("CT001");
    doc.header.ckbm = QStringLiteral("CK001");
    documents::DocumentLine line;
    line.spbm = QStringLiteral("SP01");
    line.sl = sl;
    line.dj = 10;
    line.zk = 1;
    line.cbjj = 5;
    documents::recalcLine(line, QStringLiteral("0.##"));
    doc.lines << line;
    if (service.check(doc))
        return 0;
    const qint64 id = service.save(doc).id;
    conn.execute(QStringLiteral("UPDATE prindx SET rq = ? WHERE id = ?"),
                 {QDate::currentDate().addDays(-daysBack), id});
    // Dated apart from the save: the movement summary as the save would have kept it.
    db::rebuildMovementSummary(conn);
    if (!djbh.isEmpty())
        conn.execute(QStringLiteral("UPDATE prindx SET djbh = ? WHERE id = ?"), {djbh, id});
    if (!zy.isEmpty())
        conn.execute(QStringLiteral("UPDATE prindx SET zy = ? WHERE id = ?"), {zy, id});
    if (!bmbm.isEmpty())
        conn.execute(QStringLiteral("UPDATE prindx SET bmbm = ? WHERE id = ?"), {bmbm, id});
    return id;
}

// "number:type" of the rows shown, in order.
QString shownRows(const Tywdjcx &w)
{
    const ui::DataGrid *g = w.grid();
    QStringList out;
    for (int r = 0; r < g->shownRowCount(); ++r) {
        const int row = g->sourceRow(r);
        out << g->gridModel()->value(row, QStringLiteral("djbh")).toString() + QLatin1Char(':')
                + g->gridModel()->value(row, QStringLiteral("lb")).toString();
    }
    return out.join(QLatin1Char(' '));
}

// Chooses item `index` of a drop-down from the keyboard.
void chooseItem(QComboBox *box, int index)
{
    box->setFocus();
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

// Runs `act` on the next modal window once it is active.
template<typename Window>
void onNextModal(std::function<void(Window *)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
        QVERIFY(w);
        w->activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == w);
        act(w);
    });
}

void departments(db::Connection &conn)
{
    for (const char *bm : {"01", "0101", "02"})
        conn.execute(QStringLiteral("INSERT INTO bmbm (bmbm, bmmc, parent) VALUES (?, ?, -1)"),
                     {QString::fromLatin1(bm), QStringLiteral("部门") + QLatin1String(bm)});
}

} // namespace

class DocumentQueryWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Tywdjcx1::forgetKeptCriteria(); }

    // A document a till's import stored shows its till and its number there in 来源; the
    // set's own documents leave it empty.
    void showsWhereATillsDocumentCameFrom()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::shared().BusinessDate = QDate::currentDate();
        saveDocument(conn, 4, 2, 0, QStringLiteral("S1"));
        const qint64 fromTill = saveDocument(conn, 4, 3, 0, QStringLiteral("S2"));
        conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh) VALUES (?, ?, ?, ?)"),
                     {QStringLiteral("MD01"), 7, fromTill, QStringLiteral("XS-2026-12-13-1")});

        Tywdjcx w(conn);
        QVERIFY(salestest::showActive(w));
        const ui::GridModel *m = w.grid()->gridModel();
        QStringList origins;
        for (int r = 0; r < m->rowCount(); ++r)
            origins << m->value(r, QStringLiteral("djbh")).toString() + QLatin1Char('=')
                           + m->value(r, QStringLiteral("ly")).toString();
        QCOMPARE(origins, QStringList({QStringLiteral("S1="),
                                       QStringLiteral("S2=MD01 XS-2026-12-13-1")}));
        QCOMPARE(m->headerData(documents::DocumentListFirstHidden - 1, Qt::Horizontal).toString(),
                 QStringLiteral("来源"));
        // Site and number read whole.
        const QFontMetrics fm(w.grid()->view()->font());
        QVERIFY(w.grid()->view()->columnWidth(m->columnOf(QStringLiteral("ly")))
                >= fm.horizontalAdvance(QStringLiteral("MD01 XS-2026-12-13-1")) + 8);
    }

    // At the window's own size the 来源 column is on screen whole, without scrolling; and
    // 打印预览 of a new set offers a template to print with.
    void originColumnShownWholeAndTheListPrints()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::shared().BusinessDate = QDate::currentDate();
        const qint64 fromTill = saveDocument(conn, 4, 3, 0, QStringLiteral("S2"));
        conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh) VALUES (?, ?, ?, ?)"),
                     {QStringLiteral("MD01"), 7, fromTill, QStringLiteral("XS-2026-12-13-1")});
        Tywdjcx w(conn);
        QVERIFY(salestest::showActive(w));
        QTableView *view = w.grid()->view();
        const int ly = w.grid()->gridModel()->columnOf(QStringLiteral("ly"));
        const int right = view->columnViewportPosition(ly) + view->columnWidth(ly);
        QVERIFY2(view->horizontalScrollBar()->value() == 0 && right <= view->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(right).arg(view->viewport()->width())));

        int templates = -1;
        QTimer::singleShot(0, [&templates] {
            if (auto *print = qobject_cast<ui::Tprintform *>(QApplication::activeModalWidget())) {
                templates = print->list()->rowCount();
                print->reject();
            }
        });
        QTest::keyClick(w.printButton(), Qt::Key_Space);
        QCOMPARE(templates, 1);
    }

    // 打印预览 prints the list as the screen shows it: its columns in their order under
    // their captions, a type by its name, and the footer's 合计 with the count and the
    // total; none of the ids and codes the screen keeps hidden.
    void printPrintsTheListAsShown()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::shared().BusinessDate = QDate::currentDate();
        saveDocument(conn, 4, 3, 0, QStringLiteral("S1"));
        saveDocument(conn, 5, 1, 1, QStringLiteral("T1"));
        Tywdjcx w(conn);
        QVERIFY(salestest::showActive(w));
        ui::ReportDocument doc;
        onNextModal<ui::Tprintform>([&doc](ui::Tprintform *print) {
            const std::optional<ui::ReportTemplate> tpl =
                ui::ReportTemplate::fromJson(print->templates().at(0).report);
            QVERIFY(tpl);
            doc = ui::ReportRenderer::layout(*tpl, print->reportData(), print->set_para());
            print->reject();
        });
        w.printButton()->click();
        QCOMPARE(printedgrid::printedAsShown(*w.grid(), doc), QStringList());
        const QMap<int, QStringList> body = printedgrid::bodyLines(*w.grid(), doc);
        QCOMPARE(body.size(), 3);
        QStringList types;
        for (int line : {1, 2})
            types << body.value(line).value(2);
        types.sort();
        QCOMPARE(types, (QStringList{"销售单", "销售退货单"}));
        QCOMPARE(body.value(3),
                 (QStringList{"合计", "2", w.grid()->footerText(QStringLiteral("je"))}));
    }

    // 修改 on a document a till's import stored says at once that it cannot be changed,
    // before anything could be typed: the partial edit does not open.
    void partialEditOfATillsDocumentIsRefusedAtOnce()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::shared().BusinessDate = QDate::currentDate();
        const qint64 fromTill = saveDocument(conn, 4, 3, 0, QStringLiteral("S1"));
        conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh) VALUES (?, ?, ?, ?)"),
                     {QStringLiteral("MD01"), 7, fromTill, QStringLiteral("XS-2026-12-13-1")});
        Tywdjcx w(conn);
        QVERIFY(salestest::showActive(w));
        QCOMPARE(w.currentId(), fromTill);

        bool opened = false;
        QTimer::singleShot(0, [&opened] {
            if (auto *d = qobject_cast<Tywdjcx2 *>(QApplication::activeModalWidget())) {
                opened = true;
                d->reject();
            }
        });
        QTest::keyClick(w.editButton(), Qt::Key_Space);
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QCOMPARE(prompts.texts(), QStringList{documents::ImportedDocumentMessage});
        QCOMPARE(conn.scalar(QStringLiteral("SELECT djbh FROM prindx WHERE id = ?"), {fromTill})
                     .toString(),
                 QStringLiteral("S1"));
    }

    // The first opening lists the last 30 days of every type, reversed rows in red; the
    // type and reversal filters narrow it, the search box looks across all types.
    void opensOnTheLastThirtyDaysAndFilters()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::shared().BusinessDate = QDate::currentDate();
        const qint64 today = saveDocument(conn, 4, 2, 0, QStringLiteral("S1"));
        saveDocument(conn, 4, 3, 30, QStringLiteral("S2"));
        saveDocument(conn, 4, 4, 31, QStringLiteral("S3"));
        const qint64 reversed = saveDocument(conn, 4, 5, 0, QStringLiteral("S4"));
        documents::DocumentService service(
            conn, documents::DocumentSettings::fromShared(core::shared()));
        QVERIFY(service.reverse(reversed, testsupport::administratorRights()).saved());
        conn.execute(QStringLiteral("UPDATE prindx SET djbh = 'S4H' WHERE id > ? AND djlx = 4"),
                     {reversed});
        saveDocument(conn, 5, 1, 0, QStringLiteral("T1"));

        Tywdjcx w(conn);
        QVERIFY(salestest::showActive(w));
        QCOMPARE(w.windowTitle(), QStringLiteral("业务单据查询"));
        QCOMPARE(shownRows(w),
                 QStringLiteral("S1:销售单 S2:销售单 S4:销售单 S4H:销售单 T1:销售退货单"));
        QCOMPARE(w.grid()->footerText(QStringLiteral("rq")), QStringLiteral("合计"));
        QCOMPARE(w.grid()->footerText(QStringLiteral("djbh")), QStringLiteral("5"));
        QCOMPARE(w.currentId(), today);
        const ui::GridModel *m = w.grid()->gridModel();
        QString red;
        for (int r = 0; r < m->rowCount(); ++r)
            red += m->isRedRow(r) ? QLatin1Char('R') : QLatin1Char('-');
        QCOMPARE(red, QStringLiteral("--RR-"));
        uitest::saveShot(&w, QStringLiteral("Tywdjcx-list"));

        chooseItem(w.typeBox(), 5);
        QCOMPARE(shownRows(w), QStringLiteral("T1:销售退货单"));
        chooseItem(w.typeBox(), 4);
        QCOMPARE(shownRows(w), QStringLiteral("S1:销售单 S2:销售单 S4:销售单 S4H:销售单"));
        chooseItem(w.reversalBox(), 1);
        QCOMPARE(shownRows(w), QStringLiteral("S1:销售单 S2:销售单"));
        QCOMPARE(w.grid()->footerText(QStringLiteral("djbh")), QStringLiteral("2"));

        // 打印预览 hands the rows shown to the print dialog under the list's own key.
        QString printKey;
        onNextModal<ui::Tprintform>([&printKey](ui::Tprintform *d) {
            printKey = core::shared().PrintFormKey;
            d->reject();
        });
        w.printButton()->click();
        QCOMPARE(printKey, QStringLiteral("ywdjcx"));
        QVERIFY(salestest::showActive(w));

        // The search replaces both filters; an empty box shows every row of the query.
        w.searchBox()->setFocus();
        type(QStringLiteral("甲"));
        QCOMPARE(w.grid()->shownRowCount(), 5);
        w.searchBox()->setFocus();
        QTest::keyClick(w.searchBox(), Qt::Key_Backspace);
        type(QStringLiteral("T1"));
        QCOMPARE(shownRows(w), QStringLiteral("T1:销售退货单"));
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(w.searchBox(), Qt::Key_Backspace);
        QCOMPARE(w.grid()->shownRowCount(), 5);
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // Enter in the grid opens the document in its window in mode 2; reversing it there
    // reloads the list with the reversal row, the cursor on it.
    void opensTheDocumentAndShowsItsReversal()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::shared().BusinessDate = QDate::currentDate();
        const qint64 first = saveDocument(conn, 4, 2, 0, QStringLiteral("S1"));
        saveDocument(conn, 4, 3, 0, QStringLiteral("S2"));
        Tywdjcx w(conn);
        QVERIFY(salestest::showActive(w));
        QCOMPARE(w.currentId(), first);
        qint64 opened = 0;
        int mode = 0;
        onNextModal<documents::forms::DocumentFrame>(
            [&](documents::forms::DocumentFrame *frame) {
                opened = frame->document().header.id;
                mode = core::shared().OpenMode;
                prompts.answer(true);
                frame->button(QStringLiteral("hc"))->click();
                frame->close();
            });
        w.grid()->view()->setFocus();
        enter();
        QCOMPARE(opened, first);
        QCOMPARE(mode, 2);
        QCOMPARE(prompts.texts().value(0), documents::ReverseQuestion);
        QCOMPARE(w.grid()->shownRowCount(), 3);
        QVERIFY(w.currentId() > first);
        QVERIFY(w.grid()->gridModel()->isRedRow(w.grid()->currentSourceRow()));
        QCOMPARE(core::shared().RefreshKey, QString());
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // 过滤 from the keyboard: the criteria dialog finds a typed number, summary and
    // department literally, and keeps its fields for the next use.
    void criteriaFromTheKeyboardAreFoundLiterally()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::shared().BusinessDate = QDate::currentDate();
        departments(conn);
        saveDocument(conn, 4, 1, 0, QStringLiteral("A%1"), QStringLiteral("it's 50% off"),
                     QStringLiteral("01"));
        saveDocument(conn, 4, 1, 0, QStringLiteral("AX1"), QStringLiteral("50 pct off"),
                     QStringLiteral("0101"));
        saveDocument(conn, 4, 1, 0, QStringLiteral("A_1"), QStringLiteral("x;--"),
                     QStringLiteral("02"));
        saveDocument(conn, 4, 1, 40, QStringLiteral("A_2"));
        Tywdjcx w(conn);
        QVERIFY(salestest::showActive(w));
        QCOMPARE(w.grid()->shownRowCount(), 3);

        // The number "_": Enter runs from the summary to 确定 and presses it.
        onNextModal<Tywdjcx1>([](Tywdjcx1 *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("查询条件"));
            QCOMPARE(d->focusWidget(), d->startBox());
            QCOMPARE(d->makerBox()->currentText(), QStringLiteral("全部"));
            d->numberBox()->setFocus();
            type(QStringLiteral("_"));
            d->summaryBox()->setFocus();
            enter();
            QCOMPARE(QApplication::focusWidget(), d->okButton());
            enter();
        });
        w.filterButton()->setFocus();
        enter();
        QCOMPARE(shownRows(w), QStringLiteral("A_1:销售单"));

        // The number is kept; a department typed as its code takes in those below it,
        // the dates go back 40 days from the keyboard.
        onNextModal<Tywdjcx1>([](Tywdjcx1 *d) {
            uitest::saveShot(d, QStringLiteral("Tywdjcx1-criteria"));
            QCOMPARE(d->numberBox()->text(), QStringLiteral("_"));
            d->numberBox()->clear();
            d->departmentBox()->setFocus();
            type(QStringLiteral("01"));
            enter();
            QCOMPARE(d->departmentBox()->edit()->text(), QStringLiteral("部门01"));
            QCOMPARE(QApplication::focusWidget(), d->warehouseBox()->edit());
            d->summaryBox()->setFocus();
            type(QStringLiteral("% off"));
            d->startBox()->setFocus();
            d->startBox()->selectAll();
            type(QDate::currentDate().addDays(-40).toString(QStringLiteral("yyyyMMdd")));
            enter();
            enter();
            QCOMPARE(QApplication::focusWidget(), d->okButton());
            enter();
        });
        w.filterButton()->click();
        QCOMPARE(shownRows(w), QStringLiteral("A%1:销售单"));
        QCOMPARE(w.criteria().department, QStringLiteral("01"));
        uitest::saveShot(&w, QStringLiteral("Tywdjcx-criteria-result"));

        // 取消 keeps the list.
        onNextModal<Tywdjcx1>([](Tywdjcx1 *d) { d->cancelButton()->click(); });
        w.filterButton()->click();
        QCOMPARE(shownRows(w), QStringLiteral("A%1:销售单"));
    }

    // 修改 corrects the row's department, handler, number and summary; a number another
    // sale has is refused with the dialog kept open; 取消 writes nothing; without the
    // query's right nothing opens.
    void partialEditRefusesTakenNumbersAndNeedsTheRight()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::shared().BusinessDate = QDate::currentDate();
        departments(conn);
        const qint64 id = saveDocument(conn, 4, 1, 0, QStringLiteral("S1"), QStringLiteral("旧"),
                                       QStringLiteral("01"));
        saveDocument(conn, 4, 1, 0, QStringLiteral("S2"));
        Tywdjcx w(conn);
        QVERIFY(salestest::showActive(w));
        QCOMPARE(w.currentId(), id);
        const auto header = [&] {
            const QVariantList r = conn.firstRow(
                QStringLiteral("SELECT bmbm, djbh, zy FROM prindx WHERE id = ?"), {id});
            return QStringLiteral("%1|%2|%3")
                .arg(r.value(0).isNull() ? QStringLiteral("null") : r.value(0).toString(),
                     r.value(1).toString(), r.value(2).toString());
        };

        onNextModal<Tywdjcx2>([](Tywdjcx2 *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("部分数据修改"));
            uitest::saveShot(d, QStringLiteral("Tywdjcx2-partial-edit"));
            QCOMPARE(d->departmentBox()->edit()->text(), QStringLiteral("部门01"));
            d->numberBox()->clear();
            d->numberBox()->setFocus();
            type(QStringLiteral("X"));
            d->cancelButton()->click();
        });
        w.editButton()->click();
        QCOMPARE(header(), QStringLiteral("01|S1|旧"));

        QString refusal;
        onNextModal<Tywdjcx2>([&](Tywdjcx2 *d) {
            // The department emptied, then Enter from the number through the summary.
            d->departmentBox()->edit()->clear();
            d->numberBox()->setFocus();
            d->numberBox()->selectAll();
            type(QStringLiteral("s2"));
            enter();
            QCOMPARE(QApplication::focusWidget(), d->summaryBox());
            d->summaryBox()->selectAll();
            type(QStringLiteral("新"));
            enter();
            enter();  // 确定: refused, the dialog stays on the number
            refusal = prompts.lastText();
            QVERIFY(d->isVisible());
            QCOMPARE(QApplication::focusWidget(), d->numberBox());
            d->numberBox()->selectAll();
            type(QStringLiteral("S1-改"));
            d->okButton()->click();
        });
        w.editButton()->click();
        QCOMPARE(refusal, documents::TakenNumberMessage);
        QCOMPARE(header(), QStringLiteral("null|S1-改|新"));
        QCOMPARE(w.currentId(), id);
        QCOMPARE(w.grid()->gridModel()->value(w.grid()->currentSourceRow(),
                                              QStringLiteral("djbh")).toString(),
                 QStringLiteral("S1-改"));

        // A clerk without the query's right.
        prompts.clear();
        core::dm1().LoadUserRights(7);
        auto restore = qScopeGuard([] { core::dm1().LoadUserRights(1); });
        w.editButton()->click();
        QCOMPARE(prompts.lastText(),
                 core::rightRefusalText(documents::DocumentQueryRight));
        QCOMPARE(header(), QStringLiteral("null|S1-改|新"));
        QCOMPARE(documents::checkInvariants(conn), QStringList());
    }

    // Numbers of twenty characters that differ only at their end are shown whole, in the
    // query's list and in the pickers of earlier documents and of orders, as are dates.
    void documentNumbersAreNeverCut()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::shared().BusinessDate = QDate::currentDate();
        const QStringList numbers{QStringLiteral("JH-2026-12-12-100001"),
                                  QStringLiteral("JH-2026-12-12-100002"),
                                  QStringLiteral("JH-2026-12-12-100003")};
        for (const QString &n : numbers)
            saveDocument(conn, 4, 1, 0, n);
        documents::DocumentService service(
            conn, documents::DocumentSettings::fromShared(core::shared()));
        documents::Document order = service.newOrder(2);
        order.header.dwbm = QStringLiteral("CT001");
        documents::DocumentLine line;
        line.spbm = QStringLiteral("SP01");
        line.sl = 1;
        line.dj = 1;
        line.zk = 1;
        order.lines << line;
        const qint64 orderId = service.saveOrder(order, testsupport::administratorRights()).id;
        conn.execute(QStringLiteral("UPDATE prindxdd SET djbh = ? WHERE id = ?"),
                     {QStringLiteral("XSD-2026-12-12-10001"), orderId});

        const auto whole = [](const ui::DataGrid *g, const QString &field, const QString &text) {
            const int c = g->gridModel()->columnOf(field);
            const QFontMetrics fm(g->view()->font());
            return c >= 0 && g->view()->columnWidth(c) >= fm.horizontalAdvance(text) + 8;
        };
        const QString date = core::shared().BusinessDate.toString(QStringLiteral("yyyy-MM-dd"));
        {
            Tywdjcx w(conn);
            QVERIFY(salestest::showActive(w));
            QVERIFY(whole(w.grid(), QStringLiteral("djbh"), numbers.last()));
            QVERIFY(whole(w.grid(), QStringLiteral("rq"), date));
            uitest::saveShot(&w, QStringLiteral("Tywdjcx-long-numbers"));
        }
        core::SharedState &s = core::shared();
        // The picker keeps its period for the next showing: the one every picker test
        // opens on, the thirty days before the fixture's business date.
        s.BusinessDate = salestest::Today;
        conn.execute(QStringLiteral("UPDATE prindx SET rq = ?"), {salestest::Today});
        db::rebuildMovementSummary(conn);
        const QString pickerDate = salestest::Today.toString(QStringLiteral("yyyy-MM-dd"));
        s.Param1 = QStringLiteral("4");
        s.Param2 = QStringLiteral("CT001");
        s.Param3 = QStringLiteral("Enabled");
        {
            documents::forms::Tdjyy picker(conn);
            QVERIFY(salestest::showActive(picker));
            QCOMPARE(picker.windowTitle(), QStringLiteral("单据引用"));
            QVERIFY(whole(picker.grid(), QStringLiteral("djbh"), numbers.last()));
            QVERIFY(whole(picker.grid(), QStringLiteral("rq"), pickerDate));
            uitest::saveShot(&picker, QStringLiteral("Tdjyy-long-numbers"));
            picker.reject();
        }
        s.Param1 = QStringLiteral("2");
        s.Param2 = QStringLiteral("CT001");
        documents::forms::Tddyy orders(conn);
        QVERIFY(salestest::showActive(orders));
        QVERIFY(whole(orders.grid(), QStringLiteral("djbh"), QStringLiteral("XSD-2026-12-12-10001")));
        // The order's ordered, delivered and open quantities.
        const ui::GridModel *m = orders.grid()->gridModel();
        QCOMPARE(m->value(0, QStringLiteral("dgsl")).toDouble(), 1.0);
        QCOMPARE(m->value(0, QStringLiteral("yjsl")).toDouble(), 0.0);
        QCOMPARE(m->value(0, QStringLiteral("wjsl")).toDouble(), 1.0);
        uitest::saveShot(&orders, QStringLiteral("Tddyy-long-numbers"));
        orders.reject();
    }
};

JXC_QTEST(DocumentQueryWindowTest)
#include "document_query_window_test.moc"
