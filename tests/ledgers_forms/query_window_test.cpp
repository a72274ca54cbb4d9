/*
 * Tests QueryWindow through FixedRows, a subclass that serves fixed rows instead of loading them,
 * recomputes a running balance over the rows that pass the filters, and records the print hand-off
 * instead of printing. Each slot builds a window over sampleRows with ledgerConfig or listConfig,
 * shows it, and drives it with keys, clicks and modal hooks. It then compares the shown columns,
 * footers and captions, and the open requests the FakeWindows caught. init pins the shared
 * parameters to March 2024, clears PeriodHandOff and fixes the clock, so every slot starts from
 * the same period state.
 */
#include "core/document_types.h"
#include "core/formats.h"
#include "core/shared_state.h"
#include "ledgers/forms/code_chooser.h"
#include "ledgers/forms/query_window.h"
#include "masterdata/forms/goods_filter_dialog.h"
#include "ui/column_settings_dialog.h"
#include "ui/date_box.h"
#include "ui/period_dialog.h"
#include "support/qt_test_registry.h"
#include "ui/grid_footer.h"
#include "ui/grid_header.h"
#include "../ui/window_test_support.h"
#include "ledger_test_support.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace ledgers::forms;
using ledgertest::FakeWindow;

namespace {

using Row = ui::GridModel::Row;

// Column names handed to setRows, in the same order as the values of each Row in sampleRows.
// Fields that the config does not list, such as id, hcbz and dwbm, are checked to be hidden in
// showsTheRowsAsConfigured.
const QStringList Fields{"rq", "djbh", "djlx", "dwbm", "je", "ye", "id", "hcbz", "zy", "spbm",
                         "spmc"};

// A window of the frame over fixed rows: a ledger whose 余额 runs over the rows shown.
class FixedRows : public QueryWindow
{
public:
    // The rows are moved in once; every loadRows hands the same rows over again, so a reload never
    // changes the data, only the period or filters.
    FixedRows(db::Connection &conn, QueryConfig config, std::vector<Row> rows)
        : QueryWindow(conn, std::move(config))
        , m_rows(std::move(rows))
    {
    }

    // Counts loadRows calls; tests use it to tell a reload (a period change gives 2) from
    // filtering over rows already loaded (it stays 1).
    int loads = 0;
    int printed = 0;
    // Each entry is "name=value", taken from the shared print variables when runPrint runs.
    QStringList printVars;
    QString printKey;
    // Balance before the first row; with 100 the sample amounts 30, 10, -10, 20 give 130, 140,
    // 130, 150.
    double opening = 100;

protected:
    // recompute must follow setRows so that ye is filled before the first showing.
    void loadRows() override
    {
        ++loads;
        setRows(Fields, m_rows);
        recompute();
    }
    // Sums je only over passingRows, so hidden rows add nothing; with reversals hidden only XS-1
    // (30) and JH-1 (20) remain, giving 100+30=130 and then 130+20=150.
    void recompute() override
    {
        double b = opening;
        const int je = grid()->gridModel()->columnOf(QStringLiteral("je"));
        const int ye = grid()->gridModel()->columnOf(QStringLiteral("ye"));
        for (int r : passingRows()) {
            b += grid()->gridModel()->value(r, je).toDouble();
            grid()->gridModel()->setValue(r, ye, b);
        }
    }
    // Stands in for printing. It records the form key and the variable pairs that the frame left
    // in SharedState, so tests can check the hand-off.
    void runPrint() override
    {
        ++printed;
        const core::SharedState &s = core::shared();
        printKey = s.PrintFormKey;
        printVars.clear();
        // Bounded by PrintVarCount, so pairs left over from an earlier print beyond that count are
        // not read.
        for (int i = 0; i < s.PrintVarCount; ++i)
            printVars << s.PrintVarNames[size_t(i)] + QLatin1Char('=') + s.PrintVarValues[size_t(i)];
    }

private:
    std::vector<Row> m_rows;
};

// Values follow Fields. XS-2 and XS-3 carry hcbz 1, which the tests expect as red and hidden rows.
// "ct002" in lowercase checks that partner matching ignores case, and the id 9000000000 does not
// fit in 32 bits.
std::vector<Row> sampleRows()
{
    return {
        {QDate(2024, 3, 1), "XS-1", 4, "CT001", 30.0, 0.0, qint64(11), 0, "甲", "SP01", "铅笔"},
        {QDate(2024, 3, 2), "XS-2", 4, "CT002", 10.0, 0.0, qint64(12), 1, "乙", "SP02", "钢笔"},
        {QDate(2024, 3, 3), "XS-3", 5, "CT001", -10.0, 0.0, qint64(13), 1, "丙", "SP01", "铅笔"},
        {QDate(2024, 3, 4), "JH-1", 1, "ct002", 20.0, 0.0, qint64(9000000000LL), 0, "丁", "SP03",
         "毛笔"},
    };
}

// A ledger whose period comes from Param1/Param2. rq shows 合计, djbh counts rows and je sums them;
// the "#.##" format makes 30.0 show as "30".
QueryConfig ledgerConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("测试明细");
    c.periodCaption = true;
    c.period = PeriodSource::Parameters;
    c.printKey = QStringLiteral("csmx");
    c.viewDocument = true;
    c.columns = {{"rq", "日期", {}, ui::DataGrid::Footer::Text, "合计"},
                 {"djbh", "编号", {}, ui::DataGrid::Footer::Count},
                 {"djlx", "单据类型"},
                 {"je", "金额", "#.##", ui::DataGrid::Footer::Sum},
                 {"ye", "余额", "#.##"}};
    return c;
}

// The list variant: the period is taken at first show, and the partner chooser, 单位详情 and the
// code/name filter are turned on. dwbm serves as the code and djbh as the name, so code "ct00"
// with name "XS" keeps XS-1 to XS-3.
QueryConfig listConfig()
{
    QueryConfig c = ledgerConfig();
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("测试列表");
    c.period = PeriodSource::FirstShowDefault;
    c.periodDialog = PeriodDialogKind::Base;
    c.partnerChooser = true;
    c.partnerDetail = true;
    c.filterDialog = FilterDialogKind::CodeName;
    c.codeField = QStringLiteral("dwbm");
    c.nameField = QStringLiteral("djbh");
    return c;
}

// Walks the rows in view order and maps each through sourceRow, so the result reflects sorting and
// filtering; it reads the formatted display text, not the raw value.
QStringList shownColumn(const QueryWindow &w, const QString &field)
{
    QStringList out;
    const ui::DataGrid *g = w.grid();
    for (int r = 0; r < g->shownRowCount(); ++r)
        out << g->gridModel()->displayText(g->sourceRow(r), g->gridModel()->columnOf(field));
    return out;
}

// Clicks the middle of the column's header section; the x position comes from the logical column
// index, so it still hits after columns are moved or hidden.
void clickTitle(const QueryWindow &w, const QString &field)
{
    QHeaderView *h = w.grid()->view()->horizontalHeader();
    const int logical = w.grid()->gridModel()->columnOf(field);
    const int x = h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

} // namespace

class QueryWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every slot needs a database connection, so when none opens the whole suite is skipped rather
    // than failed.
    void initTestCase()
    {
        if (!m_account.open())
            QSKIP("no PostgreSQL test server configured");
    }
    void cleanupTestCase() { m_account.close(); }
    // Windows read and rewrite Param1, Param2 and PeriodHandOff, so each slot resets them. With
    // the clock at 2025-02-10 the default period is 2025-01-11 to 2025-02-10.
    void init()
    {
        core::SharedState &s = core::shared();
        s.Param1 = QStringLiteral("2024-03-01");
        s.Param2 = QStringLiteral("2024-03-31");
        s.PeriodHandOff = false;
        QueryWindow::setClock([] { return QDate(2025, 2, 10); });
    }
    // Clears the injected clock so that later tests do not inherit it.
    void cleanup() { QueryWindow::setClock(nullptr); }

    // Captions, hidden fields, type captions, footers, red rows and the period caption.
    void showsTheRowsAsConfigured()
    {
        FixedRows w(m_account.conn(), ledgerConfig(), sampleRows());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The caption is the title, then " 期间", then Param1 至 Param2.
        QCOMPARE(w.windowTitle(), QStringLiteral("测试明细 期间2024-03-01至2024-03-31"));
        QCOMPARE(shownColumn(w, "djlx"),
                 (QStringList{"销售单", "销售单", "销售退货单", "进货单"}));
        QCOMPARE(shownColumn(w, "ye"), (QStringList{"130", "140", "130", "150"}));
        ui::DataGrid *g = w.grid();
        QVERIFY(!g->isColumnVisible("id"));
        QVERIFY(!g->isColumnVisible("hcbz"));
        QVERIFY(!g->isColumnVisible("dwbm"));
        QCOMPARE(g->gridModel()->headerData(g->gridModel()->columnOf("je"), Qt::Horizontal)
                     .toString(),
                 QStringLiteral("金额"));
        QCOMPARE(g->footerText("rq"), QStringLiteral("合计"));
        QCOMPARE(g->footerText("djbh"), QStringLiteral("4"));
        // 30 + 10 - 10 + 20 = 50.
        QCOMPARE(g->footerText("je"), QStringLiteral("50"));
        QVERIFY(!g->gridModel()->isRedRow(0));
        // Rows 1 and 2 are the two with hcbz 1.
        QVERIFY(g->gridModel()->isRedRow(1));
        QVERIFY(g->gridModel()->isRedRow(2));
        QCOMPARE(g->view()->currentIndex().row(), 0);
        QVERIFY(g->view()->hasFocus());
        // The ledger kind shows the hide-reversals box and no search box; listWindowParts checks
        // the reverse for the list kind.
        QVERIFY(w.hideReversedBox());
        QVERIFY(!w.searchBox());
        uitest::saveShot(&w, QStringLiteral("query_window_ledger"));
    }

    // 不显示红冲 hides the reversed document and its reversal and runs the balance again
    // from the same opening: the last value stays when the two cancel out. A new showing
    // unticks it.
    void hidingReversalsRecomputes()
    {
        FixedRows w(m_account.conn(), ledgerConfig(), sampleRows());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.hideReversedBox()->setFocus();
        // Space on the focused box toggles it the way a user would; the test then expects focus to
        // return to the grid.
        QTest::keyClick(w.hideReversedBox(), Qt::Key_Space);
        QVERIFY(w.hideReversedBox()->isChecked());
        QCOMPARE(shownColumn(w, "djbh"), (QStringList{"XS-1", "JH-1"}));
        QCOMPARE(shownColumn(w, "ye"), (QStringList{"130", "150"}));
        QCOMPARE(w.grid()->footerText("djbh"), QStringLiteral("2"));
        QVERIFY(w.grid()->view()->hasFocus());
        w.hideReversedBox()->click();
        QCOMPARE(shownColumn(w, "ye"), (QStringList{"130", "140", "130", "150"}));
        // The box is ticked again before hiding, so the check after the new showing proves that
        // showing unticks it.
        w.hideReversedBox()->click();
        w.hide();
        w.show();
        QVERIFY(!w.hideReversedBox()->isChecked());
        QCOMPARE(w.grid()->shownRowCount(), 4);
    }

    // A detail ledger whose period holds nothing: an empty grid, 合计 with count 0.
    void emptyLedger()
    {
        FixedRows w(m_account.conn(), ledgerConfig(), {});
        FakeWindow sale(QStringLiteral("Txsd"));
        w.show();
        QCOMPARE(w.grid()->shownRowCount(), 0);
        QCOMPARE(w.grid()->footerText("rq"), QStringLiteral("合计"));
        QCOMPARE(w.grid()->footerText("djbh"), QStringLiteral("0"));
        // On an empty grid, Enter and 查看单据 must open nothing, while printing still runs once.
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        w.button(QStringLiteral("查看单据"))->click();
        QVERIFY(sale.seen().isEmpty());
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.printed, 1);
    }

    // Three clicks on a title: descending, ascending, descending.
    void titleClicksSortDescendingFirst()
    {
        FixedRows w(m_account.conn(), ledgerConfig(), sampleRows());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clickTitle(w, "je");
        QCOMPARE(shownColumn(w, "je"), (QStringList{"30", "20", "10", "-10"}));
        clickTitle(w, "je");
        QCOMPARE(shownColumn(w, "je"), (QStringList{"-10", "10", "20", "30"}));
        clickTitle(w, "je");
        QCOMPARE(shownColumn(w, "je"), (QStringList{"30", "20", "10", "-10"}));
        // Another column starts descending again.
        clickTitle(w, "djbh");
        // Compared as text, "XS-3" sorts above "JH-1".
        QCOMPARE(shownColumn(w, "djbh"), (QStringList{"XS-3", "XS-2", "XS-1", "JH-1"}));
    }

    // 查看单据, Enter and a double click open the row's document read-only by its type and
    // id (64 bits).
    void drillDownOpensTheDocumentViewOnly()
    {
        FakeWindow sale(QStringLiteral("Txsd"));
        FakeWindow purchase(QStringLiteral("Tjhd"));
        FixedRows w(m_account.conn(), ledgerConfig(), sampleRows());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Down moves to XS-2 (type 4, id 12); Enter opens it in Txsd with the document type as
        // param1.
        QTest::keyClick(w.grid()->view(), Qt::Key_Down);
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QCOMPARE(sale.seen().size(), 1);
        QCOMPARE(sale.seen().at(0).openMode, int(core::OpenViewOnly));
        QCOMPARE(sale.seen().at(0).openId, qint64(12));
        QCOMPARE(sale.seen().at(0).param1, QStringLiteral("4"));
        // Ctrl+End reaches JH-1, of type 1, which goes to Tjhd with its id that does not fit in 32
        // bits.
        QTest::keyClick(w.grid()->view(), Qt::Key_End, Qt::ControlModifier);
        w.button(QStringLiteral("查看单据"))->click();
        QCOMPARE(purchase.seen().size(), 1);
        QCOMPARE(purchase.seen().at(0).openMode, 3);
        QCOMPARE(purchase.seen().at(0).openId, qint64(9000000000LL));
        const QRect cell = w.grid()->view()->visualRect(
            w.grid()->shownModel()->index(0, w.grid()->gridModel()->columnOf("djbh")));
        // The single click makes row 0 current first, so the double click opens XS-1 with id 11.
        QTest::mouseClick(w.grid()->view()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w.grid()->view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(sale.seen().size(), 2);
        QCOMPARE(sale.seen().at(1).openId, qint64(11));
    }

    // The print hand-off: key, the shown rows, "期间" cut from the caption's first "期";
    // a caption without "期" hands the whole caption.
    void printHandsThePeriodFromTheCaption()
    {
        FixedRows w(m_account.conn(), ledgerConfig(), sampleRows());
        w.show();
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(w.printKey, QStringLiteral("csmx"));
        // The caption is cut from its first 期, leaving "期间2024-03-01至2024-03-31" as the only
        // variable.
        QCOMPARE(w.printVars, QStringList{"期间=期间2024-03-01至2024-03-31"});

        QueryConfig plain = ledgerConfig();
        plain.title = QStringLiteral("现金银行明细账");
        FixedRows p(m_account.conn(), plain, sampleRows());
        p.show();
        // This title has no 期 of its own, so the cut starts at the 期 of " 期间" that the frame
        // appends.
        QCOMPARE(p.printPeriod(), QStringLiteral("期间2024-03-01至2024-03-31"));
        p.setWindowTitle(QStringLiteral("余额表"));
        QCOMPARE(p.printPeriod(), QStringLiteral("余额表"));
        // A 301-character caption gives a period text of exactly 200 characters.
        p.setWindowTitle(QStringLiteral("表") + QString(300, QChar(0x671f)));
        QCOMPARE(p.printPeriod().size(), 200);
    }

    // A window handed a period reads Param1 and Param2 as dates; what does not read as one
    // takes the clock's today - 30 and today, and no other text goes on.
    void periodFromTheParameters()
    {
        struct Case
        {
            QString p1, p2;
            QString caption;
        };
        // Cases: valid dates are kept; empty text, a month of 13 or other text falls back to the
        // clock's period; padding spaces still read as a date.
        const QList<Case> cases{
            {"2024-01-05", "2024-02-06", "测试明细 期间2024-01-05至2024-02-06"},
            {"", "", "测试明细 期间2025-01-11至2025-02-10"},
            {"2024-13-01", "x' or 1=1 --", "测试明细 期间2025-01-11至2025-02-10"},
            {" 2024-01-05 ", "2024-02-06", "测试明细 期间2024-01-05至2024-02-06"},
        };
        for (const Case &c : cases) {
            core::shared().Param1 = c.p1;
            core::shared().Param2 = c.p2;
            FixedRows w(m_account.conn(), ledgerConfig(), sampleRows());
            w.show();
            QCOMPARE(w.windowTitle(), c.caption);
            // After showing, the parameters hold the chosen period in short date form, so
            // unreadable text is replaced.
            QCOMPARE(core::shared().Param1, core::formatShortDate(w.periodStart()));
            QCOMPARE(core::shared().Param2, core::formatShortDate(w.periodEnd()));
        }
    }

    // A first-show window takes the last 30 days of the injected clock, whatever the
    // parameters hold, unless its opener marked a period it hands over; the mark is used
    // once. 期间 then shows the chosen period.
    void firstShowFollowsTheClock()
    {
        {
            // The clock at 2025-02-10 wins over the March 2024 parameters, and the window loads
            // once.
            FixedRows w(m_account.conn(), listConfig(), sampleRows());
            w.show();
            QCOMPARE(w.windowTitle(), QStringLiteral("测试列表 期间2025-01-11至2025-02-10"));
            QCOMPARE(w.loads, 1);
        }
        QueryWindow::setClock([] { return QDate(2025, 3, 1); });
        // The clock moves to 2025-03-01 and the opener's mark is set, so the next window must take
        // March 2024 from the parameters.
        core::shared().PeriodHandOff = true;
        {
            FixedRows w(m_account.conn(), listConfig(), sampleRows());
            w.show();
            QCOMPARE(w.windowTitle(), QStringLiteral("测试列表 期间2024-03-01至2024-03-31"));
            // The mark is cleared on use.
            QVERIFY(!core::shared().PeriodHandOff);
        }
        {
            FixedRows w(m_account.conn(), listConfig(), sampleRows());
            w.show();
            // Without the mark the clock rules again: 2025-03-01 minus 30 days is 2025-01-30.
            QCOMPARE(w.windowTitle(), QStringLiteral("测试列表 期间2025-01-30至2025-03-01"));
            core::shared().BusinessDate = QDate(2024, 6, 30);
            // The business date is set and kept dates are cleared before the dialog opens; the
            // dialog only sets the start, and the expected end 2024-06-30 matches this business
            // date.
            ui::Txzrq::forgetKeptDates();
            // The hook is registered before the click that opens the modal dialog.
            ledgertest::onNextModal<ui::Txzrq>([](ui::Txzrq *d) {
                d->startEdit()->setValue(QDate(2024, 6, 1));
                QTest::keyClick(d->startEdit(), Qt::Key_Return);
            });
            w.button(QStringLiteral("期间"))->click();
            QCOMPARE(w.windowTitle(), QStringLiteral("测试列表 期间2024-06-01至2024-06-30"));
            // Changing the period reloads, and the new start is written back to Param1.
            QCOMPARE(w.loads, 2);
            QCOMPARE(core::shared().Param1, QStringLiteral("2024-06-01"));
        }
    }

    // The list kind: hint, the full-text box (each key searches with the text before it;
    // Enter and the button with the whole text), the partner chooser, 过滤, 单位详情.
    void listWindowParts()
    {
        // These capture the requests to open the partner chooser and a partner's card.
        FakeWindow partners(QStringLiteral("Twldwbmcx"));
        FakeWindow partner(QStringLiteral("Twldwbm1"));
        FixedRows w(m_account.conn(), listConfig(), sampleRows());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.statusHint()->text(), QStringLiteral("提示：请在本界面尝试点击鼠标右键。"));
        QVERIFY(!w.hideReversedBox());
        QCOMPARE(w.partnerChooser()->label()->text(), QStringLiteral("全部单位"));

        w.searchBox()->setFocus();
        // Keys are typed one at a time; each search uses the text before the key, so the last
        // search used "XS-" and matched three rows.
        QTest::keyClicks(w.searchBox(), QStringLiteral("XS-2"));
        // The last key searched with "XS-": three rows.
        QCOMPARE(w.grid()->shownRowCount(), 3);
        QTest::keyClick(w.searchBox(), Qt::Key_Return);
        QCOMPARE(shownColumn(w, "djbh"), QStringList{"XS-2"});
        w.searchBox()->clear();
        w.searchButton()->click();
        QCOMPARE(w.grid()->shownRowCount(), 4);

        // The chooser filters by partner, without regard to case; its label shows all.
        partners.answer({QStringLiteral("CT002"), QStringLiteral("乙公司")});
        w.partnerChooser()->button()->click();
        QCOMPARE(shownColumn(w, "djbh"), (QStringList{"XS-2", "JH-1"}));
        // After the pick the operator goes on in the grid.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.grid()->view()));
        w.button(QStringLiteral("单位详情"))->click();
        QCOMPARE(partner.seen().size(), 1);
        QCOMPARE(partner.seen().at(0).openMode, 3);
        QCOMPARE(partner.seen().at(0).param1, QStringLiteral("CT002"));
        // Clicking the label goes back to all partners.
        QTest::mouseClick(w.partnerChooser()->label(), Qt::LeftButton);
        QCOMPARE(w.grid()->shownRowCount(), 4);

        // 过滤 through the code and name dialog, as a predicate on the window's columns.
        ledgertest::onNextModal<Tbmcxtj>([](Tbmcxtj *d) {
            ledgertest::typeText(d->codeEdit(), QStringLiteral("ct00"));
            QTest::keyClick(d->codeEdit(), Qt::Key_Return);
            ledgertest::typeText(d->nameEdit(), QStringLiteral("XS"));
            QTest::keyClick(d->nameEdit(), Qt::Key_Return);
            QTest::keyClick(d->okButton(), Qt::Key_Return);
        });
        w.button(QStringLiteral("过滤"))->click();
        QCOMPARE(shownColumn(w, "djbh"), (QStringList{"XS-1", "XS-2", "XS-3"}));
        QCOMPARE(w.loads, 1);
        uitest::saveShot(&w, QStringLiteral("query_window_list"));
    }

    // A goods list: 过滤 through the goods filter dialog, 商品详情 on the row's goods, and
    // 配置 writing the layout that hides and shows columns, also at the next showing.
    void goodsFilterDetailAndLayout()
    {
        db::Connection &conn = m_account.conn();
        // Marks field ZY of layout 283 as hidden in lpz before the window shows, so zy starts
        // hidden while spmc shows.
        conn.execute(QStringLiteral("UPDATE lpz SET xsbz = 0 WHERE djlx = 283 AND zdlm = 'ZY'"));
        QueryConfig c = listConfig();
        c.filterDialog = FilterDialogKind::Goods;
        c.codeField = QStringLiteral("spbm");
        c.nameField = QStringLiteral("spmc");
        c.goodsDetail = true;
        c.layout = 283;
        c.columns << QueryColumn{"zy", "摘要"} << QueryColumn{"spmc", "商品名称"};
        FakeWindow goods(QStringLiteral("Tspbm1"));
        FixedRows w(conn, c, sampleRows());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(!w.grid()->isColumnVisible("zy"));
        QVERIFY(w.grid()->isColumnVisible("spmc"));

        // Name 笔 and code "sp01" keep the SP01 rows XS-1 and XS-3; the code matches despite its
        // case.
        ledgertest::onNextModal<masterdata::forms::Tspbmgl>([](masterdata::forms::Tspbmgl *d) {
            d->nameBox()->setFocus();
            ledgertest::typeText(d->nameBox(), QStringLiteral("笔"));
            d->codeBox()->setFocus();
            ledgertest::typeText(d->codeBox(), QStringLiteral("sp01"));
            d->okButton()->click();
        });
        w.button(QStringLiteral("过滤"))->click();
        QCOMPARE(shownColumn(w, "djbh"), (QStringList{"XS-1", "XS-3"}));
        // Down makes XS-3 current, whose goods code SP01 goes to Tspbm1.
        QTest::keyClick(w.grid()->view(), Qt::Key_Down);
        w.button(QStringLiteral("商品详情"))->click();
        QCOMPARE(goods.seen().size(), 1);
        QCOMPARE(goods.seen().at(0).openMode, 3);
        QCOMPARE(goods.seen().at(0).param1, QStringLiteral("SP01"));

        // The dialog gets the layout number in Param1. The hook marks ZY visible in lpz and then
        // rejects; the column still shows afterwards, so the window rereads the layout even after
        // a reject.
        ledgertest::onNextModal<ui::Tpzl>([&conn](ui::Tpzl *d) {
            QCOMPARE(core::shared().Param1, QStringLiteral("283"));
            conn.execute(
                QStringLiteral("UPDATE lpz SET xsbz = 1 WHERE djlx = 283 AND zdlm = 'ZY'"));
            d->reject();
        });
        w.button(QStringLiteral("配置"))->click();
        QVERIFY(w.grid()->isColumnVisible("zy"));
    }

private:
    // Holds the test database connection for all slots; it is opened in initTestCase and closed in
    // cleanupTestCase.
    uitest::AccountHolder m_account;
};

JXC_QTEST(QueryWindowTest)

#include "query_window_test.moc"
