/*
 * Drives the navigation panel, its launcher windows and the main window through their buttons, and
 * checks which registered window each click opens, with which shared parameters, rights checks,
 * prompts and log entries. Most tests build a CommandSet, grant rights with logInWithEveryRight
 * and hand it to a NavigationPanel, then click its page, top-bar or left-column buttons.
 * RecordingWindows, built from allWindowNames(), collects each opening so tests can compare the
 * window name and the OpenMode, ReportKind, Param1 and Param3 seen at that moment. ScriptedPrompts
 * captures message boxes instead of showing them. init and cleanup reset the shell around every
 * test, with m_log handed in so the log entries tests compare collect there.
 */
#include "shell_fixture.h"

#include "app/command_set.h"
#include "app/launcher_window.h"
#include "app/main_window.h"
#include "app/navigation_panel.h"
#include "app/picture_buttons.h"
#include "app/resource_library.h"
#include "app/shell_art.h"
#include "app/shell_services.h"
#include "core/shared_state.h"
#include "system/system_config.h"
#include "core/window_registry.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace shelltest;

namespace {

// The exact refusal text the tests expect for a denied right, compared whole against the texts
// ScriptedPrompts records.
const QString Refusal = QStringLiteral("对不起！您没有权限进行此项操作。");

// Rights of a test operator: everything but `refused`.
auto allBut(const QStringList &refused)
{
    // The bool argument is ignored, so a right is refused whatever that flag says. For example,
    // allBut({"采购订单"}) answers false for that one right and true for every other.
    return [refused](const QString &right, bool) { return !refused.contains(right); };
}

} // namespace

// Qt Test runs the private slots in declaration order, and each slot ending in _data fills the
// rows that its same-named test fetches.
class NavigationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Loads the resource library from the directory holding the build-time resource file. A
        // failed QVERIFY in initTestCase stops the whole test case, so no later test runs without
        // resources.
        QVERIFY(app::LoadResourceLibrary(QFileInfo(QStringLiteral(JXC_RESOURCE_FILE)).path()));
    }
    // Resets the shell with m_log attached, then empties m_log, so each test compares only the
    // entries its own clicks add.
    void init() { resetShell(&m_log); m_log.clear(); }
    // Resets again with no log argument, so nothing done in one test leaks into the next.
    void cleanup() { resetShell(); }

    // Every button of every page fires the window the page table names (through the
    // command items, with their log entries and shared state).
    void pageButtonsReachTheirWindows_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("param1");
        // Each row tag joins page and caption, for example "0 采购订单". This keeps the four 库存状况 rows
        // (pages 0, 1, 2 and 4) apart.
        auto row = [](int page, const char *caption, const char *window, const char *p1 = "") {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(page).arg(QString::fromUtf8(caption))))
                << page << QString::fromUtf8(caption) << QString::fromUtf8(window)
                << QString::fromUtf8(p1);
        };
        // An empty third argument means the button sets no Param1; the test then expects the
        // sentinel it wrote before the click.
        row(0, "采购订单", "Tjhdd");
        row(0, "采购进货单", "Tjhd");
        row(0, "采购退货单", "Tjhthd");
        row(0, "库存状况", "Tqcsp", "qm");
        row(0, "采购订单查询", "Tddcx1", "1");
        row(1, "销售订单", "Txsdd");
        row(1, "销售单", "Txsd", "4");
        row(1, "POS销售", "TFrm_Main");
        row(1, "销售退货单", "Txsthd", "5");
        row(1, "库存状况", "Tqcsp", "qm");
        row(1, "销售订单查询", "Tddcx1", "2");
        row(2, "调拨管理", "Tchyk", "14");
        row(2, "商品拆装", "Tzzcx");
        row(2, "调价管理", "Tchyk", "15");
        row(2, "库存状况", "Tqcsp", "qm");
        row(2, "报溢单", "Tlld", "13");
        row(2, "报损单", "Tlld", "12");
        row(2, "商品仓库分布", "Tspckfb");
        row(2, "商品保质期查询", "Tbqzcx");
        row(2, "入库出库列表", "Tqnjxctj");
        row(2, "库存下限报警", "Tkcbj", "xxbj");
        row(2, "库存上限报警", "Tkcbj", "sxbj");
        row(3, "银行存取款", "Tyhcq");
        row(3, "现金银行", "Tyh");
        row(3, "收付款日报", "Tsfkrb");
        row(3, "采购付款单", "Tfkd");
        row(3, "销售收款单", "Tskd");
        row(3, "其它收入", "Tfyzc", "22");
        row(3, "费用支出", "Tfyzc", "21");
        row(4, "业务单据查询", "Tywdjcx");
        row(4, "库存状况", "Tqcsp", "qm");
        row(4, "经营情况统计", "Tjyqktj");
        row(5, "员工管理", "Tygbm");
        row(5, "往来单位管理", "Twldwbm");
        row(5, "商品管理", "Tspbm");
        row(5, "仓库管理", "Tckbm");
        row(5, "会员卡管理", "Thyk");
        row(5, "物价管理", "Twjgl");
        row(5, "部门管理", "Tbmbm");
        row(6, "系统配置", "Txtpz");
        row(6, "数据库连接配置", "Tloginpz");
        row(6, "数据库升级", "ShowDBUpgrade");
        row(6, "帐套清空", "Txtcj");
        row(6, "数据清理", "Tsjql");
        row(6, "更换帐套", "ChangeAccountSet");
        row(6, "更换操作员", "Tlogin2");
        row(6, "操作员授权", "Tczyxx");
        row(6, "修改密码", "Tmmxg");
        row(6, "数据备份", "BackupAccountSet");
        row(6, "数据恢复", "RestoreAccountSet");
    }
    void pageButtonsReachTheirWindows()
    {
        QFETCH(int, page);
        QFETCH(QString, caption);
        QFETCH(QString, window);
        QFETCH(QString, param1);
        // Every window opened while this object lives is recorded rather than shown, so the clicks
        // below open nothing real.
        RecordingWindows windows(allWindowNames());
        // Grants every right that is tested at click time, so only the page table decides what
        // opens.
        app::services().checkRight = [](const QString &, bool) { return true; };
        app::CommandSet commands;
        // Logs in before the panel is built, so the panel starts with every command enabled.
        logInWithEveryRight(commands);
        app::NavigationPanel panel(commands);
        QAbstractButton *b = panel.pageButton(page, caption);
        QVERIFY(b);
        // Sentinel value: a button that writes no Param1 must leave this text in place, which the
        // second comparison checks.
        core::shared().Param1 = QStringLiteral("untouched");
        b->click();
        QVERIFY(!windows.opened.empty());
        // Only the first opening is compared, so a button may open further windows after it
        // without failing.
        QCOMPARE(windows.opened.front().name, window);
        QCOMPARE(windows.opened.front().param1,
                 param1.isEmpty() ? QStringLiteral("untouched") : param1);
    }

    void topBarButtons()
    {
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        logInWithEveryRight(commands);
        app::NavigationPanel panel(commands);
        const std::pair<const char *, const char *> rows[] = {
            {"客户管理", "Twldwbm"}, {"销售单", "Txsd"}, {"入库单", "Tjhd"},
            {"库存状态", "Tqcsp"},   {"营业统计", "Tjyqktj"}};
        for (const auto &[caption, window] : rows) {
            // Cleared for each caption, so every comparison sees only the window that caption's
            // click opened.
            windows.clear();
            QAbstractButton *b = panel.topBarButton(QString::fromUtf8(caption));
            QVERIFY2(b, caption);
            b->click();
            // Exactly one window per top-bar button.
            QCOMPARE(windows.names(), QStringList{QString::fromUtf8(window)});
        }
        // The documents from the top bar are the menu's, with their log entries.
        QCOMPARE(m_log, (QStringList{QStringLiteral("进入销售单"), QStringLiteral("进入进货单")}));
    }

    // Without the right the top-bar 销售单 refuses with the panel's message and opens
    // nothing; the button's caption plays no part in it.
    void disabledCommandIsRefused()
    {
        testsupport::ScriptedPrompts prompts;
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        // No login happens here, so the rights come only from this predicate, which refuses 销售单
        // alone.
        commands.applyRights([](const QString &r) { return r != QStringLiteral("销售单"); });
        app::NavigationPanel panel(commands);
        // The top-bar and page-1 buttons share one command, so each click adds one refusal prompt,
        // two in all.
        panel.topBarButton(QStringLiteral("销售单"))->click();
        panel.pageButton(1, QStringLiteral("销售单"))->click();
        QVERIFY(windows.opened.empty());
        QVERIFY(m_log.isEmpty());
        QCOMPARE(prompts.texts(), (QStringList{Refusal, Refusal}));
        // The prompt's caption is the resource title, the same title MainWindow shows.
        QCOMPARE(prompts.entries().first().caption, app::resources().title());

        // A launcher whose window is not built is greyed, says nothing and opens nothing,
        // the administrator's as well; it comes back when the window registers.
        prompts.clear();
        windows.opened.clear();
        // Every right is granted again, so the greying that follows comes only from the window
        // leaving the registry.
        commands.applyRights([](const QString &) { return true; });
        QAbstractButton *purchase = panel.pageButton(0, QStringLiteral("采购进货单"));
        QVERIFY(purchase->isEnabled());
        // Removing Tjhd from the window registry greys the button at once, without any call on the
        // panel.
        core::windows().remove(QStringLiteral("Tjhd"));
        QVERIFY(!purchase->isEnabled());
        purchase->click();
        // Running the same item from code by its menu path is silent as well, as the empty prompt
        // list shows.
        panel.RunMenuItemIfAllowed(QStringLiteral("进货销售/进货单"));
        QVERIFY(prompts.entries().isEmpty());
        QVERIFY(windows.opened.empty());
    }

    void orderButtonsTestTheirRightSilently()
    {
        testsupport::ScriptedPrompts prompts;
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        logInWithEveryRight(commands);
        app::NavigationPanel panel(commands);
        // Set after login, so it affects only the test made at click time. 采购订单 is refused and
        // 销售订单 passes.
        app::services().checkRight = allBut({QStringLiteral("采购订单")});
        panel.pageButton(0, QStringLiteral("采购订单"))->click();
        QVERIFY(windows.opened.empty());
        // Unlike the command refusal in disabledCommandIsRefused, this refusal shows no prompt.
        QVERIFY(prompts.entries().isEmpty());
        panel.pageButton(1, QStringLiteral("销售订单"))->click();
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Txsdd")});
        // The sales order is opened with OpenMode 1.
        QCOMPARE(windows.opened[0].openMode, 1);
    }

    // With no set open (the rights taken while none is) the buttons that work on a set are
    // greyed and do nothing, also when performed from code; the choice of another set, the
    // pages, the calculator and 退出 stay. A login brings every one back.
    void buttonsWithoutASet()
    {
        testsupport::ScriptedPrompts prompts;
        RecordingWindows windows(allWindowNames());
        app::services().checkRight = [](const QString &, bool) { return true; };
        app::CommandSet commands;
        app::NavigationPanel panel(commands);
        // The login comes after the panel is built, so the panel must follow later changes to the
        // command set.
        logInWithEveryRight(commands);
        const struct
        {
            int page;  // -1: the top bar
            const char *caption;
            // Whether the button stays enabled while no set is open.
            bool withoutSet;
        } cases[] = {
            {-1, "销售单", false},      {-1, "应收应付", false},   {-1, "报表中心", false},
            {-1, "退出", true},         {0, "采购订单", false},    {1, "销售订单", false},
            {2, "库存状况", false},     {4, "进销存统计", false},  {6, "数据库升级", false},
            {6, "数据库连接配置", false}, {6, "更换帐套", true},
        };
        // A page of -1 picks the top bar, and any other page picks that page's button by caption.
        const auto button = [&panel](int page, const char *caption) {
            const QString text = QString::fromUtf8(caption);
            return page < 0 ? panel.topBarButton(text) : panel.pageButton(page, text);
        };
        commands.takeOperatorRights();  // no set is open in these tests
        QVERIFY(!commands.setOpen());
        for (const auto &c : cases) {
            QAbstractButton *b = button(c.page, c.caption);
            QVERIFY2(b, c.caption);
            QVERIFY2(b->isEnabled() == c.withoutSet, c.caption);
        }
        // leftColumnButton(n) shows page n-1 (in pagesAndSkins, 5 gives 4 and 7 gives 6), so this
        // is the first page's selector, which must stay usable.
        QVERIFY(panel.leftColumnButton(1)->isEnabled());
        QVERIFY(panel.leftPicture(QStringLiteral("计算器"))->isEnabled());
        // perform runs an item from code. With no set, even DbUpgrade, which upgradeAndStockStatus
        // shows opening without any rights, must open nothing and prompt nothing.
        panel.perform({app::NavKind::PurchaseOrder, {}});
        panel.perform({app::NavKind::DbUpgrade, {}});
        QVERIFY(windows.opened.empty());
        QVERIFY(prompts.entries().isEmpty());

        // A second login opens a set again, so every case must come back enabled and perform must
        // work.
        logInWithEveryRight(commands);
        QVERIFY(commands.setOpen());
        for (const auto &c : cases)
            QVERIFY2(button(c.page, c.caption)->isEnabled(), c.caption);
        panel.perform({app::NavKind::PurchaseOrder, {}});
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Tjhdd")});
    }

    // The upgrade opens whatever the rights; the stock-status buttons all fire one item.
    void upgradeAndStockStatus()
    {
        testsupport::ScriptedPrompts prompts;
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        // Refuses every right, and no login follows.
        commands.applyRights([](const QString &) { return false; });
        app::NavigationPanel panel(commands);
        panel.pageButton(6, QStringLiteral("数据库升级"))->click();
        QCOMPARE(windows.names(), QStringList{QStringLiteral("ShowDBUpgrade")});
        // Four page buttons plus the top-bar 库存状态 make up the five refusals compared below.
        for (int page : {0, 1, 2, 4})
            panel.pageButton(page, QStringLiteral("库存状况"))->click();
        panel.topBarButton(QStringLiteral("库存状态"))->click();
        QCOMPARE(prompts.texts(), QStringList(5, Refusal));
    }

    // A launcher fires its items, stays open after the fired window closes and is closed
    // by the user.
    void launcherStaysOpen()
    {
        testsupport::ScriptedPrompts prompts;
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        logInWithEveryRight(commands);
        app::NavigationPanel panel(commands);
        QString caption;
        QString className;
        QStringList buttons;
        bool stillOpen = false;
        // The launcher runs modally, so the click below returns only after the launcher closes.
        // This zero-delay timer runs inside that modal loop to read and drive the launcher.
        QTimer::singleShot(0, this, [&] {
            auto *launcher = qobject_cast<app::LauncherWindow *>(QApplication::activeModalWidget());
            // If no launcher is the active modal widget, the lambda leaves the captured values
            // empty, so the comparisons below fail.
            if (!launcher)
                return;
            caption = launcher->windowTitle();
            className = launcher->objectName();
            const auto list = launcher->findChildren<app::SkinButton *>();
            for (app::SkinButton *b : list)
                buttons << b->text();
            // findChildren order matches the captions checked below. Index 1 is 超期应收款 and index 4
            // is 应收应付表, which give the expected Tcqys and Tysyf.
            list.at(1)->click();
            list.at(4)->click();
            // Read after two items have fired, to show that firing an item does not close the
            // launcher.
            stillOpen = launcher->isVisible();
            launcher->close();
        });
        panel.topBarButton(QStringLiteral("应收应付"))->click();
        QCOMPARE(caption, QStringLiteral("应收应付"));
        QCOMPARE(className, QStringLiteral("Tysyf_frm"));
        QCOMPARE(buttons, (QStringList{QStringLiteral("未结算单据查询"), QStringLiteral("超期应收款"),
                                       QStringLiteral("客户往来分析"), QStringLiteral("帐龄分析"),
                                       QStringLiteral("应收应付表")}));
        QVERIFY(stillOpen);
        QCOMPARE(windows.names(), (QStringList{QStringLiteral("Tcqys"), QStringLiteral("Tysyf")}));
        // Once the close returns, no modal widget remains.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Every launcher, opened from its button: its class, caption and buttons in reading
    // order, and what each button fires (window, OpenMode, ReportKind, Param1, Param3).
    void launchersFireTheirItems_data()
    {
        QTest::addColumn<int>("page"); // -1: the top bar
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("fired");
        using Button = std::pair<const char *, QString>;
        // Encodes one expected opening as window|OpenMode|ReportKind|Param1|Param3. For example,
        // r("Tdwjhtj", 1, 1) gives "Tdwjhtj|1|1||", the same format the test builds from each
        // recorded opening.
        auto r = [](const char *window, int mode = 0, int kind = 0, const char *p1 = "",
                    const char *p3 = "") {
            return QStringLiteral("%1|%2|%3|%4|%5")
                .arg(QString::fromUtf8(window)).arg(mode).arg(kind)
                .arg(QString::fromUtf8(p1), QString::fromUtf8(p3));
        };
        auto row = [](int page, const char *opener, const char *className, const char *caption,
                      std::initializer_list<Button> buttons) {
            QStringList captions;
            QStringList fired;
            for (const auto &[c, f] : buttons) {
                captions << QString::fromUtf8(c);
                fired << f;
            }
            // The row tag is the launcher class name, so the top-bar Tysyf_frm row below needs its
            // own longer tag.
            QTest::newRow(className) << page << QString::fromUtf8(opener)
                                     << QString::fromUtf8(className) << QString::fromUtf8(caption)
                                     << captions << fired;
        };
        row(0, "采购单查询", "Tcgdjcx_frm", "采购订单查询",
            {{"采购进货单查询", r("Tjhxsdjtj", 1)}, {"采购退货单查询", r("Tjhxsdjtj", 2)}});
        row(0, "采购统计", "Tcgtj_frm", "采购统计",
            {{"商品进货统计", r("Tdwjhtj", 1, 1)}, {"单位进货统计", r("Tdwjhtj", 2, 1)},
             {"仓库进货统计", r("Tdwjhtj", 3, 1)}, {"业务员进货统计", r("Tdwjhtj", 4, 1)},
             {"商品进货订单统计", r("Tdwjhddtj", 1, 1)}, {"单位进货订单统计", r("Tdwjhddtj", 2, 1)},
             {"业务员订单统计", r("Tdwjhddtj", 4, 1)}});
        row(1, "委托销售管理", "Twtxs_frm", "委托销售管理",
            {{"委托发货单", r("Twtfh", 1, 0, "28")}, {"委托退货单", r("Twtfh", 1, 0, "30")},
             {"委托结算", r("Twtfh", 1, 0, "29")}, {"委托调价", r("Twtfh", 1, 0, "31")}});
        row(1, "销售单查询", "Txsdcx_frm", "销售单查询",
            {{"销售单查询", r("Tjhxsdjtj", 3)}, {"销售退货单查询", r("Tjhxsdjtj", 4)}});
        row(1, "销售统计", "Txstj_frm", "销售统计",
            {{"商品销售统计", r("Tdwjhtj", 1, 2)}, {"单位销售统计", r("Tdwjhtj", 2, 2)},
             {"仓库销售统计", r("Tdwjhtj", 3, 2)}, {"业务员销售统计", r("Tdwjhtj", 4, 2)},
             {"部门销售统计", r("Tfldqtj", 3)}, {"地区销售统计", r("Tfldqtj", 2)},
             {"商品销售订单统计", r("Tdwjhddtj", 1, 2)}, {"单位销售订单统计", r("Tdwjhddtj", 2, 2)},
             {"商品分类销售统计", r("Tfldqtj", 1)}, {"业务员订单统计", r("Tdwjhddtj", 4, 2)}});
        row(2, "原材料管理", "Tyclgl_frm", "原材料管理",
            {{"领料单", r("Tlld", 1, 0, "9")}, {"退料单", r("Tlld", 1, 0, "10")},
             {"产品进仓单", r("Tlld", 1, 0, "11")}});
        row(2, "借入借出管理", "Tjrjcgl_frm", "借入借出管理",
            {{"借进单", r("Tjjjc", 1, 0, "17")}, {"借进还出单", r("Tjjjc", 1, 0, "18")},
             {"借进商品查询", r("Tjjjccx", 0, 0, "jj")}, {"借出单", r("Tjjjc", 1, 0, "19")},
             {"借出还入单", r("Tjjjc", 1, 0, "20")}, {"借出商品查询", r("Tjjjccx", 0, 0, "jc")}});
        row(3, "收入费用查询", "Tqtsrfy_frm", "其它收入费用",
            {{"其它收入查询", r("Tsrfytj", 1)}, {"历月其它收入", r("Tlysrfytj", 1)},
             {"员工其它收入", r("Tjsrbmsrfytj", 0, 0, "", "sr")},
             {"部门其它收入", r("Tbmsrfytj", 0, 0, "", "sr")}, {"费用支出查询", r("Tsrfytj", 2)},
             {"历月费用开支", r("Tlysrfytj", 2)}, {"员工费用开支", r("Tjsrbmsrfytj", 0, 0, "", "fy")},
             {"部门费用开支", r("Tbmsrfytj", 0, 0, "", "fy")}});
        // Named for the page-3 row. The top-bar row below spells out the same captions and
        // openings again.
        const std::initializer_list<Button> receivables = {
            {"未结算单据查询", r("Tdjjscx")}, {"超期应收款", r("Tcqys")},
            {"客户往来分析", r("Twlfx")}, {"帐龄分析", r("Tyszlfx")}, {"应收应付表", r("Tysyf")}};
        row(3, "应收应付状况", "Tysyf_frm", "应收应付", receivables);
        row(3, "资金拆借", "Tcjgl_frm", "拆借管理",
            {{"应收款增加", r("Tyfys", 1, 0, "26")}, {"应收款减少", r("Tyfys", 1, 0, "27")},
             {"应付款增加", r("Tyfys", 1, 0, "24")}, {"应付款减少", r("Tyfys", 1, 0, "25")}});
        row(4, "委托代销查询", "Twtdx_frm", "委托代销",
            {{"委托客户查询", r("Twtkh")}, {"委托往来分析", r("Twtfx")},
             {"委托库存查询", r("Twtsp", 0, 0, "qm")}});
        row(4, "借入借出查询", "Tjrjc_frm", "借入借出",
            {{"借进查询", r("Tjjjcdjtj", 1)}, {"借进还出查询", r("Tjjjcdjtj", 2)},
             {"借出查询", r("Tjjjcdjtj", 3)}, {"借出还入查询", r("Tjjjcdjtj", 4)}});
        row(4, "业务员考核", "Tywykh_frm", "业务员考核",
            {{"业绩查询", r("Tjsrhktj", 1)}, {"应收帐款查询", r("Tjsrysk")},
             {"回款查询", r("Tjsrhktj", 2)}});
        row(4, "进销存统计", "Tjxctj_frm", "进销存统计",
            {{"所有商品统计", r("Tjxctj", 1)}, {"指定商品统计", r("Tjxctj", 2)}});
        row(4, "销售排名统计", "Txspmtj_frm", "销售排名统计",
            {{"按商品排名", r("Txsphtj", 1)}, {"按单位排名", r("Txsphtj", 2)},
             {"按仓库排名", r("Txsphtj", 3)}, {"按业务员排名", r("Txsphtj", 4)}});
        row(4, "销售分析", "Txsfx_frm", "销售分析",
            {{"单位回款统计", r("Tdwhktj", 2)}, {"商品销售成本", r("Txscbfx")},
             {"畅销商品查询", r("Tcxzxsp", 1)}, {"单位经营情况", r("Tdwhktj", 1)},
             {"商品销售分布", r("Tspxsckfb")}, {"滞销商品查询", r("Tcxzxsp", 2)},
             {"销售开票查询", r("Tkpcx")}});
        row(5, "期初建帐", "Tqcjz_frm", "期初建帐",
            {{"库存商品（期初）", r("Tqcsp", 0, 0, "qc")}, {"委托商品（期初）", r("Twtsp", 0, 0, "qc")},
             {"借出商品（期初）", r("Tjcsp")}, {"应收应付（期初）", r("Tqcysyf")},
             {"现金银行（期初）", r("Tqcxjyh")}, {"借进商品（期初）", r("Tjrsp")}});
        row(5, "收支设置", "Tszsz_frm", "收支设置",
            {{"现金银行管理", r("Txjyh")}, {"费用项目", r("Tfybm")}, {"其它收入", r("Tsybm")}});
        // The same launcher reached from the top bar, marked by page -1.
        QTest::newRow("Tysyf_frm from the top bar")
            << -1 << QStringLiteral("应收应付") << QStringLiteral("Tysyf_frm")
            << QStringLiteral("应收应付")
            << QStringList{QStringLiteral("未结算单据查询"), QStringLiteral("超期应收款"),
                           QStringLiteral("客户往来分析"), QStringLiteral("帐龄分析"),
                           QStringLiteral("应收应付表")}
            << QStringList{r("Tdjjscx"), r("Tcqys"), r("Twlfx"), r("Tyszlfx"), r("Tysyf")};
    }
    void launchersFireTheirItems()
    {
        QFETCH(int, page);
        QFETCH(QString, opener);
        RecordingWindows windows(allWindowNames());
        app::services().checkRight = [](const QString &, bool) { return true; };
        app::CommandSet commands;
        logInWithEveryRight(commands);
        app::NavigationPanel panel(commands);
        QString className;
        QString caption;
        QStringList buttons;
        QStringList fired;
        // Runs inside the launcher's modal loop, as in launcherStaysOpen, firing each button in
        // turn before closing.
        QTimer::singleShot(0, this, [&] {
            auto *launcher = qobject_cast<app::LauncherWindow *>(QApplication::activeModalWidget());
            if (!launcher)
                return;
            className = launcher->objectName();
            caption = launcher->windowTitle();
            for (app::SkinButton *b : launcher->findChildren<app::SkinButton *>()) {
                buttons << b->text();
                core::SharedState &s = core::shared();
                // Shared values are zeroed before each click, so a value left by the previous
                // button cannot pass as this one's. A button that sets nothing reads as 0 or
                // empty.
                s.OpenMode = s.ReportKind = 0;
                s.Param1.clear();
                s.Param3.clear();
                windows.clear();
                b->click();
                // A button that opens zero or several windows records the count instead, for
                // example "(0 windows)", so the mismatch reads clearly in the failure.
                if (windows.opened.size() != 1) {
                    fired << QStringLiteral("(%1 windows)").arg(windows.opened.size());
                    continue;
                }
                const Opened &o = windows.opened.front();
                fired << QStringLiteral("%1|%2|%3|%4|%5")
                             .arg(o.name).arg(o.openMode).arg(o.reportKind)
                             .arg(o.param1, o.param3);
            }
            launcher->close();
        });
        // page -1 takes the top-bar button, as in the top-bar data row.
        QAbstractButton *b = page < 0 ? panel.topBarButton(opener) : panel.pageButton(page, opener);
        QVERIFY(b);
        b->click();
        // QTEST compares each captured value with the column of the same name in the current row.
        QTEST(className, "className");
        QTEST(caption, "caption");
        QTEST(buttons, "buttons");
        QTEST(fired, "fired");
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Each page holds the buttons its table names, and nothing else.
    void pagesHoldTheirButtons_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("captions");
        auto row = [](int page, const char *title, std::initializer_list<const char *> captions) {
            QStringList list;
            for (const char *c : captions)
                list << QString::fromUtf8(c);
            // Sorted so layout order does not matter; the test sorts the panel's captions the same
            // way.
            list.sort();
            QTest::newRow(title) << page << QString::fromUtf8(title) << list;
        };
        row(0, "采购管理", {"采购订单", "采购进货单", "采购退货单", "库存状况", "采购订单查询",
                             "采购单查询", "采购统计"});
        row(1, "销售管理", {"销售订单", "销售单", "POS销售", "销售退货单", "库存状况",
                             "委托销售管理", "销售订单查询", "销售单查询", "销售统计"});
        row(2, "库存管理", {"调拨管理", "商品拆装", "调价管理", "库存状况", "原材料管理", "报溢单",
                             "报损单", "借入借出管理", "商品仓库分布", "商品保质期查询",
                             "入库出库列表", "库存下限报警", "库存上限报警"});
        row(3, "财务管理", {"银行存取款", "收入费用查询", "应收应付状况", "现金银行", "收付款日报",
                             "资金拆借", "采购付款单", "销售收款单", "其它收入", "费用支出"});
        row(4, "统计报表", {"业务单据查询", "委托代销查询", "借入借出查询", "库存状况",
                             "业务员考核", "经营情况统计", "进销存统计", "销售排名统计",
                             "销售分析"});
        row(5, "基本资料", {"员工管理", "往来单位管理", "商品管理", "仓库管理", "期初建帐",
                             "会员卡管理", "物价管理", "收支设置", "部门管理"});
        row(6, "系统设置", {"系统配置", "数据库连接配置", "数据库升级", "帐套清空", "数据清理",
                             "更换帐套", "更换操作员", "操作员授权", "修改密码", "数据备份",
                             "数据恢复"});
    }
    void pagesHoldTheirButtons()
    {
        QFETCH(int, page);
        app::CommandSet commands;
        logInWithEveryRight(commands);
        app::NavigationPanel panel(commands);
        // The data tag is the page title, so this also checks that navigationPages() holds the
        // titles in this page order.
        QCOMPARE(app::navigationPages().at(size_t(page)).title, QString(QTest::currentDataTag()));
        QStringList captions;
        for (QAbstractButton *b : panel.pageButtons(page))
            captions << b->text();
        captions.sort();
        QTEST(captions, "captions");
    }

    // The top bar in order, and the small pictures of the left column.
    void topBarAndLeftColumn()
    {
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        logInWithEveryRight(commands);
        app::NavigationPanel panel(commands);
        QStringList top;
        // topBarButtons() is the static table. Its order is compared here, and each caption must
        // then resolve to a button on the panel.
        for (const app::NavButton &b : app::topBarButtons())
            top << b.caption;
        QCOMPARE(top, (QStringList{QStringLiteral("客户管理"), QStringLiteral("销售单"),
                                   QStringLiteral("入库单"), QStringLiteral("库存状态"),
                                   QStringLiteral("营业统计"), QStringLiteral("应收应付"),
                                   QStringLiteral("退出"), QStringLiteral("报表中心")}));
        for (const QString &caption : top)
            QVERIFY2(panel.topBarButton(caption), qPrintable(caption));
        panel.leftPicture(QStringLiteral("在线咨询购买"))->click();
        panel.leftPicture(QStringLiteral("便签"))->click();
        auto *label = panel.findChild<QLabel *>(QStringLiteral("inquiryLabel"));
        QVERIFY(label);
        // Activating the inquiry label's link opens the same window as the 在线咨询购买 picture, which
        // is why ShowInquiryForm appears twice.
        Q_EMIT label->linkActivated(QStringLiteral("#"));
        QCOMPARE(windows.names(), (QStringList{QStringLiteral("ShowInquiryForm"),
                                               QStringLiteral("ShowNotepad"),
                                               QStringLiteral("ShowInquiryForm")}));
    }

    // The logo at the left of the top bar keeps its place and size at every width of the
    // window, and the company name starts right of it.
    void companyNameNeverCoversTheLogo()
    {
        app::CommandSet commands;
        logInWithEveryRight(commands);
        app::NavigationPanel panel(commands);
        // A long name, so a label pushed left or widened would reach into the logo strip.
        panel.setCompanyName(QStringLiteral("某某市某某区某某商贸有限责任公司第一分公司"));
        QWidget *bar = panel.companyLabel()->parentWidget();
        const int logo = app::NavigationPanel::TopBarLogoWidth;
        // Reference strip: top_bg scaled to 800 by the bar's height. The test expects the bar's
        // left TopBarLogoWidth pixels to match this strip at every window width.
        const QImage source = app::art::picture(QStringLiteral("top_bg"))
                                  .toImage()
                                  .scaled(QSize(800, bar->height()))
                                  .convertToFormat(QImage::Format_RGB32);
        // Widths both below and far above the 800 the reference was scaled to.
        for (int width : {760, 1024, 1600, 2600}) {
            panel.resize(width, 700);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            QVERIFY2(panel.companyLabel()->x() >= logo, qPrintable(QString::number(width)));
            // Both images are converted to RGB32 before comparing, so the QImage comparison does
            // not fail on format alone.
            const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.copy(0, 0, logo, bar->height()),
                     source.copy(0, 0, logo, bar->height()));
        }
    }

    void launcherButtonsFollowRights()
    {
        testsupport::ScriptedPrompts prompts;
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        commands.applyRights([](const QString &r) { return r != QStringLiteral("委托结算"); });
        app::NavigationPanel panel(commands);
        const app::LauncherSpec *spec = app::findLauncher(QStringLiteral("委托销售管理"));
        QVERIFY(spec);
        // Built directly rather than from a button, so it is never run modally and the clicks
        // below return at once.
        app::LauncherWindow launcher(*spec, panel);
        // The launcher is expected at a fixed 400 by 314, whatever its number of buttons.
        QCOMPARE(launcher.size(), QSize(400, 314));
        const auto list = launcher.findChildren<app::SkinButton *>();
        QCOMPARE(list.size(), 4);
        // The predicate above refuses only 委托结算, so this click prompts and opens nothing.
        list.at(2)->click(); // 委托结算
        QCOMPARE(prompts.texts(), QStringList{Refusal});
        list.at(0)->click(); // 委托发货单
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Twtfh")});
        QCOMPARE(windows.opened[0].param1, QStringLiteral("28"));
        // A document item adds its log entry to m_log when it opens.
        QCOMPARE(m_log, QStringList{QStringLiteral("进入委托发货单")});
    }

    void pagesAndSkins()
    {
        app::CommandSet commands;
        logInWithEveryRight(commands);
        app::NavigationPanel panel(commands);
        // Seven pages, matching rows 0 to 6 of pagesHoldTheirButtons, with page 0 shown first.
        QCOMPARE(panel.pageCount(), 7);
        QCOMPARE(panel.currentPage(), 0);
        panel.leftColumnButton(5)->click();
        QCOMPARE(panel.currentPage(), 4);
        panel.leftColumnButton(7)->click();
        QCOMPARE(panel.currentPage(), 6);
        for (const char *hint : {"计算器", "在线咨询购买", "便签"})
            QVERIFY2(panel.leftPicture(QString::fromUtf8(hint)), hint);
        // The default company text, shown while no name has been set.
        QCOMPARE(panel.companyLabel()->text(), QStringLiteral("公司名称......"));

        // Tag 0 takes imgUP/imgDown, any other Tag LeftUp/LeftDown.
        app::NavSkins skins;
        skins.imgUP = QPixmap(4, 4);
        skins.imgUP.fill(Qt::red);
        skins.imgDown = QPixmap(4, 4);
        skins.imgDown.fill(Qt::green);
        skins.LeftUp = QPixmap(4, 4);
        skins.LeftUp.fill(Qt::blue);
        skins.LeftDown = QPixmap(4, 4);
        skins.LeftDown.fill(Qt::yellow);
        QWidget form;
        auto *plain = new app::SkinButton(QStringLiteral("a"), &form);
        auto *tagged = new app::SkinButton(QStringLiteral("b"), &form);
        tagged->setTag(2);
        // Applies the skins to the SkinButtons under form, choosing the picture pair by each
        // button's Tag.
        app::SkinNavButtons(&form, skins);
        // Pixel (1, 1) lies inside the 4 by 4 fill, so it tells which pixmap the button holds.
        QCOMPARE(plain->upPicture().toImage().pixelColor(1, 1), QColor(Qt::red));
        QCOMPARE(plain->downPicture().toImage().pixelColor(1, 1), QColor(Qt::green));
        QCOMPARE(tagged->upPicture().toImage().pixelColor(1, 1), QColor(Qt::blue));
        QCOMPARE(tagged->downPicture().toImage().pixelColor(1, 1), QColor(Qt::yellow));
    }

    // The status bar and the company label as RefreshStatusBar writes them; the quit
    // button asks the main window's question.
    void mainWindowStatusAndQuit()
    {
        testsupport::ScriptedPrompts prompts;
        app::MainWindow w;
        QCOMPARE(w.windowTitle(), app::resources().title());
        QCOMPARE(w.statusPanel(0)->width(), 230);
        core::SharedState &s = core::shared();
        s.AccountSetName = QStringLiteral("演示帐套");
        s.OperatorName = QStringLiteral("管理员");
        s.CompanyName = QStringLiteral("示例商贸公司");
        s.BusinessDate = QDate(2008, 3, 5);
        // The title is changed so that the refresh below must be what restores it.
        w.setWindowTitle(QStringLiteral("x"));
        // A free function with no window argument; the checks show that it updates the existing
        // MainWindow and its navigation panel.
        core::RefreshStatusBar();
        QCOMPARE(w.windowTitle(), app::resources().title());
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("帐套（数据库）：演示帐套"));
        // Only the year is checked, so the date format may vary.
        QVERIFY(w.statusPanel(1)->text().startsWith(QStringLiteral("日期：2008")));
        QCOMPARE(w.statusPanel(2)->text(), QStringLiteral("操作员：管理员"));
        QCOMPARE(w.statusPanel(3)->text(), QStringLiteral("示例商贸公司"));
        QCOMPARE(w.navigation()->companyLabel()->text(), QStringLiteral("示例商贸公司"));

        w.show();
        w.navigation()->topBarButton(QStringLiteral("退出"))->click();
        // The question text keeps its surrounding spaces.
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("   确认要退出吗?    ")});
        // The window is still visible after the question, so the click alone does not close it.
        QVERIFY(w.isVisible());
    }

private:
    // Holds the log entries of the current test; init empties it, and the document tests compare
    // it.
    QStringList m_log;
};

JXC_QTEST(NavigationTest)
#include "navigation_test.moc"
