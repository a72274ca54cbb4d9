/*
 * Drives the trade statistics windows, their drill-downs and their print hand-offs against a
 * PostgreSQL test account, one scenario per test slot. Each slot saves documents or orders through
 * the document service, puts an opening mode and kind into the shared state, shows a window, and
 * compares the shown rows, footers, titles and the print hand-off string. The period dialog and
 * printing are replaced by overrides that take scripted answers and record the print key and
 * variables, while FakeWindow instances catch the drill-downs by window name. init seeds the
 * reference tables and the stock and fixes the clock at 2024-03-20; cleanup clears the hand-off
 * params and requires an empty invariant report.
 */
#include "core/balance_postings.h"
#include "support/account_fixture.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/period_dialogs.h"
#include "statistics/forms/category_sales_windows.h"
#include "statistics/forms/order_statistics_windows.h"
#include "statistics/forms/trade_statistics_windows.h"
#include "stockdocs/stock_policies.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/period_dialog.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"
#include "print_capture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace statistics::forms;
using ledgers::forms::QueryWindow;
using ledgertest::FakeWindow;

namespace {

using ledgertest::shownRows;

// Goods codes matching the spbm rows inserted in init, so saved lines and expected rows refer to
// the same items.
const QString Pencil = QStringLiteral("SP01");
const QString Pen = QStringLiteral("SP02");

// What 打印预览 handed to the print dialog: "key|name=value|…".
QString printHandOff()
{
    // Reads the print form key and the variable count, names and values from the shared state as
    // the window left them, so the string reflects exactly what was handed on.
    const core::SharedState &s = core::shared();
    QString text = s.PrintFormKey;
    // Variables are joined in index order, so a window that hands them in another order produces a
    // different string and fails the comparison.
    for (int i = 0; i < s.PrintVarCount; ++i)
        text += QLatin1Char('|') + s.PrintVarNames[size_t(i)] + QLatin1Char('=')
                + s.PrintVarValues[size_t(i)];
    return text;
}

// A window with the period dialog scripted: each showing of 期间 takes the next answer
// (Result1 … Result7) or cancels when none is left; prints are recorded.
template<typename Window>
struct Scripted : Window
{
    using Window::Window;
    // Each entry is one dialog answer of up to seven strings; entries are consumed front first.
    QList<QStringList> answers;
    // Holds the last print hand-off; it stays empty if 打印预览 never reaches runPrint.
    QString printed;
    // Replaces the real dialog: with no scripted answer left it reports a cancel, otherwise it
    // fills Result1 to Result7 from the next entry.
    bool runPeriodDialog(ui::Txzrq &) override
    {
        core::SharedState &s = core::shared();
        if (answers.isEmpty()) {
            // A cancel also resets DialogResult, so a value left over from an earlier answer
            // cannot be taken for this one.
            s.DialogResult = 0;
            return false;
        }
        const QStringList a = answers.takeFirst();
        s.DialogResult = 3;
        // QStringList::value returns an empty string past the end, so a shorter answer leaves the
        // remaining results empty rather than failing.
        s.Result1 = a.value(0);
        s.Result2 = a.value(1);
        s.Result3 = a.value(2);
        s.Result4 = a.value(3);
        s.Result5 = a.value(4);
        s.Result6 = a.value(5);
        s.Result7 = a.value(6);
        return true;
    }
    void runPrint() override
    {
        printed = printHandOff();
    }
};
using ScriptedStatistics = Scripted<Tdwjhtj>;

// Only printing is overridden here, because the detail test hands its period through the params
// directly and never shows the period dialog.
struct PrintedDetail : Tjhxsmx
{
    using Tjhxsmx::Tjhxsmx;
    QString printed;
    void runPrint() override
    {
        printed = printHandOff();
    }
};

} // namespace

class TradeStatisticsWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each slot starts from a freshly opened account with the same reference rows, so the tests do
    // not depend on one another's documents.
    void init()
    {
        m_open = m_account.open();
        // Without a configured server every slot is skipped, and m_open stays false so cleanup
        // skips the invariant check.
        if (!m_open)
            QSKIP("no PostgreSQL test server configured");
        stockdocs::registerStockPolicies();
        db::Connection &c = m_account.conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT001', '甲公司', 1000000)"));
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH001', '现金', 1000, 1000)"));
        c.execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC, ZZ) VALUES ('Y1', '赵六', 0)"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                 "VALUES ('SP01', '铅笔', '加权平均法')"));
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                                 "VALUES ('SP02', '钢笔', '加权平均法')"));
        // Both goods are stocked into CK001 inside one transaction that is committed before any
        // test saves a sale against them.
        db::Transaction tx(c);
        core::StockIn(c, Pencil, QStringLiteral("CK001"), {}, {}, 5, 1000);
        core::StockIn(c, Pen, QStringLiteral("CK001"), {}, {}, 5, 1000);
        tx.commit();
        core::SharedState &s = core::shared();
        s.PeriodHandOff = false;
        // The fixed day makes "the last 30 days" run from 2024-02-19 to 2024-03-20: twenty days
        // back reach 2024-02-29 in a leap year, and ten more reach 2024-02-19, as every default
        // title expects.
        QueryWindow::setClock([] { return QDate(2024, 3, 20); });
    }
    void cleanup()
    {
        // Restores the real clock so later test classes do not see the fixed day.
        QueryWindow::setClock(nullptr);
        // The filters the windows handed on or took from the period dialog stay in the shared
        // state: the tests after these start without them, as the menu's commands would.
        core::SharedState &s = core::shared();
        s.Param3 = s.Param4 = s.Param5 = s.Param6 = s.Param7 = QString();
        if (m_open) {
            // The joined report is compared with an empty string, so any invariant broken by a
            // test's documents is printed in the failure message.
            QCOMPARE(documents::checkInvariants(m_account.conn()).join(QLatin1Char('\n')),
                     QString());
        }
        // Closing and clearing m_open happen even after a skipped init, so the next init starts
        // from a closed account.
        m_account.close();
        m_open = false;
    }

    // Sales per goods over the last 30 days: a return of 3 and a sale of 5 give 2; a row
    // netting to 0 is hidden while "只显示数量不为0" is ticked and shown when unticked;
    // Enter hands the row's goods and the period to the drill-down in mode 2.
    void goodsSalesAndDrillDown()
    {
        // Types 4 and 5 are saved as sale and return documents: the pencil nets 5 − 3 = 2 at price
        // 10, giving 20, and the pen nets 2 − 2 = 0.
        save(4, Pencil, 5, 10, QDate(2024, 3, 5));
        save(5, Pencil, 3, 10, QDate(2024, 3, 6));
        save(4, Pen, 2, 30, QDate(2024, 3, 7));
        save(5, Pen, 2, 30, QDate(2024, 3, 8));
        // The 2024-01-08 sale falls before 2024-02-19, so it must not add to the pen's net 0.
        save(4, Pen, 9, 30, QDate(2024, 1, 8));  // before the last 30 days

        ScriptedStatistics w(m_account.conn());
        // Mode 1 with kind 2 opens the goods statistic; the test expects the default period and a
        // ticked zero box without any dialog answer.
        open(w, 1, 2);
        QCOMPARE(w.windowTitle(), QStringLiteral("销售统计 期间2024-02-19至2024-03-20"));
        QVERIFY(w.nonZeroBox()->isChecked());
        const QStringList fields{"bm", "jhsl", "jhjj", "jhje", "se", "hsje"};
        // The empty fifth field is se, which stays blank here while hsje repeats jhje.
        QCOMPARE(shownRows(w, fields), QStringList{"SP01 2 10 20  20"});
        QCOMPARE(w.grid()->footerText("bm"), QStringLiteral("合计"));
        // Unticking brings back the pen's zero row with every figure blank; ticking again restores
        // the single row before the drill-down.
        w.nonZeroBox()->click();
        QCOMPARE(shownRows(w, fields), (QStringList{"SP01 2 10 20  20", "SP02     "}));
        w.nonZeroBox()->click();
        uitest::saveShot(&w, QStringLiteral("Tdwjhtj"));

        FakeWindow detail(QStringLiteral("Tjhxsmx"));
        QString goods;
        // The hook runs when the drill-down opens, so it captures Param4 as it was handed at that
        // moment.
        detail.onOpen([&goods] { goods = core::shared().Param4; });
        // Return on the current row, the pencil row, opens the drill-down, which must receive mode
        // 2 and the period's two dates.
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QCOMPARE(detail.seen().size(), 1);
        QCOMPARE(detail.seen().at(0).openMode, 2);
        QCOMPARE(detail.seen().at(0).param1, QStringLiteral("2024-02-19"));
        QCOMPARE(detail.seen().at(0).param2, QStringLiteral("2024-03-20"));
        QCOMPARE(goods, Pencil);

        w.button(QStringLiteral("打印预览"))->click();
        // The key, title, period, type and subtitle must arrive in this order with an empty
        // subtitle, because no filter is set.
        QCOMPARE(w.printed, QStringLiteral("dwjhtj|标题=销售|期间=期间2024-02-19至2024-03-20|"
                                           "类型=商品|小标题="));
    }

    // A statistic whose read fails midway shows neither what it showed before nor the part
    // of the new answer read so far: no rows, no sums, no figure to export; the database's
    // error is told once. 期间 read again whole shows every figure again.
    void aReadFailingMidwayShowsNoOldOrPartialRows()
    {
        // Two sales give two rows: 5 at 10 = 50 and 2 at 30 = 60, so the sums are 7 and 110 and
        // the mc footer gives 2 for the two rows.
        save(4, Pencil, 5, 10, QDate(2024, 3, 5));
        save(4, Pen, 2, 30, QDate(2024, 3, 7));
        testsupport::ScriptedPrompts prompts;
        ScriptedStatistics w(m_account.conn());
        const QStringList period{"2024-02-19", "2024-03-20", "", "", "", "", ""};
        // Two answers with the same period are scripted: one for the failing read and one for the
        // rereading after the failure is lifted.
        w.answers << period << period;
        // The first showing uses the default period, which equals the scripted one, so the figures
        // read here are the ones expected back at the end.
        open(w, 1, 2);
        const QStringList fields{"bm", "jhsl", "hsje"};
        const QStringList figures = shownRows(w, fields);
        QCOMPARE(figures, (QStringList{"SP01 5 50", "SP02 2 60"}));
        const QStringList sums{"jhsl", "jhje", "hsje", "mc"};
        QStringList footer;
        for (const QString &f : sums)
            footer << w.grid()->footerText(f);
        QCOMPARE(footer, (QStringList{"7", "110", "110", "2"}));
        // The export goes to a temporary directory that is removed at the end of the test.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("statistic.txt"));
        QPushButton *periodButton = w.button(QStringLiteral("期间"));
        {
            // The second goods item's name cannot be read: the goods list fails midway.
            const testsupport::FailingRows broken(m_account.conn(), QStringLiteral("spbm"),
                                                  QStringLiteral("spmc"),
                                                  QStringLiteral("spbm = 'SP02'"));
            // Focus and Space press the 期间 button the way a keyboard user would, so the failing
            // read runs through the button's own handler.
            periodButton->setFocus();
            QTest::keyClick(periodButton, Qt::Key_Space);
            // Exactly one prompt means the database error is reported once and not once per failed
            // row.
            QCOMPARE(prompts.entries().size(), 1);
            QVERIFY(!prompts.lastText().isEmpty());
            QCOMPARE(w.grid()->shownRowCount(), 0);
            for (const QString &f : sums)
                QVERIFY2(w.grid()->footerText(f).isEmpty(), qPrintable(f));
            // The 合计 label survives while the sums are empty, so the footer is cleared value by
            // value and not removed as a whole.
            QCOMPARE(w.grid()->footerText(QStringLiteral("bm")), QStringLiteral("合计"));
            // One exported line means only the column titles remain, with no stale or partial
            // rows.
            QCOMPARE(ledgertest::exportedLines(*w.grid(), file).size(), 1);  // the titles
            // The zero box runs over no rows of the answer before either.
            w.nonZeroBox()->click();
            QCOMPARE(w.grid()->shownRowCount(), 0);
        }
        // Once the scope ends the FailingRows guard is gone, so this read sees the whole goods
        // list.
        QTest::keyClick(periodButton, Qt::Key_Space);
        // The count stays at 1: a successful read adds no prompt.
        QCOMPARE(prompts.entries().size(), 1);
        QCOMPARE(shownRows(w, fields), figures);
        QStringList again;
        for (const QString &f : sums)
            again << w.grid()->footerText(f);
        QCOMPARE(again, footer);
        // Four lines: the titles, the two goods rows and 合计.
        QCOMPARE(ledgertest::exportedLines(*w.grid(), file).size(), 4);  // titles, rows, 合计
    }

    // 过滤 takes the zero filter's place while the box keeps its tick, so a goods item that
    // nets to 0 comes back; the box changed takes 过滤's place again; 期间 forgets 过滤.
    void filterTakesTheZeroFiltersPlace()
    {
        // The pen nets 2 − 2 = 0 and is hidden by the ticked box, while the pencil nets 5.
        save(4, Pencil, 5, 10, QDate(2024, 3, 5));
        save(4, Pen, 2, 30, QDate(2024, 3, 7));
        save(5, Pen, 2, 30, QDate(2024, 3, 8));
        ScriptedStatistics w(m_account.conn());
        w.answers << QStringList{"2024-02-19", "2024-03-20", "", "", "", "", ""};
        open(w, 1, 2);
        const QStringList fields{"bm", "jhsl"};
        QCOMPARE(shownRows(w, fields), QStringList{"SP01 5"});
        // The lowercase code is answered first, and the result must still show SP02.
        ledgertest::answerGoodsFilter(QStringLiteral("sp02"));
        w.button(QStringLiteral("过滤"))->click();
        QVERIFY(w.nonZeroBox()->isChecked());
        // Under 过滤 only the filtered goods item appears, even though it nets to 0 and the box
        // stays ticked.
        QCOMPARE(shownRows(w, fields), QStringList{"SP02 "});
        w.nonZeroBox()->click();
        QCOMPARE(shownRows(w, fields), (QStringList{"SP01 5", "SP02 "}));
        // Any change to the box, even back to ticked, ends 过滤 and restores the zero filter.
        w.nonZeroBox()->click();
        QCOMPARE(shownRows(w, fields), QStringList{"SP01 5"});

        ledgertest::answerGoodsFilter(QStringLiteral("SP02"));
        w.button(QStringLiteral("过滤"))->click();
        QCOMPARE(shownRows(w, fields), QStringList{"SP02 "});
        // No answer is scripted here, so 期间 sees a cancel; 过滤 must still be dropped and the box
        // ticked, leaving only the pencil.
        w.button(QStringLiteral("期间"))->click();
        QVERIFY(w.nonZeroBox()->isChecked());
        QCOMPARE(shownRows(w, fields), QStringList{"SP01 5"});
    }

    // 商品销售统计 and 仓库销售统计 print with their title, the period once and the columns
    // shown with the footer's sums; the internal columns stay out.
    void salesStatisticsPrintout()
    {
        save(4, Pencil, 5, 10, QDate(2024, 3, 5));
        save(4, Pen, 2, 30, QDate(2024, 3, 7));
        // Each case pairs an opening mode with the title and a row label the printout must
        // contain: the goods name for mode 1 and the warehouse name for mode 3.
        const struct
        {
            int mode;
            const char *title;
            const char *row;
        } cases[] = {{1, "商品销售统计", "铅笔"}, {3, "仓库销售统计", "总仓"}};
        for (const auto &c : cases) {
            ledgertest::PrintCapture<Tdwjhtj> w(m_account.conn());
            // The shot name includes the mode so the two printouts are saved separately.
            w.shot = QStringLiteral("print_dwjhtj_%1").arg(c.mode);
            open(w, c.mode, 2);
            w.button(QStringLiteral("打印预览"))->click();
            const QStringList lines = w.report.text().split(QLatin1Char('\n'));
            QVERIFY2(lines.contains(QString::fromUtf8(c.title)), c.title);
            QVERIFY2(lines.contains(QString::fromUtf8(c.row)), c.row);
            // The period line must appear exactly once, not repeated per page or block.
            QCOMPARE(lines.count(QStringLiteral("期间2024-02-19至2024-03-20")), 1);
            QVERIFY(lines.contains(QStringLiteral("合计")));
            QVERIFY(lines.contains(w.grid()->footerText(QStringLiteral("hsje"))));
            // printedAsShown returns one message per difference between the printout and the grid;
            // an empty list is required.
            const QStringList faults = ledgertest::printedAsShown(w, w.report);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
            // Internal columns must not appear as their own lines in the printout.
            for (const char *field : {"bm1", "spgg", "spxh", "spcd", "sptm", "fl", "id"})
                QVERIFY2(!lines.contains(QString::fromLatin1(field)), field);
        }
    }

    // 期间 takes the dialog's period and filters and names them; the next opening starts
    // again on the last 30 days without filters. Title clicks sort descending, ascending,
    // descending.
    void periodFiltersAndSort()
    {
        // The January pencil sale lies outside the default 30 days but inside the scripted Jan 1
        // to Mar 31 period, so the pencil shows 2 first and 5 + 2 = 7 after 期间.
        save(4, Pencil, 5, 10, QDate(2024, 1, 5));
        save(4, Pen, 1, 30, QDate(2024, 3, 5));
        save(4, Pencil, 2, 10, QDate(2024, 3, 6));
        {
            ScriptedStatistics w(m_account.conn());
            // Only the dates and the partner CT001 are scripted; the partner's name 甲公司 must
            // appear in the filter label.
            w.answers << QStringList{"2024-01-01", "2024-03-31", "CT001", "", "", "", ""};
            open(w, 1, 2);
            QCOMPARE(shownRows(w, {"bm", "jhsl"}), (QStringList{"SP01 2", "SP02 1"}));
            w.button(QStringLiteral("期间"))->click();
            QCOMPARE(w.windowTitle(), QStringLiteral("销售统计 期间2024-01-01至2024-03-31"));
            QCOMPARE(w.filterLabel()->text(), QStringLiteral("  单位：甲公司"));
            QCOMPARE(shownRows(w, {"bm", "jhsl"}), (QStringList{"SP01 7", "SP02 1"}));

            QHeaderView *header = w.grid()->view()->horizontalHeader();
            const int column = w.grid()->gridModel()->columnOf(QStringLiteral("jhsl"));
            QStringList orders;
            // Three clicks on the jhsl header: with 7 against 1, descending gives SP01,SP02,
            // ascending gives SP02,SP01, then descending again.
            for (int i = 0; i < 3; ++i) {
                // The click lands 4 pixels inside the section, so it hits the jhsl title and not
                // the boundary with its neighbour.
                const int x = header->sectionViewportPosition(column) + 4;
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 4));
                orders << shownRows(w, {"bm"}).join(QLatin1Char(','));
            }
            QCOMPARE(orders, (QStringList{"SP01,SP02", "SP02,SP01", "SP01,SP02"}));
            // The first window is closed before the second opens, so the second opening shows what
            // a fresh opening starts from.
            w.reject();
        }
        // No answers are scripted; the new window must return to the default period, with no
        // filter label and the 30-day figures.
        ScriptedStatistics again(m_account.conn());
        open(again, 1, 2);
        QCOMPARE(again.windowTitle(), QStringLiteral("销售统计 期间2024-02-19至2024-03-20"));
        QCOMPARE(again.filterLabel()->text(), QString());
        QCOMPARE(shownRows(again, {"bm", "jhsl"}), (QStringList{"SP01 2", "SP02 1"}));
    }

    // The handler dimension's "其它" collects the documents without a handler; its 明细
    // hands "其它" on.
    void handlerOther()
    {
        // Only the first sale carries handler Y1; the second has none and must be counted under
        // 其它.
        save(4, Pencil, 1, 10, QDate(2024, 3, 5), QStringLiteral("Y1"));
        save(4, Pencil, 2, 10, QDate(2024, 3, 6));
        ScriptedStatistics w(m_account.conn());
        open(w, 4, 2);
        QCOMPARE(w.grid()->view()->model()->headerData(
                     w.grid()->gridModel()->columnOf(QStringLiteral("bm")), Qt::Horizontal),
                 QVariant(QStringLiteral("员工编码")));
        // 其它 leaves mc blank, so the row reads with two spaces.
        QCOMPARE(shownRows(w, {"bm", "mc", "jhsl"}), (QStringList{"Y1 赵六 1", "其它  2"}));
        FakeWindow detail(QStringLiteral("Tjhxsmx"));
        QString handler;
        detail.onOpen([&handler] { handler = core::shared().Param6; });
        // Down moves from the Y1 row to 其它 before 明细 is pressed.
        QTest::keyClick(w.grid()->view(), Qt::Key_Down);
        w.button(QStringLiteral("明细"))->click();
        QCOMPARE(handler, QStringLiteral("其它"));
    }

    // The drill-down lists the documents of the row in id order, hides a reversal's two
    // documents with 不显示红冲 and prints.
    void detailRowsAndReversals()
    {
        // Sale 5 at 10, return 3 at 12, then a sale of 1 at 10 that is reversed on 2024-03-08,
        // adding a -1 document.
        save(4, Pencil, 5, 10, QDate(2024, 3, 5));
        save(5, Pencil, 3, 12, QDate(2024, 3, 6));
        const qint64 reversed = save(4, Pencil, 1, 10, QDate(2024, 3, 7));
        documents::DocumentService service(m_account.conn(), settingsOn(QDate(2024, 3, 8)));
        // Reversal needs administrator rights in this call, and the result must report the
        // reversing document saved.
        QVERIFY(service.reverse(reversed, testsupport::administratorRights()).saved());

        PrintedDetail w(m_account.conn());
        core::SharedState &s = core::shared();
        // The params a drill-down receives are set by hand: mode 2, March as the period, only
        // Param4 as the goods, every other filter cleared.
        s.OpenMode = 2;
        s.Param1 = QStringLiteral("2024-03-01");
        s.Param2 = QStringLiteral("2024-03-31");
        s.Param3 = s.Param5 = s.Param6 = s.Param7 = QString();
        s.Param4 = Pencil;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("销售商品明细 期间2024-03-01至2024-03-31"));
        QCOMPARE(w.filterLabel()->text(), QStringLiteral("商品：铅笔"));
        const QStringList fields{"rq", "djlx", "rksl", "cksl", "jg", "dwmc"};
        // Rows come in id order, so the reversing document dated 2024-03-08 comes last.
        QCOMPARE(shownRows(w, fields),
                 (QStringList{"2024-03-05 销售单 5  10 甲公司", "2024-03-06 销售退货单  3 12 甲公司",
                              "2024-03-07 销售单 1  10 甲公司", "2024-03-08 销售单 -1  10 甲公司"}));
        uitest::saveShot(&w, QStringLiteral("Tjhxsmx"));
        w.hideReversedBox()->click();
        // Hiding reversals drops both the reversed sale and its reversing document, leaving the
        // first sale and the return.
        QCOMPARE(w.grid()->shownRowCount(), 2);
        w.button(QStringLiteral("打印预览"))->click();
        // The type here is 销售数量 and the subtitle repeats the filter label.
        QCOMPARE(w.printed, QStringLiteral("jhxsmx|标题=销售商品明细|期间=期间2024-03-01至2024-03-31|"
                                           "类型=销售数量|小标题=商品：铅笔"));
    }

    // The sales ranking keeps a partner an opener hands it on its first showing and names
    // it; opened from the menu (no partner handed) it shows every partner. A click on 毛利
    // ranks the most profitable first; Enter hands the row and the partner to the sales
    // drill-down.
    void salesRankingHandedPartner()
    {
        // A second partner is added so that a handed partner visibly narrows the ranking to one
        // row.
        m_account.conn().execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                                "VALUES ('CT002', '乙公司', 1000000)"));
        save(4, Pencil, 2, 10, QDate(2024, 3, 5));
        // Only the pen sale goes to CT002; the pencil sale keeps the default CT001.
        save(4, Pen, 1, 30, QDate(2024, 3, 6), {}, QStringLiteral("CT002"));
        const QStringList fields{"bm", "sl", "zkje", "se", "hsje", "cbje", "lr"};
        {
            Scripted<Txsphtj> w(m_account.conn());
            core::SharedState &s = core::shared();
            // Every other param is cleared and only Param3 is set, as an opener would hand a
            // partner, before the first showing.
            s.Param4 = s.Param5 = s.Param6 = s.Param7 = QString();
            s.Param3 = QStringLiteral("CT002");
            open(w, 1, 0);
            QCOMPARE(w.windowTitle(), QStringLiteral("销售排行统计 期间2024-02-19至2024-03-20"));
            QCOMPARE(w.filterLabel()->text(), QStringLiteral("  单位：乙公司"));
            // 1 pen at 30 with cost 5 from save gives cbje 5 and lr 30 − 5 = 25; se stays blank.
            QCOMPARE(shownRows(w, fields), QStringList{"SP02 1 30  30 5 25"});
            uitest::saveShot(&w, QStringLiteral("Txsphtj"));
            FakeWindow detail(QStringLiteral("Tjhxsmx"));
            QString partner, goods;
            detail.onOpen([&] {
                partner = core::shared().Param3;
                goods = core::shared().Param4;
            });
            QTest::keyClick(w.grid()->view(), Qt::Key_Return);
            QCOMPARE(detail.seen().size(), 1);
            QCOMPARE(detail.seen().at(0).openMode, 2);
            // Both the partner and the row's goods must reach the drill-down; they are joined into
            // one string for the comparison.
            QCOMPARE(partner + QLatin1Char('/') + goods, QStringLiteral("CT002/SP02"));
            w.button(QStringLiteral("打印预览"))->click();
            QCOMPARE(w.printed, QStringLiteral("xsphtj|标题=销售排行统计|期间=期间2024-02-19至"
                                               "2024-03-20|类型=商品|小标题=  单位：乙公司"));
            w.reject();
        }
        core::SharedState &s = core::shared();
        // As the menu's commands open it: no filter handed.
        s.Param3 = s.Param4 = s.Param5 = s.Param6 = s.Param7 = QString();
        Scripted<Txsphtj> menu(m_account.conn());
        open(menu, 1, 0);
        QCOMPARE(menu.filterLabel()->text(), QString());
        // The pencil sells 2 at 10 with cost 2 × 5, giving lr 20 − 10 = 10, against 25 for the
        // pen.
        QCOMPARE(shownRows(menu, {"bm", "lr"}), (QStringList{"SP01 10", "SP02 25"}));
        QHeaderView *header = menu.grid()->view()->horizontalHeader();
        const int column = menu.grid()->gridModel()->columnOf(QStringLiteral("lr"));
        // One click on the lr header must rank the larger profit first, so SP02 moves above SP01.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 4, 4));
        QCOMPARE(shownRows(menu, {"bm", "lr"}), (QStringList{"SP02 25", "SP01 10"}));
    }

    // Order statistics: 10 ordered with 4 delivered leaves 6; the dialog's warehouse and
    // department change nothing; 明细 lists the order and 查看单据 opens the sales order
    // form on it in mode 2.
    void orderStatisticsAndDrillDown()
    {
        // A type 2 order of 10 at 5 with 4 marked delivered: dhje 50 and wdsl 10 − 4 = 6.
        const qint64 id = saveOrder(2, Pencil, 10, 5, QDate(2024, 3, 5), 4);
        // The type 1 pen order goes to the other order table and must not appear in this
        // statistic.
        saveOrder(1, Pen, 3, 7, QDate(2024, 3, 5), 0);
        Scripted<Tdwjhddtj> w(m_account.conn());
        // The scripted answer carries a warehouse CK999 and a department 99 that match nothing;
        // the rows must stay the same after 期间.
        w.answers << QStringList{"2024-03-01", "2024-03-31", "", "", "CK999", "", "99"};
        open(w, 1, 2);
        QCOMPARE(w.windowTitle(), QStringLiteral("销售订单统计 期间2024-02-19至2024-03-20"));
        const QStringList fields{"bm", "dhsl", "dhjj", "dhje", "ydsl", "wdsl"};
        QCOMPARE(shownRows(w, fields), QStringList{"SP01 10 5 50 4 6"});
        w.button(QStringLiteral("期间"))->click();
        QCOMPARE(w.windowTitle(), QStringLiteral("销售订单统计 期间2024-03-01至2024-03-31"));
        QCOMPARE(w.filterLabel()->text(), QString());
        QCOMPARE(shownRows(w, fields), QStringList{"SP01 10 5 50 4 6"});
        uitest::saveShot(&w, QStringLiteral("Tdwjhddtj"));
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.printed, QStringLiteral("dwjhddtj|标题=销售统计|期间=期间2024-03-01至"
                                           "2024-03-31|类型=商品|小标题="));

        FakeWindow orderForm(QStringLiteral("Txsdd"));
        FakeWindow detail(QStringLiteral("Tjhxsddmx"));
        QStringList listed;
        QString title, label;
        // FakeWindow stands in for the detail under its name, so the hook builds and shows a real
        // detail window itself, which reads the params the statistic handed on.
        detail.onOpen([&] {
            Tjhxsddmx d(m_account.conn());
            d.show();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            title = d.windowTitle();
            label = d.filterLabel()->text();
            listed = shownRows(d, {"djlx", "dhsl", "ydsl", "wdsl", "jg"});
            uitest::saveShot(&d, QStringLiteral("Tjhxsddmx"));
            // Return inside the detail opens the order form, which the orderForm fake records with
            // its mode and id.
            QTest::keyClick(d.grid()->view(), Qt::Key_Return);
        });
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QCOMPARE(detail.seen().size(), 1);
        QCOMPARE(detail.seen().at(0).openMode, 2);
        QCOMPARE(title, QStringLiteral("销售订单明细 期间2024-03-01至2024-03-31"));
        QCOMPARE(label, QStringLiteral("商品名称：铅笔"));
        QCOMPARE(listed, QStringList{"销售订单 10 4 6 5"});
        QCOMPARE(orderForm.seen().size(), 1);
        QCOMPARE(orderForm.seen().at(0).openMode, 2);
        // The id recorded by the fake must be the saved order's, proving the detail handed on the
        // right document.
        QCOMPARE(orderForm.seen().at(0).openId, id);
    }

    // Sales by category: a category counts its sub-categories' goods, "合计" once; a group
    // whose sales and returns cancel out is hidden while "只显示不为0" is ticked; 明细 on
    // "合计" does nothing and on "其它" shows the goods without a category.
    void categorySalesAndDetail()
    {
        db::Connection &c = m_account.conn();
        // 0101 sits under 01, and only the pencil gets category 0101; the pen has no category.
        c.execute(QStringLiteral("INSERT INTO flbm (flbm, flmc) VALUES ('01', '文具')"));
        c.execute(QStringLiteral("INSERT INTO flbm (flbm, flmc) VALUES ('0101', '笔')"));
        c.execute(QStringLiteral("UPDATE spbm SET fl = '0101' WHERE spbm = 'SP01'"));
        save(4, Pencil, 2, 10, QDate(2024, 3, 5));
        save(4, Pen, 1, 30, QDate(2024, 3, 6));
        // The pen is sold 1 and returned 1, so its group 其它 nets to 0.
        save(5, Pen, 1, 30, QDate(2024, 3, 7));

        Scripted<Tfldqtj> w(c);
        open(w, 1, 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("分类销售统计 期间2024-02-19至2024-03-20"));
        QCOMPARE(w.grid()->view()->model()->headerData(
                     w.grid()->gridModel()->columnOf(QStringLiteral("bm")), Qt::Horizontal),
                 QVariant(QStringLiteral("分类编码")));
        const QStringList fields{"bm", "mc", "sl", "zkje", "cbje", "lr"};
        // The pencil's 2 at 10 counts in both 01 and 0101 with cost 10 and profit 10, yet 合计 shows
        // 2 once, not 4.
        QCOMPARE(shownRows(w, fields),
                 (QStringList{"01 文具 2 20 10 10", "0101 笔 2 20 10 10", "合计  2 20 10 10"}));
        // Unticking the box shows the zero 其它 row between the categories and 合计.
        w.nonZeroBox()->click();
        QCOMPARE(shownRows(w, {"bm"}), (QStringList{"01", "0101", "其它", "合计"}));
        uitest::saveShot(&w, QStringLiteral("Tfldqtj"));

        FakeWindow detail(QStringLiteral("Tfldqtj1"));
        QStringList listed;
        QString title, label, printed;
        // As with the order detail, the hook opens a real category detail with a scripted print to
        // capture what it would show and print.
        detail.onOpen([&] {
            Scripted<Tfldqtj1> d(c);
            d.show();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            title = d.windowTitle();
            label = d.groupLabel()->text();
            listed = shownRows(d, {"bm", "mc", "sl", "zkje"});
            d.button(QStringLiteral("打印预览"))->click();
            printed = d.printed;
        });
        // Three Down presses from the first row reach 合计, the fourth of the four rows.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.grid()->view(), Qt::Key_Down);
        QCOMPARE(w.currentValue(QStringLiteral("bm")).toString(), QStringLiteral("合计"));
        w.button(QStringLiteral("明细"))->click();
        // 明细 on 合计 must open nothing.
        QCOMPARE(detail.seen().size(), 0);
        // Up returns to 其它, whose Return opens the detail for goods without a category.
        QTest::keyClick(w.grid()->view(), Qt::Key_Up);
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QCOMPARE(detail.seen().size(), 1);
        QCOMPARE(title, QStringLiteral("分类销售明细"));
        QCOMPARE(label, QStringLiteral("分类：其它"));
        // The pen's sale and return cancel, so its sl and zkje are blank.
        QCOMPARE(listed, QStringList{"SP02 钢笔  "});
        QCOMPARE(printed, QStringLiteral("fldqtj1|标题=分类销售明细|期间=期间2024-02-19至"
                                         "2024-03-20|类型=商品|小标题=分类：其它"));
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.printed, QStringLiteral("fldqtj|标题=分类销售统计|期间=期间2024-02-19至"
                                           "2024-03-20|类型=分类|小标题="));

        // 期间 takes the dialog's partner but not its goods: a category gathers goods.
        w.answers << QStringList{"2024-03-01", "2024-03-31", "CT001", "SP01", "", "", ""};
        // The scripted goods SP01 would keep only the pencil if applied; the rows show only the
        // partner filter took effect.
        w.button(QStringLiteral("期间"))->click();
        QCOMPARE(w.filterLabel()->text(), QStringLiteral("  单位：甲公司"));
        QCOMPARE(shownRows(w, {"bm", "sl"}), (QStringList{"01 2", "0101 2", "合计 2"}));
        // The box was unticked before 期间 and comes back ticked, so 其它 is hidden again.
        QCOMPARE(w.nonZeroBox()->isChecked(), true);
    }

    // The department roll-up: documents without a department on "其它", whose 明细 lists
    // the entity of those documents under the department texts.
    void departmentSalesDetail()
    {
        db::Connection &c = m_account.conn();
        c.execute(QStringLiteral("INSERT INTO bmbm (bmbm, bmmc) VALUES ('01', '总部')"));
        // Only the pencil sale carries department 01; the pen sale has none and must land on 其它.
        save(4, Pencil, 2, 10, QDate(2024, 3, 5), {}, QStringLiteral("CT001"), QStringLiteral("01"));
        save(4, Pen, 1, 30, QDate(2024, 3, 6));
        Scripted<Tfldqtj> w(c);
        open(w, 3, 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("部门销售统计 期间2024-02-19至2024-03-20"));
        // 合计 adds 2 + 1 = 3 pieces and 20 + 30 = 50 for zkje.
        QCOMPARE(shownRows(w, {"bm", "sl", "zkje"}),
                 (QStringList{"01 2 20", "其它 1 30", "合计 3 50"}));
        FakeWindow detail(QStringLiteral("Tfldqtj1"));
        QStringList listed;
        QString title, label;
        detail.onOpen([&] {
            Tfldqtj1 d(c);
            d.show();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            title = d.windowTitle();
            label = d.groupLabel()->text();
            listed = shownRows(d, {"bm", "sl", "zkje"});
            const int column = d.grid()->gridModel()->columnOf(QStringLiteral("bm"));
            // The bm column's header is appended so the comparison also checks it reads 部门编码 in
            // the detail.
            listed << d.grid()->view()->model()->headerData(column, Qt::Horizontal).toString();
        });
        QTest::keyClick(w.grid()->view(), Qt::Key_Down);
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QCOMPARE(title, QStringLiteral("部门销售明细"));
        QCOMPARE(label, QStringLiteral("部门：其它"));
        // For 其它 the department code is blank, giving the leading space in " 1 30".
        QCOMPARE(listed, (QStringList{" 1 30", "部门编码"}));
    }

private:
    // Each saved document gets the given business date and a fixed operator name.
    documents::DocumentSettings settingsOn(const QDate &day)
    {
        documents::DocumentSettings s;
        s.businessDate = day;
        s.operatorName = QStringLiteral("张三");
        return s;
    }
    // Saves one document of type djlx with one line at discount factor 1 and cost 5, for the
    // default partner CT001 unless another is given, from the one warehouse and cash account
    // seeded in init.
    qint64 save(int djlx, const QString &spbm, double sl, double dj, const QDate &day,
                const QString &jsr = {}, const QString &dwbm = QStringLiteral("CT001"),
                const QString &bmbm = {})
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        documents::Document doc = service.newDocument(djlx);
        doc.header.dwbm = dwbm;
        doc.header.ckbm = QStringLiteral("CK001");
        doc.header.xjyhbm = QStringLiteral("YH001");
        doc.header.jsr = jsr;
        doc.header.bmbm = bmbm;
        documents::DocumentLine line;
        line.spbm = spbm;
        line.sl = sl;
        line.dj = dj;
        line.zk = 1;
        line.cbjj = 5;
        // recalcLine derives the line's amounts from quantity, price and discount before saving,
        // so the statistics read computed amounts.
        documents::recalcLine(line, QStringLiteral("0.##"));
        doc.lines << line;
        // A failed check only logs a warning and saving is still attempted; a wrong document then
        // shows up in the row comparisons.
        const auto failure = service.check(doc);
        if (failure)
            qWarning() << failure->message;
        const documents::SaveResult r = service.save(doc);
        if (!r.saved())
            qWarning() << r.message;
        // The returned id is what reverse takes in detailRowsAndReversals.
        return r.id;
    }
    // An order of one line; `delivered` of it received or delivered so far.
    qint64 saveOrder(int type, const QString &spbm, double sl, double dj, const QDate &day,
                     double delivered)
    {
        documents::DocumentService service(m_account.conn(), settingsOn(day));
        documents::Document o = service.newOrder(type);
        o.header.dwbm = QStringLiteral("CT001");
        documents::DocumentLine line;
        line.spbm = spbm;
        line.sl = sl;
        line.dj = dj;
        line.zk = 1;
        documents::recalcLine(line, QStringLiteral("0.##"));
        o.lines << line;
        // Orders are saved with administrator rights, unlike documents, which save without a
        // rights argument.
        const documents::SaveResult r = service.saveOrder(o, testsupport::administratorRights());
        if (!r.saved())
            qWarning() << r.message;
        // The delivered quantity is written straight into jhsl of the order's row: jhdd for type
        // 1, xsdd otherwise.
        m_account.conn().execute(QStringLiteral("UPDATE %1 SET jhsl = ? WHERE id = ?")
                                     .arg(type == 1 ? QStringLiteral("jhdd")
                                                    : QStringLiteral("xsdd")),
                                 {delivered, r.id});
        return r.id;
    }
    // Mode and kind go into the shared state before showing: for Tdwjhtj, mode 1 gives the goods
    // view, 3 the warehouse view and 4 the handler view; for Tfldqtj, 1 gives categories and 3
    // departments.
    void open(QueryWindow &w, int mode, int kind)
    {
        core::SharedState &s = core::shared();
        s.OpenMode = mode;
        s.ReportKind = kind;
        w.show();
        // A window that never becomes active fails the calling test here, before its rows are
        // compared.
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    // Opened in init and closed in cleanup; every document and query in a slot goes through its
    // connection.
    uitest::AccountHolder m_account;
    // True only after a successful open, so cleanup runs the invariant check only when there is a
    // database to check.
    bool m_open = false;
};

JXC_QTEST(TradeStatisticsWindowsTest)

#include "trade_statistics_windows_test.moc"
