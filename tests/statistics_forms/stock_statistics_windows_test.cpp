/*
 * Drives the stock and sales statistics windows against a live test account and compares what they
 * show, print and hand on. init seeds two warehouses, a partner, a cash account, three goods and
 * an opening stock of SP01; each test then saves one-line documents through save, shows a window
 * and checks its rows, footers, titles and labels. Printed and PreviewedSales override the print
 * and preview steps to capture their output, while Recorder and FakeWindow capture the shared
 * parameters a drill-down window is opened with. Inputs and outputs both pass through
 * core::shared(), so cleanup clears it and resets the clock before the database invariants are
 * checked.
 */
#include "core/balance_postings.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/code_chooser.h"
#include "ledgers/forms/period_dialogs.h"
#include "ledgers/stock_movements.h"
#include "masterdata/forms/goods_filter_dialog.h"
#include "statistics/forms/stock_statistics_windows.h"
#include "statistics/forms/warehouse_distribution_windows.h"
#include "stockdocs/stock_policies.h"
#include "stockdocs/stock_line_rules.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/date_box.h"
#include "ui/period_dialog.h"
#include "ui/report_renderer.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"
#include "print_capture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace statistics::forms;
using ledgertest::FakeWindow;
using ledgers::forms::ChooserKind;
using ledgers::forms::QueryWindow;
using ledgers::forms::Txzrq4;

namespace {

using ledgertest::shownRows;

// Records what a window hands to the print dialog instead of showing it.
template<typename Window>
struct Printed : Window
{
    using Window::Window;
    // Print form key taken from the shared state at the last runPrint call.
    QString key;
    // Each print variable as "name=value", in index order, rebuilt at every print.
    QStringList vars;
    void runPrint() override
    {
        // Reads what the window put into the shared state just before it would open the print
        // dialog.
        const core::SharedState &s = core::shared();
        key = s.PrintFormKey;
        // Cleared first so a second print in the same test compares only its own variables, not
        // the earlier ones too.
        vars.clear();
        // PrintVarCount decides how many entries of the name and value arrays count; entries past
        // it are ignored.
        for (int i = 0; i < s.PrintVarCount; ++i)
            vars << s.PrintVarNames[size_t(i)] + QLatin1Char('=') + s.PrintVarValues[size_t(i)];
    }
};

// Captures the grid preview document of the sales distribution window instead of showing it.
struct PreviewedSales : Tspxsckfb
{
    using Tspxsckfb::Tspxsckfb;
    QString text;
    int pages = 0;
    void runGridPreview(const ui::ReportDocument &doc) override
    {
        // The whole preview text, searched later for the page number, the title, the print date
        // and a warehouse caption.
        text = doc.text();
        pages = doc.pageCount();
        const QString dir = qEnvironmentVariable("JXC_UI_SHOTS");
        // A page image is written only when JXC_UI_SHOTS names a directory and the preview has at
        // least one page; otherwise nothing is saved.
        if (!dir.isEmpty() && doc.pageCount() > 0)
            ui::ReportRenderer::pageImage(doc, 0, 80).save(dir + QStringLiteral("/Tspxsckfb_preview.png"));
    }
};

// Chooses a period (and a warehouse) in the next Txzrq4 and accepts it.
void choosePeriod(const QDate &start, const QDate &end, const QString &warehouse = {},
                  const QString &name = {})
{
    // The handler is registered for the next Txzrq4 that opens modally, so choosePeriod must be
    // called before the click that opens the dialog; the lambda copies its arguments because it
    // runs after choosePeriod has returned.
    ledgertest::onNextModal<Txzrq4>([=](Txzrq4 *d) {
        d->startEdit()->setValue(start);
        d->endEdit()->setValue(end);
        // With no warehouse given, the dialog's warehouse chooser is left as it is.
        if (!warehouse.isEmpty())
            d->chooser(ChooserKind::Warehouse)->setChoice(warehouse, name);
        d->okButton()->click();
    });
}

// Records the shared parameters a window is opened with.
struct Recorder
{
    // Wraps a FakeWindow under the given name and, on every open, stores the open mode followed by
    // Param1 to Param7, so seen.at(i).at(0) is the mode and at(1) to at(7) are the parameters.
    explicit Recorder(const QString &name) : fake(name)
    {
        fake.onOpen([this] {
            const core::SharedState &s = core::shared();
            seen << QStringList{QString::number(s.OpenMode), s.Param1, s.Param2, s.Param3,
                                s.Param4, s.Param5, s.Param6, s.Param7};
        });
    }
    FakeWindow fake;
    // One entry per open, in order.
    QList<QStringList> seen;
};

} // namespace

// Each slot runs with the data from init and is skipped when no database account can be opened.
class StockStatisticsWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_open = m_account.open();
        // Without a server the test is skipped, and cleanup then skips the invariant check because
        // m_open stays false.
        if (!m_open)
            QSKIP("no PostgreSQL test server configured");
        // Stock policies are registered before any document is saved, as save depends on them for
        // stock documents.
        stockdocs::registerStockPolicies();
        db::Connection &c = m_account.conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')"));
        // The partner every trade document in save uses.
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT001', '甲公司', 1000000)"));
        // The cash account every document header in save names.
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH001', '现金', 1000, 1000)"));
        // Three goods costed by weighted average and named "商品" plus their code, so the windows
        // always list SP01, SP02 and SP03.
        for (const char *g : {"SP01", "SP02", "SP03"}) {
            c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) VALUES (?, ?, '加权平均法')"),
                      {QString::fromLatin1(g), QStringLiteral("商品") + QString::fromLatin1(g)});
        }
        // The opening stock of SP01 in CK001 is posted inside a committed transaction; the
        // expectations read it as 100 units at a cost of 5, so an 4-unit sale before the period
        // leaves an opening of 96 worth 480.
        db::Transaction tx(c);
        core::StockIn(c, QStringLiteral("SP01"), QStringLiteral("CK001"), {}, {}, 5, 100);
        tx.commit();
        core::SharedState &s = core::shared();
        // With PeriodHandOff false, a window ignores the Param values it finds and uses its own
        // default period.
        s.PeriodHandOff = false;
        s.BusinessDate = QDate(2024, 3, 31);
        // Forgets dates kept by the period dialog, so an earlier test's choice does not prefill
        // this one.
        ui::Txzrq::forgetKeptDates();
        // A fixed today of 2024-04-20 makes the default period 2024-03-21 to 2024-04-20, thirty
        // days back.
        QueryWindow::setClock([] { return QDate(2024, 4, 20); });
    }
    void cleanup()
    {
        QueryWindow::setClock(nullptr);
        // The windows' hand-offs are left behind for no other test.
        core::SharedState &s = core::shared();
        // Every hand-off string a window or test may have written is cleared, together with the
        // open mode and dialog result.
        for (QString *p : {&s.Param1, &s.Param2, &s.Param3, &s.Param4, &s.Param5, &s.Param6,
                           &s.Param7, &s.Param8, &s.Result1, &s.Result2, &s.Result3})
            p->clear();
        s.OpenMode = 0;
        s.DialogResult = 0;
        s.PeriodHandOff = false;
        // The invariant checker returns a list of messages; joined, it must be empty.
        if (m_open) {
            QCOMPARE(documents::checkInvariants(m_account.conn()).join(QLatin1Char('\n')),
                     QString());
        }
        m_account.close();
        m_open = false;
    }

    // The movement statistics: every opening on the last 30 days and all warehouses; 期间
    // with a warehouse hides the values; the display filters; the drill-downs and print.
    void movementStatistics()
    {
        // The sale of 4 on 03-10 falls before the default period and lowers the opening; the
        // transfer of 10 into CK002 and the purchase of 3 come before the in-period sale of 1 on
        // 04-12.
        save(4, "SP01", 4, 20, QDate(2024, 3, 10));
        save(14, "SP01", 10, 5, QDate(2024, 3, 12), QStringLiteral("CK002"));
        save(1, "SP02", 3, 7, QDate(2024, 4, 10));
        save(4, "SP01", 1, 20, QDate(2024, 4, 12));

        Printed<Tqnjxctj> w(m_account.conn());
        // Param1 and Param3 are set, but since PeriodHandOff is false the title keeps the last 30
        // days and the label shows all warehouses.
        core::shared().Param1 = QStringLiteral("2023-01-01");  // not handed: ignored
        core::shared().Param3 = QStringLiteral("CK002");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("商品进销存统计 期间2024-03-21至2024-04-20"));
        QCOMPARE(w.warehouseLabel()->text(), QStringLiteral("全部仓库"));
        const QStringList fields{"spbm", "kcsl0", "kcje0", "jhd", "xsd", "rk1", "ck1", "kcsl",
                                 "kcje"};
        // SP01: opening 100 - 4 = 96 at 5 = 480, one sale, closing 95 worth 475; SP02: purchase 3
        // at 7 = 21; SP03 has nothing, so every cell is empty.
        QCOMPARE(shownRows(w, fields),
                 (QStringList{"SP01 96 480  1  1 95 475", "SP02   3  3  3 21", "SP03        "}));
        // Counts sections the header does not hide; all 56 statistic columns are shown without a
        // warehouse.
        int visible = 0;
        const QHeaderView *header = w.grid()->view()->horizontalHeader();
        for (int c = 0; c < header->count(); ++c)
            visible += header->isSectionHidden(c) ? 0 : 1;
        QCOMPARE(visible, 56);

        // Registered before the click so the dialog that 期间 opens is answered with March and
        // CK002.
        choosePeriod(QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("CK002"),
                     QStringLiteral("门店"));
        w.button(QStringLiteral("期间"))->click();
        QCOMPARE(w.windowTitle(), QStringLiteral("商品进销存统计 期间2024-03-01至2024-03-31"));
        QCOMPARE(w.warehouseLabel()->text(), QStringLiteral("仓库：门店"));
        // With one warehouse chosen, the amount columns are hidden, leaving quantities only.
        QVERIFY(!w.grid()->isColumnVisible(QStringLiteral("kcje")));
        QVERIFY(!w.grid()->isColumnVisible(QStringLiteral("kcje0")));
        // For CK002 in March, the transfer of 10 shows as 10 in chyk2 and rk1 and as closing stock
        // 10, while opening and chyk1 are empty.
        QCOMPARE(shownRows(w, {"spbm", "kcsl0", "chyk1", "chyk2", "rk1", "kcsl", "kcje"}),
                 (QStringList{"SP01   10 10 10 ", "SP02      ", "SP03      "}));
        uitest::saveShot(&w, QStringLiteral("Tqnjxctj"));

        // 只显示入库不为0, from the keyboard.
        w.displayFilter()->setFocus();
        // Two Down presses move the combo from its first entry to the one that keeps only goods
        // with receipts, which leaves SP01.
        QTest::keyClick(w.displayFilter(), Qt::Key_Down);
        QTest::keyClick(w.displayFilter(), Qt::Key_Down);
        QCOMPARE(w.displayFilter()->currentText(), QStringLiteral("只显示入库不为0"));
        QCOMPARE(shownRows(w, {"spbm"}), QStringList{"SP01"});

        // 库存明细 is expected to open Tkcmxz with the window's period, the current goods item, the
        // chosen warehouse and the fixed literal in Param5.
        Recorder ledger(QStringLiteral("Tkcmxz"));
        w.button(QStringLiteral("库存明细"))->click();
        QCOMPARE(ledger.seen.size(), 1);
        QCOMPARE(ledger.seen.at(0).mid(1, 5),
                 (QStringList{"2024-03-01", "2024-03-31", "SP01", "CK002", "@@@@@@"}));

        Recorder detail(QStringLiteral("Tspbm1"));
        // Enter on the grid opens the goods item in open mode 3 with its code in Param1.
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QCOMPARE(detail.seen.size(), 1);
        QCOMPARE(detail.seen.at(0).mid(0, 2), (QStringList{"3", "SP01"}));

        w.button(QStringLiteral("打印预览"))->click();
        // With a warehouse chosen, the print key carries the ck suffix and the two subtitles name
        // the warehouse and the period.
        QCOMPARE(w.key, QStringLiteral("qnjxctjck"));
        QCOMPARE(w.vars, (QStringList{"小标题1=仓库：门店", "小标题2=期间2024-03-01至2024-03-31"}));

        // Opened again: the last 30 days and all warehouses.
        w.close();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("商品进销存统计 期间2024-03-21至2024-04-20"));
        QCOMPARE(w.warehouseLabel()->text(), QStringLiteral("全部仓库"));
        QVERIFY(w.grid()->isColumnVisible(QStringLiteral("kcje")));
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.key, QStringLiteral("qnjxctj"));
    }

    // The 56 columns of the movement statistics print in landscape strips that each begin
    // with the goods' code and name and the title and the period: every shown caption once
    // per strip, a movement's quantity and its amount on one strip, nothing hidden, every
    // text inside the paper.
    void movementStatisticsPrintout()
    {
        save(4, "SP01", 4, 20, QDate(2024, 3, 10));
        save(14, "SP01", 10, 5, QDate(2024, 3, 12), QStringLiteral("CK002"));
        // PrintCapture keeps the laid-out report instead of printing; shot names the image it may
        // save.
        ledgertest::PrintCapture<Tqnjxctj> w(m_account.conn());
        w.shot = QStringLiteral("print_qnjxctj");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.button(QStringLiteral("打印预览"))->click();
        const ui::ReportDocument &doc = w.report;
        const QStringList lines = doc.text().split(QLatin1Char('\n'));
        QCOMPARE(doc.page.orientation, QPageLayout::Landscape);
        // Every strip repeats the code column's caption once, so counting that caption among the
        // printed lines counts the strips.
        const int strips = int(lines.count(w.grid()->gridModel()->caption(
            w.grid()->gridModel()->columnOf(QStringLiteral("spbm")))));
        QVERIFY(strips > 1);
        // One landscape page per strip, and SP01's code appears once on each.
        QCOMPARE(doc.pageCount(), strips);
        QCOMPARE(int(lines.count(QStringLiteral("SP01"))), strips);
        const ui::GridModel *model = w.grid()->gridModel();
        // Every page must repeat the title and the period text; the page number is the failure
        // message.
        for (int p = 0; p < doc.pageCount(); ++p) {
            QStringList texts;
            for (const ui::LaidOutText &t : doc.pages.at(p).texts)
                texts << t.text;
            QVERIFY2(texts.contains(QStringLiteral("商品进销存统计")), qPrintable(QString::number(p)));
            QVERIFY2(texts.contains(QStringLiteral("期间2024-03-21至2024-04-20")),
                     qPrintable(QString::number(p)));
            // Each movement's quantity title is followed by its amount's, 报损 among them.
            for (const ledgers::StockMovementKind &k : ledgers::stockMovementKinds()) {
                // A movement kind whose caption is not on this page is skipped; one that is must
                // be directly followed by the caption of its key plus "je", so quantity and amount
                // never split across strips.
                const int at = int(texts.indexOf(k.caption));
                if (at < 0)
                    continue;
                QVERIFY2(texts.value(at + 1) == model->caption(model->columnOf(k.key + "je")),
                         qPrintable(k.caption + QStringLiteral(" on page %1").arg(p)));
            }
        }
        // The 报损 caption must appear on at least one strip.
        QVERIFY(lines.contains(QStringLiteral("报损")));
        // printedAsShown returns the differences between the printout and the shown grid; any
        // entry fails the test with all of them listed.
        const QStringList faults = ledgertest::printedAsShown(w, doc);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The right edge of the printable area is paper width minus the right margin; half a unit
        // is allowed for rounding.
        const double right = doc.page.paperSize().width() - doc.page.margins.right();
        for (const ui::LaidOutPage &p : doc.pages) {
            for (const ui::LaidOutText &t : p.texts)
                QVERIFY2(t.rect.right() <= right + 0.5, qPrintable(t.text));
        }
    }

    // Purchases, sales and stock of the selected goods: none selected gives an empty list;
    // 选择商品 toggles from the keyboard, and re-runs on the same period and warehouse even
    // after 库存明细 overwrote Param3.
    void selectedGoodsStatistics()
    {
        // Purchase of 10 at 6 is 60; a sale of 4 at 4 is 16 against a cost of 4 × 5 = 20, a margin
        // of -4, leaving 6 in stock.
        save(1, "SP02", 10, 6, QDate(2024, 3, 5));
        save(4, "SP02", 4, 4, QDate(2024, 3, 6));  // at 4, costing 5: a loss

        // Opened with mode 2, the window is expected to show 选择商品 and to list nothing until goods
        // are chosen.
        core::shared().OpenMode = 2;
        Printed<Tjxctj> w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.button(QStringLiteral("选择商品"))->isVisible());
        QCOMPARE(w.grid()->shownRowCount(), 0);
        // The status line tells how goods are chosen while none are.
        QCOMPARE(w.statusHint()->text(), Tjxctj::NoGoodsChosenHint);
        // Each footer is empty, as a zero total is shown blank.
        for (const char *f : {"jh1", "jhje1", "xs1", "xsje1", "cbje", "ml", "kcsl", "kcje"})
            QCOMPARE(w.grid()->footerText(QLatin1String(f)), QString());  // 0 shows empty

        choosePeriod(QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("CK001"),
                     QStringLiteral("总仓"));
        w.button(QStringLiteral("期间"))->click();
        QCOMPARE(w.warehouseLabel()->text(), QStringLiteral("仓库：总仓"));

        // SP02 (second row) toggled by Enter, then SP03 twice by 显示: one write each.
        ledgertest::onNextModal<Txzsp>([](Txzsp *d) {
            QTest::keyClick(d->grid()->view(), Qt::Key_Down);
            QTest::keyClick(d->grid()->view(), Qt::Key_Return);
            QTest::keyClick(d->grid()->view(), Qt::Key_Down);
            d->toggleCurrent();
            d->toggleCurrent();
            uitest::saveShot(d, QStringLiteral("Txzsp"));
            QTest::keyClick(d->grid()->view(), Qt::Key_Escape);
        });
        w.button(QStringLiteral("选择商品"))->click();
        // selected reads the check from the database, so this proves the choice was written, not
        // only shown.
        QCOMPARE(selected(), QStringList{"SP02"});
        QCOMPARE(shownRows(w, {"spbm", "jh1", "jhje1", "jhjj", "xs1", "xsje1", "cbje", "ml", "kcsl"}),
                 QStringList{"SP02 10 60 6 4 16 20 -4 6"});
        // The stock amount column stays hidden while a single warehouse is chosen.
        QVERIFY(!w.grid()->isColumnVisible(QStringLiteral("kcje")));
        QCOMPARE(w.statusHint()->text(), QStringLiteral("提示：请在本界面尝试点击鼠标右键。"));
        uitest::saveShot(&w, QStringLiteral("Tjxctj"));

        Recorder ledger(QStringLiteral("Tkcmxz"));
        // 库存明细 writes the current goods item into Param3, which the next run must not mistake for
        // its warehouse.
        w.button(QStringLiteral("库存明细"))->click();
        QCOMPARE(ledger.seen.at(0).at(3), QStringLiteral("SP02"));
        // Clearing every choice and closing must re-run with the kept period and warehouse, giving
        // no rows and the no-goods hint again.
        ledgertest::onNextModal<Txzsp>([](Txzsp *d) {
            d->clearAll();
            d->close();
        });
        w.button(QStringLiteral("选择商品"))->click();
        QCOMPARE(selected(), QStringList());
        QCOMPARE(w.warehouseLabel()->text(), QStringLiteral("仓库：总仓"));
        QCOMPARE(w.windowTitle(), QStringLiteral("商品进销存统计 期间2024-03-01至2024-03-31"));
        QCOMPARE(w.grid()->shownRowCount(), 0);
        QCOMPARE(w.statusHint()->text(), Tjxctj::NoGoodsChosenHint);
        w.button(QStringLiteral("打印预览"))->click();
        // The warehouse variant of the print key, with the subtitle and period as its two
        // variables.
        QCOMPARE(w.key, QStringLiteral("jxctjck"));
        QCOMPARE(w.vars, (QStringList{"小标题=仓库：总仓", "期间=期间2024-03-01至2024-03-31"}));
    }

    // The goods selection by mouse: a click toggles the row clicked, a double click toggles
    // it once; a write the database refuses leaves the check as it was, with the error
    // shown.
    void goodsSelectionByMouseAndRefusedWrite()
    {
        db::Connection &c = m_account.conn();
        // A trigger that refuses any update of SP03 is created in each backend's own syntax:
        // PostgreSQL needs a function and a trigger calling it, the other backend raises inline.
        if (c.backend() == db::Backend::Postgres) {
            c.execute(QStringLiteral(
                "CREATE FUNCTION refuse_sp03() RETURNS trigger AS $$ BEGIN "
                "RAISE EXCEPTION 'SP03 is locked'; END $$ LANGUAGE plpgsql"));
            c.execute(QStringLiteral("CREATE TRIGGER refuse_sp03 BEFORE UPDATE ON spbm FOR EACH "
                                     "ROW WHEN (NEW.spbm = 'SP03') EXECUTE FUNCTION "
                                     "refuse_sp03()"));
        } else {
            c.execute(QStringLiteral("CREATE TRIGGER refuse_sp03 BEFORE UPDATE ON spbm "
                                     "WHEN NEW.spbm = 'SP03' BEGIN "
                                     "SELECT RAISE(ABORT, 'SP03 is locked'); END"));
        }
        // Records message boxes instead of showing them, so the refused write can be inspected.
        testsupport::ScriptedPrompts prompts;
        Txzsp d(c);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QAbstractItemView *view = d.grid()->view();
        // Centre of the first cell of a shown row, in viewport coordinates.
        const auto cellOf = [&](int row) {
            return view->visualRect(view->model()->index(row, 0)).center();
        };
        // Reads the check value the grid model holds for a shown row, mapped through sourceRow, so
        // it tests what is displayed rather than what is stored.
        const auto shownCheck = [&](int row) {
            const ui::GridModel *m = d.grid()->gridModel();
            return m->value(d.grid()->sourceRow(row), QStringLiteral("tjbz")).toInt();
        };

        // A single click on row 1 toggles SP02 on, with no other row touched.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellOf(1));
        QCOMPARE(selected(), QStringList{"SP02"});
        // A double click as the window system delivers it: press, release, double click,
        // release.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellOf(0));
        QMouseEvent dbl(QEvent::MouseButtonDblClick, cellOf(0),
                        view->viewport()->mapToGlobal(cellOf(0)), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dbl);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cellOf(0));
        QCOMPARE(selected(), (QStringList{"SP01", "SP02"}));
        QCOMPARE(shownCheck(0), 1);
        QVERIFY(prompts.entries().isEmpty());

        // The click on SP03 hits the trigger: stored choices and the shown check stay as they
        // were, and exactly one prompt appears.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellOf(2));
        QCOMPARE(selected(), (QStringList{"SP01", "SP02"}));
        QCOMPARE(shownCheck(2), 0);
        QCOMPARE(prompts.entries().size(), 1);
        // The database's own words are the box's details.
        QCOMPARE(prompts.lastText(), db::GeneralFailureSentence);
        QVERIFY(prompts.entries().last().details.contains(QStringLiteral("SP03 is locked")));
        d.close();
    }

    // The sales per warehouse: a column per warehouse (one added shows at the next run),
    // a return above the sales negative, settlements in 委托代销; 只显示不为0 after every
    // run; 明细 hands the goods, the period and the picked warehouse; 表格预览.
    void salesDistribution()
    {
        // A sale of 5 from CK001, a transfer of 10 into CK002, a return of 2 against CK002, and
        // two documents of types 28 and 29 that the expected row shows as 2 in the 委托代销 column.
        save(4, "SP01", 5, 20, QDate(2024, 4, 1));
        save(14, "SP01", 10, 5, QDate(2024, 4, 1), QStringLiteral("CK002"));
        save(5, "SP01", 2, 20, QDate(2024, 4, 2), {}, QStringLiteral("CK002"));
        save(28, "SP01", 6, 8, QDate(2024, 4, 3));
        save(29, "SP01", 2, 9, QDate(2024, 4, 4));

        PreviewedSales w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("商品销售分布 期间2024-03-21至2024-04-20"));
        // The zero box starts ticked, so only SP01 is listed at first.
        QVERIFY(w.nonZeroBox()->isChecked());
        const QStringList fields{"bm", "hj", "wtjs", "bCK001", "bCK002"};
        // The return shows as -2 in CK002's column and its footer, against 5 in CK001.
        QCOMPARE(shownRows(w, fields), QStringList{"SP01 5 2 5 -2"});
        QCOMPARE(w.grid()->gridModel()->caption(w.grid()->gridModel()->columnOf("bCK002")),
                 QStringLiteral("门店"));
        QCOMPARE(w.grid()->footerText(QStringLiteral("bCK002")), QStringLiteral("-2"));
        // Unticking the box lists all three goods.
        w.nonZeroBox()->click();
        QCOMPARE(w.grid()->shownRowCount(), 3);
        uitest::saveShot(&w, QStringLiteral("Tspxsckfb"));

        w.button(QStringLiteral("表格预览"))->click();
        QVERIFY(w.pages >= 1);
        QVERIFY(w.text.contains(QStringLiteral("第1页")));
        QVERIFY(w.text.contains(QStringLiteral("商品销售分布")));
        // The print date uses the real current date, not the window's fixed clock.
        QVERIFY(w.text.contains(QStringLiteral("打印日期：")
                                + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QVERIFY(w.text.contains(QStringLiteral("门店")));

        // The warehouse picker is answered with CK002, and the detail window's parameters are
        // recorded on open.
        FakeWindow picker(QStringLiteral("Tckbmcx"));
        picker.answer({QStringLiteral("CK002"), QStringLiteral("门店")});
        Recorder lines(QStringLiteral("Tjhxsmx"));
        w.button(QStringLiteral("明细"))->click();
        QCOMPARE(picker.seen().at(0).param1, QString());
        // Open mode 2, the window's period, an empty Param3, the goods item in Param4 and the
        // picked warehouse in Param5.
        QCOMPARE(lines.seen.at(0),
                 (QStringList{"2", "2024-03-21", "2024-04-20", "", "SP01", "CK002", "", ""}));

        // A warehouse added after the first run gets its own named, visible column at reload, and
        // the zero box is ticked again.
        m_account.conn().execute(
            QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK003', '外仓')"));
        w.reload();
        QVERIFY(w.nonZeroBox()->isChecked());
        QCOMPARE(w.grid()->gridModel()->caption(w.grid()->gridModel()->columnOf("bCK003")),
                 QStringLiteral("外仓"));
        QVERIFY(w.grid()->isColumnVisible(QStringLiteral("bCK003")));
    }

    // 过滤 then 期间: the run forgets 过滤's filter. The movement statistics' combo on 全部
    // lists every goods item again, the sales distribution's zero box the goods sold.
    void filterThenPeriod()
    {
        // One in-period sale of 2 for SP01 makes it the only goods item with sales.
        save(4, "SP01", 2, 20, QDate(2024, 4, 10));
        {
            Printed<Tqnjxctj> w(m_account.conn());
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QCOMPARE(shownRows(w, {"spbm"}), (QStringList{"SP01", "SP02", "SP03"}));
            // The goods filter is answered with SP02 before 过滤 opens it.
            ledgertest::answerGoodsFilter(QStringLiteral("SP02"));
            w.button(QStringLiteral("过滤"))->click();
            QCOMPARE(shownRows(w, {"spbm"}), QStringList{"SP02"});
            ledgertest::typePeriod<Txzrq4>(QStringLiteral("2024-04-01"),
                                           QStringLiteral("2024-04-30"));
            w.button(QStringLiteral("期间"))->click();
            // After 期间 the display combo is back on 全部 and all goods are listed again, with only
            // SP01's sale in xsd.
            QCOMPARE(w.windowTitle(), QStringLiteral("商品进销存统计 期间2024-04-01至2024-04-30"));
            QCOMPARE(w.displayFilter()->currentText(), QStringLiteral("全部"));
            QCOMPARE(shownRows(w, {"spbm", "xsd"}), (QStringList{"SP01 2", "SP02 ", "SP03 "}));
        }

        PreviewedSales w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(shownRows(w, {"bm", "hj"}), QStringList{"SP01 2"});
        // 过滤 takes the zero filter's place while the box keeps its tick.
        ledgertest::answerGoodsFilter(QStringLiteral("SP02"));
        w.button(QStringLiteral("过滤"))->click();
        QVERIFY(w.nonZeroBox()->isChecked());
        // The tick stays, but the goods filter decides the rows, so SP02 is shown with an empty
        // total.
        QCOMPARE(shownRows(w, {"bm", "hj"}), QStringList{"SP02 "});
        ledgertest::typePeriod<ui::Txzrq>(QStringLiteral("2024-04-01"),
                                          QStringLiteral("2024-04-30"));
        w.button(QStringLiteral("期间"))->click();
        QCOMPARE(w.windowTitle(), QStringLiteral("商品销售分布 期间2024-04-01至2024-04-30"));
        // After 期间 the filter is gone and the ticked box again keeps only the goods sold.
        QCOMPARE(shownRows(w, {"bm", "hj"}), QStringList{"SP01 2"});
    }

    // Today's stock per warehouse, with its print key.
    void stockDistribution()
    {
        // Moving 30 of SP01's 100 into CK002 leaves 70 in CK001, a total of 100.
        save(14, "SP01", 30, 5, QDate(2024, 4, 1), QStringLiteral("CK002"));
        Printed<Tspckfb> w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("商品各仓库分布"));
        QCOMPARE(shownRows(w, {"bm", "hj", "bCK001", "bCK002"}), QStringList{"SP01 100 70 30"});
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.key, QStringLiteral("spckfb"));
        // This window hands no print variables.
        QCOMPARE(w.vars, QStringList());

        // 过滤 on the goods under their aliases bm and mc: a quote, a percent sign and an
        // underscore in the name match themselves.
        m_account.conn().execute(QStringLiteral("UPDATE spbm SET spmc = ? WHERE spbm = 'SP02'"),
                                 {QStringLiteral("O'Neil 5%")});
        m_account.conn().execute(QStringLiteral("UPDATE spbm SET spmc = ? WHERE spbm = 'SP03'"),
                                 {QStringLiteral("O'Neil 50")});
        w.reload();
        // Unticking the zero box shows all three goods before the name filters run.
        w.nonZeroBox()->click();
        QCOMPARE(w.grid()->shownRowCount(), 3);
        const std::pair<const char *, QStringList> filters[] = {
            {"'Neil 5%", {"SP02"}}, {"5%", {"SP02"}}, {"_eil", {}}};
        for (const auto &[name, shown] : filters) {
            ledgertest::onNextModal<masterdata::forms::Tspbmgl>(
                [name](masterdata::forms::Tspbmgl *d) {
                    d->nameBox()->setFocus();
                    d->nameBox()->clear();
                    ledgertest::typeText(d->nameBox(), QString::fromLatin1(name));
                    d->okButton()->click();
                });
            w.button(QStringLiteral("过滤"))->click();
            QCOMPARE(shownRows(w, {"bm"}), shown);
        }
    }

    // Best and slow sellers: the base from the combo, a threshold typed or stepped, a base
    // change putting the threshold back to 0 and every row back.
    void sellers()
    {
        // A sale of 40 against the opening of 100 gives a ratio of 40.
        save(4, "SP01", 40, 9, QDate(2024, 4, 1));  // 40 of an opening of 100
        // Open mode 1 opens the best sellers; mode 2 later opens the same window for slow sellers.
        core::shared().OpenMode = 1;
        Printed<Tcxzxsp> w(m_account.conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("畅销商品分析 期间2024-03-21至2024-04-20"));
        QCOMPARE(w.thresholdLabel()->text(), QStringLiteral("设置大于销售比例(%)："));
        QCOMPARE(shownRows(w, {"spbm", "xs1", "js", "bl"}).first(), QStringLiteral("SP01 40 100 40"));
        w.threshold()->setFocus();
        // Three Up steps take the threshold from 0 to 30; SP01 at 40 stays above it.
        QTest::keyClick(w.threshold(), Qt::Key_Up);
        QTest::keyClick(w.threshold(), Qt::Key_Up);
        QTest::keyClick(w.threshold(), Qt::Key_Up);
        QCOMPARE(w.threshold()->value(), 30);
        QCOMPARE(shownRows(w, {"spbm"}), QStringList{"SP01"});
        uitest::saveShot(&w, QStringLiteral("Tcxzxsp"));
        // Two more steps reach 50, above every ratio, so no row is left.
        QTest::keyClick(w.threshold(), Qt::Key_Up);
        QTest::keyClick(w.threshold(), Qt::Key_Up);
        QCOMPARE(shownRows(w, {"spbm"}), QStringList());
        // A cleared threshold counts as 0; nothing above 100 or past a whole number is taken.
        QLineEdit *typed = w.threshold()->findChild<QLineEdit *>();
        typed->selectAll();
        // An emptied field counts as 0, so all three goods are back.
        QTest::keyClick(typed, Qt::Key_Delete);
        QCOMPARE(w.grid()->shownRowCount(), 3);
        QTest::keyClicks(typed, "150");
        QVERIFY(w.threshold()->value() <= 100);
        typed->selectAll();
        // The dot is not accepted, so "4.5" becomes 45, above SP01's 40, leaving no row.
        QTest::keyClicks(typed, "4.5");
        QCOMPARE(typed->text(), QStringLiteral("45"));
        QCOMPARE(shownRows(w, {"spbm"}), QStringList());

        w.baseChoice()->setFocus();
        QTest::keyClick(w.baseChoice(), Qt::Key_Down);
        // Two Down presses choose 本期购进, which resets the threshold to 0 and renames the js column;
        // SP01 had no purchases, so its ratio is 0.
        QTest::keyClick(w.baseChoice(), Qt::Key_Down);  // 本期购进
        QCOMPARE(w.threshold()->value(), 0);
        QCOMPARE(w.grid()->shownRowCount(), 3);
        QCOMPARE(w.grid()->gridModel()->caption(w.grid()->gridModel()->columnOf("js")),
                 QStringLiteral("本期购进"));
        QCOMPARE(shownRows(w, {"spbm", "bl"}).first(), QStringLiteral("SP01 0"));
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.key, QStringLiteral("cxzxsp"));
        // Title, an empty subtitle and the period are the three print variables.
        QCOMPARE(w.vars, (QStringList{"标题=畅销商品分析", "小标题=", "期间=期间2024-03-21至2024-04-20"}));
        w.close();

        core::shared().OpenMode = 2;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("滞销商品分析 期间2024-03-21至2024-04-20"));
        QCOMPARE(w.thresholdLabel()->text(), QStringLiteral("设置小于销售比例(%)："));
        // One Up step sets 10; SP02 and SP03 with ratio 0 are below it, SP01 at 40 is not.
        QTest::keyClick(w.threshold(), Qt::Key_Up);
        // Slow sellers at 10: SP02 and SP03 (base 0, ratio 0) stay, SP01 (40) goes.
        QCOMPARE(shownRows(w, {"spbm"}), (QStringList{"SP02", "SP03"}));
    }

    // Five thousand goods in the movement statistics: the display texts are made for about
    // the cells of a screen, while the footers add up every goods item as shown, and the
    // sorting, the title filter and an export of every row still see every row.
    void longStatisticsIsFormattedOnlyWhereShown()
    {
        const int added = 5000;
        // A recursive query adds goods G100001 to G105000, all costed by weighted average.
        m_account.conn().execute(QStringLiteral(
            "INSERT INTO spbm (spbm, spmc, cbsf) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "SELECT 'G' || (100000 + i), '货品' || (100000 + i), '加权平均法' FROM n"),
                                 {added});
        save(1, "G104321", 7, 3, QDate(2024, 4, 10));
        save(1, "G100002", 2, 1.5, QDate(2024, 4, 11));
        save(4, "SP01", 4, 20, QDate(2024, 4, 12));
        // The generated goods plus SP01, SP02 and SP03.
        const int count = added + 3;

        Tqnjxctj w(m_account.conn());
        ui::DataGrid *grid = w.grid();
        const ui::GridModel *model = grid->gridModel();
        // Taken before showing, so only texts made while showing and painting are counted.
        const qint64 before = model->displayTextsMade();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCoreApplication::processEvents();
        QCOMPARE(grid->shownRowCount(), count);
        const ui::GridView *view = grid->view();
        int columns = 0;
        for (int c = 0; c < model->columnCount(); ++c)
            columns += view->isColumnHidden(c) ? 0 : 1;
        QCOMPARE(columns, 56);
        // Rows that fit the viewport, plus one partly shown.
        const int screenRows = view->viewport()->height() / view->rowHeight(0) + 1;
        const qint64 made = model->displayTextsMade() - before;
        // The texts made must stay under three screens' worth of cells, not the 5003 rows times 56
        // columns.
        QVERIFY2(made < 3 * screenRows * columns, qPrintable(QString::number(made)));

        QCOMPARE(grid->footerText(QStringLiteral("spbm")), QStringLiteral("合计"));
        QCOMPARE(grid->footerText(QStringLiteral("spmc")), QString::number(count));
        // Purchases 7 + 2 = 9 worth 21 + 3 = 24; stock 100 + 7 + 2 - 4 = 105.
        QCOMPARE(grid->footerText(QStringLiteral("jhd")), QStringLiteral("9"));
        QCOMPARE(grid->footerText(QStringLiteral("jhdje")), QStringLiteral("24"));
        QCOMPARE(grid->footerText(QStringLiteral("kcsl")), QStringLiteral("105"));

        grid->view()->sortByColumn(model->columnOf(QStringLiteral("jhd")), Qt::DescendingOrder);
        // Sorting descending by purchases puts the two goods that had any first.
        QCOMPARE(shownRows(w, {"spbm", "jhd", "jhdje"}).mid(0, 2),
                 (QStringList{"G104321 7 21", "G100002 2 3"}));
        grid->view()->sortByColumn(model->columnOf(QStringLiteral("spbm")), Qt::DescendingOrder);
        QCOMPARE(shownRows(w, {"spbm"}).first(), QStringLiteral("SP03"));

        // The title filter matches case-insensitively here: "g10432" keeps G104320 to G104329, ten
        // rows, and the footers count only those.
        grid->setColumnFilter(QStringLiteral("spbm"), QStringLiteral("g10432"));
        QCOMPARE(grid->shownRowCount(), 10);
        QCOMPARE(grid->footerText(QStringLiteral("spmc")), QStringLiteral("10"));
        QCOMPARE(grid->footerText(QStringLiteral("jhd")), QStringLiteral("7"));
        grid->setColumnFilter(QStringLiteral("spbm"), QString());

        QTemporaryDir dir;
        const QStringList exported =
            ledgertest::exportedLines(*grid, dir.filePath(QStringLiteral("all")));
        // Two lines beyond the rows, the last being the footer with 合计 and the full goods count.
        QCOMPARE(exported.size(), count + 2);
        QCOMPARE(exported.last().split('\t').mid(0, 2),
                 (QStringList{QStringLiteral("合计"), QString::number(count)}));
        const QStringList line = exported.filter(QStringLiteral("G104321\t")).value(0).split('\t');
        // Code, name, two empty fields, then purchase quantity 7 and amount 21.
        QCOMPARE(line.mid(0, 6),
                 (QStringList{"G104321", "货品104321", "", "", "7", "21"}));
    }

private:
    QStringList selected()
    {
        QStringList out;
        // The selection is read from the stored check, sorted by code.
        db::Rows q = m_account.conn().exec(
            QStringLiteral("SELECT spbm FROM spbm WHERE tjbz <> 0 ORDER BY spbm"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // A document of one line dated `day`: trade documents for CT001 from CK001 (or
    // `ckbm`), stock documents into `ckbm2` where they have a second warehouse.
    qint64 save(int djlx, const char *spbm, double sl, double dj, const QDate &day,
                const QString &ckbm2 = {}, const QString &ckbm = {})
    {
        documents::DocumentSettings settings;
        // The business date and the document date are both the given day, so documents land in the
        // period the test chooses.
        settings.businessDate = day;
        settings.operatorName = QStringLiteral("张三");
        documents::DocumentService service(m_account.conn(), settings);
        documents::Document doc = service.newDocument(djlx);
        doc.header.dwbm = QStringLiteral("CT001");
        // Trade documents default to CK001; a returned or moved line can name another first
        // warehouse.
        doc.header.ckbm = ckbm.isEmpty() ? QStringLiteral("CK001") : ckbm;
        doc.header.xjyhbm = QStringLiteral("YH001");
        doc.header.rq = day;
        // Only stock documents that need a second warehouse get one, stored under the stock
        // policies' key.
        if (!ckbm2.isEmpty())
            doc.header.extra.insert(stockdocs::SecondWarehouse, ckbm2);
        documents::DocumentLine line;
        line.spbm = QString::fromLatin1(spbm);
        line.sl = sl;
        line.dj = dj;
        // A discount factor of 1 means no discount, and every line costs 5 per unit.
        line.zk = 1;
        line.cbjj = 5;
        // Document types from 9 up are recalculated as stock lines; lower types as trade lines
        // with amounts shown to at most two decimals.
        if (djlx >= 9)
            documents::recalcStockLine(line);
        else
            documents::recalcLine(line, QStringLiteral("0.##"));
        doc.lines << line;
        // A failed check only logs a warning; the save is still attempted, and its id is returned
        // even when it fails.
        const auto failure = service.check(doc);
        if (failure)
            qWarning() << failure->message;
        const documents::SaveResult r = service.save(doc);
        if (!r.saved())
            qWarning() << r.message;
        return r.id;
    }

    uitest::AccountHolder m_account;
    bool m_open = false;
};

JXC_QTEST(StockStatisticsWindowsTest)

#include "stock_statistics_windows_test.moc"
