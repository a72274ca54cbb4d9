#include "shell_fixture.h"

#include "app/command_set.h"
#include "app/report_centre.h"
#include "app/shell_services.h"
#include "app/window_opening.h"
#include "core/data_module.h"
#include "core/rights_admin.h"
#include "core/rights_cache.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// Presses `item` with the mouse, as the operator does.
void pressOn(app::ReportCentre &centre, QTreeWidgetItem *item)
{
    QTreeWidget *tree = centre.tree();
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class ReportCentreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { resetShell(); }
    void cleanup() { resetShell(); }

    void treeShape()
    {
        app::ReportCentre centre;
        QTreeWidget *tree = centre.tree();
        QStringList top;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            top << tree->topLevelItem(i)->text(0);
            QVERIFY(tree->topLevelItem(i)->isExpanded());
            QVERIFY(tree->topLevelItem(i)->font(0).bold());
        }
        QCOMPARE(top, (QStringList{QStringLiteral("采购管理"), QStringLiteral("销售管理"),
                                   QStringLiteral("库存管理"), QStringLiteral("财务管理"),
                                   QStringLiteral("统计报表")}));
        QTreeWidgetItem *sub = centre.item({QStringLiteral("销售管理"), QStringLiteral("销售统计")});
        QVERIFY(sub);
        QVERIFY(!sub->isExpanded());
        QCOMPARE(sub->childCount(), 10);
        QVERIFY(sub->font(0).bold());
        QVERIFY(!sub->child(0)->font(0).bold());
        QTreeWidgetItem *stock = centre.item({QStringLiteral("库存管理")});
        QCOMPARE(stock->childCount(), 5);
        QCOMPARE(stock->child(1)->text(0), QStringLiteral("库存查询"));
    }

    // What each report sets before it shows its window.
    void reportActions_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("openMode");
        QTest::addColumn<int>("reportKind");
        QTest::addColumn<QString>("param1");
        QTest::addColumn<QString>("param3");
        QTest::addColumn<QString>("param4");
        auto row = [](const char *name, std::initializer_list<const char *> path,
                      const char *window, int mode, int kind, const char *p1 = "",
                      const char *p3 = "", const char *p4 = "") {
            QStringList p;
            for (const char *c : path)
                p << QString::fromUtf8(c);
            QTest::newRow(name) << p << QString::fromUtf8(window) << mode << kind
                                << QString::fromUtf8(p1) << QString::fromUtf8(p3)
                                << QString::fromUtf8(p4);
        };
        row("purchase receipts", {"采购管理", "采购单查询", "采购退货单查询"}, "Tjhxsdjtj", 2, 0);
        row("partner purchases", {"采购管理", "采购统计", "单位进货统计"}, "Tdwjhtj", 2, 1);
        row("handler purchase orders", {"采购管理", "采购统计", "业务员订单统计"}, "Tdwjhddtj", 4, 1);
        row("handler sales orders", {"销售管理", "销售统计", "业务员订单统计"}, "Tdwjhddtj", 4, 2);
        row("pos returns", {"销售管理", "销售单查询", "POS退货单查询"}, "Tjhxsdjtj", 6, 0);
        row("department sales", {"销售管理", "销售统计", "部门销售统计"}, "Tfldqtj", 3, 0);
        row("stock list", {"库存管理", "库存查询"}, "Tqcsp", 0, 0, "qm");
        row("upper alarm", {"库存管理", "库存上限报警"}, "Tkcbj", 0, 0, "sxbj");
        row("receivables", {"财务管理", "应收应付状况", "应收应付表"}, "Tysyf", 0, 0);
        row("employee expense", {"财务管理", "收入费用查询", "员工费用开支"}, "Tjsrbmsrfytj", 0, 0,
            "", "fy", "jsr");
        row("department income", {"财务管理", "收入费用查询", "部门其它收入"}, "Tbmsrfytj", 0, 0,
            "", "sr", "bm");
        row("consigned stock", {"统计报表", "委托代销查询", "委托库存查询"}, "Twtsp", 0, 0, "qm");
        row("lent returned", {"统计报表", "借入借出查询", "借出还入查询"}, "Tjjjcdjtj", 4, 0);
        row("collections", {"统计报表", "销售分析", "单位回款统计"}, "Tdwhktj", 2, 0);
        row("slow sellers", {"统计报表", "销售分析", "滞销商品查询"}, "Tcxzxsp", 2, 0);
    }
    void reportActions()
    {
        QFETCH(QStringList, path);
        RecordingWindows windows(allWindowNames(), true);
        app::ReportCentre centre;
        centre.show();
        core::SharedState &s = core::shared();
        s.OpenMode = s.ReportKind = 77;
        s.Param1 = s.Param3 = s.Param4 = QStringLiteral("untouched");
        QTreeWidgetItem *item = centre.item(path);
        QVERIFY(item);
        pressOn(centre, item);
        QCOMPARE(windows.opened.size(), size_t(1));
        const Opened &o = windows.opened.front();
        QTEST(o.name, "window");
        QFETCH(int, openMode);
        QFETCH(int, reportKind);
        QCOMPARE(o.openMode, openMode ? openMode : 77);
        QCOMPARE(o.reportKind, reportKind ? reportKind : 77);
        auto orUntouched = [](const QString &v) { return v.isEmpty() ? QStringLiteral("untouched") : v; };
        QFETCH(QString, param1);
        QFETCH(QString, param3);
        QFETCH(QString, param4);
        QCOMPARE(o.param1, orUntouched(param1));
        QCOMPARE(o.param3, orUntouched(param3));
        QCOMPARE(o.param4, orUntouched(param4));
        QVERIFY(o.maximized);
        QVERIFY(!QApplication::overrideCursor());
    }

    // The same report pressed twice in a row opens once; after another it opens again.
    // Groups open nothing.
    void sameReportTwiceOpensOnce()
    {
        RecordingWindows windows(allWindowNames());
        app::ReportCentre centre;
        centre.show();
        QTreeWidgetItem *cash = centre.item({QStringLiteral("财务管理"), QStringLiteral("现金银行")});
        QTreeWidgetItem *group = centre.item({QStringLiteral("财务管理")});
        QTreeWidgetItem *costs = centre.item({QStringLiteral("统计报表"), QStringLiteral("经营情况统计")});
        pressOn(centre, cash);
        pressOn(centre, cash);
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Tyh")});
        pressOn(centre, group);
        QCOMPARE(windows.opened.size(), size_t(1));
        pressOn(centre, costs);
        pressOn(centre, cash);
        QCOMPARE(windows.names(), (QStringList{QStringLiteral("Tyh"), QStringLiteral("Tjyqktj"),
                                               QStringLiteral("Tyh")}));
        // Keyboard selection runs nothing.
        centre.tree()->setFocus();
        centre.tree()->setCurrentItem(costs);
        QTest::keyClick(centre.tree(), Qt::Key_Down);
        QCOMPARE(windows.opened.size(), size_t(3));
    }

    void orderQueryCancelledShowsNoBrowser()
    {
        RecordingWindows windows(allWindowNames(), true);
        int answer = 0;
        windows.onOpen = [&answer](const QString &name) {
            if (name == QLatin1String("Tddcx1"))
                core::shared().DialogResult = answer;
        };
        app::ReportCentre centre;
        centre.show();
        centre.pressItem(centre.item({QStringLiteral("销售管理"), QStringLiteral("销售订单查询")}));
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Tddcx1")});
        QCOMPARE(windows.opened[0].param1, QStringLiteral("2"));
        QVERIFY(!windows.opened[0].maximized);
        windows.clear();
        answer = 1;
        centre.pressItem(centre.item({QStringLiteral("采购管理"), QStringLiteral("采购订单查询")}));
        QCOMPARE(windows.names(), (QStringList{QStringLiteral("Tddcx1"), QStringLiteral("Tddcx")}));
        QCOMPARE(windows.opened[0].param1, QStringLiteral("1"));
        QVERIFY(windows.opened[1].maximized);
    }

    // A window opened maximised from the centre is maximised when opened from the menu.
    void maximisedStaysForLaterOpenings()
    {
        RecordingWindows windows(allWindowNames(), true);
        app::CommandSet commands;
        const QString menu = QStringLiteral("查询统计/进货统计/单位进货统计");
        QVERIFY(commands.click(menu));
        QVERIFY(!windows.opened.back().maximized);
        {
            app::ReportCentre centre;
            centre.pressItem(centre.item({QStringLiteral("采购管理"), QStringLiteral("采购统计"),
                                          QStringLiteral("单位进货统计")}));
        }
        QVERIFY(windows.opened.back().maximized);
        QVERIFY(commands.click(menu));
        QCOMPARE(windows.opened.size(), size_t(3));
        QVERIFY(windows.opened.back().maximized);
        QCOMPARE(windows.opened.back().openMode, 2);
        QCOMPARE(windows.opened.back().reportKind, 1);
    }

    // Reports whose window is not in the build open nothing.
    void missingWindowOpensNothing()
    {
        core::windows().remove(QStringLiteral("Tyh"));
        app::ReportCentre centre;
        centre.pressItem(centre.item({QStringLiteral("财务管理"), QStringLiteral("现金银行")}));
        QVERIFY(!QApplication::overrideCursor());
    }

    // The centre is guarded by the right "报表中心", through the operator's rights; an
    // operator holding it opens every report, whatever his other rights.
    void guardedByItsRight()
    {
        if (!testsupport::testBackendAvailable())
            QSKIP("no PostgreSQL test server configured");
        testsupport::AccountSet set;
        core::dm1().setConnection(&set.conn());
        core::addMissingRights(set.conn(), 2);
        core::dm1().LoadUserRights(2);
        core::shared().OperatorId = 2;
        testsupport::ScriptedPrompts prompts;
        bool opened = false;
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [&opened] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = true;
                w->close();
            }
        });
        watchdog.start(10);
        app::ShowReportCenter();
        QVERIFY(!opened);
        QCOMPARE(prompts.texts(), QStringList{core::rightRefusalText(QStringLiteral("报表中心"))});
        QCOMPARE(prompts.entries().first().caption, QStringLiteral("权限检查"));

        // Granting the centre alone is enough to open it.
        set.conn().execute(QStringLiteral("update UserPromis set Enabled = -1 where UserID = 2 and "
                                          "PromiseID in (select ID from zltPromises where "
                                          "PromiseName = ?)"),
                           {QStringLiteral("报表中心")});
        core::dm1().LoadUserRights(2);
        prompts.clear();
        app::ShowReportCenter();
        QVERIFY(opened);
        QVERIFY(prompts.entries().isEmpty());
        core::dm1().setConnection(nullptr);
    }
};

JXC_QTEST(ReportCentreTest)
#include "report_centre_test.moc"
