#include "shell_fixture.h"

#include "app/command_set.h"
#include "app/launcher_window.h"
#include "app/main_window.h"
#include "app/navigation_panel.h"
#include "app/picture_buttons.h"
#include "app/resource_library.h"
#include "app/shell_services.h"
#include "core/shared_state.h"
#include "core/system_config.h"
#include "core/window_registry.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace shelltest;

namespace {

const QString Refusal = QStringLiteral("对不起！您没有权限进行此项操作。");

// Rights of a test operator: everything but `refused`.
auto allBut(const QStringList &refused)
{
    return [refused](const QString &right, bool) { return !refused.contains(right); };
}

} // namespace

class NavigationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(app::LoadResourceLibrary(QFileInfo(QStringLiteral(JXC_RESOURCE_FILE)).path()));
    }
    void init() { resetShell(&m_log); m_log.clear(); }
    void cleanup() { resetShell(); }

    // Every button of every page fires the window the page table names (through the
    // command items, with their log entries and shared state).
    void pageButtonsReachTheirWindows_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("param1");
        auto row = [](int page, const char *caption, const char *window, const char *p1 = "") {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(page).arg(QString::fromUtf8(caption))))
                << page << QString::fromUtf8(caption) << QString::fromUtf8(window)
                << QString::fromUtf8(p1);
        };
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
        RecordingWindows windows(allWindowNames());
        app::services().checkRight = [](const QString &, bool) { return true; };
        app::CommandSet commands;
        app::NavigationPanel panel(commands);
        QAbstractButton *b = panel.pageButton(page, caption);
        QVERIFY(b);
        core::shared().Param1 = QStringLiteral("untouched");
        b->click();
        QVERIFY(!windows.opened.empty());
        QCOMPARE(windows.opened.front().name, window);
        QCOMPARE(windows.opened.front().param1,
                 param1.isEmpty() ? QStringLiteral("untouched") : param1);
    }

    void topBarButtons()
    {
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        app::NavigationPanel panel(commands);
        const std::pair<const char *, const char *> rows[] = {
            {"客户管理", "Twldwbm"}, {"销售单", "Txsd"}, {"入库单", "Tjhd"},
            {"库存状态", "Tqcsp"},   {"营业统计", "Tjyqktj"}};
        for (const auto &[caption, window] : rows) {
            windows.clear();
            QAbstractButton *b = panel.topBarButton(QString::fromUtf8(caption));
            QVERIFY2(b, caption);
            b->click();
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
        commands.applyRights([](const QString &r) { return r != QStringLiteral("销售单"); });
        app::NavigationPanel panel(commands);
        panel.topBarButton(QStringLiteral("销售单"))->click();
        panel.pageButton(1, QStringLiteral("销售单"))->click();
        QVERIFY(windows.opened.empty());
        QVERIFY(m_log.isEmpty());
        QCOMPARE(prompts.texts(), (QStringList{Refusal, Refusal}));
        QCOMPARE(prompts.entries().first().caption, app::resources().title());

        // A window that is not built is refused the same way.
        prompts.clear();
        windows.opened.clear();
        core::windows().remove(QStringLiteral("Tjhd"));
        panel.pageButton(0, QStringLiteral("采购进货单"))->click();
        QCOMPARE(prompts.texts(), QStringList{Refusal});
    }

    void orderButtonsTestTheirRightSilently()
    {
        testsupport::ScriptedPrompts prompts;
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        app::NavigationPanel panel(commands);
        app::services().checkRight = allBut({QStringLiteral("采购订单")});
        panel.pageButton(0, QStringLiteral("采购订单"))->click();
        QVERIFY(windows.opened.empty());
        QVERIFY(prompts.entries().isEmpty());
        panel.pageButton(1, QStringLiteral("销售订单"))->click();
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Txsdd")});
        QCOMPARE(windows.opened[0].openMode, 1);
    }

    // The upgrade opens whatever the rights; the stock-status buttons all fire one item.
    void upgradeAndStockStatus()
    {
        testsupport::ScriptedPrompts prompts;
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        commands.applyRights([](const QString &) { return false; });
        app::NavigationPanel panel(commands);
        panel.pageButton(6, QStringLiteral("数据库升级"))->click();
        QCOMPARE(windows.names(), QStringList{QStringLiteral("ShowDBUpgrade")});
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
        app::NavigationPanel panel(commands);
        QString caption;
        QString className;
        QStringList buttons;
        bool stillOpen = false;
        QTimer::singleShot(0, this, [&] {
            auto *launcher = qobject_cast<app::LauncherWindow *>(QApplication::activeModalWidget());
            if (!launcher)
                return;
            caption = launcher->windowTitle();
            className = launcher->objectName();
            const auto list = launcher->findChildren<app::SkinButton *>();
            for (app::SkinButton *b : list)
                buttons << b->text();
            list.at(1)->click();
            list.at(4)->click();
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
        QVERIFY(!QApplication::activeModalWidget());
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
        app::LauncherWindow launcher(*spec, panel);
        QCOMPARE(launcher.size(), QSize(400, 314));
        const auto list = launcher.findChildren<app::SkinButton *>();
        QCOMPARE(list.size(), 4);
        list.at(2)->click(); // 委托结算
        QCOMPARE(prompts.texts(), QStringList{Refusal});
        list.at(0)->click(); // 委托发货单
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Twtfh")});
        QCOMPARE(windows.opened[0].param1, QStringLiteral("28"));
        QCOMPARE(m_log, QStringList{QStringLiteral("进入委托发货单")});
    }

    void pagesAndSkins()
    {
        app::CommandSet commands;
        app::NavigationPanel panel(commands);
        QCOMPARE(panel.pageCount(), 7);
        QCOMPARE(panel.currentPage(), 0);
        panel.leftColumnButton(5)->click();
        QCOMPARE(panel.currentPage(), 4);
        panel.leftColumnButton(7)->click();
        QCOMPARE(panel.currentPage(), 6);
        for (const char *hint : {"计算器", "在线咨询购买", "便签"})
            QVERIFY2(panel.leftPicture(QString::fromUtf8(hint)), hint);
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
        app::SkinNavButtons(&form, skins);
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
        w.setWindowTitle(QStringLiteral("x"));
        core::RefreshStatusBar();
        QCOMPARE(w.windowTitle(), app::resources().title());
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("帐套（数据库）：演示帐套"));
        QVERIFY(w.statusPanel(1)->text().startsWith(QStringLiteral("日期：2008")));
        QCOMPARE(w.statusPanel(2)->text(), QStringLiteral("操作员：管理员"));
        QCOMPARE(w.statusPanel(3)->text(), QStringLiteral("示例商贸公司"));
        QCOMPARE(w.navigation()->companyLabel()->text(), QStringLiteral("示例商贸公司"));

        w.show();
        w.navigation()->topBarButton(QStringLiteral("退出"))->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("   确认要退出吗?    ")});
        QVERIFY(w.isVisible());
    }

private:
    QStringList m_log;
};

JXC_QTEST(NavigationTest)
#include "navigation_test.moc"
