/*
 * Builds, once, the fixed table of navigation-panel launchers and looks launchers up by caption.
 * Each launcher pairs a window class name and caption with an ordered list of buttons, and each
 * button maps a caption to a command id, which is a group path and caption joined by '/'. The
 * helper `same` makes buttons whose caption is also the last part of their id. The helper `add`
 * appends hand-written pairs after those buttons. launcherTable builds the vector on first use and
 * keeps it for the program's life, so the pointers that findLauncher returns never dangle.
 */
#include "app/launcher_table.h"

namespace app {

namespace {

std::vector<LauncherSpec> buildTable()
{
    // The literals in this file are UTF-8, so fromUtf8 keeps the Chinese captions intact.
    auto S = [](const char *text) { return QString::fromUtf8(text); };
    // Buttons named like the item they fire, below one menu path.
    auto same = [&](const char *path, std::initializer_list<const char *> captions) {
        // Buttons come out in the order the captions are listed, and that order is the launcher
        // window's reading order.
        std::vector<std::pair<QString, QString>> out;
        for (const char *c : captions)
            out.emplace_back(S(c), S(path) + QLatin1Char('/') + S(c));
        return out;
    };
    // `a` is taken by value and returned with `b` after it, so the generated buttons keep their
    // places ahead of the hand-written ones.
    auto add = [](std::vector<std::pair<QString, QString>> a,
                  const std::vector<std::pair<QString, QString>> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    using Pairs = std::vector<std::pair<QString, QString>>;

    std::vector<LauncherSpec> t;
    // The captions of these buttons differ from the ids they fire, so the pairs are written out in
    // full.
    t.push_back({S("Tcgdjcx_frm"), S("采购订单查询"),
                 Pairs{{S("采购进货单查询"), S("查询统计/单据统计/进货单")},
                       {S("采购退货单查询"), S("查询统计/单据统计/进货退货单")}}});
    // Six buttons are named like their items. The seventh has a shorter caption than its id, so it
    // is appended through `add` and lands last, in the right-hand column of the window.
    t.push_back({S("Tcgtj_frm"), S("采购统计"),
                 add(same("查询统计/进货统计",
                          {"商品进货统计", "单位进货统计", "仓库进货统计", "业务员进货统计",
                           "商品进货订单统计", "单位进货订单统计"}),
                     Pairs{{S("业务员订单统计"), S("查询统计/进货统计/业务员进货订单统计")}})});
    t.push_back({S("Twtxs_frm"), S("委托销售管理"),
                 Pairs{{S("委托发货单"), S("进货销售/委托发货单")},
                       {S("委托退货单"), S("进货销售/委托退货单")},
                       {S("委托结算"), S("进货销售/委托结算单")},
                       {S("委托调价"), S("进货销售/委托调价单")}}});
    t.push_back({S("Txsdcx_frm"), S("销售单查询"),
                 Pairs{{S("销售单查询"), S("查询统计/单据统计/销售单")},
                       {S("销售退货单查询"), S("查询统计/单据统计/销售退货单")}}});
    t.push_back({S("Txstj_frm"), S("销售统计"),
                 add(same("查询统计/销售统计",
                          {"商品销售统计", "单位销售统计", "仓库销售统计", "业务员销售统计",
                           "部门销售统计", "地区销售统计", "商品销售订单统计",
                           "单位销售订单统计"}),
                     Pairs{{S("商品分类销售统计"), S("查询统计/销售统计/分类销售统计")},
                           {S("业务员订单统计"), S("查询统计/销售统计/业务员销售订单统计")}})});
    t.push_back({S("Tyclgl_frm"), S("原材料管理"),
                 Pairs{{S("领料单"), S("库存管理/领料")},
                       {S("退料单"), S("库存管理/退料")},
                       {S("产品进仓单"), S("库存管理/产品进仓")}}});
    t.push_back({S("Tjrjcgl_frm"), S("借入借出管理"),
                 Pairs{{S("借进单"), S("库存管理/借进")},
                       {S("借进还出单"), S("库存管理/借进还出")},
                       {S("借进商品查询"), S("查询统计/借进借出/借进商品查询")},
                       {S("借出单"), S("库存管理/借出")},
                       {S("借出还入单"), S("库存管理/借出还入")},
                       {S("借出商品查询"), S("查询统计/借进借出/借出商品查询")}}});
    t.push_back({S("Tqtsrfy_frm"), S("其它收入费用"),
                 same("查询统计/其它收入费用",
                      {"其它收入查询", "历月其它收入", "员工其它收入", "部门其它收入",
                       "费用支出查询", "历月费用开支", "员工费用开支", "部门费用开支"})});
    t.push_back({S("Tysyf_frm"), S("应收应付"),
                 add(same("查询统计/应收应付",
                          {"未结算单据查询", "超期应收款", "客户往来分析", "帐龄分析"}),
                     Pairs{{S("应收应付表"), S("查询统计/应收应付/应收应付状况")}})});
    // These ids sit directly under the top-level group, with no nested menu path.
    t.push_back({S("Tcjgl_frm"), S("拆借管理"),
                 same("库存管理", {"应收款增加", "应收款减少", "应付款增加", "应付款减少"})});
    t.push_back({S("Twtdx_frm"), S("委托代销"),
                 same("查询统计/委托代销", {"委托客户查询", "委托往来分析", "委托库存查询"})});
    t.push_back({S("Tjrjc_frm"), S("借入借出"),
                 Pairs{{S("借进查询"), S("查询统计/单据统计/借进借出/借进")},
                       {S("借进还出查询"), S("查询统计/单据统计/借进借出/借进还出")},
                       {S("借出查询"), S("查询统计/单据统计/借进借出/借出")},
                       {S("借出还入查询"), S("查询统计/单据统计/借进借出/借出还入")}}});
    t.push_back({S("Tywykh_frm"), S("业务员考核"),
                 same("查询统计/业务员考核", {"业绩查询", "应收帐款查询", "回款查询"})});
    t.push_back({S("Tjxctj_frm"), S("进销存统计"),
                 Pairs{{S("所有商品统计"), S("查询统计/进销存统计/所有商品")},
                       {S("指定商品统计"), S("查询统计/进销存统计/指定商品")}}});
    // The path here is three levels deep, so each id has four parts, such as
    // "查询统计/销售统计/销售排名统计/按商品排名".
    t.push_back({S("Txspmtj_frm"), S("销售排名统计"),
                 same("查询统计/销售统计/销售排名统计",
                      {"按商品排名", "按单位排名", "按仓库排名", "按业务员排名"})});
    t.push_back({S("Txsfx_frm"), S("销售分析"),
                 same("查询统计/销售统计",
                      {"单位回款统计", "商品销售成本", "畅销商品查询", "单位经营情况",
                       "商品销售分布", "滞销商品查询", "销售开票查询"})});
    t.push_back({S("Tqcjz_frm"), S("期初建帐"),
                 same("系统管理/期初建帐",
                      {"库存商品（期初）", "委托商品（期初）", "借出商品（期初）",
                       "应收应付（期初）", "现金银行（期初）", "借进商品（期初）"})});
    t.push_back({S("Tszsz_frm"), S("收支设置"),
                 Pairs{{S("现金银行管理"), S("基础资料/现金银行")},
                       {S("费用项目"), S("基础资料/费用项目")},
                       {S("其它收入"), S("基础资料/其他收入")}}});
    return t;
}

} // namespace

const std::vector<LauncherSpec> &launcherTable()
{
    // A function-local static is initialised on the first call only, and C++11 makes that
    // initialisation thread-safe. The vector is const and is never changed afterwards.
    static const std::vector<LauncherSpec> table = buildTable();
    return table;
}

const LauncherSpec *findLauncher(const QString &caption)
{
    // This is a linear search that returns the first exact caption match. Blanks and case count.
    for (const LauncherSpec &spec : launcherTable()) {
        if (spec.caption == caption)
            return &spec;
    }
    return nullptr;
}

} // namespace app
