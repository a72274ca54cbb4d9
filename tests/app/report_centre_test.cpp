/*
 * Drives the report centre through Qt Test: it checks the shape of the report tree and which nodes
 * are bold or expanded, then presses entries with the mouse or keyboard and inspects what a
 * RecordingWindows object captured for each opening. Each capture holds the window name, the
 * shared open mode, report kind and parameters, and whether the window was maximised or filled its
 * screen's work area. init and cleanup both call resetShell, so shared state and the window
 * registry start fresh and a failed test leaves nothing behind. Later tests cover reopening, the
 * order-query dialog answer, maximised state carrying over to menu openings, a window absent from
 * the registry, and the rights check against a PostgreSQL test backend, which is skipped when none
 * is configured.
 */
#include "shell_fixture.h"

#include "app/command_set.h"
#include "app/report_centre.h"
#include "app/shell_services.h"
#include "app/window_opening.h"
#include "core/data_module.h"
#include "system/rights_admin.h"
#include "core/rights_cache.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace shelltest;

namespace {

// Presses `item` with the mouse, as the operator does.
void pressOn(app::ReportCentre &centre, QTreeWidgetItem *item)
{
    // The click goes to the viewport because item views take mouse events there. Scrolling first
    // keeps the item's rectangle inside the visible area, so a click at its centre lands on the
    // item even in a long, expanded tree.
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

    // Expects five bold, expanded top-level groups and a collapsed second-level group. A node
    // counts as a group exactly when it has children, and only groups are bold.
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
        // The ten children are the sales statistics reports listed under "+销售管理" in the expected
        // tree below.
        QCOMPARE(sub->childCount(), 10);
        QVERIFY(sub->font(0).bold());
        QVERIFY(!sub->child(0)->font(0).bold());
        QTreeWidgetItem *stock = centre.item({QStringLiteral("库存管理")});
        // The five stock entries have no children, and "库存查询" is the second of them (index 1).
        QCOMPARE(stock->childCount(), 5);
        QCOMPARE(stock->child(1)->text(0), QStringLiteral("库存查询"));

        // The whole tree in order: "+" a group, "-" a report, indented by level.
        QStringList nodes;
        // std::function lets the lambda call itself. A failing QVERIFY inside it returns only from
        // that call, so the failure is recorded but the walk goes on.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int level) {
            const bool report = item->childCount() == 0;
            // Example: "采购进货单查询" at level 2 becomes two spaces, "-", then the text; "采购单查询" at
            // level 1 becomes " +采购单查询".
            nodes << QString(level, QLatin1Char(' ')) + (report ? '-' : '+') + item->text(0);
            QVERIFY(item->font(0).bold() == !report);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), level + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), 0);
        const char *expected[] = {
            "+采购管理", " -采购订单查询", " +采购单查询", "  -采购进货单查询", "  -采购退货单查询",
            " +采购统计", "  -商品进货统计", "  -单位进货统计", "  -仓库进货统计",
            "  -业务员进货统计", "  -商品进货订单统计", "  -单位进货订单统计", "  -业务员订单统计",
            "+销售管理", " -销售订单查询", " +销售单查询", "  -销售单查询", "  -销售退货单查询",
            "  -POS查询", "  -POS退货单查询", " +销售统计", "  -商品销售统计", "  -单位销售统计",
            "  -仓库销售统计", "  -业务员销售统计", "  -部门销售统计", "  -地区销售统计",
            "  -商品分类销售统计", "  -商品销售订单统计", "  -单位销售订单统计",
            "  -业务员订单统计",
            "+库存管理", " -仓库分布", " -库存查询", " -入库出库列表", " -库存上限报警",
            " -库存下限报警",
            "+财务管理", " +应收应付状况", "  -未结算单据查询", "  -应收应付表", "  -超期应收款",
            "  -客户往来分析", "  -帐龄分析", " -现金银行", " +收入费用查询", "  -其它收入查询",
            "  -历月其它收入", "  -员工其它收入", "  -部门其它收入", "  -费用支出查询",
            "  -历月费用开支", "  -员工费用开支", "  -部门费用开支",
            "+统计报表", " -业务单据查询", " +委托代销查询", "  -委托客户查询", "  -委托往来分析",
            "  -委托库存查询", " +借入借出查询", "  -借进查询", "  -借进还出查询", "  -借出查询",
            "  -借出还入查询", " -库存状况", " +业务员考核", "  -业绩查询", "  -应收帐款查询",
            "  -回款查询", " -经营情况统计", " +进销存统计", "  -所有商品统计", "  -指定商品统计",
            " +销售排名统计", "  -按商品排名", "  -按单位排名", "  -按仓库排名", "  -按业务员排名",
            " +销售分析", "  -单位回款统计", "  -商品销售成本", "  -畅销商品查询",
            "  -单位经营情况", "  -商品销售分布", "  -滞销商品查询", "  -销售开票查询",
        };
        // The expected literals are narrow UTF-8 strings, so each is converted with fromUtf8
        // before the comparison.
        QStringList want;
        for (const char *e : expected)
            want << QString::fromUtf8(e);
        QCOMPARE(nodes, want);
    }

    // What each report sets before it shows its window.
    void reportActions_data()
    {
        // One row per report. openMode or reportKind 0 means the report must leave that value
        // alone, and an empty param1 means Param1 must stay untouched. param3 and param4 are
        // compared exactly, so empty means they must be cleared.
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("openMode");
        QTest::addColumn<int>("reportKind");
        QTest::addColumn<QString>("param1");
        QTest::addColumn<QString>("param3");
        QTest::addColumn<QString>("param4");
        // p1, p3 and p4 default to "", so most rows give only the path, window, mode and kind.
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
        // 采购管理
        row("采购进货单查询", {"采购管理", "采购单查询", "采购进货单查询"}, "Tjhxsdjtj", 1, 0);
        row("purchase receipts", {"采购管理", "采购单查询", "采购退货单查询"}, "Tjhxsdjtj", 2, 0);
        row("商品进货统计", {"采购管理", "采购统计", "商品进货统计"}, "Tdwjhtj", 1, 1);
        row("partner purchases", {"采购管理", "采购统计", "单位进货统计"}, "Tdwjhtj", 2, 1);
        row("仓库进货统计", {"采购管理", "采购统计", "仓库进货统计"}, "Tdwjhtj", 3, 1);
        row("业务员进货统计", {"采购管理", "采购统计", "业务员进货统计"}, "Tdwjhtj", 4, 1);
        row("商品进货订单统计", {"采购管理", "采购统计", "商品进货订单统计"}, "Tdwjhddtj", 1, 1);
        row("单位进货订单统计", {"采购管理", "采购统计", "单位进货订单统计"}, "Tdwjhddtj", 2, 1);
        row("handler purchase orders", {"采购管理", "采购统计", "业务员订单统计"}, "Tdwjhddtj", 4, 1);
        // 销售管理
        row("销售单查询", {"销售管理", "销售单查询", "销售单查询"}, "Tjhxsdjtj", 3, 0);
        row("销售退货单查询", {"销售管理", "销售单查询", "销售退货单查询"}, "Tjhxsdjtj", 4, 0);
        row("POS查询", {"销售管理", "销售单查询", "POS查询"}, "Tjhxsdjtj", 5, 0);
        row("pos returns", {"销售管理", "销售单查询", "POS退货单查询"}, "Tjhxsdjtj", 6, 0);
        row("商品销售统计", {"销售管理", "销售统计", "商品销售统计"}, "Tdwjhtj", 1, 2);
        row("单位销售统计", {"销售管理", "销售统计", "单位销售统计"}, "Tdwjhtj", 2, 2);
        row("仓库销售统计", {"销售管理", "销售统计", "仓库销售统计"}, "Tdwjhtj", 3, 2);
        row("业务员销售统计", {"销售管理", "销售统计", "业务员销售统计"}, "Tdwjhtj", 4, 2);
        // The three Tfldqtj reports count their mode downward through the tree: department 3,
        // region 2, category 1.
        row("department sales", {"销售管理", "销售统计", "部门销售统计"}, "Tfldqtj", 3, 0);
        row("地区销售统计", {"销售管理", "销售统计", "地区销售统计"}, "Tfldqtj", 2, 0);
        row("商品分类销售统计", {"销售管理", "销售统计", "商品分类销售统计"}, "Tfldqtj", 1, 0);
        row("商品销售订单统计", {"销售管理", "销售统计", "商品销售订单统计"}, "Tdwjhddtj", 1, 2);
        row("单位销售订单统计", {"销售管理", "销售统计", "单位销售订单统计"}, "Tdwjhddtj", 2, 2);
        row("handler sales orders", {"销售管理", "销售统计", "业务员订单统计"}, "Tdwjhddtj", 4, 2);
        // 库存管理
        row("仓库分布", {"库存管理", "仓库分布"}, "Tspckfb", 0, 0);
        // Sets only Param1 and leaves mode and kind alone; "库存状况" further down opens the same
        // window with the same Param1.
        row("stock list", {"库存管理", "库存查询"}, "Tqcsp", 0, 0, "qm");
        row("入库出库列表", {"库存管理", "入库出库列表"}, "Tqnjxctj", 0, 0);
        row("upper alarm", {"库存管理", "库存上限报警"}, "Tkcbj", 0, 0, "sxbj");
        row("库存下限报警", {"库存管理", "库存下限报警"}, "Tkcbj", 0, 0, "xxbj");
        // 财务管理
        row("未结算单据查询", {"财务管理", "应收应付状况", "未结算单据查询"}, "Tdjjscx", 0, 0);
        row("receivables", {"财务管理", "应收应付状况", "应收应付表"}, "Tysyf", 0, 0);
        row("超期应收款", {"财务管理", "应收应付状况", "超期应收款"}, "Tcqys", 0, 0);
        row("客户往来分析", {"财务管理", "应收应付状况", "客户往来分析"}, "Twlfx", 0, 0);
        row("帐龄分析", {"财务管理", "应收应付状况", "帐龄分析"}, "Tyszlfx", 0, 0);
        row("现金银行", {"财务管理", "现金银行"}, "Tyh", 0, 0);
        row("其它收入查询", {"财务管理", "收入费用查询", "其它收入查询"}, "Tsrfytj", 1, 0);
        row("历月其它收入", {"财务管理", "收入费用查询", "历月其它收入"}, "Tlysrfytj", 1, 0);
        // Param1 stays untouched here. The income/expense split goes in param3 and the grouping in
        // param4, and the department and expense rows follow the same pattern.
        row("员工其它收入", {"财务管理", "收入费用查询", "员工其它收入"}, "Tjsrbmsrfytj", 0, 0,
            "", "sr", "jsr");
        row("department income", {"财务管理", "收入费用查询", "部门其它收入"}, "Tbmsrfytj", 0, 0,
            "", "sr", "bm");
        row("费用支出查询", {"财务管理", "收入费用查询", "费用支出查询"}, "Tsrfytj", 2, 0);
        row("历月费用开支", {"财务管理", "收入费用查询", "历月费用开支"}, "Tlysrfytj", 2, 0);
        row("employee expense", {"财务管理", "收入费用查询", "员工费用开支"}, "Tjsrbmsrfytj", 0, 0,
            "", "fy", "jsr");
        row("部门费用开支", {"财务管理", "收入费用查询", "部门费用开支"}, "Tbmsrfytj", 0, 0,
            "", "fy", "bm");
        // 统计报表
        row("业务单据查询", {"统计报表", "业务单据查询"}, "Tywdjcx", 0, 0);
        row("委托客户查询", {"统计报表", "委托代销查询", "委托客户查询"}, "Twtkh", 0, 0);
        row("委托往来分析", {"统计报表", "委托代销查询", "委托往来分析"}, "Twtfx", 0, 0);
        row("consigned stock", {"统计报表", "委托代销查询", "委托库存查询"}, "Twtsp", 0, 0, "qm");
        row("借进查询", {"统计报表", "借入借出查询", "借进查询"}, "Tjjjcdjtj", 1, 0);
        row("借进还出查询", {"统计报表", "借入借出查询", "借进还出查询"}, "Tjjjcdjtj", 2, 0);
        row("借出查询", {"统计报表", "借入借出查询", "借出查询"}, "Tjjjcdjtj", 3, 0);
        row("lent returned", {"统计报表", "借入借出查询", "借出还入查询"}, "Tjjjcdjtj", 4, 0);
        row("库存状况", {"统计报表", "库存状况"}, "Tqcsp", 0, 0, "qm");
        row("业绩查询", {"统计报表", "业务员考核", "业绩查询"}, "Tjsrhktj", 1, 0);
        row("应收帐款查询", {"统计报表", "业务员考核", "应收帐款查询"}, "Tjsrysk", 0, 0);
        row("回款查询", {"统计报表", "业务员考核", "回款查询"}, "Tjsrhktj", 2, 0);
        row("经营情况统计", {"统计报表", "经营情况统计"}, "Tjyqktj", 0, 0);
        row("所有商品统计", {"统计报表", "进销存统计", "所有商品统计"}, "Tjxctj", 1, 0);
        row("指定商品统计", {"统计报表", "进销存统计", "指定商品统计"}, "Tjxctj", 2, 0);
        row("按商品排名", {"统计报表", "销售排名统计", "按商品排名"}, "Txsphtj", 1, 0);
        row("按单位排名", {"统计报表", "销售排名统计", "按单位排名"}, "Txsphtj", 2, 0);
        row("按仓库排名", {"统计报表", "销售排名统计", "按仓库排名"}, "Txsphtj", 3, 0);
        row("按业务员排名", {"统计报表", "销售排名统计", "按业务员排名"}, "Txsphtj", 4, 0);
        // "单位回款统计" and "单位经营情况" share Tdwhktj with modes 2 and 1, the reverse of their order in
        // the tree.
        row("collections", {"统计报表", "销售分析", "单位回款统计"}, "Tdwhktj", 2, 0);
        row("商品销售成本", {"统计报表", "销售分析", "商品销售成本"}, "Txscbfx", 0, 0);
        row("畅销商品查询", {"统计报表", "销售分析", "畅销商品查询"}, "Tcxzxsp", 1, 0);
        row("单位经营情况", {"统计报表", "销售分析", "单位经营情况"}, "Tdwhktj", 1, 0);
        row("商品销售分布", {"统计报表", "销售分析", "商品销售分布"}, "Tspxsckfb", 0, 0);
        row("slow sellers", {"统计报表", "销售分析", "滞销商品查询"}, "Tcxzxsp", 2, 0);
        row("销售开票查询", {"统计报表", "销售分析", "销售开票查询"}, "Tkpcx", 0, 0);
    }
    void reportActions()
    {
        QFETCH(QStringList, path);
        // Builds a RecordingWindows over every window name and keeps a list of openings for the
        // checks below.
        RecordingWindows windows(allWindowNames(), true);
        app::ReportCentre centre;
        centre.show();
        core::SharedState &s = core::shared();
        // Sentinels 77 and "untouched" let the test tell values the report wrote from values it
        // left alone.
        s.OpenMode = s.ReportKind = 77;
        s.Param1 = s.Param3 = s.Param4 = QStringLiteral("untouched");
        s.Param5 = s.Param6 = s.Param7 = QStringLiteral("untouched");
        QTreeWidgetItem *item = centre.item(path);
        QVERIFY(item);
        pressOn(centre, item);
        QCOMPARE(windows.opened.size(), size_t(1));
        const Opened &o = windows.opened.front();
        QTEST(o.name, "window");
        QFETCH(int, openMode);
        QFETCH(int, reportKind);
        // For "仓库分布", a row with mode 0, the press must leave 77 in place. For "仓库进货统计" it must be
        // 3.
        QCOMPARE(o.openMode, openMode ? openMode : 77);
        QCOMPARE(o.reportKind, reportKind ? reportKind : 77);
        auto orUntouched = [](const QString &v) { return v.isEmpty() ? QStringLiteral("untouched") : v; };
        QFETCH(QString, param1);
        QFETCH(QString, param3);
        QFETCH(QString, param4);
        // For "库存上限报警" Param1 must read "sxbj". For "现金银行" it must still read "untouched".
        QCOMPARE(o.param1, orUntouched(param1));
        // The filters another window was given are not handed on.
        QCOMPARE(o.param3, param3);
        QCOMPARE(o.param4, param4);
        // The concatenation is empty only if Param5, Param6 and Param7 were all cleared from
        // "untouched".
        QCOMPARE(s.Param5 + s.Param6 + s.Param7, QString());
        QVERIFY(o.maximized);
        // Any busy cursor set while opening must be removed once the window is up.
        QVERIFY(!QApplication::overrideCursor());
    }

    // A report closed opens again from the same entry, by the mouse and by Enter or
    // Space on the focused entry; groups open nothing, and moving through the tree with
    // the arrows opens nothing either.
    void sameReportOpensAgain()
    {
        RecordingWindows windows(allWindowNames(), true);
        app::ReportCentre centre;
        centre.show();
        QTreeWidget *tree = centre.tree();
        QTreeWidgetItem *cash = centre.item({QStringLiteral("财务管理"), QStringLiteral("现金银行")});
        QTreeWidgetItem *group = centre.item({QStringLiteral("财务管理")});
        QTreeWidgetItem *costs = centre.item({QStringLiteral("统计报表"), QStringLiteral("经营情况统计")});
        pressOn(centre, cash);
        // A second press on the same entry opens the window again; repeats are not filtered.
        pressOn(centre, cash);
        QCOMPARE(windows.names(), (QStringList{QStringLiteral("Tyh"), QStringLiteral("Tyh")}));
        // Pressing a group opens nothing, so the count stays at two.
        pressOn(centre, group);
        QCOMPARE(windows.opened.size(), size_t(2));
        pressOn(centre, costs);
        pressOn(centre, cash);
        QCOMPARE(windows.names(), (QStringList{QStringLiteral("Tyh"), QStringLiteral("Tyh"),
                                               QStringLiteral("Tjyqktj"), QStringLiteral("Tyh")}));

        // The recording is cleared so the keyboard part counts only its own openings.
        windows.clear();
        tree->setFocus();
        tree->setCurrentItem(costs);
        // Arrow keys move the current item without opening anything.
        QTest::keyClick(tree, Qt::Key_Down);
        QVERIFY(windows.opened.empty());
        QTest::keyClick(tree, Qt::Key_Up);
        QCOMPARE(tree->currentItem(), costs);
        // Keypad Enter carries KeypadModifier, as a real keypad sends it. Each of the four keys
        // opens the focused report once.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Return})
            QTest::keyClick(tree, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(windows.names(), QStringList(4, QStringLiteral("Tjyqktj")));
        // Return and Space on a group must open nothing, so the count stays at four.
        tree->setCurrentItem(group);
        QTest::keyClick(tree, Qt::Key_Return);
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(windows.opened.size(), size_t(4));
        // Opening reports leaves the centre itself visible.
        QVERIFY(centre.isVisible());
    }

    // A report opened from the centre, by the mouse or by Enter, fills the work area of its
    // screen, however small a window it asked for (the stand-in asks for 300×200); opened
    // from the menu afterwards, it fills it again.
    void reportFillsTheWorkArea()
    {
        RecordingWindows windows(allWindowNames(), true);
        app::ReportCentre centre;
        centre.show();
        QTreeWidgetItem *stock = centre.item({QStringLiteral("统计报表"), QStringLiteral("库存状况")});
        // The same report is opened three ways: mouse, Enter, then through openWindow by name as
        // the menu does.
        pressOn(centre, stock);
        centre.tree()->setFocus();
        centre.tree()->setCurrentItem(stock);
        QTest::keyClick(centre.tree(), Qt::Key_Return);
        app::openWindow(windows.opened.front().name);
        QCOMPARE(windows.opened.size(), size_t(3));
        for (const Opened &o : windows.opened) {
            // Larger than the window asked for, so that only a window filling it matches.
            QVERIFY(o.workArea.width() > 400 && o.workArea.height() > 300);
            // The frame must equal the work area, not just be maximised.
            QCOMPARE(o.frame, o.workArea);
            QVERIFY(o.maximized);
        }
    }

    void orderQueryCancelledShowsNoBrowser()
    {
        RecordingWindows windows(allWindowNames(), true);
        int answer = 0;
        // The hook plays the dialog's answer: when Tddcx1 opens it writes answer into
        // DialogResult, which decides whether the browser window follows.
        windows.onOpen = [&answer](const QString &name) {
            if (name == QLatin1String("Tddcx1"))
                core::shared().DialogResult = answer;
        };
        app::ReportCentre centre;
        centre.show();
        centre.pressItem(centre.item({QStringLiteral("销售管理"), QStringLiteral("销售订单查询")}));
        // With answer 0 only the dialog opens, with Param1 "2" for the sales entry, and it is not
        // maximised.
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Tddcx1")});
        QCOMPARE(windows.opened[0].param1, QStringLiteral("2"));
        QVERIFY(!windows.opened[0].maximized);
        windows.clear();
        answer = 1;
        centre.pressItem(centre.item({QStringLiteral("采购管理"), QStringLiteral("采购订单查询")}));
        // With answer 1 the dialog, now with Param1 "1" for the purchase entry, is followed by
        // Tddcx, which opens maximised.
        QCOMPARE(windows.names(), (QStringList{QStringLiteral("Tddcx1"), QStringLiteral("Tddcx")}));
        QCOMPARE(windows.opened[0].param1, QStringLiteral("1"));
        QVERIFY(windows.opened[1].maximized);
    }

    // A window opened maximised from the centre is maximised when opened from the menu.
    void maximisedStaysForLaterOpenings()
    {
        RecordingWindows windows(allWindowNames(), true);
        app::CommandSet commands;
        // The operator holds every right, so the menu click is not refused.
        logInWithEveryRight(commands);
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
        // Three openings in order: menu, centre, menu.
        QCOMPARE(windows.opened.size(), size_t(3));
        QVERIFY(windows.opened.back().maximized);
        // Mode 2 and kind 1 match the "单位进货统计" row in reportActions_data.
        QCOMPARE(windows.opened.back().openMode, 2);
        QCOMPARE(windows.opened.back().reportKind, 1);
    }

    // Reports whose window is not in the build open nothing.
    void missingWindowOpensNothing()
    {
        // No RecordingWindows here; Tyh is removed from the registry, so pressing "现金银行" finds no
        // window to open.
        core::windows().remove(QStringLiteral("Tyh"));
        app::ReportCentre centre;
        centre.pressItem(centre.item({QStringLiteral("财务管理"), QStringLiteral("现金银行")}));
        // Even when nothing opens, the cursor set for the attempt must be restored.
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
        // Operator 2's rights are prepared and loaded, and OperatorId is set, before the first
        // attempt.
        core::addMissingRights(set.conn(), 2);
        core::dm1().LoadUserRights(2);
        core::shared().OperatorId = 2;
        testsupport::ScriptedPrompts prompts;
        bool opened = false;
        // Polls every 10 ms for a modal widget. One appearing means the centre opened modally, and
        // closing it lets ShowReportCenter return.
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
        // The refusal shows exactly one prompt, with the refusal text for "报表中心" under the caption
        // "权限检查".
        QCOMPARE(prompts.texts(), QStringList{core::rightRefusalText(QStringLiteral("报表中心"))});
        QCOMPARE(prompts.entries().first().caption, QStringLiteral("权限检查"));

        // Granting the centre alone is enough to open it.
        set.conn().execute(QStringLiteral("update UserPromis set Enabled = -1 where UserID = 2 and "
                                          "PromiseID in (select ID from zltPromises where "
                                          "PromiseName = ?)"),
                           {QStringLiteral("报表中心")});
        // Rights are reloaded after the update, and the second attempt relies on that reloaded
        // set.
        core::dm1().LoadUserRights(2);
        prompts.clear();
        app::ShowReportCenter();
        QVERIFY(opened);
        // An allowed opening shows no prompt at all.
        QVERIFY(prompts.entries().isEmpty());
        // set is destroyed at the end of this scope, so the data module must not keep a pointer to
        // its connection for later tests.
        core::dm1().setConnection(nullptr);
    }
};

JXC_QTEST(ReportCentreTest)
#include "report_centre_test.moc"
