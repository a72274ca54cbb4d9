#include "shell_fixture.h"

#include "app/command_set.h"
#include "app/command_table.h"
#include "app/launcher_table.h"
#include "app/navigation_table.h"
#include "app/shell_services.h"
#include "core/data_module.h"
#include "core/document_types.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

using namespace shelltest;

class CommandTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { resetShell(&m_log); m_log.clear(); }
    void cleanup() { resetShell(); }

    // Every row of the table: clicking the item logs its text, sets exactly the shared
    // state the row gives (and leaves the rest alone) and opens its window.
    void everyCommandRunsAsItsRowSays()
    {
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        int checked = 0;
        for (const app::CommandSpec &spec : app::commandTable()) {
            if (spec.flow != app::CommandFlow::Window)
                continue;
            // Values no row sets, to see that a row leaves what it does not set alone.
            core::SharedState &s = core::shared();
            s.OpenMode = 77;
            s.ReportKind = 77;
            s.Param1 = s.Param3 = s.Param4 = QStringLiteral("untouched");
            windows.clear();
            m_log.clear();

            QVERIFY2(commands.click(spec.id), qPrintable(spec.id));
            QCOMPARE(windows.names(), QStringList{spec.window});
            const Opened &o = windows.opened.front();
            QCOMPARE(o.openMode, spec.openMode ? spec.openMode : 77);
            QCOMPARE(o.reportKind, spec.reportKind ? spec.reportKind : 77);
            QCOMPARE(o.param1, spec.param1.isEmpty() ? QStringLiteral("untouched") : spec.param1);
            QCOMPARE(o.param3, spec.param3.isEmpty() ? QStringLiteral("untouched") : spec.param3);
            QCOMPARE(o.param4, spec.param4.isEmpty() ? QStringLiteral("untouched") : spec.param4);
            QCOMPARE(m_log, spec.logText.isEmpty() ? QStringList() : QStringList{spec.logText});
            ++checked;
        }
        QVERIFY(checked > 120);
    }

    // Values the rest of the system relies on, written out as the menu defines them.
    void commandValues_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("openMode");
        QTest::addColumn<int>("reportKind");
        QTest::addColumn<QString>("param1");
        QTest::addColumn<QString>("window");
        auto row = [](const char *id, const char *right, const char *log, int mode, int kind,
                      const char *p1, const char *window) {
            QTest::newRow(id) << QString::fromUtf8(id) << QString::fromUtf8(right)
                              << QString::fromUtf8(log) << mode << kind
                              << QString::fromUtf8(p1) << QString::fromUtf8(window);
        };
        row("进货销售/销售单", "销售单", "进入销售单", 1, 0, "4", "Txsd");
        row("进货销售/销售退货", "销售退货单", "进入销售退货单", 1, 0, "5", "Txsthd");
        row("进货销售/委托结算单", "委托结算", "进入委托结算单", 1, 0, "29", "Twtfh");
        row("库存管理/组装/拆卸", "商品拆装", "进入装卸单", 1, 0, "", "Tzzcx");
        row("库存管理/产品进仓", "产品进仓单", "进入产品入库单", 1, 0, "11", "Tlld");
        row("库存管理/银行存取款", "银行存取款", "进入现金银行单", 1, 0, "", "Tyhcq");
        row("库存管理/其他收入", "其它收入", "进入其他收入单", 1, 0, "22", "Tfyzc");
        row("基础资料/其他收入", "其它收入", "", 0, 0, "", "Tsybm");
        row("基础资料/部门资料", "员工管理", "", 0, 0, "", "Tbmbm");
        row("基础资料/商品资料", "商品管理", "", 0, 0, "", "Tspbm");
        row("系统管理/管理工具/帐套清空", "帐套清空", "进入系统重建", 0, 0, "", "Txtcj");
        row("系统管理/管理工具/系统配置", "系统配置", "进入系统配置", 0, 0, "", "Txtpz");
        row("查询统计/进货统计/商品进货统计", "商品进货统计", "", 1, 1, "", "Tdwjhtj");
        row("查询统计/销售统计/商品销售统计", "商品销售统计", "", 1, 2, "", "Tdwjhtj");
        row("查询统计/销售统计/分类销售统计", "商品分类销售统计", "", 1, 0, "", "Tfldqtj");
        row("查询统计/工具栏/库存状况", "库存状况", "", 0, 0, "qm", "Tqcsp");
        row("系统管理/期初建帐/库存商品（期初）", "库存商品（期初）", "", 0, 0, "qc", "Tqcsp");
        row("查询统计/单据统计/零售退货单", "零售退货单（POS）查询", "", 6, 0, "", "Tjhxsdjtj");
        row("基础资料/供应商档案", "", "", 3, 0, "ffff", "Twldwbm1");
    }
    void commandValues()
    {
        QFETCH(QString, id);
        const app::CommandSpec *spec = app::findCommand(id);
        QVERIFY(spec);
        QTEST(spec->right, "right");
        QTEST(spec->logText, "log");
        QTEST(spec->openMode, "openMode");
        QTEST(spec->reportKind, "reportKind");
        QTEST(spec->param1, "param1");
        QTEST(spec->window, "window");
    }

    // The menu items of the document types agree with the types' own table: same window,
    // same right, same type in Param1.
    void documentCommandsAgreeWithDocumentTypes()
    {
        int matched = 0;
        for (const core::DocumentTypeInfo &info : core::documentTypes()) {
            if (info.menuItem.isEmpty())
                continue;
            const app::CommandSpec *spec = nullptr;
            for (const QString &group : {QStringLiteral("进货销售"), QStringLiteral("库存管理")}) {
                if (!spec)
                    spec = app::findCommand(group + QLatin1Char('/') + info.menuItem);
            }
            QVERIFY2(spec, qPrintable(info.menuItem));
            QCOMPARE(spec->window, info.entryForm);
            QCOMPARE(spec->right, info.right);
            QCOMPARE(spec->param1, info.param1);
            QCOMPARE(spec->openMode, 1);
            QVERIFY(!spec->logText.isEmpty());
            ++matched;
        }
        QCOMPARE(matched, 29);
    }

    // Ids are unique and every id the panel, the launchers and the tool bar name exists.
    void referencesResolve()
    {
        QSet<QString> ids;
        for (const app::CommandSpec &spec : app::commandTable()) {
            QVERIFY2(!ids.contains(spec.id), qPrintable(spec.id));
            ids.insert(spec.id);
            for (const QString &f : spec.forward)
                QVERIFY2(app::findCommand(f), qPrintable(f));
        }
        auto check = [](const app::NavButton &b) {
            if (b.target.kind == app::NavKind::Menu)
                QVERIFY2(app::findCommand(b.target.key), qPrintable(b.target.key));
            if (b.target.kind == app::NavKind::Launcher)
                QVERIFY2(app::findLauncher(b.target.key), qPrintable(b.target.key));
        };
        for (const app::NavPage &page : app::navigationPages()) {
            for (const app::NavButton &b : page.flow)
                check(b);
            for (const app::NavButton &b : page.buttons)
                check(b);
        }
        for (const app::NavButton &b : app::topBarButtons())
            check(b);
        for (const app::LauncherSpec &l : app::launcherTable()) {
            for (const auto &[caption, id] : l.buttons)
                QVERIFY2(app::findCommand(id), qPrintable(id));
        }
    }

    // A command stays disabled until its window registers, then enables itself; rights
    // decide as well, and items without a right keep their state.
    void enabledByRightsAndRegisteredWindow()
    {
        const QString sale = QStringLiteral("进货销售/销售单");
        core::windows().remove(QStringLiteral("Txsd"));
        app::CommandSet commands;
        QVERIFY(!commands.isEnabled(sale));
        QVERIFY(!commands.click(sale));
        {
            RecordingWindows windows({QStringLiteral("Txsd"), QStringLiteral("Tjhd")});
            QVERIFY(commands.isEnabled(sale));
            commands.applyRights([](const QString &right) { return right != QStringLiteral("销售单"); });
            QVERIFY(!commands.isEnabled(sale));
            QVERIFY(!commands.click(sale));
            QVERIFY(windows.opened.empty());
            QVERIFY(commands.isEnabled(QStringLiteral("进货销售/进货单")));
            QVERIFY(commands.isEnabled(QStringLiteral("帮助/帮助")));
            // A change to an operator holding the right enables it again.
            commands.applyRights([](const QString &) { return true; });
            QVERIFY(commands.click(sale));
            QCOMPARE(windows.names(), QStringList{QStringLiteral("Txsd")});
        }
        QVERIFY(!commands.isEnabled(sale));
        // Both items that one right guards follow it.
        RecordingWindows masters({QStringLiteral("Tygbm"), QStringLiteral("Tbmbm")});
        commands.applyRights([](const QString &right) { return right != QStringLiteral("员工管理"); });
        QVERIFY(!commands.isEnabled(QStringLiteral("基础资料/员工资料")));
        QVERIFY(!commands.isEnabled(QStringLiteral("基础资料/部门资料")));
    }

    void orderCommandShowsBrowserOnlyWhenAccepted()
    {
        RecordingWindows windows({QStringLiteral("Tddcx1"), QStringLiteral("Tddcx")});
        app::CommandSet commands;
        int answer = 0;
        windows.onOpen = [&answer](const QString &name) {
            if (name == QLatin1String("Tddcx1"))
                core::shared().DialogResult = answer;
        };
        QVERIFY(commands.click(QStringLiteral("进货销售/进货订单")));
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Tddcx1")});
        QCOMPARE(windows.opened[0].param1, QStringLiteral("1"));

        windows.clear();
        answer = 1;
        QVERIFY(commands.click(QStringLiteral("进货销售/销售订单")));
        QCOMPARE(windows.names(), (QStringList{QStringLiteral("Tddcx1"), QStringLiteral("Tddcx")}));
        QCOMPARE(windows.opened[0].param1, QStringLiteral("2"));
    }

    void periodFirstStatisticsPassTheDialogResults()
    {
        RecordingWindows windows({QStringLiteral("Txzrq3"), QStringLiteral("Txszktj")});
        app::CommandSet commands;
        int answer = 0;
        windows.onOpen = [&answer](const QString &name) {
            if (name != QLatin1String("Txzrq3"))
                return;
            core::SharedState &s = core::shared();
            s.DialogResult = answer;
            s.Result1 = QStringLiteral("2024-01-01");
            s.Result2 = QStringLiteral("2024-01-31");
            s.Result3 = QStringLiteral("CT00001");
        };
        const QString id = QStringLiteral("查询统计/销售统计/销售折扣统计");
        QVERIFY(commands.click(id));
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Txzrq3")});
        windows.clear();
        answer = 3;
        QVERIFY(commands.click(id));
        QCOMPARE(windows.names(), (QStringList{QStringLiteral("Txzrq3"), QStringLiteral("Txszktj")}));
        QCOMPARE(windows.opened[1].param1, QStringLiteral("2024-01-01"));
        QCOMPARE(windows.opened[1].param2, QStringLiteral("2024-01-31"));
        QCOMPARE(windows.opened[1].param3, QStringLiteral("CT00001"));
    }

    // The hidden tool-bar items run their command only when it is enabled.
    void toolBarItemsForwardOrRefuse()
    {
        testsupport::ScriptedPrompts prompts;
        RecordingWindows windows({QStringLiteral("Tywdjcx"), QStringLiteral("Tdwjhtj"),
                                  QStringLiteral("Txsphtj")});
        app::CommandSet commands;
        QVERIFY(commands.clickEntry(QStringLiteral("工具栏/销售统计"), 1));
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Txsphtj")});
        QCOMPARE(windows.opened[0].openMode, 1);
        windows.clear();
        commands.applyRights([](const QString &r) { return r != QStringLiteral("业务单据查询"); });
        QVERIFY(commands.click(QStringLiteral("工具栏/单据查询")));
        QVERIFY(windows.opened.empty());
        QCOMPARE(prompts.lastText(), QStringLiteral("您没有此项权限！   "));
    }

    void changeOperatorRefreshesOnlyAfterALogin()
    {
        RecordingWindows windows({QStringLiteral("Tlogin2")});
        app::CommandSet commands;
        QString seen;
        QString result = QStringLiteral("0");
        windows.onOpen = [&](const QString &) {
            seen = core::shared().LoginResult;
            core::shared().LoginResult = result;
        };
        core::shared().LoginResult = QStringLiteral("1");
        QVERIFY(commands.click(QStringLiteral("系统管理/更换操作员")));
        QCOMPARE(seen, QStringLiteral("0"));
        QCOMPARE(core::shared().LoginResult, QStringLiteral("0"));
    }

    // With an open account set the log entry is a row of the operation log.
    void documentCommandWritesTheOperationLog()
    {
        if (!testsupport::testBackendAvailable())
            QSKIP("no PostgreSQL test server configured");
        testsupport::AccountSet set;
        core::dm1().setConnection(&set.conn());
        app::resetServices();
        core::shared().OperatorName = QStringLiteral("张三");
        RecordingWindows windows({QStringLiteral("Twtfh")});
        app::CommandSet commands;
        QVERIFY(commands.click(QStringLiteral("进货销售/委托结算单")));
        core::dm1().setConnection(nullptr);
        QSqlQuery q = set.conn().exec(QStringLiteral("select czy, title from sjlog"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("张三"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("进入委托结算单"));
        QVERIFY(!q.next());
        QCOMPARE(windows.opened.at(0).param1, QStringLiteral("29"));
    }

private:
    QStringList m_log;
};

JXC_QTEST(CommandTableTest)
#include "command_table_test.moc"
