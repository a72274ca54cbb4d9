/*
 * Checks the main window's command table against a written-out list of every menu item, against
 * the document types' own table, and against the ids named by navigation pages, the top bar,
 * launchers and tool-bar items. Each window command is clicked through app::CommandSet while
 * RecordingWindows records which windows open and the shared state they see. Other tests cover
 * enabling by login rights and window registration, and the flows that open a dialog first: order
 * browsers, period statistics, tool-bar forwarding, changing operator and the operation log. init
 * resets the shell with m_log collecting log texts, and cleanup resets it again after each test.
 */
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

#include <vector>

using namespace shelltest;

namespace {

// One item of the main window's menu as the menu defines it. Empty texts and zero numbers:
// not set.
struct ExpectedCommand
{
    // Top-level menu title; the first part of the id.
    const char *group;
    // May itself hold a slash ("销售统计/销售排名统计") for a menu two levels deep; id() inserts it
    // unchanged.
    const char *sub; // nested menu path, "" directly in the group
    // Kept with its blanks, because commandValues compares it with spec->caption exactly, while
    // id() trims it: "商品资料  " gives the id "基础资料/商品资料".
    const char *caption;
    // Name of the right that guards the item; empty for items that no right guards.
    const char *right;
    // Text logged when the item runs; empty means no log entry, so everyCommandRunsAsItsRowSays
    // then expects m_log to stay empty.
    const char *log;
    // Expected OpenMode; 0 means the command leaves OpenMode as it was.
    int mode;
    // Expected ReportKind; 0 means it is left alone, as with mode.
    int kind;
    // Expected Param1; empty means Param1 is left alone.
    const char *p1;
    // Compared with spec->window; empty on the tool-bar and some help rows.
    const char *window;
    // Expected Param3 and Param4. Their defaults let most rows end at window.
    const char *p3 = "";
    const char *p4 = "";
    // Ids of the commands a tool-bar item runs, one for each of its entries.
    std::vector<const char *> forward = {};

    // Builds the lookup key from group, sub and the trimmed caption. For example {"查询统计",
    // "销售统计/销售排名统计", "按商品排名"} gives "查询统计/销售统计/销售排名统计/按商品排名", and an empty sub gives just
    // "group/caption".
    QString id() const
    {
        const QString g = QString::fromUtf8(group);
        const QString s = QString::fromUtf8(sub);
        return g + QLatin1Char('/') + (s.isEmpty() ? QString() : s + QLatin1Char('/'))
               + QString::fromUtf8(caption).trimmed();
    }
    // Converted to a QStringList so that it compares directly with spec->forward; the order is
    // kept.
    QStringList forwardIds() const
    {
        QStringList out;
        for (const char *f : forward)
            out << QString::fromUtf8(f);
        return out;
    }
};

// Built once as a function-local static and shared by commandValues_data and
// menuHoldsNoOtherItems; its order is the row order of the data-driven test.
const std::vector<ExpectedCommand> &expectedCommands()
{
    // Fields in order: group, sub, caption, right, log, mode, kind, p1 and window, then the
    // optional p3, p4 and forward. Ids must differ across rows, so equal captions such as "进货单"
    // are told apart by their group or sub.
    static const std::vector<ExpectedCommand> rows = {
        // 基础资料
        {"基础资料", "", "商品资料  ", "商品管理", "", 0, 0, "", "Tspbm"},
        {"基础资料", "", "往来单位", "往来单位管理", "", 0, 0, "", "Twldwbm"},
        {"基础资料", "", "仓库资料", "仓库管理", "", 0, 0, "", "Tckbm"},
        {"基础资料", "", "员工资料", "员工管理", "", 0, 0, "", "Tygbm"},
        {"基础资料", "", "部门资料", "员工管理", "", 0, 0, "", "Tbmbm"},
        {"基础资料", "", "现金银行", "现金银行管理", "", 0, 0, "", "Txjyh"},
        {"基础资料", "", "费用项目", "费用项目", "", 0, 0, "", "Tfybm"},
        {"基础资料", "", "其他收入", "其它收入", "", 0, 0, "", "Tsybm"},
        {"基础资料", "", "地区资料", "", "", 0, 0, "", "Tdqbm"},
        {"基础资料", "", "商品分类", "", "", 0, 0, "", "Tflbm"},
        {"基础资料", "", "基本单位", "", "", 0, 0, "", "Tjbdw"},
        {"基础资料", "", "供应商档案", "", "", 3, 0, "ffff", "Twldwbm1"},
        // 进货销售
        {"进货销售", "", "进货订单", "采购订单查询", "", 0, 0, "1", "Tddcx"},
        {"进货销售", "", "进货单", "采购进货单", "进入进货单", 1, 0, "", "Tjhd"},
        {"进货销售", "", "付款单", "付款单", "进入付款单", 1, 0, "", "Tfkd"},
        {"进货销售", "", "进货退货单", "采购退货单", "进入进货退货单", 1, 0, "", "Tjhthd"},
        {"进货销售", "", "销售订单", "销售订单查询", "", 0, 0, "2", "Tddcx"},
        {"进货销售", "", "销售单", "销售单", "进入销售单", 1, 0, "4", "Txsd"},
        {"进货销售", "", "收款单", "收款单", "进入收款单", 1, 0, "", "Tskd"},
        {"进货销售", "", "销售退货", "销售退货单", "进入销售退货单", 1, 0, "5", "Txsthd"},
        {"进货销售", "", "销售（POS）", "POS销售", "", 0, 0, "", "TFrm_Main"},
        {"进货销售", "", "委托发货单", "委托发货单", "进入委托发货单", 1, 0, "28", "Twtfh"},
        {"进货销售", "", "委托结算单", "委托结算", "进入委托结算单", 1, 0, "29", "Twtfh"},
        {"进货销售", "", "委托退货单", "委托退货单", "进入委托退货单", 1, 0, "30", "Twtfh"},
        {"进货销售", "", "委托调价单", "委托调价", "进入委托调价单", 1, 0, "31", "Twtfh"},
        // 库存管理
        {"库存管理", "", "领料", "领料单", "进入领料单", 1, 0, "9", "Tlld"},
        {"库存管理", "", "退料", "退料单", "进入退料单", 1, 0, "10", "Tlld"},
        {"库存管理", "", "产品进仓", "产品进仓单", "进入产品入库单", 1, 0, "11", "Tlld"},
        {"库存管理", "", "报损单", "报损单", "进入报损单", 1, 0, "12", "Tlld"},
        {"库存管理", "", "报溢单", "报溢单", "进入报溢单", 1, 0, "13", "Tlld"},
        {"库存管理", "", "存货移库", "调拨管理", "进入移库单", 1, 0, "14", "Tchyk"},
        {"库存管理", "", "存货调价", "调价管理", "进入调价单", 1, 0, "15", "Tchyk"},
        {"库存管理", "", "组装/拆卸", "商品拆装", "进入装卸单", 1, 0, "", "Tzzcx"},
        {"库存管理", "", "借进", "借进单", "进入借进单", 1, 0, "17", "Tjjjc"},
        {"库存管理", "", "借进还出", "借进还出单", "进入借进还出单", 1, 0, "18", "Tjjjc"},
        {"库存管理", "", "借出", "借出单", "进入借出单", 1, 0, "19", "Tjjjc"},
        {"库存管理", "", "借出还入", "借出还入单", "进入借出还入单", 1, 0, "20", "Tjjjc"},
        {"库存管理", "", "费用支出", "费用支出", "进入费用单", 1, 0, "21", "Tfyzc"},
        {"库存管理", "", "其他收入", "其它收入", "进入其他收入单", 1, 0, "22", "Tfyzc"},
        {"库存管理", "", "银行存取款", "银行存取款", "进入现金银行单", 1, 0, "", "Tyhcq"},
        {"库存管理", "", "应付款增加", "应付款增加", "进入应付增加单", 1, 0, "24", "Tyfys"},
        {"库存管理", "", "应付款减少", "应付款减少", "进入应付减少单", 1, 0, "25", "Tyfys"},
        {"库存管理", "", "应收款增加", "应收款增加", "进入应收增加单", 1, 0, "26", "Tyfys"},
        {"库存管理", "", "应收款减少", "应收款减少", "进入应收减少单", 1, 0, "27", "Tyfys"},
        // 查询统计: documents, stock, receivables, handlers, loans, consignment, income
        {"查询统计", "", "业务单据查询", "业务单据查询", "", 0, 0, "", "Tywdjcx"},
        {"查询统计", "工具栏", "库存状况", "库存状况", "", 0, 0, "qm", "Tqcsp"},
        {"查询统计", "库存查询", "库存上限报警", "库存上限报警", "", 0, 0, "sxbj", "Tkcbj"},
        {"查询统计", "库存查询", "库存下限报警", "库存下限报警", "", 0, 0, "xxbj", "Tkcbj"},
        {"查询统计", "库存查询", "商品保质期查询", "商品保质期查询", "", 0, 0, "", "Tbqzcx"},
        {"查询统计", "库存查询", "商品仓库分布", "商品仓库分布", "", 0, 0, "", "Tspckfb"},
        {"查询统计", "库存查询", "入库出库列表", "入库出库列表", "", 0, 0, "", "Tqnjxctj"},
        {"查询统计", "应收应付", "应收应付状况", "应收应付状况", "", 0, 0, "", "Tysyf"},
        {"查询统计", "应收应付", "客户往来分析", "客户往来分析", "", 0, 0, "", "Twlfx"},
        {"查询统计", "应收应付", "超期应收款", "超期应收款", "", 0, 0, "", "Tcqys"},
        {"查询统计", "应收应付", "帐龄分析", "帐龄分析", "", 0, 0, "", "Tyszlfx"},
        {"查询统计", "应收应付", "未结算单据查询", "未结算单据查询", "", 0, 0, "", "Tdjjscx"},
        {"查询统计", "", "现金银行", "现金银行", "", 0, 0, "", "Tyh"},
        {"查询统计", "", "收付款日报", "收付款日报", "", 0, 0, "", "Tsfkrb"},
        {"查询统计", "业务员考核", "业绩查询", "业绩查询", "", 1, 0, "", "Tjsrhktj"},
        {"查询统计", "业务员考核", "回款查询", "回款查询", "", 2, 0, "", "Tjsrhktj"},
        {"查询统计", "业务员考核", "应收帐款查询", "应收帐款查询", "", 0, 0, "", "Tjsrysk"},
        {"查询统计", "借进借出", "借进商品查询", "借进商品查询", "", 0, 0, "jj", "Tjjjccx"},
        {"查询统计", "借进借出", "借出商品查询", "借出商品查询", "", 0, 0, "jc", "Tjjjccx"},
        {"查询统计", "委托代销", "委托客户查询", "委托客户查询", "", 0, 0, "", "Twtkh"},
        {"查询统计", "委托代销", "委托往来分析", "委托往来分析", "", 0, 0, "", "Twtfx"},
        {"查询统计", "委托代销", "委托库存查询", "委托库存查询", "", 0, 0, "qm", "Twtsp"},
        {"查询统计", "其它收入费用", "其它收入查询", "其它收入查询", "", 1, 0, "", "Tsrfytj"},
        {"查询统计", "其它收入费用", "费用支出查询", "费用支出查询", "", 2, 0, "", "Tsrfytj"},
        {"查询统计", "其它收入费用", "历月其它收入", "历月其它收入", "", 1, 0, "", "Tlysrfytj"},
        {"查询统计", "其它收入费用", "历月费用开支", "历月费用开支", "", 2, 0, "", "Tlysrfytj"},
        {"查询统计", "其它收入费用", "员工其它收入", "员工其它收入", "", 0, 0, "", "Tjsrbmsrfytj",
         "sr", "jsr"},
        {"查询统计", "其它收入费用", "员工费用开支", "员工费用开支", "", 0, 0, "", "Tjsrbmsrfytj",
         "fy", "jsr"},
        {"查询统计", "其它收入费用", "部门其它收入", "部门其它收入", "", 0, 0, "", "Tbmsrfytj",
         "sr", "bm"},
        {"查询统计", "其它收入费用", "部门费用开支", "部门费用开支", "", 0, 0, "", "Tbmsrfytj",
         "fy", "bm"},
        // 查询统计: purchase, sales and document statistics
        {"查询统计", "进货统计", "商品进货统计", "商品进货统计", "", 1, 1, "", "Tdwjhtj"},
        {"查询统计", "进货统计", "单位进货统计", "单位进货统计", "", 2, 1, "", "Tdwjhtj"},
        {"查询统计", "进货统计", "仓库进货统计", "仓库进货统计", "", 3, 1, "", "Tdwjhtj"},
        {"查询统计", "进货统计", "业务员进货统计", "业务员进货统计", "", 4, 1, "", "Tdwjhtj"},
        {"查询统计", "进货统计", "商品进货订单统计", "商品进货订单统计", "", 1, 1, "", "Tdwjhddtj"},
        {"查询统计", "进货统计", "单位进货订单统计", "单位进货订单统计", "", 2, 1, "", "Tdwjhddtj"},
        {"查询统计", "进货统计", "业务员进货订单统计", "业务员进货订单统计", "", 4, 1, "",
         "Tdwjhddtj"},
        {"查询统计", "销售统计", "商品销售统计", "商品销售统计", "", 1, 2, "", "Tdwjhtj"},
        {"查询统计", "销售统计", "单位销售统计", "单位销售统计", "", 2, 2, "", "Tdwjhtj"},
        {"查询统计", "销售统计", "仓库销售统计", "仓库销售统计", "", 3, 2, "", "Tdwjhtj"},
        {"查询统计", "销售统计", "业务员销售统计", "业务员销售统计", "", 4, 2, "", "Tdwjhtj"},
        {"查询统计", "销售统计", "商品销售订单统计", "商品销售订单统计", "", 1, 2, "", "Tdwjhddtj"},
        {"查询统计", "销售统计", "单位销售订单统计", "单位销售订单统计", "", 2, 2, "", "Tdwjhddtj"},
        {"查询统计", "销售统计", "业务员销售订单统计", "业务员销售订单统计", "", 4, 2, "",
         "Tdwjhddtj"},
        {"查询统计", "销售统计", "分类销售统计", "商品分类销售统计", "", 1, 0, "", "Tfldqtj"},
        {"查询统计", "销售统计", "地区销售统计", "地区销售统计", "", 2, 0, "", "Tfldqtj"},
        {"查询统计", "销售统计", "部门销售统计", "部门销售统计", "", 3, 0, "", "Tfldqtj"},
        {"查询统计", "销售统计/销售排名统计", "按商品排名", "按商品排名", "", 1, 0, "", "Txsphtj"},
        {"查询统计", "销售统计/销售排名统计", "按单位排名", "按单位排名", "", 2, 0, "", "Txsphtj"},
        {"查询统计", "销售统计/销售排名统计", "按仓库排名", "按仓库排名", "", 3, 0, "", "Txsphtj"},
        {"查询统计", "销售统计/销售排名统计", "按业务员排名", "按业务员排名", "", 4, 0, "",
         "Txsphtj"},
        {"查询统计", "销售统计", "畅销商品查询", "畅销商品查询", "", 1, 0, "", "Tcxzxsp"},
        {"查询统计", "销售统计", "滞销商品查询", "滞销商品查询", "", 2, 0, "", "Tcxzxsp"},
        {"查询统计", "销售统计", "商品销售成本", "商品销售成本", "", 0, 0, "", "Txscbfx"},
        {"查询统计", "销售统计", "商品销售分布", "商品销售分布", "", 0, 0, "", "Tspxsckfb"},
        {"查询统计", "销售统计", "销售开票查询", "销售开票查询", "", 0, 0, "", "Tkpcx"},
        {"查询统计", "销售统计", "单位经营情况", "单位经营情况", "", 1, 0, "", "Tdwhktj"},
        {"查询统计", "销售统计", "单位回款统计", "单位回款统计", "", 2, 0, "", "Tdwhktj"},
        {"查询统计", "销售统计", "销售折扣统计", "", "", 0, 0, "", "Txszktj"},
        {"查询统计", "销售统计", "全年销售统计", "", "", 0, 0, "", "Tlyxstj"},
        {"查询统计", "", "经营情况统计", "经营情况统计", "", 0, 0, "", "Tjyqktj"},
        {"查询统计", "进销存统计", "所有商品", "所有商品进销存统计", "", 1, 0, "", "Tjxctj"},
        {"查询统计", "进销存统计", "指定商品", "指定商品进销存统计", "", 2, 0, "", "Tjxctj"},
        {"查询统计", "单据统计", "进货单", "采购进货单查询", "", 1, 0, "", "Tjhxsdjtj"},
        {"查询统计", "单据统计", "进货退货单", "采购退货单查询", "", 2, 0, "", "Tjhxsdjtj"},
        {"查询统计", "单据统计", "销售单", "销售单查询", "", 3, 0, "", "Tjhxsdjtj"},
        {"查询统计", "单据统计", "销售退货单", "销售退货单查询", "", 4, 0, "", "Tjhxsdjtj"},
        {"查询统计", "单据统计", "零售单", "零售单（POS）查询", "", 5, 0, "", "Tjhxsdjtj"},
        {"查询统计", "单据统计", "零售退货单", "零售退货单（POS）查询", "", 6, 0, "", "Tjhxsdjtj"},
        {"查询统计", "单据统计/借进借出", "借进", "借进查询", "", 1, 0, "", "Tjjjcdjtj"},
        {"查询统计", "单据统计/借进借出", "借进还出", "借进还出查询", "", 2, 0, "", "Tjjjcdjtj"},
        {"查询统计", "单据统计/借进借出", "借出", "借出查询", "", 3, 0, "", "Tjjjcdjtj"},
        {"查询统计", "单据统计/借进借出", "借出还入", "借出还入查询", "", 4, 0, "", "Tjjjcdjtj"},
        {"查询统计", "单据统计", "领料单", "", "", 1, 0, "", "Tlldjtj"},
        {"查询统计", "单据统计", "退料单", "", "", 2, 0, "", "Tlldjtj"},
        {"查询统计", "单据统计", "产品入库", "", "", 3, 0, "", "Tlldjtj"},
        {"查询统计", "单据统计", "报溢单", "", "", 4, 0, "", "Tlldjtj"},
        {"查询统计", "单据统计", "报损单", "", "", 5, 0, "", "Tlldjtj"},
        {"查询统计", "单据统计", "移库单", "", "", 1, 0, "", "Tykdjtj"},
        {"查询统计", "单据统计", "组装拆卸单", "", "", 2, 0, "", "Tykdjtj"},
        {"查询统计", "单据统计", "调价单", "", "", 0, 0, "", "Ttjdjtj"},
        // 系统管理
        {"系统管理", "期初建帐", "库存商品（期初）", "库存商品（期初）", "", 0, 0, "qc", "Tqcsp"},
        {"系统管理", "期初建帐", "应收应付（期初）", "应收应付（期初）", "", 0, 0, "", "Tqcysyf"},
        {"系统管理", "期初建帐", "现金银行（期初）", "现金银行（期初）", "", 0, 0, "", "Tqcxjyh"},
        {"系统管理", "期初建帐", "委托商品（期初）", "委托商品（期初）", "", 0, 0, "qc", "Twtsp"},
        {"系统管理", "期初建帐", "借出商品（期初）", "借出商品（期初）", "", 0, 0, "", "Tjcsp"},
        {"系统管理", "期初建帐", "借进商品（期初）", "借进商品（期初）", "", 0, 0, "", "Tjrsp"},
        {"系统管理", "", "物价管理", "物价管理", "进入物价管理", 0, 0, "", "Twjgl"},
        {"系统管理", "", "会员卡管理", "会员卡管理", "进入会员卡管理", 0, 0, "", "Thyk"},
        {"系统管理", "管理工具", "系统配置", "系统配置", "进入系统配置", 0, 0, "", "Txtpz"},
        {"系统管理", "管理工具", "帐套清空", "帐套清空", "进入系统重建", 0, 0, "", "Txtcj"},
        {"系统管理", "管理工具", "数据清理", "数据清理", "进入数据清理", 0, 0, "", "Tsjql"},
        {"系统管理", "管理工具", "数据库连接配置", "数据库连接配置", "", 0, 0, "", "Tloginpz"},
        {"系统管理", "管理工具", "升级数据库", "数据库升级", "", 0, 0, "", "ShowDBUpgrade"},
        {"系统管理", "", "数据备份", "数据备份", "", 0, 0, "", "BackupAccountSet"},
        {"系统管理", "", "数据恢复", "数据恢复", "", 0, 0, "", "RestoreAccountSet"},
        {"系统管理", "", "操作员及授权", "操作员及授权", "", 0, 0, "", "Tczyxx"},
        {"系统管理", "", "修改密码", "修改密码", "", 0, 0, "", "Tmmxg"},
        {"系统管理", "", "更换操作员", "更换操作员", "", 0, 0, "", "Tlogin2"},
        {"系统管理", "", "更换帐套", "更换帐套", "", 0, 0, "", "ChangeAccountSet"},
        {"系统管理", "", "上机日志", "", "", 0, 0, "", "Tsjlog"},
        {"系统管理", "", "数据库升级", "", "", 0, 0, "", "Tsjksj"},
        // 帮助
        {"帮助", "", "帮助", "", "", 0, 0, "", ""},
        {"帮助", "", "关于(&A)...", "", "", 0, 0, "", "TAbout"},
        {"帮助", "", "导航窗口", "", "", 0, 0, "", ""},
        // The hidden tool bar: each item runs the command named, by the entry chosen.
        {"工具栏", "", "单据查询", "", "", 0, 0, "", "", "", "", {"查询统计/业务单据查询"}},
        {"工具栏", "", "现金银行", "", "", 0, 0, "", "", "", "", {"查询统计/现金银行"}},
        {"工具栏", "", "物价管理", "", "", 0, 0, "", "", "", "", {"系统管理/物价管理"}},
        {"工具栏", "", "应收应付", "", "", 0, 0, "", "", "", "",
         {"查询统计/应收应付/应收应付状况"}},
        {"工具栏", "", "进货统计", "", "", 0, 0, "", "", "", "",
         {"查询统计/进货统计/商品进货统计"}},
        {"工具栏", "", "销售统计", "", "", 0, 0, "", "", "", "",
         {"查询统计/销售统计/商品销售统计", "查询统计/销售统计/销售排名统计/按商品排名",
          "查询统计/销售统计/商品销售成本", "查询统计/销售统计/单位经营情况",
          "查询统计/销售统计/单位回款统计", "查询统计/销售统计/畅销商品查询"}},
        {"工具栏", "", "期初建帐", "", "", 0, 0, "", "", "", "",
         {"系统管理/期初建帐/库存商品（期初）", "系统管理/期初建帐/应收应付（期初）",
          "系统管理/期初建帐/现金银行（期初）", "系统管理/期初建帐/委托商品（期初）",
          "系统管理/期初建帐/借出商品（期初）", "系统管理/期初建帐/借进商品（期初）"}},
    };
    return rows;
}

} // namespace

// Qt test object; each private slot below is one test, and init/cleanup run around every one of
// them.
class CommandTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Routes the shell's log texts into m_log and empties it, so every test starts with no logged
    // text.
    void init() { resetShell(&m_log); m_log.clear(); }
    // Resets the shell again after each test, this time with no log list.
    void cleanup() { resetShell(); }

    // Every row of the table: clicking the item logs its text, sets exactly the shared
    // state the row gives, empties the filters Param3..Param7 another window may have been
    // given (and leaves the rest alone) and opens its window.
    void everyCommandRunsAsItsRowSays()
    {
        // Registers every window name so that no command is disabled for a missing window; the
        // opens are recorded in windows.opened.
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        // Commands start disabled until a login (see nothingIsEnabledBeforeALogin), so every right
        // is granted here.
        logInWithEveryRight(commands);
        int checked = 0;
        for (const app::CommandSpec &spec : app::commandTable()) {
            // Only Window-flow commands open exactly their own window on a click; the other flows
            // are tested separately below.
            if (spec.flow != app::CommandFlow::Window)
                continue;
            // Values no row sets, to see that a row leaves what it does not set alone.
            core::SharedState &s = core::shared();
            // 77 is a marker value: a row whose openMode or reportKind is 0 must leave it in
            // place, which the checks below require.
            s.OpenMode = 77;
            s.ReportKind = 77;
            // The same marker for Param1, which a row with an empty p1 must not change, and for
            // Param3/Param4, which every row must overwrite.
            s.Param1 = s.Param3 = s.Param4 = QStringLiteral("untouched");
            // Param5..Param7 are filled so that the check below proves the click empties them.
            s.Param5 = s.Param6 = s.Param7 = QStringLiteral("untouched");
            // Cleared on every pass so that names() and m_log hold only this click's results.
            windows.clear();
            m_log.clear();

            // click returns false for an unknown or disabled command; the id is printed on
            // failure.
            QVERIFY2(commands.click(spec.id), qPrintable(spec.id));
            // Exactly one window opens, and it is the row's window.
            QCOMPARE(windows.names(), QStringList{spec.window});
            // The shared-state values as they were recorded when the window opened.
            const Opened &o = windows.opened.front();
            QCOMPARE(o.openMode, spec.openMode ? spec.openMode : 77);
            QCOMPARE(o.reportKind, spec.reportKind ? spec.reportKind : 77);
            QCOMPARE(o.param1, spec.param1.isEmpty() ? QStringLiteral("untouched") : spec.param1);
            // Compared without the marker fallback: every row writes Param3 and Param4, even when
            // empty, so a filter left by an earlier window is cleared.
            QCOMPARE(o.param3, spec.param3);
            QCOMPARE(o.param4, spec.param4);
            // The concatenation is empty only when all three were emptied.
            QCOMPARE(s.Param5 + s.Param6 + s.Param7, QString());
            // Either exactly one log entry with the row's text or none.
            QCOMPARE(m_log, spec.logText.isEmpty() ? QStringList() : QStringList{spec.logText});
            ++checked;
        }
        // Guards against a loop that silently skips nearly everything, for example when most rows
        // stop being Window-flow.
        QVERIFY(checked > 120);
    }

    // Every item of the menu, written out as the menu defines it: caption (blanks
    // included), group, right, log text, OpenMode, ReportKind, parameters and window.
    void commandValues_data()
    {
        // The column order must match the order of the values streamed in newRow below.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("openMode");
        QTest::addColumn<int>("reportKind");
        QTest::addColumn<QString>("param1");
        QTest::addColumn<QString>("param3");
        QTest::addColumn<QString>("param4");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("forward");
        for (const ExpectedCommand &e : expectedCommands()) {
            // The id doubles as the row name, so a failing row names its menu item.
            const QString id = e.id();
            QTest::newRow(qPrintable(id))
                << id << QString::fromUtf8(e.caption) << QString::fromUtf8(e.group)
                << QString::fromUtf8(e.right) << QString::fromUtf8(e.log) << e.mode << e.kind
                << QString::fromUtf8(e.p1) << QString::fromUtf8(e.p3) << QString::fromUtf8(e.p4)
                << QString::fromUtf8(e.window) << e.forwardIds();
        }
    }
    // Looks up the row's id and compares every field with the column of the same name from the
    // data function.
    void commandValues()
    {
        QFETCH(QString, id);
        const app::CommandSpec *spec = app::findCommand(id);
        // Stops the row before spec is dereferenced when the id is not in the table.
        QVERIFY(spec);
        // Untrimmed, so the caption's blanks must match too.
        QTEST(spec->caption, "caption");
        QTEST(spec->group, "group");
        QTEST(spec->right, "right");
        QTEST(spec->logText, "log");
        QTEST(spec->openMode, "openMode");
        QTEST(spec->reportKind, "reportKind");
        QTEST(spec->param1, "param1");
        QTEST(spec->param3, "param3");
        QTEST(spec->param4, "param4");
        QTEST(spec->window, "window");
        // Compared as ordered lists, since the entry index chooses which forward runs.
        QTEST(spec->forward, "forward");
    }

    // The menu holds exactly the items above: none missing, none added.
    void menuHoldsNoOtherItems()
    {
        // Both lists are sorted, so the table's order does not matter. A duplicated or extra id on
        // either side makes the lists differ.
        QStringList expected;
        for (const ExpectedCommand &e : expectedCommands())
            expected << e.id();
        QStringList actual;
        for (const app::CommandSpec &spec : app::commandTable())
            actual << spec.id;
        expected.sort();
        actual.sort();
        QCOMPARE(actual, expected);
    }

    // The menu items of the document types agree with the types' own table: same window,
    // same right, same type in Param1.
    void documentCommandsAgreeWithDocumentTypes()
    {
        // Counts the document types that have a menu item.
        int matched = 0;
        for (const core::DocumentTypeInfo &info : core::documentTypes()) {
            // Types without a menu item have no command to agree with.
            if (info.menuItem.isEmpty())
                continue;
            const app::CommandSpec *spec = nullptr;
            // The item is searched for under 进货销售 first, then under 库存管理; the first match is used.
            for (const QString &group : {QStringLiteral("进货销售"), QStringLiteral("库存管理")}) {
                if (!spec)
                    spec = app::findCommand(group + QLatin1Char('/') + info.menuItem);
            }
            QVERIFY2(spec, qPrintable(info.menuItem));
            QCOMPARE(spec->window, info.entryForm);
            QCOMPARE(spec->right, info.right);
            QCOMPARE(spec->param1, info.param1);
            // Every document command sets OpenMode 1.
            QCOMPARE(spec->openMode, 1);
            QVERIFY(!spec->logText.isEmpty());
            ++matched;
        }
        // The rows above with OpenMode 1 are the 10 under 进货销售 and the 19 under 库存管理; a type
        // gaining or losing its menu item changes this count.
        QCOMPARE(matched, 29);
    }

    // Ids are unique and every id the panel, the launchers and the tool bar name exists.
    void referencesResolve()
    {
        // Collects ids as they are seen; a repeated id fails with that id.
        QSet<QString> ids;
        for (const app::CommandSpec &spec : app::commandTable()) {
            QVERIFY2(!ids.contains(spec.id), qPrintable(spec.id));
            ids.insert(spec.id);
            // Each id that a tool-bar item forwards to must resolve.
            for (const QString &f : spec.forward)
                QVERIFY2(app::findCommand(f), qPrintable(f));
        }
        // Only Menu and Launcher targets name a table key; buttons of other kinds are not checked.
        auto check = [](const app::NavButton &b) {
            if (b.target.kind == app::NavKind::Menu)
                QVERIFY2(app::findCommand(b.target.key), qPrintable(b.target.key));
            if (b.target.kind == app::NavKind::Launcher)
                QVERIFY2(app::findLauncher(b.target.key), qPrintable(b.target.key));
        };
        // Both the flow buttons and the plain buttons of every page are checked.
        for (const app::NavPage &page : app::navigationPages()) {
            for (const app::NavButton &b : page.flow)
                check(b);
            for (const app::NavButton &b : page.buttons)
                check(b);
        }
        for (const app::NavButton &b : app::topBarButtons())
            check(b);
        // Each launcher button pairs a caption with a command id, and that id must exist.
        for (const app::LauncherSpec &l : app::launcherTable()) {
            for (const auto &[caption, id] : l.buttons)
                QVERIFY2(app::findCommand(id), qPrintable(id));
        }
    }

    // Before any login every command is disabled, those without a right and those whose
    // window is registered too: the main window opens nothing until an operator logs in.
    void nothingIsEnabledBeforeALogin()
    {
        RecordingWindows windows(allWindowNames());
        app::CommandSet commands;
        // A command counts when it is either enabled or allowed by rights; both must be false
        // before a login.
        int enabled = 0;
        for (const app::CommandSpec &spec : app::commandTable()) {
            if (commands.isEnabled(spec.id) || commands.rightAllows(spec.id))
                ++enabled;
            // Clicking a disabled command returns false and opens nothing, as the empty opened
            // list below confirms.
            QVERIFY2(!commands.click(spec.id), qPrintable(spec.id));
        }
        QCOMPARE(enabled, 0);
        QVERIFY(windows.opened.empty());
        // A login enables what its rights allow, and the items no right guards.
        commands.applyRights([](const QString &) { return false; });
        QVERIFY(!commands.isEnabled(QStringLiteral("系统管理/操作员及授权")));
        QVERIFY(commands.isEnabled(QStringLiteral("帮助/帮助")));
    }

    // A command stays disabled until its window registers, then enables itself; rights
    // decide as well, and a login allows the items without a right.
    void enabledByRightsAndRegisteredWindow()
    {
        const QString sale = QStringLiteral("进货销售/销售单");
        // Takes the sale window out of the registry so that its command's window is missing.
        core::windows().remove(QStringLiteral("Txsd"));
        app::CommandSet commands;
        logInWithEveryRight(commands);
        // Every right is granted, yet the command stays disabled because its window is not
        // registered.
        QVERIFY(!commands.isEnabled(sale));
        QVERIFY(!commands.click(sale));
        {
            // Registering the window inside this block enables the command without a new login.
            RecordingWindows windows({QStringLiteral("Txsd"), QStringLiteral("Tjhd")});
            QVERIFY(commands.isEnabled(sale));
            // Refuses only the right "销售单"; the purchase command and the help item must stay
            // enabled.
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
        // When the block ends its registrations are gone, and the command is disabled again.
        QVERIFY(!commands.isEnabled(sale));
        // Both items that one right guards follow it.
        RecordingWindows masters({QStringLiteral("Tygbm"), QStringLiteral("Tbmbm")});
        commands.applyRights([](const QString &right) { return right != QStringLiteral("员工管理"); });
        QVERIFY(!commands.isEnabled(QStringLiteral("基础资料/员工资料")));
        QVERIFY(!commands.isEnabled(QStringLiteral("基础资料/部门资料")));
    }

    // An order command first opens the order dialog Tddcx1, with Param1 set to the row's p1 ("1"
    // for purchase, "2" for sale). It opens the browser Tddcx only when the dialog leaves a
    // non-zero DialogResult.
    void orderCommandShowsBrowserOnlyWhenAccepted()
    {
        RecordingWindows windows({QStringLiteral("Tddcx1"), QStringLiteral("Tddcx")});
        app::CommandSet commands;
        logInWithEveryRight(commands);
        int answer = 0;
        // Plays the dialog's part: runs when a window opens and sets the answer for Tddcx1 only.
        windows.onOpen = [&answer](const QString &name) {
            if (name == QLatin1String("Tddcx1"))
                core::shared().DialogResult = answer;
        };
        QVERIFY(commands.click(QStringLiteral("进货销售/进货订单")));
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Tddcx1")});
        QCOMPARE(windows.opened[0].param1, QStringLiteral("1"));

        windows.clear();
        // With answer 1 the dialog is accepted, so both windows open in order.
        answer = 1;
        QVERIFY(commands.click(QStringLiteral("进货销售/销售订单")));
        QCOMPARE(windows.names(), (QStringList{QStringLiteral("Tddcx1"), QStringLiteral("Tddcx")}));
        QCOMPARE(windows.opened[0].param1, QStringLiteral("2"));
    }

    // A statistics command whose dialog Txzrq3 comes first. With DialogResult 0 nothing more
    // opens; with 3 the report window opens, and the dialog's Result1..Result3 become its
    // Param1..Param3.
    void periodFirstStatisticsPassTheDialogResults()
    {
        RecordingWindows windows({QStringLiteral("Txzrq3"), QStringLiteral("Txszktj")});
        app::CommandSet commands;
        logInWithEveryRight(commands);
        int answer = 0;
        // Answers for the dialog only; the report window's open changes nothing.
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
        // A non-zero answer (3 here) lets the report window open.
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
        // Captures the text of any prompt so that the refusal message can be checked.
        testsupport::ScriptedPrompts prompts;
        RecordingWindows windows({QStringLiteral("Tywdjcx"), QStringLiteral("Tdwjhtj"),
                                  QStringLiteral("Txsphtj")});
        app::CommandSet commands;
        logInWithEveryRight(commands);
        // Entry 1 is the second forward of "销售统计", "按商品排名", which opens Txsphtj with its row's
        // OpenMode 1.
        QVERIFY(commands.clickEntry(QStringLiteral("工具栏/销售统计"), 1));
        QCOMPARE(windows.names(), QStringList{QStringLiteral("Txsphtj")});
        QCOMPARE(windows.opened[0].openMode, 1);
        windows.clear();
        // Refuses only the right of "业务单据查询", the command that "单据查询" forwards to.
        commands.applyRights([](const QString &r) { return r != QStringLiteral("业务单据查询"); });
        // The click on the tool-bar item itself returns true even though no window opens; the
        // refusal is shown only as a prompt, whose trailing blanks must match.
        QVERIFY(commands.click(QStringLiteral("工具栏/单据查询")));
        QVERIFY(windows.opened.empty());
        QCOMPARE(prompts.lastText(), QStringLiteral("您没有此项权限！   "));
    }

    // LoginResult is set to "1" first, so seeing "0" proves that the command resets it before it
    // opens Tlogin2. The window then answers "0", and that value is kept.
    void changeOperatorRefreshesOnlyAfterALogin()
    {
        RecordingWindows windows({QStringLiteral("Tlogin2")});
        app::CommandSet commands;
        logInWithEveryRight(commands);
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
        // Needs a PostgreSQL test server; without one the test is skipped.
        if (!testsupport::testBackendAvailable())
            QSKIP("no PostgreSQL test server configured");
        testsupport::AccountSet set;
        // The data module uses the test account set's connection, and the services are reset
        // before any command runs.
        core::dm1().setConnection(&set.conn());
        app::resetServices();
        // The operator's name is what the log row's czy column must hold.
        core::shared().OperatorName = QStringLiteral("张三");
        RecordingWindows windows({QStringLiteral("Twtfh")});
        app::CommandSet commands;
        logInWithEveryRight(commands);
        QVERIFY(commands.click(QStringLiteral("进货销售/委托结算单")));
        // Detached before the checks, so the data module keeps no pointer to the connection when
        // set is destroyed at the end of the test.
        core::dm1().setConnection(nullptr);
        // Exactly one sjlog row: the operator and the row's log text "进入委托结算单".
        db::Rows q = set.conn().exec(QStringLiteral("select czy, title from sjlog"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("张三"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("进入委托结算单"));
        QVERIFY(!q.next());
        // The window still received the row's Param1 "29".
        QCOMPARE(windows.opened.at(0).param1, QStringLiteral("29"));
    }

private:
    // Log texts collected by the shell for the current test, through the list handed over in init.
    QStringList m_log;
};

JXC_QTEST(CommandTableTest)
#include "command_table_test.moc"
