/*
 * Builds the fixed list of main-window commands once per run and answers lookups into it. Each row
 * is assembled by the Cmd builder, whose setters return the builder so calls chain, and it
 * converts to a CommandSpec when pushed into the vector. The helper lambdas and document fill in
 * fields shared by whole groups. A row's id joins its group, optional subgroup and trimmed caption
 * with slashes, and tool-bar rows name other rows by these ids. commandTable hands out the vector
 * by reference, findCommand maps an id to its row through a lazily built hash, and windowsNeeded
 * lists the registered window names a row's flow opens.
 */
#include "app/command_table.h"

#include <QHash>

namespace app {

namespace {

// Builds one row of the table.
class Cmd
{
public:
    // The id is fixed here from the three path parts. Later setters change other fields only, so
    // no setter renames a row.
    Cmd(const QString &group, const QString &subGroup, const QString &caption,
        const QString &window)
    {
        s.group = group;
        s.subGroup = subGroup;
        s.caption = caption;
        s.window = window;
        // Example: group 查询统计, subgroup 应收应付 and caption 应收应付状况 give 查询统计/应收应付/应收应付状况. An empty
        // subgroup drops the middle part and its slash, as in 基础资料/仓库资料. Only the id uses the
        // trimmed caption: 商品资料 with two trailing spaces yields 基础资料/商品资料, while the caption keeps
        // the spaces.
        s.id = group + QLatin1Char('/') + (subGroup.isEmpty() ? QString() : subGroup + '/')
               + caption.trimmed();
    }
    Cmd &right(const QString &r) { s.right = r; return *this; }
    Cmd &log(const QString &t) { s.logText = t; return *this; }
    Cmd &mode(int m) { s.openMode = m; return *this; }
    Cmd &kind(int k) { s.reportKind = k; return *this; }
    Cmd &p1(const QString &v) { s.param1 = v; return *this; }
    Cmd &p3(const QString &v) { s.param3 = v; return *this; }
    Cmd &p4(const QString &v) { s.param4 = v; return *this; }
    Cmd &flow(CommandFlow f) { s.flow = f; return *this; }
    // forward also sets the flow, so a later flow() call on the same builder would replace
    // Forward, and run would never reach the id list.
    Cmd &forward(const QStringList &ids) { s.forward = ids; s.flow = CommandFlow::Forward; return *this; }
    Cmd &hidden() { s.hidden = true; return *this; }
    Cmd &withoutSet() { s.withoutSet = true; return *this; }
    Cmd &key(const QKeySequence &k) { s.shortcut = k; return *this; }
    // The conversion copies the finished spec, which lets a chained temporary be pushed straight
    // into the table vector.
    operator CommandSpec() const { return s; }

private:
    CommandSpec s;
};

// A posted-document command: log, OpenMode 1 (new), the type in Param1 where the window
// serves several types.
Cmd document(const QString &group, const QString &caption, const QString &right,
              const QString &log, const QString &param1, const QString &window)
{
    Cmd c(group, QString(), caption, window);
    // Every document row gets mode 1 and its log text; the right and log text are taken as given.
    c.right(right).log(log).mode(1);
    // An empty param1 leaves the spec's param1 empty. setOpeningState skips empty values, so
    // Param1 then keeps whatever the previous command put there.
    if (!param1.isEmpty())
        c.p1(param1);
    return c;
}

// The row order here becomes the order of CommandSet's action list.
std::vector<CommandSpec> buildTable()
{
    const QString md = QStringLiteral("基础资料");
    const QString ps = QStringLiteral("进货销售");
    const QString st = QStringLiteral("库存管理");
    const QString qs = QStringLiteral("查询统计");
    const QString sys = QStringLiteral("系统管理");
    const QString help = QStringLiteral("帮助");
    const QString tb = QStringLiteral("工具栏");
    const QString none;
    // S turns the UTF-8 literals in this source into QString.
    auto S = [](const char *text) { return QString::fromUtf8(text); };

    std::vector<CommandSpec> t;

    // --- master data ---
    t.push_back(Cmd(md, none, S("商品资料  "), S("Tspbm")).right(S("商品管理")));
    t.push_back(Cmd(md, none, S("往来单位"), S("Twldwbm")).right(S("往来单位管理")));
    t.push_back(Cmd(md, none, S("仓库资料"), S("Tckbm")).right(S("仓库管理")));
    // 员工资料 and 部门资料 share one right, so a single grant allows both.
    t.push_back(Cmd(md, none, S("员工资料"), S("Tygbm")).right(S("员工管理")));
    t.push_back(Cmd(md, none, S("部门资料"), S("Tbmbm")).right(S("员工管理")));
    t.push_back(Cmd(md, none, S("现金银行"), S("Txjyh")).right(S("现金银行管理")));
    t.push_back(Cmd(md, none, S("费用项目"), S("Tfybm")).right(S("费用项目")));
    t.push_back(Cmd(md, none, S("其他收入"), S("Tsybm")).right(S("其它收入")));
    // Rows without a right() call keep an empty right, which CommandSet treats as allowed for
    // every logged-in operator.
    t.push_back(Cmd(md, none, S("地区资料"), S("Tdqbm")).hidden());
    t.push_back(Cmd(md, none, S("商品分类"), S("Tflbm")).hidden());
    t.push_back(Cmd(md, none, S("基本单位"), S("Tjbdw")).hidden());
    t.push_back(Cmd(md, none, S("供应商档案"), S("Twldwbm1")).mode(3).p1(S("ffff")).hidden());

    // --- purchase, sales, consignment ---
    t.push_back(Cmd(ps, none, S("进货订单"), S("Tddcx"))
                    .right(S("采购订单查询")).p1(S("1")).flow(CommandFlow::OrderQuery));
    t.push_back(document(ps, S("进货单"), S("采购进货单"), S("进入进货单"), none, S("Tjhd")));
    t.push_back(document(ps, S("付款单"), S("付款单"), S("进入付款单"), none, S("Tfkd")));
    t.push_back(document(ps, S("进货退货单"), S("采购退货单"), S("进入进货退货单"), none,
                         S("Tjhthd")));
    // Both order rows share the window Tddcx and differ only by Param1 ("1" for purchases above,
    // "2" here). Their OrderQuery flow also needs Tddcx1 registered before the item enables.
    t.push_back(Cmd(ps, none, S("销售订单"), S("Tddcx"))
                    .right(S("销售订单查询")).p1(S("2")).flow(CommandFlow::OrderQuery));
    t.push_back(document(ps, S("销售单"), S("销售单"), S("进入销售单"), S("4"), S("Txsd")));
    t.push_back(document(ps, S("收款单"), S("收款单"), S("进入收款单"), none, S("Tskd")));
    t.push_back(document(ps, S("销售退货"), S("销售退货单"), S("进入销售退货单"), S("5"),
                         S("Txsthd")));
    // The POS registers the routine that renews its data module and shows the cashier
    // window under the cashier window's class.
    t.push_back(Cmd(ps, none, S("销售（POS）"), S("TFrm_Main")).right(S("POS销售")));
    // Rows that share one window are told apart by the type in Param1: Twtfh serves these four
    // rows with 28 to 31.
    t.push_back(document(ps, S("委托发货单"), S("委托发货单"), S("进入委托发货单"), S("28"),
                         S("Twtfh")));
    t.push_back(document(ps, S("委托结算单"), S("委托结算"), S("进入委托结算单"), S("29"),
                         S("Twtfh")));
    t.push_back(document(ps, S("委托退货单"), S("委托退货单"), S("进入委托退货单"), S("30"),
                         S("Twtfh")));
    t.push_back(document(ps, S("委托调价单"), S("委托调价"), S("进入委托调价单"), S("31"),
                         S("Twtfh")));

    // --- stock, loan, expense, bank and adjustment documents ---
    t.push_back(document(st, S("领料"), S("领料单"), S("进入领料单"), S("9"), S("Tlld")));
    t.push_back(document(st, S("退料"), S("退料单"), S("进入退料单"), S("10"), S("Tlld")));
    t.push_back(document(st, S("产品进仓"), S("产品进仓单"), S("进入产品入库单"), S("11"),
                         S("Tlld")));
    t.push_back(document(st, S("报损单"), S("报损单"), S("进入报损单"), S("12"), S("Tlld")));
    t.push_back(document(st, S("报溢单"), S("报溢单"), S("进入报溢单"), S("13"), S("Tlld")));
    t.push_back(document(st, S("存货移库"), S("调拨管理"), S("进入移库单"), S("14"), S("Tchyk")));
    t.push_back(document(st, S("存货调价"), S("调价管理"), S("进入调价单"), S("15"), S("Tchyk")));
    // The caption itself contains a slash, so the id 库存管理/组装/拆卸 has three parts although the row
    // has no subgroup.
    t.push_back(document(st, S("组装/拆卸"), S("商品拆装"), S("进入装卸单"), none, S("Tzzcx")));
    t.push_back(document(st, S("借进"), S("借进单"), S("进入借进单"), S("17"), S("Tjjjc")));
    t.push_back(document(st, S("借进还出"), S("借进还出单"), S("进入借进还出单"), S("18"),
                         S("Tjjjc")));
    t.push_back(document(st, S("借出"), S("借出单"), S("进入借出单"), S("19"), S("Tjjjc")));
    t.push_back(document(st, S("借出还入"), S("借出还入单"), S("进入借出还入单"), S("20"),
                         S("Tjjjc")));
    t.push_back(document(st, S("费用支出"), S("费用支出"), S("进入费用单"), S("21"), S("Tfyzc")));
    t.push_back(document(st, S("其他收入"), S("其它收入"), S("进入其他收入单"), S("22"),
                         S("Tfyzc")));
    t.push_back(document(st, S("银行存取款"), S("银行存取款"), S("进入现金银行单"), none,
                         S("Tyhcq")));
    t.push_back(document(st, S("应付款增加"), S("应付款增加"), S("进入应付增加单"), S("24"),
                         S("Tyfys")));
    t.push_back(document(st, S("应付款减少"), S("应付款减少"), S("进入应付减少单"), S("25"),
                         S("Tyfys")));
    t.push_back(document(st, S("应收款增加"), S("应收款增加"), S("进入应收增加单"), S("26"),
                         S("Tyfys")));
    t.push_back(document(st, S("应收款减少"), S("应收款减少"), S("进入应收减少单"), S("27"),
                         S("Tyfys")));

    // --- queries: documents, stock, receivables, handlers, loans, consignment, income ---
    // A query whose right has the caption's name.
    auto q = [&](const QString &sub, const QString &caption, const QString &window) {
        // The caption doubles as the right's name; for example, 超期应收款 is guarded by the right
        // 超期应收款.
        return Cmd(qs, sub, caption, window).right(caption);
    };
    const QString kc = S("库存查询");
    const QString ys = S("应收应付");
    const QString yw = S("业务员考核");
    const QString jj = S("借进借出");
    const QString wt = S("委托代销");
    const QString sf = S("其它收入费用");
    t.push_back(q(none, S("业务单据查询"), S("Tywdjcx")));
    // The tool-bar item that the navigation panel runs for every stock-status button.
    t.push_back(q(tb, S("库存状况"), S("Tqcsp")).p1(S("qm")));
    // The two stock alarms share Tkcbj and differ only in Param1.
    t.push_back(q(kc, S("库存上限报警"), S("Tkcbj")).p1(S("sxbj")));
    t.push_back(q(kc, S("库存下限报警"), S("Tkcbj")).p1(S("xxbj")));
    t.push_back(q(kc, S("商品保质期查询"), S("Tbqzcx")));
    t.push_back(q(kc, S("商品仓库分布"), S("Tspckfb")));
    t.push_back(q(kc, S("入库出库列表"), S("Tqnjxctj")));
    t.push_back(q(ys, S("应收应付状况"), S("Tysyf")));
    t.push_back(q(ys, S("客户往来分析"), S("Twlfx")));
    t.push_back(q(ys, S("超期应收款"), S("Tcqys")));
    t.push_back(q(ys, S("帐龄分析"), S("Tyszlfx")));
    t.push_back(q(ys, S("未结算单据查询"), S("Tdjjscx")));
    t.push_back(q(none, S("现金银行"), S("Tyh")));
    t.push_back(q(none, S("收付款日报"), S("Tsfkrb")));
    // Rows that share a window differ by mode, which setOpeningState copies to OpenMode when it is
    // non-zero.
    t.push_back(q(yw, S("业绩查询"), S("Tjsrhktj")).mode(1));
    t.push_back(q(yw, S("回款查询"), S("Tjsrhktj")).mode(2));
    t.push_back(q(yw, S("应收帐款查询"), S("Tjsrysk")));
    t.push_back(q(jj, S("借进商品查询"), S("Tjjjccx")).p1(S("jj")));
    t.push_back(q(jj, S("借出商品查询"), S("Tjjjccx")).p1(S("jc")));
    t.push_back(q(wt, S("委托客户查询"), S("Twtkh")));
    t.push_back(q(wt, S("委托往来分析"), S("Twtfx")));
    t.push_back(q(wt, S("委托库存查询"), S("Twtsp")).p1(S("qm")));
    t.push_back(q(sf, S("其它收入查询"), S("Tsrfytj")).mode(1));
    t.push_back(q(sf, S("费用支出查询"), S("Tsrfytj")).mode(2));
    t.push_back(q(sf, S("历月其它收入"), S("Tlysrfytj")).mode(1));
    t.push_back(q(sf, S("历月费用开支"), S("Tlysrfytj")).mode(2));
    // setOpeningState clears Param3 to Param7 before applying these, so rows without p3 or p4 open
    // with those parameters empty.
    t.push_back(q(sf, S("员工其它收入"), S("Tjsrbmsrfytj")).p3(S("sr")).p4(S("jsr")));
    t.push_back(q(sf, S("员工费用开支"), S("Tjsrbmsrfytj")).p3(S("fy")).p4(S("jsr")));
    t.push_back(q(sf, S("部门其它收入"), S("Tbmsrfytj")).p3(S("sr")).p4(S("bm")));
    t.push_back(q(sf, S("部门费用开支"), S("Tbmsrfytj")).p3(S("fy")).p4(S("bm")));

    // --- statistics: purchase, sales, documents ---
    const QString jh = S("进货统计");
    const QString xs = S("销售统计");
    // A subgroup containing a slash nests one level deeper. The ranking rows get ids such as
    // 查询统计/销售统计/销售排名统计/按商品排名, which the 销售统计 tool-bar row forwards to.
    const QString ph = S("销售统计/销售排名统计");
    const QString jxc = S("进销存统计");
    const QString dj = S("单据统计");
    const QString djjj = S("单据统计/借进借出");
    // kind sets ReportKind. Purchase and sales statistics reuse Tdwjhtj and Tdwjhddtj, so mode 2
    // with kind 1 and mode 2 with kind 2 are different rows of one window.
    t.push_back(q(jh, S("商品进货统计"), S("Tdwjhtj")).mode(1).kind(1));
    t.push_back(q(jh, S("单位进货统计"), S("Tdwjhtj")).mode(2).kind(1));
    t.push_back(q(jh, S("仓库进货统计"), S("Tdwjhtj")).mode(3).kind(1));
    t.push_back(q(jh, S("业务员进货统计"), S("Tdwjhtj")).mode(4).kind(1));
    t.push_back(q(jh, S("商品进货订单统计"), S("Tdwjhddtj")).mode(1).kind(1));
    t.push_back(q(jh, S("单位进货订单统计"), S("Tdwjhddtj")).mode(2).kind(1));
    t.push_back(q(jh, S("业务员进货订单统计"), S("Tdwjhddtj")).mode(4).kind(1));
    t.push_back(q(xs, S("商品销售统计"), S("Tdwjhtj")).mode(1).kind(2));
    t.push_back(q(xs, S("单位销售统计"), S("Tdwjhtj")).mode(2).kind(2));
    t.push_back(q(xs, S("仓库销售统计"), S("Tdwjhtj")).mode(3).kind(2));
    t.push_back(q(xs, S("业务员销售统计"), S("Tdwjhtj")).mode(4).kind(2));
    t.push_back(q(xs, S("商品销售订单统计"), S("Tdwjhddtj")).mode(1).kind(2));
    t.push_back(q(xs, S("单位销售订单统计"), S("Tdwjhddtj")).mode(2).kind(2));
    t.push_back(q(xs, S("业务员销售订单统计"), S("Tdwjhddtj")).mode(4).kind(2));
    // This row's right differs from its caption, so it is built with Cmd directly rather than q.
    t.push_back(Cmd(qs, xs, S("分类销售统计"), S("Tfldqtj")).right(S("商品分类销售统计")).mode(1));
    t.push_back(q(xs, S("地区销售统计"), S("Tfldqtj")).mode(2));
    t.push_back(q(xs, S("部门销售统计"), S("Tfldqtj")).mode(3));
    t.push_back(q(ph, S("按商品排名"), S("Txsphtj")).mode(1));
    t.push_back(q(ph, S("按单位排名"), S("Txsphtj")).mode(2));
    t.push_back(q(ph, S("按仓库排名"), S("Txsphtj")).mode(3));
    t.push_back(q(ph, S("按业务员排名"), S("Txsphtj")).mode(4));
    t.push_back(q(xs, S("畅销商品查询"), S("Tcxzxsp")).mode(1));
    t.push_back(q(xs, S("滞销商品查询"), S("Tcxzxsp")).mode(2));
    t.push_back(q(xs, S("商品销售成本"), S("Txscbfx")));
    t.push_back(q(xs, S("商品销售分布"), S("Tspxsckfb")));
    t.push_back(q(xs, S("销售开票查询"), S("Tkpcx")));
    t.push_back(q(xs, S("单位经营情况"), S("Tdwhktj")).mode(1));
    t.push_back(q(xs, S("单位回款统计"), S("Tdwhktj")).mode(2));
    // Both PeriodFirst rows need Txzrq3 registered as well as their own window, and they set no
    // right.
    t.push_back(Cmd(qs, xs, S("销售折扣统计"), S("Txszktj"))
                    .flow(CommandFlow::PeriodFirst).hidden());
    t.push_back(Cmd(qs, xs, S("全年销售统计"), S("Tlyxstj"))
                    .flow(CommandFlow::PeriodFirst).hidden());
    t.push_back(q(none, S("经营情况统计"), S("Tjyqktj")));
    // These rows use Cmd directly because their rights are not named after their captions.
    t.push_back(Cmd(qs, jxc, S("所有商品"), S("Tjxctj")).right(S("所有商品进销存统计")).mode(1));
    t.push_back(Cmd(qs, jxc, S("指定商品"), S("Tjxctj")).right(S("指定商品进销存统计")).mode(2));
    t.push_back(Cmd(qs, dj, S("进货单"), S("Tjhxsdjtj")).right(S("采购进货单查询")).mode(1));
    t.push_back(Cmd(qs, dj, S("进货退货单"), S("Tjhxsdjtj")).right(S("采购退货单查询")).mode(2));
    t.push_back(Cmd(qs, dj, S("销售单"), S("Tjhxsdjtj")).right(S("销售单查询")).mode(3));
    t.push_back(Cmd(qs, dj, S("销售退货单"), S("Tjhxsdjtj")).right(S("销售退货单查询")).mode(4));
    t.push_back(Cmd(qs, dj, S("零售单"), S("Tjhxsdjtj")).right(S("零售单（POS）查询")).mode(5));
    t.push_back(Cmd(qs, dj, S("零售退货单"), S("Tjhxsdjtj"))
                    .right(S("零售退货单（POS）查询")).mode(6));
    t.push_back(Cmd(qs, djjj, S("借进"), S("Tjjjcdjtj")).right(S("借进查询")).mode(1));
    t.push_back(Cmd(qs, djjj, S("借进还出"), S("Tjjjcdjtj")).right(S("借进还出查询")).mode(2));
    t.push_back(Cmd(qs, djjj, S("借出"), S("Tjjjcdjtj")).right(S("借出查询")).mode(3));
    t.push_back(Cmd(qs, djjj, S("借出还入"), S("Tjjjcdjtj")).right(S("借出还入查询")).mode(4));
    // The hidden document statistics set no right, so every logged-in operator is allowed them
    // once their windows register.
    t.push_back(Cmd(qs, dj, S("领料单"), S("Tlldjtj")).mode(1).hidden());
    t.push_back(Cmd(qs, dj, S("退料单"), S("Tlldjtj")).mode(2).hidden());
    t.push_back(Cmd(qs, dj, S("产品入库"), S("Tlldjtj")).mode(3).hidden());
    t.push_back(Cmd(qs, dj, S("报溢单"), S("Tlldjtj")).mode(4).hidden());
    t.push_back(Cmd(qs, dj, S("报损单"), S("Tlldjtj")).mode(5).hidden());
    t.push_back(Cmd(qs, dj, S("移库单"), S("Tykdjtj")).mode(1).hidden());
    t.push_back(Cmd(qs, dj, S("组装拆卸单"), S("Tykdjtj")).mode(2).hidden());
    t.push_back(Cmd(qs, dj, S("调价单"), S("Ttjdjtj")).hidden());

    // --- administration ---
    const QString qc = S("期初建帐");
    const QString gl = S("管理工具");
    auto a = [&](const QString &sub, const QString &caption, const QString &window) {
        // Like q, but for the system-administration group: the right equals the caption.
        return Cmd(sys, sub, caption, window).right(caption);
    };
    // The tool-bar 库存状况 row also opens Tqcsp; Param1 qc here and qm there tell the two apart.
    t.push_back(a(qc, S("库存商品（期初）"), S("Tqcsp")).p1(S("qc")));
    t.push_back(a(qc, S("应收应付（期初）"), S("Tqcysyf")));
    t.push_back(a(qc, S("现金银行（期初）"), S("Tqcxjyh")));
    t.push_back(a(qc, S("委托商品（期初）"), S("Twtsp")).p1(S("qc")));
    t.push_back(a(qc, S("借出商品（期初）"), S("Tjcsp")));
    t.push_back(a(qc, S("借进商品（期初）"), S("Tjrsp")));
    t.push_back(a(none, S("物价管理"), S("Twjgl")).log(S("进入物价管理")));
    t.push_back(a(none, S("会员卡管理"), S("Thyk")).log(S("进入会员卡管理")));
    t.push_back(a(gl, S("系统配置"), S("Txtpz")).log(S("进入系统配置")));
    t.push_back(a(gl, S("帐套清空"), S("Txtcj")).log(S("进入系统重建")));
    t.push_back(a(gl, S("数据清理"), S("Tsjql")).log(S("进入数据清理")));
    t.push_back(a(gl, S("数据库连接配置"), S("Tloginpz")));
    // This row and some below take a routine:: name in place of a window class. windowsNeeded
    // lists it like any window, so the item enables only once that name is registered.
    t.push_back(Cmd(sys, gl, S("升级数据库"), routine::ShowDBUpgrade)
                    .right(S("数据库升级")).hidden());
    // Backup and restore write their own log entries ("进行备份", "进行恢复").
    t.push_back(a(none, S("数据备份"), routine::BackupAccountSet));
    t.push_back(a(none, S("数据恢复"), routine::RestoreAccountSet));
    t.push_back(a(none, S("操作员及授权"), S("Tczyxx")));
    t.push_back(a(none, S("修改密码"), S("Tmmxg")));
    // ChangeOperator resets LoginResult before opening Tlogin2 and refreshes the status bar when
    // that call leaves "1".
    t.push_back(a(none, S("更换操作员"), S("Tlogin2")).flow(CommandFlow::ChangeOperator));
    // This is the only system row marked withoutSet, so takeOperatorRights can still allow it with
    // no set open, provided its right passes.
    t.push_back(a(none, S("更换帐套"), routine::ChangeAccountSet)
                    .flow(CommandFlow::ChangeAccountSet).withoutSet());
    t.push_back(Cmd(sys, none, S("上机日志"), S("Tsjlog")).hidden());
    t.push_back(Cmd(sys, none, S("数据库升级"), S("Tsjksj")).hidden());

    // --- help ---
    t.push_back(Cmd(help, none, S("帮助"), none).flow(CommandFlow::Help).key(Qt::Key_F1)
                    .withoutSet());
    // withoutSet keeps this row allowable when no set is open.
    t.push_back(Cmd(help, none, S("关于(&A)..."), S("TAbout")).hidden().withoutSet());
    // Help and Navigator rows pass no window: windowsNeeded returns nothing for these flows, and
    // with no right they are allowed at every login.
    t.push_back(Cmd(help, none, S("导航窗口"), none).flow(CommandFlow::Navigator).hidden());

    // --- the hidden tool bar (its 库存状况 item is above, with the queries) ---
    t.push_back(Cmd(tb, none, S("单据查询"), none)
                    .forward({S("查询统计/业务单据查询")}).hidden());
    // Forward targets must match a row id built above exactly. Otherwise isEnabled finds nothing
    // and runForward shows its info box instead of running.
    t.push_back(Cmd(tb, none, S("现金银行"), none).forward({S("查询统计/现金银行")}).hidden());
    t.push_back(Cmd(tb, none, S("物价管理"), none).forward({S("系统管理/物价管理")}).hidden());
    t.push_back(Cmd(tb, none, S("应收应付"), none)
                    .forward({S("查询统计/应收应付/应收应付状况")}).hidden());
    t.push_back(Cmd(tb, none, S("进货统计"), none)
                    .forward({S("查询统计/进货统计/商品进货统计")}).hidden());
    // The entry chosen in the tool-bar list indexes this list: entry 1 runs 按商品排名 and entry 5 runs
    // 畅销商品查询. Any other entry does nothing.
    t.push_back(Cmd(tb, none, S("销售统计"), none)
                    .forward({S("查询统计/销售统计/商品销售统计"),
                              S("查询统计/销售统计/销售排名统计/按商品排名"),
                              S("查询统计/销售统计/商品销售成本"),
                              S("查询统计/销售统计/单位经营情况"),
                              S("查询统计/销售统计/单位回款统计"),
                              S("查询统计/销售统计/畅销商品查询")})
                    .hidden());
    // Six entries, 0 to 5, in the order of the opening-balance rows above; each target still needs
    // its own right when forwarded.
    t.push_back(Cmd(tb, none, S("期初建帐"), none)
                    .forward({S("系统管理/期初建帐/库存商品（期初）"),
                              S("系统管理/期初建帐/应收应付（期初）"),
                              S("系统管理/期初建帐/现金银行（期初）"),
                              S("系统管理/期初建帐/委托商品（期初）"),
                              S("系统管理/期初建帐/借出商品（期初）"),
                              S("系统管理/期初建帐/借进商品（期初）")})
                    .hidden());
    // The result is returned into commandTable's function-local static, so the vector is built
    // only once.
    return t;
}

} // namespace

QStringList CommandSpec::windowsNeeded() const
{
    // Lists every window a row's flow opens, so CommandSet enables the item only after all of them
    // have registered.
    switch (flow) {
    case CommandFlow::OrderQuery:
        // run opens the chooser window before the row's own window, so both names must be
        // registered.
        return {QStringLiteral("Tddcx1"), window};
    case CommandFlow::PeriodFirst:
        return {QStringLiteral("Txzrq3"), window};
    case CommandFlow::Window:
    case CommandFlow::ChangeOperator:
    case CommandFlow::ChangeAccountSet:
        return {window};
    case CommandFlow::Forward:
    case CommandFlow::Help:
    case CommandFlow::Navigator:
        // Forwarded, help and navigator rows open nothing by name, so the empty list leaves them
        // always available.
        break;
    }
    return {};
}

const std::vector<CommandSpec> &commandTable()
{
    // The function-local static is initialised once on the first call, thread-safe since C++11,
    // and never modified. References and element pointers handed out therefore stay valid.
    static const std::vector<CommandSpec> table = buildTable();
    return table;
}

const CommandSpec *findCommand(const QString &id)
{
    // The index maps each id to its row position and is built on the first lookup; on a duplicate
    // id, QHash::insert keeps the later row.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto &t = commandTable();
        for (int i = 0; i < int(t.size()); ++i)
            h.insert(t[i].id, i);
        return h;
    }();
    const auto it = index.constFind(id);
    // Unknown ids yield nullptr. Stored positions stay valid because the table never changes after
    // it is built.
    return it == index.constEnd() ? nullptr : &commandTable()[it.value()];
}

} // namespace app
