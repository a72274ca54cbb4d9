/*
 * Produces the default print of every ledger, statistics and list form as a jxc-report JSON
 * document. listKeys gives, per form key, a title and the lines under it. build lays these out in
 * a title band (company name, title, lines two per row) above a detail that prints the grid's
 * columns as shown, a record-count summary and a page-number footer. The public functions list the
 * keys, build one form's document on demand, or insert every missing one into an account set,
 * counting those added.
 */
#include "db/report_json.h"
#include "db/seed_reports.h"

#include <QJsonDocument>
#include <QVector>

namespace db::seed {

namespace {

using reportjson::font;
using reportjson::item;

// A ledger or statistics print: its title and the lines under it, each a text with the
// report variables the window hands over. The variables of the header labels carry their
// own words ("单位名称：…", "期间2026-…"), so they print as they come.
struct ListKey
{
    const char *form;
    const char *title;
    // May be empty; an odd count leaves the last line alone on the left half.
    QVector<const char *> lines;
};

// Shared variable texts used by many keys below.
const char *const Sub = "[小标题]";
const char *const Sub1 = "[小标题1]";
const char *const Sub2 = "[小标题2]";
const char *const During = "[期间]";

const QVector<ListKey> &listKeys()
{
    // defaultListReport returns the first entry whose form matches, so a later entry with the same
    // form would never be built by it; keep the form keys unique.
    static const QVector<ListKey> keys{
        // Ledgers and account queries.
        {"kcmxz", "库存商品明细账", {Sub1, Sub2}},
        {"kcmxzck", "库存商品明细账", {Sub1, Sub2}},
        {"pczk", "库存商品盘点表", {"仓库：[仓库]"}},
        {"wtmxz", "委托代销商品明细账", {Sub1, Sub2, During}},
        {"ddcx", "[标题]", {}},
        {"kcbj", "[标题]", {}},
        {"bqzcx", "保质期查询", {}},
        {"jjjccx", "[借进借出]商品查询", {}},
        {"jjjcmxz", "[借进借出]明细账", {Sub1, Sub2, During}},
        {"wtkh", "委托代销客户结算查询", {}},
        {"wtkhmxz", "委托代理结算明细", {Sub, During}},
        {"wtfx", "委托代销往来分析", {Sub, During}},
        {"ysyf", "应收应付", {}},
        {"ysyfmxz", "[类型]帐款明细", {Sub, During}},
        {"ysyfmxzdz", "[类型]帐款对帐单", {Sub, During}},
        {"cqys", "超期应收款查询", {}},
        {"wlfx", "客户往来分析", {During}},
        {"djjscx", "单据结算查询", {During}},
        {"kpcx", "销售开票查询", {During}},
        {"yszlfx", "应收款帐龄分析", {During}},
        {"yh", "现金银行", {}},
        {"yhmxz", "现金银行明细账", {"账户：[小标题]", During}},
        {"dwhktj1", "[标题]", {During}},
        {"dwhktj2", "[标题]", {During}},
        {"dwhkmx", "单位回款明细", {Sub, During}},
        {"jsrhktj1", "[标题]", {During}},
        {"jsrhktj2", "[标题]", {During}},
        {"jsrhkmx", "[员工类型][类型]明细", {Sub, During}},
        {"jsrysk", "当期产生应收款金额", {During}},
        {"jsrysmxz", "应收款明细", {During}},
        {"sfkrb", "[类型]日报", {Sub, During}},
        // Statistics.
        {"dwjhtj", "[类型][标题]统计", {Sub, During}},
        {"jhxsmx", "[标题]", {Sub, During}},
        {"dwjhddtj", "[类型]订单[标题]", {Sub, During}},
        {"jhxsddmx", "[标题]", {Sub, During}},
        {"xsphtj", "[类型][标题]", {Sub, During}},
        {"fldqtj", "[标题]", {Sub, During}},
        {"fldqtj1", "[标题]", {Sub, During}},
        {"xszktj", "销售折扣统计", {Sub, During}},
        {"lyxstj", "全年销售统计", {Sub, During}},
        {"jhxsdjtj", "[标题]", {Sub, During}},
        {"jjjcdjtj", "[标题]", {Sub, During}},
        {"lldjtj", "[标题]", {Sub, During}},
        {"ykdjtj", "[标题]", {Sub, During}},
        {"tjdjtj", "调价单统计", {Sub, During}},
        {"mldjcx", "单据查询", {During}},
        {"qnjxctj", "商品进销存统计", {Sub1, Sub2}},
        {"qnjxctjck", "商品进销存统计", {Sub1, Sub2}},
        {"jxctj", "商品进销存统计", {Sub, During}},
        {"jxctjck", "商品进销存统计", {Sub, During}},
        {"spckfb", "商品各仓库分布", {}},
        {"spxsckfb", "商品销售分布", {During}},
        {"xscbfx", "销售成本统计", {Sub, During}},
        {"thcjmxz", "进货退货差价明细账", {During}},
        {"jyqktj", "经营情况统计", {During}},
        {"cxzxsp", "[标题]", {Sub, During}},
        {"srfytj", "[类型]统计", {During}},
        {"lysrfytj", "全年[类型]统计", {During}},
        {"jsrbmsrfytj", "[类型][收入费用]统计", {During}},
        {"bmsrfytj", "[类型][收入费用]统计", {During}},
        {"srfymx", "[收入费用]明细", {Sub, During}},
        // Master lists, opening balances, the document query and the logs: every list a
        // window offers to print.
        {"spbm", "商品资料", {}},
        {"wldwbm", "往来单位资料", {}},
        {"ygbm", "员工资料", {}},
        {"hyk", "会员卡", {}},
        {"wjgl", "物价管理", {}},
        {"qcsp", "[标题]", {}},
        {"qcysyf", "期初应收应付", {}},
        {"qcxjyh", "期初现金银行", {}},
        {"jcsp", "[标题]", {}},
        {"jrsp", "[标题]", {}},
        {"wtsp", "[标题]", {}},
        {"xzpc", "[标题]", {}},
        {"ywdjcx", "业务单据查询", {}},
        {"sjlog", "上机日志", {}},
    };
    return keys;
}

// Takes the item by value and returns it with hideEmpty set. The title and the lines under it get
// this flag; the company name does not.
QJsonObject hiddenWhenEmpty(QJsonObject item)
{
    item[QStringLiteral("hideEmpty")] = true;
    return item;
}

QByteArray build(const ListKey &key)
{
    // Portrait A4 less its margins; the report turns to landscape, and its texts move
    // along, when the columns shown need the width.
    const double width = 210 - 30;
    QJsonArray title;
    double y = 0;
    // The company name fills y 0 to 9 and the title y 9 to 17. The step of 10 starts the lines at
    // y 19, leaving a 2 mm gap.
    title.append(item(QStringLiteral("[本单位名称]"), 0, y, width, 9, font(16, true), "center"));
    y += 9;
    title.append(hiddenWhenEmpty(item(QString::fromUtf8(key.title), 0, y, width, 8,
                                      font(14, true), "center")));
    y += 10;
    // The lines under the title two to a line: the first on the left, the second on the
    // right (the period usually).
    const double half = width / 2;
    for (int i = 0; i < key.lines.size(); ++i) {
        const bool right = i % 2 == 1;
        title.append(hiddenWhenEmpty(item(QString::fromUtf8(key.lines.at(i)), right ? half : 0,
                                          y, half, 6, font(10, false),
                                          right ? "right" : "left")));
        // Only a right-hand item ends a row, which is why an unpaired last line needs the step
        // after the loop.
        if (right)
            y += 6;
    }
    if (key.lines.size() % 2 == 1)
        y += 6;

    // The column list stays empty because columnsAsShown takes the columns from the grid. No group
    // field is set; subtotal and total rows are labelled 小计 and 合计.
    QJsonObject detail{{QStringLiteral("columns"), QJsonArray()},
                       {QStringLiteral("columnsAsShown"), true},
                       {QStringLiteral("font"), font(9, false)},
                       {QStringLiteral("headerFont"), font(9, true)},
                       {QStringLiteral("rowHeight"), 6},
                       {QStringLiteral("gridLines"), true},
                       {QStringLiteral("groupField"), QString()},
                       {QStringLiteral("groupHeader"), QString()},
                       {QStringLiteral("groupFooter"), QStringLiteral("小计")},
                       {QStringLiteral("totalLine"), true},
                       {QStringLiteral("totalText"), QStringLiteral("合计")}};
    QJsonArray summary;
    // The record count prints at the top left of the 8 mm summary band.
    summary.append(item(QStringLiteral("共 [记录数] 条"), 0, 1, 60, 6, font(9, false), "left"));

    // The page header is an empty band of height 0, and the title band is 2 mm taller than its
    // last line's bottom.
    const QJsonObject o{{QStringLiteral("format"), QStringLiteral("jxc-report")},
                        {QStringLiteral("version"), 1},
                        {QStringLiteral("name"), DefaultReportName},
                        {QStringLiteral("page"), reportjson::a4Page(false)},
                        {QStringLiteral("title"), reportjson::band(y + 2, title)},
                        {QStringLiteral("pageHeader"), reportjson::band(0, QJsonArray())},
                        {QStringLiteral("summary"), reportjson::band(8, summary)},
                        {QStringLiteral("pageFooter"), reportjson::pageNumberFooter(width)},
                        {QStringLiteral("detail"), detail}};
    // Each call serialises a fresh document; nothing is cached.
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

} // namespace

// Keys come in listKeys order, read as Latin-1.
QStringList listReportKeys()
{
    QStringList keys;
    for (const ListKey &k : listKeys())
        keys << QString::fromLatin1(k.form);
    return keys;
}

// Returns an empty QByteArray when no entry has this form.
QByteArray defaultListReport(const QString &form)
{
    for (const ListKey &k : listKeys()) {
        if (form == QLatin1String(k.form))
            return build(k);
    }
    return {};
}

// Counts only the reports that insertReportIfMissing reports as inserted, so on a set that already
// has them all it returns 0.
int insertDefaultListReports(Connection &conn)
{
    int added = 0;
    for (const ListKey &k : listKeys()) {
        if (insertReportIfMissing(conn, QString::fromLatin1(k.form), build(k)))
            ++added;
    }
    return added;
}

} // namespace db::seed
