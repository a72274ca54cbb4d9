/*
 * Builds, once each, the tables that describe the panel's seven pages and its top bar. The helpers
 * wrap NavButton construction so that each entry is one call: `menu` makes a Menu target whose key
 * is a slash-separated command path, `launcher` makes a Launcher target keyed by a launcher
 * caption, and `stockStatus` makes the shared stock-status button. `navigationPages` and
 * `topBarButtons` fill a function-local static on their first call and hand out references to it.
 * A page's `arrows` refer to its `flow` entries by index, so reordering a flow list changes what
 * its arrows join.
 */
#include "app/navigation_table.h"

namespace app {

namespace {

// Every literal in the tables is read as UTF-8, which the Chinese captions and command paths need.
QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// The command path is the key that RunMenuItemIfAllowed receives, for example "进货销售/进货单". Row and
// column only place a button inside a flow diagram; strip buttons keep the default 0, 0.
NavButton menu(const char *caption, const char *command, const char *glyph, int row = 0,
               int column = 0)
{
    return NavButton{S(caption), {NavKind::Menu, S(command)}, S(glyph), row, column};
}

// The key here is the caption of a launcher, not a command path, so it does not need to match this
// button's own caption (the purchase-order query button opens the launcher captioned "采购订单查询").
NavButton launcher(const char *caption, const char *launcherCaption, const char *glyph,
                   int row = 0, int column = 0)
{
    return NavButton{S(caption), {NavKind::Launcher, S(launcherCaption)}, S(glyph), row, column};
}

// Every stock-status button fires the same StockStatusCommand, so one rights setting governs all
// of them. It appears in the purchase, sales and stock flows and among the statistics buttons.
NavButton stockStatus(int row = 0, int column = 0)
{
    return NavButton{S("库存状况"), {NavKind::Menu, StockStatusCommand}, S("stock"), row, column};
}

// Pages are pushed in display order, so a page's position in this vector is its place among the
// panel's pages.
std::vector<NavPage> buildPages()
{
    std::vector<NavPage> pages;

    NavPage buy;
    buy.title = S("采购管理");
    buy.flow = {
        NavButton{S("采购订单"), {NavKind::PurchaseOrder, {}}, S("order"), 0, 0},
        menu("采购进货单", "进货销售/进货单", "in", 0, 1),
        stockStatus(0, 2),
        menu("采购退货单", "进货销售/进货退货单", "return", 1, 1),
    };
    // Arrow {1, 3} runs from flow index 1 (the goods-in slip at row 0, column 1) to index 3 (the
    // return slip at row 1, column 1). Arrow {3, 2} then leads on to the stock status at row 0,
    // column 2.
    buy.arrows = {{0, 1}, {1, 2}, {1, 3}, {3, 2}};
    buy.buttons = {
        menu("采购订单查询", "进货销售/进货订单", "search"),
        launcher("采购单查询", "采购订单查询", "search"),
        launcher("采购统计", "采购统计", "chart"),
    };
    pages.push_back(buy);

    NavPage sell;
    sell.title = S("销售管理");
    sell.flow = {
        NavButton{S("销售订单"), {NavKind::SalesOrder, {}}, S("order"), 0, 0},
        menu("销售单", "进货销售/销售单", "out", 0, 1),
        menu("销售退货单", "进货销售/销售退货", "return", 0, 2),
        menu("POS销售", "进货销售/销售（POS）", "pos", 1, 0),
        stockStatus(1, 1),
        launcher("委托销售管理", "委托销售管理", "transfer", 1, 2),
    };
    // Index 4 is the stock status at row 1, column 1. It receives arrows from the sales slip (1),
    // POS sales (3) and the consignment launcher (5).
    sell.arrows = {{0, 1}, {1, 2}, {1, 4}, {3, 4}, {5, 4}};
    sell.buttons = {
        menu("销售订单查询", "进货销售/销售订单", "search"),
        launcher("销售单查询", "销售单查询", "search"),
        launcher("销售统计", "销售统计", "chart"),
    };
    pages.push_back(sell);

    NavPage stock;
    stock.title = S("库存管理");
    stock.flow = {
        menu("调拨管理", "库存管理/存货移库", "transfer", 0, 1),
        menu("商品拆装", "库存管理/组装/拆卸", "gear", 0, 2),
        menu("调价管理", "库存管理/存货调价", "money", 1, 2),
        stockStatus(1, 1),
        launcher("原材料管理", "原材料管理", "in", 0, 0),
        menu("报溢单", "库存管理/报溢单", "in", 1, 0),
        menu("报损单", "库存管理/报损单", "out", 2, 0),
        launcher("借入借出管理", "借入借出管理", "people", 2, 2),
    };
    // All seven arrows end at index 3, the stock status in the centre cell (1, 1). The other seven
    // flow buttons fill the surrounding cells of a three-by-three grid, leaving cell (2, 1) empty.
    stock.arrows = {{0, 3}, {1, 3}, {2, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}};
    stock.buttons = {
        menu("商品仓库分布", "查询统计/库存查询/商品仓库分布", "stock"),
        menu("商品保质期查询", "查询统计/库存查询/商品保质期查询", "calendar"),
        menu("入库出库列表", "查询统计/库存查询/入库出库列表", "report"),
        menu("库存下限报警", "查询统计/库存查询/库存下限报警", "alarm"),
        menu("库存上限报警", "查询统计/库存查询/库存上限报警", "alarm"),
    };
    pages.push_back(stock);

    NavPage money;
    money.title = S("财务管理");
    // This page has no flow, so the panel shows its buttons in a framed panel rather than under a
    // diagram.
    money.buttons = {
        menu("银行存取款", "库存管理/银行存取款", "money"),
        launcher("收入费用查询", "其它收入费用", "search"),
        launcher("应收应付状况", "应收应付", "report"),
        menu("现金银行", "查询统计/现金银行", "money"),
        menu("收付款日报", "查询统计/收付款日报", "calendar"),
        launcher("资金拆借", "拆借管理", "transfer"),
        menu("采购付款单", "进货销售/付款单", "out"),
        menu("销售收款单", "进货销售/收款单", "in"),
        menu("其它收入", "库存管理/其他收入", "in"),
        menu("费用支出", "库存管理/费用支出", "out"),
    };
    pages.push_back(money);

    NavPage stats;
    stats.title = S("统计报表");
    stats.buttons = {
        menu("业务单据查询", "查询统计/业务单据查询", "search"),
        launcher("委托代销查询", "委托代销", "transfer"),
        launcher("借入借出查询", "借入借出", "people"),
        stockStatus(),
        launcher("业务员考核", "业务员考核", "people"),
        menu("经营情况统计", "查询统计/经营情况统计", "chart"),
        launcher("进销存统计", "进销存统计", "chart"),
        launcher("销售排名统计", "销售排名统计", "chart"),
        launcher("销售分析", "销售分析", "chart"),
    };
    pages.push_back(stats);

    NavPage master;
    master.title = S("基本资料");
    master.buttons = {
        menu("员工管理", "基础资料/员工资料", "people"),
        menu("往来单位管理", "基础资料/往来单位", "people"),
        menu("商品管理", "基础资料/商品资料", "stock"),
        menu("仓库管理", "基础资料/仓库资料", "stock"),
        launcher("期初建帐", "期初建帐", "folder"),
        menu("会员卡管理", "系统管理/会员卡管理", "key"),
        menu("物价管理", "系统管理/物价管理", "money"),
        launcher("收支设置", "收支设置", "gear"),
        menu("部门管理", "基础资料/部门资料", "people"),
    };
    pages.push_back(master);

    NavPage admin;
    admin.title = S("系统设置");
    admin.buttons = {
        menu("系统配置", "系统管理/管理工具/系统配置", "gear"),
        menu("数据库连接配置", "系统管理/管理工具/数据库连接配置", "database"),
        NavButton{S("数据库升级"), {NavKind::DbUpgrade, {}}, S("database")},
        menu("帐套清空", "系统管理/管理工具/帐套清空", "exit"),
        menu("数据清理", "系统管理/管理工具/数据清理", "gear"),
        menu("更换帐套", "系统管理/更换帐套", "folder-open"),
        menu("更换操作员", "系统管理/更换操作员", "people"),
        menu("操作员授权", "系统管理/操作员及授权", "key"),
        menu("修改密码", "系统管理/修改密码", "key"),
        menu("数据备份", "系统管理/数据备份", "database"),
        menu("数据恢复", "系统管理/数据恢复", "database"),
    };
    pages.push_back(admin);
    return pages;
}

// The top-bar stock button is built directly because its caption differs from stockStatus's,
// although it fires the same command. Quit and ReportCentre are chosen by kind, so their keys are
// empty.
std::vector<NavButton> buildTopBar()
{
    return {
        menu("客户管理", "基础资料/往来单位", "people"),
        menu("销售单", "进货销售/销售单", "out"),
        menu("入库单", "进货销售/进货单", "in"),
        NavButton{S("库存状态"), {NavKind::Menu, StockStatusCommand}, S("stock")},
        menu("营业统计", "查询统计/经营情况统计", "chart"),
        launcher("应收应付", "应收应付", "money"),
        NavButton{S("退出"), {NavKind::Quit, {}}, S("exit")},
        NavButton{S("报表中心"), {NavKind::ReportCentre, {}}, S("report")},
    };
}

} // namespace

const std::vector<NavPage> &navigationPages()
{
    // The static is initialised on the first call and is thread-safe under C++11, so callers may
    // keep the returned reference for the rest of the program.
    static const std::vector<NavPage> pages = buildPages();
    return pages;
}

const std::vector<NavButton> &topBarButtons()
{
    static const std::vector<NavButton> buttons = buildTopBar();
    return buttons;
}

} // namespace app
