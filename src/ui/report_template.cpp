/*
 * Converts report templates to and from JSON and derives templates from a dataset. fromJson checks
 * the format mark and version, then rebuilds the page, the four bands and the detail part,
 * clamping numbers into ranges and filling in defaults for missing keys, and it rejects the input
 * on the first structural error. toJson writes the same keys that fromJson reads. resolvedFor
 * replaces the columns with the dataset's shown columns and fits them to the page by orientation,
 * font scaling or repeated lead columns. generated builds a whole template, with title, summary
 * and footer bands, from a dataset and its variables.
 */
#include "ui/report_template.h"

#include "ui/grid_model.h"
#include "ui/report_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Centre is tested before right, so a value with both flags is written as "center"; vertical flags
// are dropped, and alignFromName always restores AlignVCenter, so AlignRight|AlignTop reads back
// as AlignRight|AlignVCenter.
QString alignName(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

Qt::Alignment alignFromName(const QString &name)
{
    if (name == QLatin1String("center"))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (name == QLatin1String("right"))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QJsonObject fontToJson(const ReportFont &f)
{
    QJsonObject o;
    // An empty family is left out; fontFromJson reads a missing family back as an empty string.
    if (!f.family.isEmpty())
        o[QStringLiteral("family")] = f.family;
    o[QStringLiteral("size")] = f.size;
    o[QStringLiteral("bold")] = f.bold;
    o[QStringLiteral("italic")] = f.italic;
    return o;
}

// Only a non-object value returns the whole fallback; an object with no size takes the fallback's
// size, while missing bold and italic read as false whatever the fallback holds. A size of 100
// becomes 72, and one of 2 becomes 4.
ReportFont fontFromJson(const QJsonValue &v, const ReportFont &fallback = {})
{
    if (!v.isObject())
        return fallback;
    const QJsonObject o = v.toObject();
    ReportFont f;
    f.family = o.value(QStringLiteral("family")).toString();
    f.size = std::clamp(o.value(QStringLiteral("size")).toDouble(fallback.size), 4.0, 72.0);
    f.bold = o.value(QStringLiteral("bold")).toBool();
    f.italic = o.value(QStringLiteral("italic")).toBool();
    return f;
}

QJsonObject bandToJson(const ReportBand &b)
{
    QJsonArray items;
    for (const ReportItem &i : b.items) {
        QJsonObject o;
        o[QStringLiteral("text")] = i.text;
        o[QStringLiteral("x")] = i.x;
        o[QStringLiteral("y")] = i.y;
        o[QStringLiteral("width")] = i.width;
        o[QStringLiteral("height")] = i.height;
        o[QStringLiteral("font")] = fontToJson(i.font);
        o[QStringLiteral("align")] = alignName(i.align);
        o[QStringLiteral("frame")] = i.frame;
        // hideEmpty is written only when set, and a missing key reads back as false.
        if (i.hideEmpty)
            o[QStringLiteral("hideEmpty")] = true;
        items.append(o);
    }
    QJsonObject o;
    o[QStringLiteral("height")] = b.height;
    o[QStringLiteral("items")] = items;
    return o;
}

bool bandFromJson(const QJsonValue &v, ReportBand &band, QString *error)
{
    // A missing or null band is a valid empty band; a file may leave out any band it does not use.
    if (v.isUndefined() || v.isNull()) {
        band = {};
        return true;
    }
    if (!v.isObject()) {
        *error = QStringLiteral("报表区域格式不对。");
        return false;
    }
    const QJsonObject o = v.toObject();
    // A band that fails partway is left half filled, but fromJson then drops the whole template.
    band.height = std::max(0.0, o.value(QStringLiteral("height")).toDouble());
    band.items.clear();
    const QJsonValue items = o.value(QStringLiteral("items"));
    if (!items.isUndefined() && !items.isArray()) {
        *error = QStringLiteral("报表区域格式不对。");
        return false;
    }
    // A missing items key yields an empty array here, so the band simply has no items.
    for (const QJsonValue &iv : items.toArray()) {
        if (!iv.isObject()) {
            *error = QStringLiteral("报表元素格式不对。");
            return false;
        }
        const QJsonObject io = iv.toObject();
        ReportItem item;
        item.text = io.value(QStringLiteral("text")).toString();
        item.x = std::max(0.0, io.value(QStringLiteral("x")).toDouble());
        item.y = std::max(0.0, io.value(QStringLiteral("y")).toDouble());
        // A missing width defaults to 60 mm and a missing height to 6 mm; anything below 1 mm
        // becomes 1, and a negative position becomes 0.
        item.width = std::max(1.0, io.value(QStringLiteral("width")).toDouble(60));
        item.height = std::max(1.0, io.value(QStringLiteral("height")).toDouble(6));
        item.font = fontFromJson(io.value(QStringLiteral("font")));
        item.align = alignFromName(io.value(QStringLiteral("align")).toString());
        item.frame = io.value(QStringLiteral("frame")).toBool();
        item.hideEmpty = io.value(QStringLiteral("hideEmpty")).toBool();
        band.items << item;
    }
    return true;
}

// Custom is matched by name and skipped in the scan, so only a real size can match a key; an
// unknown key sets ok to false, and the A4 it returns is then rejected by fromJson.
QPageSize::PageSizeId pageSizeFromKey(const QString &key, bool *ok)
{
    *ok = true;
    if (key == QLatin1String("Custom"))
        return QPageSize::Custom;
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto pid = QPageSize::PageSizeId(id);
        if (pid != QPageSize::Custom && QPageSize::key(pid) == key)
            return pid;
    }
    *ok = false;
    return QPageSize::A4;
}

// Only the variant's type counts: a string holding digits is not a number, so such a column stays
// left-aligned.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Millimetres a text takes at 10 points: Chinese characters are about twice as wide.
double textWidthMm(const QString &text)
{
    // Example: "ab" followed by one Chinese character gives 2 + 2 + 3.6 = 7.6 mm.
    double w = 0;
    for (const QChar ch : text)
        w += ch.unicode() < 0x2E80 ? 2.0 : 3.6;
    return w;
}

} // namespace

QSizeF ReportPage::paperSize() const
{
    // Example: A4 is 210 by 297 mm and becomes 297 by 210 in landscape.
    QSizeF s = size == QPageSize::Custom ? customSize
                                         : QPageSize(size).size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape)
        s.transpose();
    return s;
}

QByteArray ReportTemplate::toJson() const
{
    QJsonObject o;
    // fromJson refuses files without this mark or with a higher version.
    o[QStringLiteral("format")] = ReportFormatMark;
    o[QStringLiteral("version")] = ReportFormatVersion;
    o[QStringLiteral("name")] = name;

    QJsonObject p;
    p[QStringLiteral("size")] = page.size == QPageSize::Custom ? QStringLiteral("Custom")
                                                               : QPageSize::key(page.size);
    if (page.size == QPageSize::Custom) {
        p[QStringLiteral("width")] = page.customSize.width();
        p[QStringLiteral("height")] = page.customSize.height();
    }
    p[QStringLiteral("orientation")] = page.orientation == QPageLayout::Landscape
                                           ? QStringLiteral("landscape")
                                           : QStringLiteral("portrait");
    // The order left, top, right, bottom is the order fromJson reads back.
    p[QStringLiteral("margins")] = QJsonArray{page.margins.left(), page.margins.top(),
                                              page.margins.right(), page.margins.bottom()};
    o[QStringLiteral("page")] = p;

    o[QStringLiteral("title")] = bandToJson(title);
    o[QStringLiteral("pageHeader")] = bandToJson(pageHeader);
    o[QStringLiteral("summary")] = bandToJson(summary);
    o[QStringLiteral("pageFooter")] = bandToJson(pageFooter);

    QJsonArray cols;
    for (const ReportColumn &c : columns) {
        QJsonObject co;
        co[QStringLiteral("field")] = c.field;
        co[QStringLiteral("caption")] = c.caption;
        co[QStringLiteral("width")] = c.width;
        co[QStringLiteral("align")] = alignName(c.align);
        co[QStringLiteral("format")] = c.format;
        co[QStringLiteral("sum")] = c.sum;
        // count and totalText are written only when set; fromJson reads them as false and empty
        // when they are missing.
        if (c.count)
            co[QStringLiteral("count")] = true;
        if (!c.totalText.isEmpty())
            co[QStringLiteral("totalText")] = c.totalText;
        cols.append(co);
    }
    QJsonObject detail;
    detail[QStringLiteral("columns")] = cols;
    detail[QStringLiteral("font")] = fontToJson(detailFont);
    detail[QStringLiteral("headerFont")] = fontToJson(headerFont);
    detail[QStringLiteral("rowHeight")] = rowHeight;
    detail[QStringLiteral("gridLines")] = gridLines;
    detail[QStringLiteral("groupField")] = groupField;
    detail[QStringLiteral("groupHeader")] = groupHeader;
    detail[QStringLiteral("groupFooter")] = groupFooter;
    detail[QStringLiteral("totalLine")] = totalLine;
    detail[QStringLiteral("totalText")] = totalText;
    detail[QStringLiteral("columnsAsShown")] = columnsAsShown;
    detail[QStringLiteral("repeatColumns")] = repeatColumns;
    o[QStringLiteral("detail")] = detail;

    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<ReportTemplate> ReportTemplate::fromJson(const QByteArray &bytes, QString *error)
{
    QString dummy;
    // error may be null; the reasons then go to a local string, so every later step can write why
    // unconditionally.
    QString &why = error ? *error : dummy;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (doc.isNull() || !doc.isObject()) {
        why = QStringLiteral("文件内容不是报表模板。");
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != ReportFormatMark) {
        why = QStringLiteral("文件内容不是报表模板。");
        return std::nullopt;
    }
    // A missing version reads as 0 and is accepted; only a newer one is refused.
    if (o.value(QStringLiteral("version")).toInt() > ReportFormatVersion) {
        why = QStringLiteral("报表模板的版本比本程序新，无法读取。");
        return std::nullopt;
    }

    ReportTemplate t;
    t.name = o.value(QStringLiteral("name")).toString();

    const QJsonObject p = o.value(QStringLiteral("page")).toObject();
    bool ok = true;
    // A page without a size key is taken as A4.
    t.page.size = pageSizeFromKey(p.value(QStringLiteral("size")).toString(QStringLiteral("A4")),
                                  &ok);
    if (!ok) {
        why = QStringLiteral("报表模板的纸张大小无法识别。");
        return std::nullopt;
    }
    if (t.page.size == QPageSize::Custom) {
        t.page.customSize = QSizeF(p.value(QStringLiteral("width")).toDouble(),
                                   p.value(QStringLiteral("height")).toDouble());
        // A custom paper below 20 mm on either side, including a missing width or height that
        // reads as 0, is refused.
        if (t.page.customSize.width() < 20 || t.page.customSize.height() < 20) {
            why = QStringLiteral("报表模板的纸张大小无法识别。");
            return std::nullopt;
        }
    }
    t.page.orientation = p.value(QStringLiteral("orientation")).toString()
                                 == QLatin1String("landscape")
                             ? QPageLayout::Landscape
                             : QPageLayout::Portrait;
    const QJsonArray m = p.value(QStringLiteral("margins")).toArray();
    // The margins are replaced only by an array of exactly four values; otherwise the ReportPage
    // defaults stay, and negative entries become 0.
    if (m.size() == 4) {
        t.page.margins = QMarginsF(std::max(0.0, m.at(0).toDouble()),
                                   std::max(0.0, m.at(1).toDouble()),
                                   std::max(0.0, m.at(2).toDouble()),
                                   std::max(0.0, m.at(3).toDouble()));
    }

    // The first band that fails stops the chain, so its reason is the one reported.
    if (!bandFromJson(o.value(QStringLiteral("title")), t.title, &why)
        || !bandFromJson(o.value(QStringLiteral("pageHeader")), t.pageHeader, &why)
        || !bandFromJson(o.value(QStringLiteral("summary")), t.summary, &why)
        || !bandFromJson(o.value(QStringLiteral("pageFooter")), t.pageFooter, &why))
        return std::nullopt;

    const QJsonValue detailValue = o.value(QStringLiteral("detail"));
    if (!detailValue.isObject()) {
        why = QStringLiteral("报表模板缺少明细区。");
        return std::nullopt;
    }
    const QJsonObject detail = detailValue.toObject();
    const QJsonValue cols = detail.value(QStringLiteral("columns"));
    if (!cols.isArray()) {
        why = QStringLiteral("报表模板缺少明细区。");
        return std::nullopt;
    }
    for (const QJsonValue &cv : cols.toArray()) {
        if (!cv.isObject()) {
            why = QStringLiteral("报表列格式不对。");
            return std::nullopt;
        }
        const QJsonObject co = cv.toObject();
        ReportColumn c;
        c.field = co.value(QStringLiteral("field")).toString();
        c.caption = co.value(QStringLiteral("caption")).toString();
        // A column without a width gets 25 mm, and anything below 1 mm becomes 1.
        c.width = std::max(1.0, co.value(QStringLiteral("width")).toDouble(25));
        c.align = alignFromName(co.value(QStringLiteral("align")).toString());
        c.format = co.value(QStringLiteral("format")).toString();
        c.sum = co.value(QStringLiteral("sum")).toBool();
        c.count = co.value(QStringLiteral("count")).toBool();
        c.totalText = co.value(QStringLiteral("totalText")).toString();
        t.columns << c;
    }
    t.detailFont = fontFromJson(detail.value(QStringLiteral("font")));
    // The header font falls back to 10 points bold when the detail part has no header font object
    // at all.
    t.headerFont = fontFromJson(detail.value(QStringLiteral("headerFont")),
                                ReportFont{QString(), 10, true, false});
    // gridLines and totalLine default to true when missing; the row height is held to 2..100 mm
    // and repeatColumns to 0..10.
    t.rowHeight = std::clamp(detail.value(QStringLiteral("rowHeight")).toDouble(6), 2.0, 100.0);
    t.gridLines = detail.value(QStringLiteral("gridLines")).toBool(true);
    t.groupField = detail.value(QStringLiteral("groupField")).toString();
    t.groupHeader = detail.value(QStringLiteral("groupHeader")).toString();
    t.groupFooter = detail.value(QStringLiteral("groupFooter")).toString();
    t.totalLine = detail.value(QStringLiteral("totalLine")).toBool(true);
    t.totalText = detail.value(QStringLiteral("totalText")).toString();
    t.columnsAsShown = detail.value(QStringLiteral("columnsAsShown")).toBool();
    t.repeatColumns = std::clamp(detail.value(QStringLiteral("repeatColumns")).toInt(), 0, 10);
    return t;
}

double ReportTemplate::printableWidth() const
{
    return page.paperSize().width() - page.margins.left() - page.margins.right();
}

ReportTemplate ReportTemplate::resolvedFor(const ReportData &data) const
{
    // Without columnsAsShown the stored template is used unchanged.
    if (!columnsAsShown)
        return *this;
    ReportTemplate t = *this;
    t.columns.clear();
    const double oldWidth = printableWidth();
    // textWidthMm measures at 10 points, so widths scale by size/10; header texts get a further 5
    // percent.
    const double detailScale = detailFont.size / 10;
    const double headerScale = headerFont.size / 10 * 1.05;
    const int sample = std::min(data.rowCount(), 200);
    double total = 0;
    for (const ShownColumn &s : data.shownColumns()) {
        ReportColumn col;
        col.field = data.fields().value(s.column);
        col.caption = data.captions().value(s.column);
        col.format = data.format(s.column);
        col.sum = s.sum;
        col.count = s.count;
        col.totalText = s.totalText;
        double w = textWidthMm(col.caption) * headerScale;
        bool numeric = false;
        for (int r = 0; r < sample; ++r) {
            const QVariant v = data.value(r, s.column);
            numeric = numeric || isNumber(v);
            w = std::max(w, textWidthMm(GridModel::formatValue(v, col.format)) * detailScale);
        }
        // Each value is measured as formatted, over at most the first 200 rows, plus 2.5 mm of
        // padding, and then held to 10..70 mm.
        col.width = std::clamp(w + 2.5, 10.0, 70.0);
        if (numeric || col.sum)
            col.align = Qt::AlignRight | Qt::AlignVCenter;
        total += col.width;
        t.columns << col;
    }

    // The orientation is chosen anew from the measured total, so a stored landscape template can
    // come back in portrait.
    t.page.orientation = QPageLayout::Portrait;
    if (total > t.printableWidth())
        t.page.orientation = QPageLayout::Landscape;
    const double width = t.printableWidth();
    // Narrower lines print with a smaller font down to this size; wider ones in strips.
    constexpr double SmallestFont = 7;
    // Example with a 190 mm line: a 250 mm total gives k = 0.76 and a 10-point font becomes 7.6,
    // so the fonts shrink; a 300 mm total gives 6.3 points, below 7, so k returns to 1 and the
    // line is printed in strips.
    double k = total > 0 ? width / total : 1;
    if (k < 1 && detailFont.size * k < SmallestFont) {
        k = 1;
        int lead = 0;
        double leadWidth = 0;
        // Lead columns are taken only from the start, only while they are not right-aligned, at
        // most three and never all of them, and only while together they fit in 40 percent of the
        // line; they repeat on each strip.
        while (lead < std::min<int>(3, t.columns.size() - 1)
               && !(t.columns.at(lead).align & Qt::AlignRight)
               && leadWidth + t.columns.at(lead).width <= width * 0.4) {
            leadWidth += t.columns.at(lead).width;
            ++lead;
        }
        t.repeatColumns = lead;
    } else if (k < 1) {
        t.detailFont.size = std::floor(detailFont.size * k * 10) / 10;
        t.headerFont.size = std::floor(headerFont.size * k * 10) / 10;
    } else {
        // A short line is widened to the page, each column at most twice as wide.
        k = std::min(k, 2.0);
    }
    for (ReportColumn &c : t.columns)
        c.width = std::floor(std::min(c.width * k, width) * 10) / 10;

    // When the orientation changed the printable width, band items are stretched or shrunk
    // horizontally by the same ratio, so a title centred across a portrait line stays centred
    // across a landscape one.
    if (oldWidth > 0 && std::abs(width - oldWidth) > 0.01) {
        const double r = width / oldWidth;
        for (ReportBand *band : {&t.title, &t.pageHeader, &t.summary, &t.pageFooter}) {
            for (ReportItem &i : band->items) {
                i.x *= r;
                i.width *= r;
            }
        }
    }
    return t;
}

ReportTemplate ReportTemplate::generated(const ReportData &data, const QString &name,
                                         const ReportVariables &variables)
{
    ReportTemplate t;
    t.name = name;

    // Columns as wide as their title or their widest value among the first rows.
    const int sample = std::min(data.rowCount(), 200);
    double total = 0;
    for (const ShownColumn &shown : data.shownColumns()) {
        const int c = shown.column;
        ReportColumn col;
        col.field = data.fields().at(c);
        col.caption = data.captions().value(c);
        col.format = data.format(c);
        col.sum = shown.sum;
        col.count = shown.count;
        col.totalText = shown.totalText;
        double w = textWidthMm(col.caption);
        bool numeric = false;
        for (int r = 0; r < sample; ++r) {
            const QVariant v = data.value(r, c);
            numeric = numeric || isNumber(v);
            // Values are measured unformatted here, plus 3 mm of padding, and held to 12..60 mm.
            w = std::max(w, textWidthMm(v.toString()));
        }
        col.width = std::clamp(w + 3, 12.0, 60.0);
        if (numeric)
            col.align = Qt::AlignRight | Qt::AlignVCenter;
        total += col.width;
        t.columns << col;
    }
    QSizeF paper = t.page.paperSize();
    double printable = paper.width() - t.page.margins.left() - t.page.margins.right();
    if (total > printable) {
        t.page.orientation = QPageLayout::Landscape;
        paper = t.page.paperSize();
        printable = paper.width() - t.page.margins.left() - t.page.margins.right();
    }
    // Fill the line: narrow columns widen (up to twice their width), wide ones shrink.
    if (total > 0) {
        // Example with a 190 mm line: a 95 mm total doubles every column, and a 380 mm total
        // halves them, where a 12 mm column would drop to 6 mm but is kept at 8.
        const double k = std::min(printable / total, 2.0);
        for (ReportColumn &c : t.columns)
            c.width = std::max(8.0, std::floor(c.width * k * 10) / 10);
    }

    const double width = printable;
    const QString own = QStringLiteral("本单位");
    const QString titleName = QStringLiteral("标题");
    double y = 0;
    // The title band stacks a 9 mm line, an 8 mm title line only when a title variable exists, and
    // then the other variables two to a 6 mm row.
    t.title.items << ReportItem{QStringLiteral("[本单位名称]"), 0, y, width, 9,
                                ReportFont{QString(), 16, true, false},
                                Qt::AlignHCenter | Qt::AlignVCenter, false};
    y += 9;
    if (variables.contains(titleName)) {
        t.title.items << ReportItem{QStringLiteral("[标题]"), 0, y, width, 8,
                                    ReportFont{QString(), 13, true, false},
                                    Qt::AlignHCenter | Qt::AlignVCenter, false};
        y += 8;
    }
    int placed = 0;
    for (const auto &v : variables.all()) {
        // The title variable already has its own line, and variables starting with the own-unit
        // prefix are left out of the title band.
        if (v.first.startsWith(own) || v.first == titleName)
            continue;
        const double half = width / 2;
        // The period and the sub-titles carry their own words ("期间2026-…", "仓库：…").
        const bool ownWords = v.first == QStringLiteral("期间")
                              || v.first.startsWith(QStringLiteral("小标题"));
        ReportItem item{(ownWords ? QString() : v.first + QStringLiteral("："))
                            + QLatin1Char('[') + v.first + QLatin1Char(']'),
                        (placed % 2) * half, y, half, 6, ReportFont{},
                        Qt::AlignLeft | Qt::AlignVCenter, false};
        // A variable with no value prints nothing instead of its label alone.
        item.hideEmpty = true;
        t.title.items << item;
        if (placed % 2 == 1)
            y += 6;
        ++placed;
    }
    if (placed % 2 == 1)
        y += 6;
    // The title band ends 2 mm below its last row.
    t.title.height = y + 2;
    t.summary.height = 8;
    t.summary.items << ReportItem{QStringLiteral("共 [记录数] 条"), 0, 1, 60, 6, ReportFont{},
                                  Qt::AlignLeft | Qt::AlignVCenter, false};
    t.pageFooter.height = 8;
    t.pageFooter.items << ReportItem{QStringLiteral("第 [页码] 页  共 [总页数] 页"), 0, 1, width,
                                     6, ReportFont{QString(), 9, false, false},
                                     Qt::AlignHCenter | Qt::AlignVCenter, false};
    // The print date fills the last 60 mm of the footer line, right-aligned, sharing the line with
    // the centred page count.
    t.pageFooter.items << ReportItem{QStringLiteral("打印日期：[打印日期]"), width - 60, 1, 60, 6,
                                     ReportFont{QString(), 9, false, false},
                                     Qt::AlignRight | Qt::AlignVCenter, false};
    return t;
}

} // namespace ui
