/*
 * Builds the report centre's tree once, from chained R builders nested in group() calls, and runs
 * a chosen report. Each report node carries a ReportAction. After building, every action gets the
 * caption of its top-level group as its category. runReportAction copies an action's settings into
 * the shared state and opens its window. For order queries it first shows the order query dialog,
 * whose result decides whether the window opens.
 */
#include "app/report_table.h"

#include "app/window_opening.h"
#include "core/shared_state.h"

namespace app {

namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// Builder for one report: the constructor takes caption and window, each setter fills one field
// and returns *this so calls chain, and the conversion makes a leaf node with no children. order()
// stores its text in param1 and marks the action as an order query.
struct R
{
    ReportAction a;
    R(const char *caption, const char *window) { a.caption = S(caption); a.window = S(window); }
    R &mode(int m) { a.openMode = m; return *this; }
    R &kind(int k) { a.reportKind = k; return *this; }
    R &p1(const char *v) { a.param1 = S(v); return *this; }
    R &p34(const char *v3, const char *v4) { a.param3 = S(v3); a.param4 = S(v4); return *this; }
    R &order(const char *kindText) { a.param1 = S(kindText); a.orderQuery = true; return *this; }
    operator ReportNode() const { return ReportNode{a.caption, {}, a}; }
};

// A group has no action; only the leaves made by R carry one.
ReportNode group(const char *caption, std::vector<ReportNode> children)
{
    return ReportNode{S(caption), std::move(children), std::nullopt};
}

// Groups pass through unchanged; only their descendants' actions get the category, at any depth.
void setCategory(ReportNode &node, const QString &category)
{
    if (node.action)
        node.action->category = category;
    for (ReportNode &child : node.children)
        setCategory(child, category);
}

std::vector<ReportNode> buildTree()
{
    std::vector<ReportNode> tree;
    tree.push_back(group("采购管理", {
        R("采购订单查询", "Tddcx").order("1"),
        group("采购单查询", {
            R("采购进货单查询", "Tjhxsdjtj").mode(1),
            R("采购退货单查询", "Tjhxsdjtj").mode(2),
        }),
        group("采购统计", {
            R("商品进货统计", "Tdwjhtj").mode(1).kind(1),
            R("单位进货统计", "Tdwjhtj").mode(2).kind(1),
            R("仓库进货统计", "Tdwjhtj").mode(3).kind(1),
            R("业务员进货统计", "Tdwjhtj").mode(4).kind(1),
            R("商品进货订单统计", "Tdwjhddtj").mode(1).kind(1),
            R("单位进货订单统计", "Tdwjhddtj").mode(2).kind(1),
            R("业务员订单统计", "Tdwjhddtj").mode(4).kind(1),
        }),
    }));
    tree.push_back(group("销售管理", {
        R("销售订单查询", "Tddcx").order("2"),
        group("销售单查询", {
            R("销售单查询", "Tjhxsdjtj").mode(3),
            R("销售退货单查询", "Tjhxsdjtj").mode(4),
            R("POS查询", "Tjhxsdjtj").mode(5),
            R("POS退货单查询", "Tjhxsdjtj").mode(6),
        }),
        group("销售统计", {
            R("商品销售统计", "Tdwjhtj").mode(1).kind(2),
            R("单位销售统计", "Tdwjhtj").mode(2).kind(2),
            R("仓库销售统计", "Tdwjhtj").mode(3).kind(2),
            R("业务员销售统计", "Tdwjhtj").mode(4).kind(2),
            R("部门销售统计", "Tfldqtj").mode(3),
            R("地区销售统计", "Tfldqtj").mode(2),
            R("商品分类销售统计", "Tfldqtj").mode(1),
            R("商品销售订单统计", "Tdwjhddtj").mode(1).kind(2),
            R("单位销售订单统计", "Tdwjhddtj").mode(2).kind(2),
            R("业务员订单统计", "Tdwjhddtj").mode(4).kind(2),
        }),
    }));
    tree.push_back(group("库存管理", {
        R("仓库分布", "Tspckfb"),
        R("库存查询", "Tqcsp").p1("qm"),
        R("入库出库列表", "Tqnjxctj"),
        R("库存上限报警", "Tkcbj").p1("sxbj"),
        R("库存下限报警", "Tkcbj").p1("xxbj"),
    }));
    tree.push_back(group("财务管理", {
        group("应收应付状况", {
            R("未结算单据查询", "Tdjjscx"),
            R("应收应付表", "Tysyf"),
            R("超期应收款", "Tcqys"),
            R("客户往来分析", "Twlfx"),
            R("帐龄分析", "Tyszlfx"),
        }),
        R("现金银行", "Tyh"),
        group("收入费用查询", {
            R("其它收入查询", "Tsrfytj").mode(1),
            R("历月其它收入", "Tlysrfytj").mode(1),
            R("员工其它收入", "Tjsrbmsrfytj").p34("sr", "jsr"),
            R("部门其它收入", "Tbmsrfytj").p34("sr", "bm"),
            R("费用支出查询", "Tsrfytj").mode(2),
            R("历月费用开支", "Tlysrfytj").mode(2),
            R("员工费用开支", "Tjsrbmsrfytj").p34("fy", "jsr"),
            R("部门费用开支", "Tbmsrfytj").p34("fy", "bm"),
        }),
    }));
    tree.push_back(group("统计报表", {
        R("业务单据查询", "Tywdjcx"),
        group("委托代销查询", {
            R("委托客户查询", "Twtkh"),
            R("委托往来分析", "Twtfx"),
            R("委托库存查询", "Twtsp").p1("qm"),
        }),
        group("借入借出查询", {
            R("借进查询", "Tjjjcdjtj").mode(1),
            R("借进还出查询", "Tjjjcdjtj").mode(2),
            R("借出查询", "Tjjjcdjtj").mode(3),
            R("借出还入查询", "Tjjjcdjtj").mode(4),
        }),
        R("库存状况", "Tqcsp").p1("qm"),
        group("业务员考核", {
            R("业绩查询", "Tjsrhktj").mode(1),
            R("应收帐款查询", "Tjsrysk"),
            R("回款查询", "Tjsrhktj").mode(2),
        }),
        R("经营情况统计", "Tjyqktj"),
        group("进销存统计", {
            R("所有商品统计", "Tjxctj").mode(1),
            R("指定商品统计", "Tjxctj").mode(2),
        }),
        group("销售排名统计", {
            R("按商品排名", "Txsphtj").mode(1),
            R("按单位排名", "Txsphtj").mode(2),
            R("按仓库排名", "Txsphtj").mode(3),
            R("按业务员排名", "Txsphtj").mode(4),
        }),
        group("销售分析", {
            R("单位回款统计", "Tdwhktj").mode(2),
            R("商品销售成本", "Txscbfx"),
            R("畅销商品查询", "Tcxzxsp").mode(1),
            R("单位经营情况", "Tdwhktj").mode(1),
            R("商品销售分布", "Tspxsckfb"),
            R("滞销商品查询", "Tcxzxsp").mode(2),
            R("销售开票查询", "Tkpcx"),
        }),
    }));
    // Runs after the whole tree is built, so each report gets its top group's caption as category,
    // e.g. 商品进货统计, two levels below 采购管理.
    for (ReportNode &top : tree)
        setCategory(top, top.caption);
    return tree;
}

} // namespace

QStringList ReportAction::windowsNeeded() const
{
    // An order query needs the dialog Tddcx1 and then its browser window, in the order
    // runReportAction opens them.
    if (orderQuery)
        return {QStringLiteral("Tddcx1"), window};
    return {window};
}

const std::vector<ReportNode> &reportTree()
{
    // Built on the first call only; later calls return the same vector, and the initialisation of
    // a function-local static is thread-safe.
    static const std::vector<ReportNode> tree = buildTree();
    return tree;
}

void runReportAction(const ReportAction &action)
{
    core::SharedState &state = core::shared();
    // As the menu does: only the action's own parameters are handed on.
    state.Param3.clear();
    state.Param4.clear();
    state.Param5.clear();
    state.Param6.clear();
    state.Param7.clear();
    // Zero and empty mean not set: such fields keep whatever the shared state held before, unlike
    // Param3 to Param7, which are cleared above. E.g. 库存查询 sets only Param1 = "qm", so OpenMode
    // and ReportKind stay as the last report left them.
    if (action.openMode != 0)
        state.OpenMode = action.openMode;
    if (action.reportKind != 0)
        state.ReportKind = action.reportKind;
    if (!action.param1.isEmpty())
        state.Param1 = action.param1;
    if (!action.param3.isEmpty())
        state.Param3 = action.param3;
    if (!action.param4.isEmpty())
        state.Param4 = action.param4;
    // E.g. 销售订单查询 puts "2" in Param1 and shows Tddcx1 at its own size. It opens Tddcx maximised
    // only if the dialog left DialogResult above 0; otherwise nothing more opens.
    if (action.orderQuery) {
        openWindow(QStringLiteral("Tddcx1"));
        if (state.DialogResult <= 0)
            return;
    }
    openWindowMaximized(action.window, true);
}

} // namespace app
