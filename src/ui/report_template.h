#pragma once

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace ui {

class ReportData;
class ReportVariables;

// Font of a report element; sizes in points.
struct ReportFont
{
    QString family;  // empty: the program's default font
    double size = 10;
    bool bold = false;
    bool italic = false;

    bool operator==(const ReportFont &o) const
    {
        return family == o.family && size == o.size && bold == o.bold && italic == o.italic;
    }
};

// A text placed in a band. Positions and sizes in millimetres from the band's top left
// corner (the left page margin). The text may name report variables and fields in
// brackets: "[本单位名称]", "[单据编号]", "[spbm]", and the built-ins "[页码]", "[总页数]",
// "[打印日期]", "[记录数]" and "[合计:field]" (the sum of a column over all rows).
struct ReportItem
{
    QString text;
    double x = 0;
    double y = 0;
    double width = 60;
    double height = 6;
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool frame = false;
    // Prints nothing, its fixed words included, when every variable and field it names
    // is empty ("仓库：[仓库]" without a warehouse).
    bool hideEmpty = false;
};

// A band of free texts: title (first page), page header and footer (every page) and
// summary (after the last row).
struct ReportBand
{
    double height = 0;  // millimetres; 0 leaves the band out
    QList<ReportItem> items;
};

// A column of the detail band.
struct ReportColumn
{
    QString field;
    QString caption;
    double width = 25;                      // millimetres
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QString format = {};                    // number pattern ("#.##"); empty: as shown
    bool sum = false;                       // summed in group and total lines
    bool count = false;                     // the number of records in the total line
    QString totalText = {};                 // a text of its own in the total line
};

// Paper of a report.
struct ReportPage
{
    QPageSize::PageSizeId size = QPageSize::A4;
    QSizeF customSize{210, 297};            // millimetres, with size == QPageSize::Custom
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{15, 12, 15, 12};      // millimetres

    // Paper size in millimetres in its orientation.
    QSizeF paperSize() const;
};

// A report template of our own format: page, bands of free texts, and a detail band
// that lists the dataset's rows under column titles repeated on every page, with
// optional group lines (on a change of the group field) and a total line.
// Stored whole as JSON in `report`.`report` and in template files (".rep").
class ReportTemplate
{
public:
    QString name;
    ReportPage page;
    ReportBand title;
    ReportBand pageHeader;
    ReportBand summary;
    ReportBand pageFooter;
    QList<ReportColumn> columns;
    ReportFont detailFont;
    ReportFont headerFont{QString(), 10, true, false};
    double rowHeight = 6;                   // millimetres, detail and column title lines
    bool gridLines = true;
    QString groupField;                     // empty: no groups
    QString groupHeader;                    // text above each group, e.g. "[dwmc]"
    QString groupFooter = QStringLiteral("小计");
    bool totalLine = true;                  // "合计" line after the rows when a column sums
    QString totalText = QStringLiteral("合计");
    // The detail band prints the columns the caller's grid shows, in its order, with its
    // captions, number patterns and summed footers, instead of `columns`.
    bool columnsAsShown = false;
    // When the columns are wider than the page they print in strips side by side, page
    // after page; this many leading columns (the codes and names) begin every strip.
    int repeatColumns = 0;

    QByteArray toJson() const;
    // Reads a template; nothing and a reason when `bytes` is not a template of ours.
    static std::optional<ReportTemplate> fromJson(const QByteArray &bytes,
                                                  QString *error = nullptr);

    // The template offered for a key that has none yet: the company and the caller's
    // title, the caller's other variables two to a line (each printing nothing when
    // empty), every column the caller shows with its caption and its footer's sum, the
    // row count, and page numbers below.
    static ReportTemplate generated(const ReportData &data, const QString &name,
                                    const ReportVariables &variables);

    // The template as it prints `data`: with columnsAsShown, the grid's shown columns
    // as wide as their texts, the page turned to landscape when they need it, narrowed
    // (down to a smallest font) or else printed in strips, and the texts of the bands
    // moved along with the width of the line. Otherwise the template itself.
    ReportTemplate resolvedFor(const ReportData &data) const;

    // The width between the margins, in millimetres.
    double printableWidth() const;

    bool operator==(const ReportTemplate &o) const { return toJson() == o.toJson(); }
    bool operator!=(const ReportTemplate &o) const { return !(*this == o); }
};

// Mark of our template format in its JSON.
inline const QString ReportFormatMark = QStringLiteral("jxc-report");
constexpr int ReportFormatVersion = 1;

} // namespace ui
