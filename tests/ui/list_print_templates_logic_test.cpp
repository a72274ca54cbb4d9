/*
 * Checks the default print template seeded for every ledger and statistics key against one sample
 * grid, laid out by the report renderer on a fixed date. `keyCases` pairs each key with the title
 * it must print and the variables its window hands over. `render` parses the key's seeded JSON and
 * lays it out. The checks then read the document's text line by line, or the positions of its
 * laid-out texts. Every check matches whole lines, so a caption or value only counts when a
 * printed line equals it exactly.
 */
#include "db/seed_reports.h"
#include "ui/report_renderer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using ui::ReportData;
using ui::ReportDocument;
using ui::ReportRenderer;
using ui::ReportTemplate;
using ui::ReportVariables;

namespace {

// Each case hands this text over, and the tests count its lines. Because it contains 期间, the
// period check counts it and fails when a template prints its own period beside the handed one.
const QString Period = QStringLiteral("期间2026-03-01至2026-03-31");

// What a ledger's grid holds: a few columns it shows (a document type already shown by
// its name, amounts and quantities with the footer's sums) among the internal fields it
// keeps hidden.
ReportData ledgerRows()
{
    // Fields and captions match by index. The hidden ones keep their field name as caption (id,
    // bm1, hcbz), so a hidden column that leaked into a print would show up as an exact line that
    // `expectNothingInternal` rejects.
    const QStringList fields{"id", "rq", "djlx", "bm1", "djbh", "spgg", "sl", "je", "hcbz"};
    const QStringList captions{"id", "日期", "单据类型", "bm1", "单据编号", "规格", "数量",
                               "金额", "hcbz"};
    QList<QVector<QVariant>> rows;
    // Only this row's 单据类型 text 销售单 is asserted later. Its amount 1234.5 must print as 1,234.50.
    rows << QVector<QVariant>{7, "2026-03-02", "销售单", "B-7", "XS-0001", "500g", 3.0, 1234.5, 0};
    rows << QVector<QVariant>{9, "2026-03-05", "收款单", "B-9", "SK-0001", "1kg", 0.0, -1000.0, 0};
    // The format list is positional: `#.##` falls on sl (index 6) and `#,##0.00` on je (index 7),
    // and the rest are empty. The amounts' sum is 1234.5 + (−1000.0) = 234.5, which prints as
    // 234.50.
    ReportData data(fields, captions, rows, {{}, {}, {}, {}, {}, {}, "#.##", "#,##0.00"});
    // Shown: 日期, 单据类型, 单据编号, 数量, 金额 (in the grid's order: 单据编号 first).
    data.setShownColumns({{4, false}, {1, false}, {2, false}, {6, true}, {7, true}});
    return data;
}

// Whole-line matching means 1,234.50 never satisfies a check for 234.50, so the amount and the sum
// are told apart.
QStringList lines(const ReportDocument &doc)
{
    return doc.text().split(QLatin1Char('\n'));
}

// One print key's expectations. `title` must appear as an exact printed line, and `variables` are
// set in list order on top of the company name.
struct KeyCase
{
    const char *key;
    const char *title;                              // the title the print shows
    QList<QPair<QString, QString>> variables;       // as the window hands them over
};

// Used two ways: a variable whose name starts with this has its value looked for in the print. The
// bare name itself must never print, since that would mean a placeholder was left unfilled.
const QString Sub = QStringLiteral("小标题");

// Every print key of the ledgers and statistics with the variables its window hands over.
const QList<KeyCase> &keyCases()
{
    // The case literals are narrow strings holding UTF-8 Chinese text, so they go through
    // `fromUtf8` rather than a Latin-1 conversion.
    const auto v = [](const char *name, const char *value) {
        return QPair<QString, QString>(QString::fromUtf8(name), QString::fromUtf8(value));
    };
    const auto period = QPair<QString, QString>(QStringLiteral("期间"), Period);
    const auto subtitle = v("小标题", "仓库：总仓");
    // Built once and held static, so the returned reference stays valid for every test. The keys
    // must equal `listReportKeys()` exactly, as the first test checks. Some cases hand over no
    // variables, and the qnjxctj and jxctj cases hand over an empty sub-title, to cover a blank
    // value.
    static const QList<KeyCase> cases{
        {"kcmxz", "库存商品明细账", {v("小标题1", "商品名称：面条"), {"小标题2", Period}}},
        {"kcmxzck", "库存商品明细账", {v("小标题1", "商品名称：面条"), {"小标题2", Period}}},
        {"pczk", "库存商品盘点表", {v("仓库", "总仓")}},
        {"wtmxz", "委托代销商品明细账",
         {v("小标题1", "单位：华联"), v("小标题2", "商品：面条"), period}},
        {"ddcx", "销售订单查询", {v("标题", "销售订单查询")}},
        {"kcbj", "库存下限报警", {v("标题", "库存下限报警"), v("上限下限", "库存下限")}},
        {"bqzcx", "保质期查询", {}},
        {"jjjccx", "借出商品查询", {v("借进借出", "借出")}},
        {"jjjcmxz", "借进明细账",
         {v("小标题1", "单位：华联"), v("小标题2", "商品：面条"), v("借进借出", "借进"), period}},
        {"wtkh", "委托代销客户结算查询", {}},
        {"wtkhmxz", "委托代理结算明细", {subtitle, period}},
        {"wtfx", "委托代销往来分析", {subtitle, period}},
        {"ysyf", "应收应付", {}},
        {"ysyfmxz", "应收帐款明细", {period, v("类型", "应收"), v("小标题", "单位名称：华联超市")}},
        {"ysyfmxzdz", "应付帐款对帐单", {period, v("类型", "应付"), v("小标题", "单位名称：面粉厂")}},
        {"cqys", "超期应收款查询", {}},
        {"wlfx", "客户往来分析", {period}},
        {"djjscx", "单据结算查询", {period}},
        {"kpcx", "销售开票查询", {period}},
        {"yszlfx", "应收款帐龄分析", {v("期间", "截止日期2026-03-31")}},
        {"yh", "现金银行", {}},
        {"yhmxz", "现金银行明细账", {period, v("小标题", "现金")}},
        {"dwhktj1", "单位经营统计", {v("标题", "单位经营统计"), period}},
        {"dwhktj2", "单位回款统计", {v("标题", "单位回款统计"), period}},
        {"dwhkmx", "单位回款明细", {subtitle, period}},
        {"jsrhktj1", "业务员经营统计", {v("标题", "业务员经营统计"), period}},
        {"jsrhktj2", "业务员回款统计", {v("标题", "业务员回款统计"), period}},
        {"jsrhkmx", "业务员回款明细",
         {v("类型", "回款"), v("员工类型", "业务员"), period, subtitle}},
        {"jsrysk", "当期产生应收款金额", {period}},
        {"jsrysmxz", "应收款明细", {period}},
        {"sfkrb", "收款日报", {period, v("小标题", "销售单、销售退货单、收款单"), v("类型", "收款")}},
        {"dwjhtj", "商品销售统计",
         {v("标题", "销售"), period, v("类型", "商品"), subtitle}},
        {"jhxsmx", "销售商品明细",
         {v("标题", "销售商品明细"), period, v("类型", "销售数量"), subtitle}},
        {"dwjhddtj", "单位订单进货统计",
         {v("标题", "进货统计"), period, v("类型", "单位"), subtitle}},
        {"jhxsddmx", "购进订单明细", {v("标题", "购进订单明细"), period, subtitle}},
        {"xsphtj", "仓库销售排行统计",
         {v("标题", "销售排行统计"), period, v("类型", "仓库"), subtitle}},
        {"fldqtj", "分类销售统计",
         {v("标题", "分类销售统计"), period, v("类型", "分类"), subtitle}},
        {"fldqtj1", "地区销售明细",
         {v("标题", "地区销售明细"), period, v("类型", "单位"), subtitle}},
        {"xszktj", "销售折扣统计", {period, subtitle}},
        {"lyxstj", "全年销售统计", {period, subtitle}},
        {"jhxsdjtj", "零售单统计", {period, subtitle, v("类型", "销售"), v("标题", "零售单统计")}},
        {"jjjcdjtj", "借出单统计", {period, subtitle, v("类型", "借出"), v("标题", "借出单统计")}},
        {"lldjtj", "报损单统计", {period, subtitle, v("类型", "出库"), v("标题", "报损单统计")}},
        {"ykdjtj", "移库单统计", {period, subtitle, v("标题", "移库单统计")}},
        {"tjdjtj", "调价单统计", {period, subtitle}},
        {"mldjcx", "单据查询", {period}},
        {"qnjxctj", "商品进销存统计", {v("小标题1", ""), {"小标题2", Period}}},
        {"qnjxctjck", "商品进销存统计", {v("小标题1", "仓库：总仓"), {"小标题2", Period}}},
        {"jxctj", "商品进销存统计", {v("小标题", ""), period}},
        {"jxctjck", "商品进销存统计", {subtitle, period}},
        {"spckfb", "商品各仓库分布", {}},
        {"spxsckfb", "商品销售分布", {period}},
        {"xscbfx", "销售成本统计", {subtitle, period}},
        {"thcjmxz", "进货退货差价明细账", {period}},
        {"jyqktj", "经营情况统计", {period}},
        {"cxzxsp", "滞销商品分析", {v("标题", "滞销商品分析"), subtitle, period}},
        {"srfytj", "其它收入统计", {v("类型", "其它收入"), period}},
        {"lysrfytj", "全年费用统计", {v("类型", "费用"), period}},
        {"jsrbmsrfytj", "员工费用统计", {v("类型", "员工"), v("收入费用", "费用"), period}},
        {"bmsrfytj", "部门其它收入统计", {v("类型", "部门"), v("收入费用", "其它收入"), period}},
        {"srfymx", "其它收入明细", {subtitle, v("收入费用", "其它收入"), period}},
        {"spbm", "商品资料", {}},
        {"wldwbm", "往来单位资料", {}},
        {"ygbm", "员工资料", {}},
        {"hyk", "会员卡", {}},
        {"wjgl", "物价管理", {}},
        {"qcsp", "期初库存商品", {v("标题", "期初库存商品")}},
        {"qcysyf", "期初应收应付", {}},
        {"qcxjyh", "期初现金银行", {}},
        {"jcsp", "期初借出商品", {v("标题", "期初借出商品")}},
        {"jrsp", "期初借入商品", {v("标题", "期初借入商品")}},
        {"wtsp", "期初委托代销商品", {v("标题", "期初委托代销商品")}},
        {"xzpc", "选择批次", {v("标题", "选择批次")}},
        {"ywdjcx", "业务单据查询", {}},
        {"sjlog", "上机日志", {}},
    };
    return cases;
}

// A template that fails to parse records a non-fatal failure naming the key and the parser's
// reason. It then returns an empty document, so the loop over keys goes on and only that key's
// later checks fail. The fixed date keeps any date the template prints the same on every run.
ReportDocument render(const QString &key, const ReportData &data, const ReportVariables &vars)
{
    const QByteArray json = db::seed::defaultListReport(key);
    QString why;
    const std::optional<ReportTemplate> tpl = ReportTemplate::fromJson(json, &why);
    EXPECT_TRUE(tpl.has_value()) << key.toStdString() << ": " << why.toStdString();
    return tpl ? ReportRenderer::layout(*tpl, data, vars, QDate(2026, 4, 1)) : ReportDocument{};
}

// 本单位名称 is always set, because the title test expects 测试商贸公司 in every print. The handed variables
// follow in the window's order.
ReportVariables variablesOf(const KeyCase &c)
{
    ReportVariables vars;
    vars.set(QStringLiteral("本单位名称"), QStringLiteral("测试商贸公司"));
    for (const auto &v : c.variables)
        vars.set(v.first, v.second);
    return vars;
}

// Texts a print must never show: field names, unfilled labels, names in brackets.
void expectNothingInternal(const ReportDocument &doc, const std::string &key)
{
    for (const QString &line : lines(doc)) {
        for (const char *field : {"id", "bm1", "spgg", "hcbz", "djlx", "规格"})
            EXPECT_NE(line, QString::fromUtf8(field)) << key;
        EXPECT_FALSE(line.endsWith(QStringLiteral("："))) << key << ": " << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('['))) << key << ": " << line.toStdString();
        EXPECT_FALSE(line.contains(Sub)) << key << ": " << line.toStdString();
    }
}

} // namespace

// Both lists are sorted before comparing, so order does not matter. A key missing from either
// side, or listed twice, makes them differ. No document key may also be a list key.
TEST(ListPrintTemplates, EveryKeyHasOneAndTheTableBelowCoversThemAll)
{
    QStringList tested;
    for (const KeyCase &c : keyCases())
        tested << QString::fromLatin1(c.key);
    QStringList keys = db::seed::listReportKeys();
    keys.sort();
    tested.sort();
    EXPECT_EQ(keys, tested);
    for (const QString &key : db::seed::documentReportKeys())
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
}

// Every key a window hands to the print dialog has a default, so that 打印预览 in a new
// set prints instead of saying that no template exists.
TEST(ListPrintTemplates, EveryKeyAWindowPrintsUnderHasADefault)
{
    // The documents' keys are among these on purpose: they pass by being in
    // `documentReportKeys()`, so the check accepts a key found in either list.
    const char *const windowKeys[] = {
        // master lists and pickers
        "spbm", "wldwbm", "ygbm", "hyk", "wjgl", "xzpc",
        // opening balances
        "qcsp", "qcysyf", "qcxjyh", "jcsp", "jrsp", "wtsp",
        // the document query and the operation log
        "ywdjcx", "sjlog",
        // documents
        "xsd", "xsthd", "jhd", "jhthd", "fkd", "skd", "jhdd", "xsdd",
        // ledgers and statistics
        "kcmxz", "kcmxzck", "ysyfmxz", "ysyfmxzdz", "mldjcx", "qnjxctj", "xscbfx"};
    const QStringList lists = db::seed::listReportKeys();
    const QStringList documents = db::seed::documentReportKeys();
    for (const char *key : windowKeys) {
        const QString k = QString::fromLatin1(key);
        EXPECT_TRUE(lists.contains(k) || documents.contains(k)) << key;
    }
}

// Each key's default prints its title, the period once, the sub-titles it was handed,
// the shown columns with their captions in the grid's order and the footer's sums, and
// nothing of the hidden fields.
TEST(ListPrintTemplates, EachKeyPrintsTitlePeriodOnceAndTheShownColumns)
{
    // Built once and reused for every key, since layout only reads it.
    const ReportData data = ledgerRows();
    for (const KeyCase &c : keyCases()) {
        const std::string key = c.key;
        const ReportDocument doc = render(QString::fromLatin1(c.key), data, variablesOf(c));
        const QStringList printed = lines(doc);
        EXPECT_TRUE(printed.contains(QString::fromUtf8(c.title))) << key;
        EXPECT_TRUE(printed.contains(QStringLiteral("测试商贸公司"))) << key;
        for (const auto &v : c.variables) {
            // Periods, including the 截止 cut-off form, must print exactly once. A template that
            // printed the period both from its own text and from the variable would print it
            // twice.
            if (v.second.contains(QStringLiteral("期间")) || v.second.contains(QStringLiteral("截止"))) {
                EXPECT_EQ(printed.count(v.second), 1) << key << " " << v.second.toStdString();
            }
            // Checked against the whole text rather than whole lines, since a sub-title may be
            // joined with other words on one line. Empty values are skipped here and covered by
            // the next test.
            if (v.first.startsWith(Sub) && !v.second.isEmpty()) {
                EXPECT_TRUE(doc.text().contains(v.second)) << key << " " << v.first.toStdString();
            }
        }
        // The columns in the grid's order.
        const QStringList captions{"单据编号", "日期", "单据类型", "数量", "金额"};
        // Each caption's line index must rise strictly. A missing caption gives −1, and the first
        // check `EXPECT_GT(-1, -1)` catches that too.
        int at = -1;
        for (const QString &caption : captions) {
            const int next = int(printed.indexOf(caption));
            EXPECT_GT(next, at) << key << " " << caption.toStdString();
            at = next;
        }
        EXPECT_TRUE(printed.contains(QStringLiteral("销售单"))) << key;
        EXPECT_TRUE(printed.contains(QStringLiteral("1,234.50"))) << key;
        EXPECT_TRUE(printed.contains(QStringLiteral("合计"))) << key;
        EXPECT_TRUE(printed.contains(QStringLiteral("234.50"))) << key;   // the amounts' sum
        // With two rows the whole print fits one page, so the page footer reads page 1 of 1.
        EXPECT_TRUE(printed.contains(QStringLiteral("第 1 页  共 1 页"))) << key;
        expectNothingInternal(doc, key);
        // Five shown columns fit across a portrait page. The wide-grid test below covers the turn
        // to landscape.
        EXPECT_EQ(doc.page.orientation, QPageLayout::Portrait) << key;
    }
}

// A variable handed over empty prints nothing, neither its words nor its brackets.
TEST(ListPrintTemplates, EmptyVariablesPrintNothing)
{
    // No company name is set here, so only the handed variables, all empty, could fill any label.
    for (const KeyCase &c : keyCases()) {
        ReportVariables vars;
        for (const auto &v : c.variables)
            vars.set(v.first, QString());
        const ReportDocument doc = render(QString::fromLatin1(c.key), ledgerRows(), vars);
        expectNothingInternal(doc, c.key);
        // 仓库： comes from the 仓库 and sub-title values in some cases. With those emptied, neither
        // the label nor a bare colon may print.
        EXPECT_FALSE(doc.text().contains(QStringLiteral("仓库："))) << c.key;
    }
}

// Many columns: the page turns to landscape and the texts of the title move along; more
// than a landscape line holds at a readable size print in strips that each begin with the
// code and name under the title and the period, every caption and every sum once.
TEST(ListPrintTemplates, WideGridsTurnLandscapeOrPrintInStrips)
{
    // With 14 the code, name and numbers fit one landscape strip. With 56 they need several
    // strips, each repeating the code, name and period.
    for (const int numbers : {14, 56}) {
        QStringList fields{"bm", "mc"};
        QStringList captions{"商品编码", "商品名称"};
        QVector<QVariant> row{"SP0001", "手工挂面"};
        QList<ui::ShownColumn> shown{{0, false}, {1, false}};
        for (int i = 0; i < numbers; ++i) {
            fields << QStringLiteral("n%1").arg(i);
            captions << QStringLiteral("数量%1").arg(i);
            row << 1000.0 + i;
            // Each new column's index is the field just appended, so the shown order follows the
            // field order.
            shown << ui::ShownColumn{int(fields.size()) - 1, true};
        }
        // No formats are given, so the numbers print however the renderer formats a bare double.
        ReportData data(fields, captions, {row});
        data.setShownColumns(shown);
        ReportVariables vars;
        vars.set(QStringLiteral("小标题1"), QStringLiteral("仓库：总仓"));
        vars.set(QStringLiteral("小标题2"), Period);
        const ReportDocument doc = render(QStringLiteral("qnjxctj"), data, vars);
        EXPECT_EQ(doc.page.orientation, QPageLayout::Landscape) << numbers;
        // This is the right edge of the printable area on the chosen paper and orientation. Every
        // laid-out text must end inside it.
        const double right = doc.page.paperSize().width() - doc.page.margins.right();
        const QStringList printed = lines(doc);
        for (int i = 0; i < numbers; ++i) {
            EXPECT_EQ(printed.count(QStringLiteral("数量%1").arg(i)), 1) << numbers << " " << i;
        }
        // Every strip starts with the 商品编码 caption, so its count is the number of strips, and the
        // name and period must repeat just as often.
        const int strips = int(printed.count(QStringLiteral("商品编码")));
        EXPECT_EQ(printed.count(QStringLiteral("手工挂面")), strips);
        if (numbers == 14)
            EXPECT_EQ(strips, 1);
        else
            EXPECT_GT(strips, 1);
        EXPECT_EQ(printed.count(Period), strips);
        for (const ui::LaidOutPage &p : doc.pages) {
            for (const ui::LaidOutText &t : p.texts)
                EXPECT_LE(t.rect.right(), right + 0.5) << numbers << " " << t.text.toStdString();
        }
        // The period stays at the right end of the wider line.
        for (const ui::LaidOutText &t : doc.pages.first().texts) {
            // The period is right-aligned, so its right edge must sit on the printable edge of the
            // widened landscape line, not where a portrait line would end.
            if (t.text == Period) {
                EXPECT_NEAR(t.rect.right(), right, 0.5);
            }
        }
    }
}
