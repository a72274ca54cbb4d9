/*
 * Builds the JSON pieces of a print template as plain QJsonObjects that callers nest: a font goes
 * into an item, items into a band's array, and a page setup stands beside them.
 */
#include "db/report_json.h"

namespace db::seed::reportjson {

QJsonObject font(double size, bool bold)
{
    // Italic is always written as false.
    return {{QStringLiteral("size"), size},
            {QStringLiteral("bold"), bold},
            {QStringLiteral("italic"), false}};
}

QJsonObject item(const QString &text, double x, double y, double width, double height,
                 const QJsonObject &f, const char *align)
{
    // Every item is written unframed, with `align` copied as Latin-1 text.
    return {{QStringLiteral("text"), text},
            {QStringLiteral("x"), x},
            {QStringLiteral("y"), y},
            {QStringLiteral("width"), width},
            {QStringLiteral("height"), height},
            {QStringLiteral("font"), f},
            {QStringLiteral("align"), QString::fromLatin1(align)},
            {QStringLiteral("frame"), false}};
}

QJsonObject band(double height, const QJsonArray &items)
{
    return {{QStringLiteral("height"), height}, {QStringLiteral("items"), items}};
}

QJsonObject pageNumberFooter(double width)
{
    QJsonArray footer;
    // Both footer texts sit at y 1 with height 6 inside the 8-high band, and their bracketed
    // fields are written as they stand.
    footer.append(item(QStringLiteral("第 [页码] 页  共 [总页数] 页"), 0, 1, width, 6,
                       font(9, false), "center"));
    // The date box starts 60 before `width` and is 60 wide, so its right edge meets the band's.
    footer.append(item(QStringLiteral("打印日期：[打印日期]"), width - 60, 1, 60, 6,
                       font(9, false), "right"));
    return band(8, footer);
}

QJsonObject a4Page(bool landscape)
{
    return {{QStringLiteral("size"), QStringLiteral("A4")},
            {QStringLiteral("orientation"),
             landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")},
            {QStringLiteral("margins"), QJsonArray{15, 12, 15, 12}}};
}

} // namespace db::seed::reportjson
