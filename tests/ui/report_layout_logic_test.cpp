#include "ui/report_renderer.h"

#include <gtest/gtest.h>

using ui::ReportData;
using ui::ReportDocument;
using ui::ReportRenderer;
using ui::ReportTemplate;
using ui::ReportVariables;

namespace {

// Sales lines of two warehouses, enough of them to fill several pages.
ReportData salesLines(int n)
{
    QList<QVector<QVariant>> rows;
    for (int i = 1; i <= n; ++i) {
        rows << QVector<QVariant>{i <= n / 2 ? QStringLiteral("CK01") : QStringLiteral("CK02"),
                                  QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0')),
                                  QStringLiteral("商品%1").arg(i), double(i), i * 1.5};
    }
    return ReportData({QStringLiteral("ckbm"), QStringLiteral("spbm"), QStringLiteral("spmc"),
                       QStringLiteral("sl"), QStringLiteral("je")},
                      {QStringLiteral("仓库"), QStringLiteral("商品编码"),
                       QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("金额")},
                      rows);
}

ui::ReportItem item(const QString &text, double y)
{
    ui::ReportItem i;
    i.text = text;
    i.y = y;
    i.width = 100;
    return i;
}

QStringList pageTexts(const ReportDocument &doc, int page)
{
    QStringList out;
    for (const ui::LaidOutText &t : doc.pages.at(page).texts) {
        if (!t.text.isEmpty())
            out << t.text;
    }
    return out;
}

} // namespace

TEST(ReportLayout, PrintsEveryRowAndRepeatsColumnTitlesOnEachPage)
{
    const ReportData data = salesLines(120);
    ReportVariables vars;
    vars.set(QStringLiteral("本单位名称"), QStringLiteral("测试商贸公司"));
    const ReportTemplate tpl = ReportTemplate::generated(data, QStringLiteral("t"), vars);
    const ReportDocument doc = ReportRenderer::layout(tpl, data, vars, QDate(2024, 3, 5));

    ASSERT_GT(doc.pageCount(), 2);
    const QString all = doc.text();
    for (int i = 1; i <= 120; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("商品%1\n").arg(i))) << i;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList texts = pageTexts(doc, p);
        EXPECT_EQ(texts.count(QStringLiteral("商品名称")), 1) << "page " << p;
        EXPECT_TRUE(texts.contains(QStringLiteral("第 %1 页  共 %2 页")
                                       .arg(p + 1)
                                       .arg(doc.pageCount())));
        EXPECT_TRUE(texts.contains(QStringLiteral("打印日期：2024-03-05")));
        // Nothing runs into the footer or off the paper.
        for (const ui::LaidOutText &t : doc.pages.at(p).texts)
            EXPECT_LE(t.rect.bottom(), doc.page.paperSize().height() - doc.page.margins.bottom()
                                           + 0.001);
    }
    // The title is on the first page only; the summary after the last row.
    EXPECT_EQ(all.count(QStringLiteral("测试商贸公司")), 1);
    EXPECT_TRUE(pageTexts(doc, doc.pageCount() - 1).contains(QStringLiteral("共 120 条")));
}

TEST(ReportLayout, VariablesArePlacedByNameAndPrintAsTheyStand)
{
    const ReportData data = salesLines(2);
    ReportTemplate tpl;
    tpl.title.height = 30;
    tpl.title.items << item(QStringLiteral("客户：[单位名称] 电话：[本单位电话]"), 0);
    tpl.title.items << item(QStringLiteral("备注：[备注]"), 6);
    tpl.title.items << item(QStringLiteral("[没有这个名字]|[spbm]|[合计:je]|[记录数]"), 12);
    ReportVariables vars;
    vars.set(QStringLiteral("本单位电话"), QStringLiteral("010-1234"));
    vars.set(QStringLiteral("单位名称"), QStringLiteral("O'Brien's \"店\""));
    vars.set(QStringLiteral("备注"), QStringLiteral("见[页码]与'单引号'"));
    // A variable wins over a field of the same name.
    vars.set(QStringLiteral("spmc"), QStringLiteral("变量"));
    tpl.title.items << item(QStringLiteral("[spmc]"), 18);

    const QStringList texts = pageTexts(ReportRenderer::layout(tpl, data, vars), 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("客户：O'Brien's \"店\" 电话：010-1234")));
    EXPECT_TRUE(texts.contains(QStringLiteral("备注：见[页码]与'单引号'")));
    EXPECT_TRUE(texts.contains(QStringLiteral("|SP00001|4.5|2")));
    EXPECT_TRUE(texts.contains(QStringLiteral("变量")));
}

TEST(ReportLayout, GroupAndTotalLinesSumTheirRows)
{
    const ReportData data = salesLines(6);  // CK01: rows 1-3, CK02: rows 4-6
    ReportTemplate tpl = ReportTemplate::generated(data, QStringLiteral("t"), {});
    tpl.columns[3].sum = true;                        // sl
    tpl.columns[4].sum = true;                        // je
    tpl.columns[4].format = QStringLiteral("0.00");
    tpl.groupField = QStringLiteral("ckbm");
    tpl.groupHeader = QStringLiteral("仓库 [ckbm]");
    tpl.groupFooter = QStringLiteral("小计");
    const QStringList texts = pageTexts(ReportRenderer::layout(tpl, data, {}), 0);

    const auto at = [&](const QString &s) { return texts.indexOf(s); };
    ASSERT_GE(at(QStringLiteral("仓库 CK01")), 0);
    ASSERT_GE(at(QStringLiteral("仓库 CK02")), 0);
    // CK01 sums 1+2+3 = 6 and 9.00, CK02 4+5+6 = 15 and 22.50, all 21 and 31.50.
    const int first = texts.indexOf(QStringLiteral("小计"));
    const int second = texts.indexOf(QStringLiteral("小计"), first + 1);
    ASSERT_GE(second, 0);
    EXPECT_EQ(texts.mid(first, 3), (QStringList{QStringLiteral("小计"), QStringLiteral("6"),
                                                QStringLiteral("9.00")}));
    EXPECT_EQ(texts.mid(second, 3), (QStringList{QStringLiteral("小计"), QStringLiteral("15"),
                                                 QStringLiteral("22.50")}));
    const int total = texts.indexOf(QStringLiteral("合计"));
    EXPECT_EQ(texts.mid(total, 3), (QStringList{QStringLiteral("合计"), QStringLiteral("21"),
                                                QStringLiteral("31.50")}));
    EXPECT_LT(at(QStringLiteral("仓库 CK01")), first);
    EXPECT_LT(first, at(QStringLiteral("仓库 CK02")));
    EXPECT_LT(second, total);
}

TEST(ReportLayout, EmptyDatasetStillGivesOnePage)
{
    const ReportData data({QStringLiteral("a")}, {QStringLiteral("甲")}, {});
    const ReportTemplate tpl = ReportTemplate::generated(data, QStringLiteral("t"), {});
    const ReportDocument doc = ReportRenderer::layout(tpl, data, {});
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(pageTexts(doc, 0).contains(QStringLiteral("甲")));
}

namespace {

// A statistics grid too wide for one landscape line: the goods' code and name, then for
// each movement its quantity (titled by the movement) and its amount (titled "金额"), and
// `rows` goods.
ReportData movementGrid(int rows)
{
    QStringList fields{QStringLiteral("spbm"), QStringLiteral("spmc")};
    QStringList captions{QStringLiteral("商品编码"), QStringLiteral("商品名称")};
    const QStringList kinds{"进货", "销售退货", "零售退货", "退料", "产成品入库", "报溢",
                            "报损", "领料", "销售", "进货退货", "零售", "委托发货"};
    for (int k = 0; k < kinds.size(); ++k) {
        fields << QStringLiteral("q%1").arg(k) << QStringLiteral("q%1je").arg(k);
        captions << kinds.at(k) << QStringLiteral("金额");
    }
    QList<QVector<QVariant>> values;
    for (int r = 1; r <= rows; ++r) {
        QVector<QVariant> row{QStringLiteral("SP%1").arg(r, 3, 10, QLatin1Char('0')),
                              QStringLiteral("商品%1").arg(r)};
        for (int k = 0; k < kinds.size(); ++k)
            row << double(r) << r * 10.0;
        values << row;
    }
    return ReportData(fields, captions, values);
}

// The goods codes a page prints, in order.
QStringList codesOn(const ReportDocument &doc, int page)
{
    QStringList codes;
    for (const QString &t : pageTexts(doc, page)) {
        if (t.startsWith(QLatin1String("SP")))
            codes << t;
    }
    return codes;
}

} // namespace

// A body wider than the page prints in strips: every page of a block of rows shows the same
// rows, strip after strip, before the next rows come; the title and the period head each
// strip; a movement's quantity and amount print on one strip.
TEST(ReportLayout, StripsKeepTitleRowsAndMeasuresTogether)
{
    const QString period = QStringLiteral("期间2024-03-01至2024-03-31");
    const ReportData data = movementGrid(45);
    ReportVariables vars;
    vars.set(QStringLiteral("本单位名称"), QStringLiteral("测试商贸公司"));
    vars.set(QStringLiteral("期间"), period);
    ReportTemplate tpl = ReportTemplate::generated(data, QStringLiteral("t"), vars);
    tpl.page.orientation = QPageLayout::Landscape;
    tpl.repeatColumns = 2;
    // 267 mm between the margins: after code and name, nine columns of 23 mm, so a strip
    // that filled its width would end between a quantity and its amount.
    for (int c = 0; c < tpl.columns.size(); ++c)
        tpl.columns[c].width = c < 2 ? 30 : 23;
    const ReportDocument doc = ReportRenderer::layout(tpl, data, vars);

    int stripCount = 0;
    while (stripCount < doc.pageCount() && codesOn(doc, stripCount) == codesOn(doc, 0))
        ++stripCount;
    ASSERT_GT(stripCount, 1);
    ASSERT_EQ(doc.pageCount() % stripCount, 0) << doc.pageCount();
    const int blocks = doc.pageCount() / stripCount;
    ASSERT_GT(blocks, 1);

    QStringList codes;
    for (int b = 0; b < blocks; ++b) {
        const QStringList first = codesOn(doc, b * stripCount);
        codes << first;
        for (int s = 0; s < stripCount; ++s) {
            const int page = b * stripCount + s;
            const QStringList texts = pageTexts(doc, page);
            // The same rows on every strip of the block, each strip with its own columns.
            EXPECT_EQ(codesOn(doc, page), first) << "page " << page;
            // The title and the period head each strip's first page, and only those.
            EXPECT_EQ(texts.contains(QStringLiteral("测试商贸公司")), b == 0) << "page " << page;
            EXPECT_EQ(texts.contains(period), b == 0) << "page " << page;
            // A movement's title is followed by its amount's: both on this strip.
            for (int i = 0; i < texts.size(); ++i) {
                if (data.captions().indexOf(texts.at(i)) >= 2 && texts.at(i) != QStringLiteral("金额")) {
                    EXPECT_EQ(texts.value(i + 1), QStringLiteral("金额"))
                        << "page " << page << " " << texts.at(i).toStdString();
                }
            }
        }
    }
    // Every row once per strip, in order.
    QStringList all;
    for (int r = 1; r <= 45; ++r)
        all << QStringLiteral("SP%1").arg(r, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(codes, all);
    // Each caption once per strip: none lost, none printed twice.
    int amounts = 0;
    for (int s = 0; s < stripCount; ++s)
        amounts += int(pageTexts(doc, s).count(QStringLiteral("金额")));
    EXPECT_EQ(amounts, 12);
}

// A line put before the rows (a ledger's opening balance) prints first in the body and
// counts neither in the sums nor in the number of records; the bands' fields read the
// first of the rows.
TEST(ReportLayout, LeadingLinePrintsFirstOutsideSumsAndCount)
{
    ReportData data = salesLines(3);
    data.prependLine({{QStringLiteral("spmc"), QStringLiteral("期初结存")},
                      {QStringLiteral("sl"), 100.0},
                      {QStringLiteral("nosuchfield"), 1.0}});
    EXPECT_EQ(data.rowCount(), 4);
    EXPECT_EQ(data.recordCount(), 3);
    ReportTemplate tpl = ReportTemplate::generated(data, QStringLiteral("t"), {});
    tpl.columns[3].sum = true;  // sl
    tpl.columns[4].sum = true;  // je
    tpl.title.items << item(QStringLiteral("首行 [spbm]"), tpl.title.height);
    tpl.title.height += 6;
    const ReportDocument doc = ReportRenderer::layout(tpl, data, {});
    const QStringList texts = pageTexts(doc, 0);

    const int opening = texts.indexOf(QStringLiteral("期初结存"));
    ASSERT_GE(opening, 0);
    EXPECT_EQ(texts.mid(opening - 1, 3),
              (QStringList{QStringLiteral("金额"), QStringLiteral("期初结存"),
                           QStringLiteral("100")}));
    EXPECT_EQ(texts.value(opening + 2), QStringLiteral("CK01"));
    // 1 + 2 + 3 and 1.5 + 3 + 4.5: the opening's 100 is no movement.
    const int total = texts.indexOf(QStringLiteral("合计"));
    EXPECT_EQ(texts.mid(total, 3),
              (QStringList{QStringLiteral("合计"), QStringLiteral("6"), QStringLiteral("9")}));
    EXPECT_TRUE(texts.contains(QStringLiteral("共 3 条")));
    EXPECT_TRUE(texts.contains(QStringLiteral("首行 SP00001")));
}
