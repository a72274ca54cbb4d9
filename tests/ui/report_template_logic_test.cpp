/*
 * Checks ReportTemplate's JSON persistence and its automatic layout. A template with every section
 * and column option set is serialised and parsed back, and a list of malformed documents must each
 * be refused with a reason. The generated() factory is then checked against a small ReportData and
 * ReportVariables set: columns must follow the dataset, title items must follow the variables, and
 * a wide dataset must turn the page and fit its columns.
 */
#include "ui/report_data.h"
#include "ui/report_template.h"

#include <gtest/gtest.h>

using ui::ReportData;
using ui::ReportTemplate;
using ui::ReportVariables;

namespace {

// Every option here is set away from its plain value, so the round trip shows each one is written
// and read back rather than defaulted.
ReportTemplate slipTemplate()
{
    ReportTemplate t;
    t.name = QStringLiteral("销售单");
    t.page.size = QPageSize::Custom;
    // With Landscape orientation this custom 241 x 140 size is expected back from paperSize() as
    // 140 x 241 (see the round-trip check).
    t.page.customSize = QSizeF(241, 140);
    t.page.orientation = QPageLayout::Landscape;
    t.page.margins = QMarginsF(5, 6, 7, 8);
    t.title.height = 20;
    // The eighth field is the frame flag and the fourth font field the italic flag, as the
    // round-trip test reads them back.
    t.title.items << ui::ReportItem{QStringLiteral("[本单位名称]销售单"), 0, 0, 200, 9,
                                    ui::ReportFont{QStringLiteral("Serif"), 16, true, true},
                                    Qt::AlignHCenter | Qt::AlignVCenter, true};
    t.pageFooter.height = 6;
    t.pageFooter.items << ui::ReportItem{QStringLiteral("制单：[制单人]"), 150, 0, 40, 6, {},
                                         Qt::AlignRight | Qt::AlignVCenter, false};
    // Positional fields after the alignment are format, sum, count and totalText; only this first
    // column carries a totalText.
    t.columns << ui::ReportColumn{QStringLiteral("spbm"), QStringLiteral("商品编码"), 30,
                                  Qt::AlignLeft | Qt::AlignVCenter, QString(), false, false,
                                  QStringLiteral("合计")};
    t.columns << ui::ReportColumn{QStringLiteral("djbh"), QStringLiteral("编号"), 30,
                                  Qt::AlignLeft | Qt::AlignVCenter, QString(), false, true};
    t.columns << ui::ReportColumn{QStringLiteral("je"), QStringLiteral("金额"), 25,
                                  Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("#,##0.00"),
                                  true};
    t.rowHeight = 7.5;
    t.gridLines = false;
    t.groupField = QStringLiteral("ckbm");
    t.groupHeader = QStringLiteral("仓库：[ckmc]");
    t.groupFooter = QStringLiteral("仓库小计");
    t.totalLine = false;
    t.totalText = QStringLiteral("总计");
    return t;
}

} // namespace

TEST(ReportTemplate, SurvivesJsonRoundTrip)
{
    const ReportTemplate t = slipTemplate();
    const std::optional<ReportTemplate> back = ReportTemplate::fromJson(t.toJson());
    ASSERT_TRUE(back.has_value());
    // Comparing the two JSON forms covers every field, not only those spot-checked below.
    EXPECT_EQ(back->toJson(), t.toJson());
    EXPECT_EQ(back->page.paperSize(), QSizeF(140, 241));
    EXPECT_EQ(back->columns.at(2).format, QStringLiteral("#,##0.00"));
    EXPECT_TRUE(back->columns.at(2).sum);
    EXPECT_EQ(back->columns.at(0).totalText, QStringLiteral("合计"));
    EXPECT_TRUE(back->columns.at(1).count);
    EXPECT_FALSE(back->columns.at(2).count);
    EXPECT_TRUE(back->title.items.at(0).frame);
    EXPECT_TRUE(back->title.items.at(0).font.italic);
    EXPECT_EQ(back->groupHeader, QStringLiteral("仓库：[ckmc]"));
}

TEST(ReportTemplate, RefusesWhatIsNotATemplate)
{
    // Each document fails at a different check: empty input, non-JSON text, an array root, a
    // missing or foreign format, an unknown version, no detail, columns that are not an array, a
    // column that is not an object, an unknown page size, and a title item that is not an object.
    const char *cases[] = {
        "",
        "plain text, not a template",
        "[1, 2, 3]",
        "{}",
        R"({"format": "something-else", "version": 1, "detail": {"columns": []}})",
        R"({"format": "jxc-report", "version": 99, "detail": {"columns": []}})",
        R"({"format": "jxc-report", "version": 1})",
        R"({"format": "jxc-report", "version": 1, "detail": {"columns": 5}})",
        R"({"format": "jxc-report", "version": 1, "detail": {"columns": [7]}})",
        R"({"format": "jxc-report", "version": 1, "page": {"size": "Z9"},
            "detail": {"columns": []}})",
        R"({"format": "jxc-report", "version": 1, "title": {"items": [1]},
            "detail": {"columns": []}})",
    };
    for (const char *c : cases) {
        QString why;
        EXPECT_FALSE(ReportTemplate::fromJson(QByteArray(c), &why).has_value()) << c;
        // A refusal must also fill the reason text, not only return an empty optional.
        EXPECT_FALSE(why.isEmpty()) << c;
    }
    // The smallest accepted document has only format, version 1 and a detail with an empty column
    // array; every other section is optional.
    EXPECT_TRUE(ReportTemplate::fromJson(
                    R"({"format": "jxc-report", "version": 1, "detail": {"columns": []}})")
                    .has_value());
}

TEST(ReportTemplate, GeneratedTemplateListsTheDatasetAndTheCallersVariables)
{
    const ReportData data({QStringLiteral("spbm"), QStringLiteral("spmc"), QStringLiteral("sl")},
                          {QStringLiteral("商品编码"), QStringLiteral("商品名称"),
                           QStringLiteral("数量")},
                          {{QStringLiteral("SP00001"), QStringLiteral("苹果"), 3.5}});
    ReportVariables vars;
    vars.set(QStringLiteral("本单位名称"), QStringLiteral("测试公司"));
    vars.set(QStringLiteral("标题"), QStringLiteral("商品清单"));
    vars.set(QStringLiteral("单据编号"), QStringLiteral("XS-2024-01-01-1"));
    const ReportTemplate t = ReportTemplate::generated(data, QStringLiteral("系统提供模板"), vars);

    EXPECT_EQ(t.name, QStringLiteral("系统提供模板"));
    ASSERT_EQ(t.columns.size(), 3);
    EXPECT_EQ(t.columns.at(1).field, QStringLiteral("spmc"));
    EXPECT_EQ(t.columns.at(1).caption, QStringLiteral("商品名称"));
    // Column 2, whose only value is the number 3.5, is expected to be right-aligned.
    EXPECT_TRUE(t.columns.at(2).align & Qt::AlignRight);
    QStringList texts;
    for (const ui::ReportItem &i : t.title.items)
        texts << i.text;
    // Variables named 本单位名称 and 标题 become bare placeholders, while 单据编号 gets its caption in front
    // of the placeholder.
    EXPECT_TRUE(texts.contains(QStringLiteral("[本单位名称]")));
    EXPECT_TRUE(texts.contains(QStringLiteral("[标题]")));
    EXPECT_TRUE(texts.contains(QStringLiteral("单据编号：[单据编号]")));
    EXPECT_GT(t.title.height, 0);
    // Many wide columns turn the page.
    QStringList fields;
    QStringList captions;
    // Twelve columns with long captions are wider than an upright page can hold.
    for (int i = 0; i < 12; ++i) {
        fields << QStringLiteral("f%1").arg(i);
        captions << QStringLiteral("很长很长的列标题%1").arg(i);
    }
    // No rows and no variables, so only the field list and captions shape the layout.
    const ReportTemplate wide = ReportTemplate::generated(ReportData(fields, captions, {}),
                                                          QStringLiteral("x"), {});
    EXPECT_EQ(wide.page.orientation, QPageLayout::Landscape);
    double total = 0;
    for (const ui::ReportColumn &c : wide.columns)
        total += c.width;
    // The summed widths must fit the paper width less 30, with 0.01 allowed for rounding.
    EXPECT_LE(total, wide.page.paperSize().width() - 30 + 0.01);
}
