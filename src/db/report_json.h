#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Pieces of the print dialog's template format, for the templates a new account set
// brings along (the database layer writes them without the report engine).
namespace db::seed::reportjson {

QJsonObject font(double size, bool bold);
// A text of a band; `align` is "left", "center" or "right".
QJsonObject item(const QString &text, double x, double y, double width, double height,
                 const QJsonObject &font, const char *align);
QJsonObject band(double height, const QJsonArray &items);
// The page number in the middle and the print date on the right, `width` wide.
QJsonObject pageNumberFooter(double width);
// A4 with margins of 15 mm left and right, 12 mm top and bottom.
QJsonObject a4Page(bool landscape);

} // namespace db::seed::reportjson
