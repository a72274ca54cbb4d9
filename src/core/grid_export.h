#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractItemModel;

namespace core {

// The five formats of a grid export, numbered as the entries of the save dialog's filter.
enum class ExportFormat {
    Rtf = 1,    // Word document
    Excel = 2,  // Excel workbook (.xlsx)
    Html = 3,   // web page
    Text = 4,   // tab-separated text
    Csv = 5,    // comma-separated values
};

// The file name the save dialog starts with.
inline const QString ExportDefaultName = QStringLiteral("新文件");

// The save dialog's filter entries in order (entry 1 first), in the form QFileDialog takes
// (join with ";;").
QStringList exportFilters();
// The format of filter entry `entry` (1 to 5); nothing for any other entry.
std::optional<ExportFormat> exportFormatOfEntry(int entry);
// The extension of a format, without the dot: "rtf", "xlsx", "html", "txt", "csv".
QString exportExtension(ExportFormat format);

// The name the export is written to: `chosen`, with "." and the extension appended unless
// its last characters already are the extension (compared without regard to case; no dot
// is looked for: "listrtf" stays "listrtf" for RTF).
QString exportFileName(const QString &chosen, ExportFormat format);
// The format a typed name asks for: the offered format whose extension the name's own
// extension (after its last dot) is, compared without regard to case; otherwise
// `filterFormat`, the dialog's chosen entry. "sales.csv" typed under the Word entry is a
// comma-separated file, "list.xls" under the Excel entry stays an Excel file.
ExportFormat exportFormatOfName(const QString &chosen, ExportFormat filterFormat);

// One column of an export: the model column and its title.
struct ExportColumn
{
    int column;
    QString caption;
};

// The cells of an export as the writers take them.
struct ExportCell
{
    QString text;       // as shown
    bool isNumber = false;
    double number = 0;  // the value, when isNumber
    QString numberText = {};  // the value written without grouping, when isNumber

    // A cell that shows `text` and holds the number `value`.
    static ExportCell ofNumber(double value, const QString &text);
};

// Writes `columns` of `rows` of `model` (an empty `rows`: every row) to `path` in
// `format`, the titles first and `footer` (one cell per column, as the grid's footer shows
// them; none when empty) last, overwriting the file. Cells whose value (edit role) is a
// number are written as numbers in the Excel and comma-separated files; every other cell,
// and every cell of the text, web and Word files, as the grid shows it (display role). A
// number the grid shows as nothing (a zero under "#.##") is nothing in every file.
// Text files are UTF-8. Returns false with the reason in `error` when the file cannot be
// written; an existing file is then left as it was. A window whose grid has no row asks
// for no file and exports nothing.
bool ExportGrid(const QAbstractItemModel &model, const QList<ExportColumn> &columns,
                const QList<int> &rows, ExportFormat format, const QString &path,
                QString *error = nullptr, const QList<ExportCell> &footer = {});

struct ExportTable
{
    QStringList captions;
    QList<QList<ExportCell>> rows;
    bool footerLast = false;  // the last row is the footer's (合计)
};

// Writes an Excel workbook (one sheet, titles in bold); false with `error` on failure.
bool writeXlsx(const ExportTable &table, const QString &path, QString *error);

} // namespace core
