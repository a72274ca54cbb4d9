/*
 * Turns a grid's model into a file an operator saves. tableOf reads the chosen columns and rows
 * into an ExportTable, plus an optional footer row. Each cell carries the shown text and, for a
 * number, its value and a plain text of it. ExportGrid then renders that table as RTF, HTML,
 * tab-separated text or CSV and writes it, or hands it to writeXlsx. FormatEntries ties each
 * format to its dialog filter and extension, and a 1-based filter entry refers to its order.
 */
#include "core/grid_export.h"
#include "db/file_replacement.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QLocale>
#include <QMetaType>
#include <QSaveFile>

#include <cmath>

namespace core {

namespace {

struct FormatEntry
{
    ExportFormat format;
    const char *filter;
    const char *extension;
};

// The order here is the order of exportFilters and of the entries exportFormatOfEntry takes: entry
// 1 is Rtf, entry 2 Excel.
const FormatEntry FormatEntries[] = {
    {ExportFormat::Rtf, "Word文档(*.rtf)", "rtf"},
    {ExportFormat::Excel, "Excel文档(*.xlsx)", "xlsx"},
    {ExportFormat::Html, "网页文档(*.html)", "html"},
    {ExportFormat::Text, "文本文档(*.txt)", "txt"},
    {ExportFormat::Csv, "逗号分隔文档(*.csv)", "csv"},
};

const QString CrLf = QStringLiteral("\r\n");

bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The text is always the display text. A cell counts as a number only when its edit value is an
// integer or floating type and its display text is not empty, so a shown "1,234.50" keeps its
// looks while CSV gets the raw value.
ExportCell cellOf(const QAbstractItemModel &model, int row, int column)
{
    const QModelIndex index = model.index(row, column);
    ExportCell cell;
    cell.text = model.data(index, Qt::DisplayRole).toString();
    const QVariant value = model.data(index, Qt::EditRole);
    // A number shown as nothing is nothing in every file, as on screen.
    if (value.isNull() || !isNumberType(value.typeId()) || cell.text.isEmpty())
        return cell;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return cell;
        cell.number = d;
        cell.numberText = QString::number(d, 'g', QLocale::FloatingPointShortest);
    } else if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        cell.number = double(value.toULongLong());
        cell.numberText = QString::number(value.toULongLong());
    } else {
        cell.number = double(value.toLongLong());
        cell.numberText = QString::number(value.toLongLong());
    }
    cell.isNumber = true;
    return cell;
}

ExportTable tableOf(const QAbstractItemModel &model, const QList<ExportColumn> &columns,
                    const QList<int> &rows, const QList<ExportCell> &footer)
{
    ExportTable table;
    for (const ExportColumn &c : columns)
        table.captions << c.caption;
    // An empty row list means every model row in model order; a given list is taken as it stands,
    // its order and any repeats included.
    QList<int> chosen = rows;
    if (chosen.isEmpty()) {
        const int count = model.rowCount();
        chosen.reserve(count);
        for (int r = 0; r < count; ++r)
            chosen << r;
    }
    table.rows.reserve(chosen.size());
    for (int r : std::as_const(chosen)) {
        QList<ExportCell> line;
        line.reserve(columns.size());
        for (const ExportColumn &c : columns)
            line << cellOf(model, r, c.column);
        table.rows << line;
    }
    if (!footer.isEmpty()) {
        // The footer is cut or padded with empty cells to the column count, so every row has one
        // cell per column.
        QList<ExportCell> line = footer.mid(0, columns.size());
        while (line.size() < columns.size())
            line << ExportCell{};
        table.rows << line;
        table.footerLast = true;
    }
    return table;
}

// ---- text: one line per row, cells separated by tabs ----

// A spreadsheet opening a text or comma-separated file runs a cell starting with one of these
// as a formula (a leading tab or carriage return can hide one): a name typed by a clerk must
// not run on the manager's desk. The apostrophe keeps it text; numbers stay numbers.
QString formulaSafe(const ExportCell &c)
{
    static const QString starts = QStringLiteral("=+-@\t\r");
    // Numbers pass untouched, but a text cell reading "-5" or "=SUM(A1)" gets the apostrophe.
    if (c.isNumber || c.text.isEmpty() || !starts.contains(c.text.front()))
        return c.text;
    return QLatin1Char('\'') + c.text;
}

QString textCell(QString s)
{
    // Replacing the CRLF pair first makes it one space rather than two; any tab or line break left
    // would start a new cell or row.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : s) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return s;
}

QString toText(const ExportTable &t)
{
    QString out;
    QStringList line;
    for (const QString &c : t.captions)
        line << textCell(c);
    out += line.join(QLatin1Char('\t')) + CrLf;
    for (const QList<ExportCell> &row : t.rows) {
        line.clear();
        for (const ExportCell &c : row)
            line << textCell(formulaSafe(c));
        out += line.join(QLatin1Char('\t')) + CrLf;
    }
    return out;
}

// ---- comma-separated values (RFC 4180) ----

QString csvField(const QString &s)
{
    // Quoting is needed for separators, quotes and line breaks, and for blanks at either end,
    // which a reader may otherwise trim: a"b becomes "a""b".
    const bool quote = s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"'))
                       || s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'))
                       || (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()));
    if (!quote)
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString toCsv(const ExportTable &t)
{
    QString out;
    QStringList line;
    for (const QString &c : t.captions)
        line << csvField(c);
    out += line.join(QLatin1Char(',')) + CrLf;
    for (const QList<ExportCell> &row : t.rows) {
        line.clear();
        for (const ExportCell &c : row)
            line << (c.isNumber ? c.numberText : csvField(formulaSafe(c)));
        out += line.join(QLatin1Char(',')) + CrLf;
    }
    return out;
}

// ---- web page ----

QString htmlEscaped(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        case '\r':
            // A CRLF pair gives one <br>, as a lone CR or LF does.
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("<br>");
            break;
        case '\n': out += QLatin1String("<br>"); break;
        default: out += c;
        }
    }
    return out;
}

QString toHtml(const ExportTable &t)
{
    QString out = QStringLiteral(
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n</head>\r\n<body>\r\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n");
    out += QLatin1String("<tr>");
    for (const QString &c : t.captions)
        out += QLatin1String("<th>") + htmlEscaped(c) + QLatin1String("</th>");
    out += QLatin1String("</tr>\r\n");
    for (const QList<ExportCell> &row : t.rows) {
        out += QLatin1String("<tr>");
        for (const ExportCell &c : row) {
            // Number cells are right-aligned as on screen; their shown text, not the raw value, is
            // written.
            out += c.isNumber ? QLatin1String("<td align=\"right\">") : QLatin1String("<td>");
            out += htmlEscaped(c.text) + QLatin1String("</td>");
        }
        out += QLatin1String("</tr>\r\n");
    }
    out += QLatin1String("</table>\r\n</body>\r\n</html>\r\n");
    return out;
}

// ---- Word (RTF): a table; every character beyond ASCII as \uN? ----

QByteArray rtfEscaped(const QString &s)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    for (int i = 0; i < s.size(); ++i) {
        const ushort u = s.at(i).unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == '\r' || u == '\n') {
            if (u == '\r' && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += "\\line ";
        } else if (u < 0x20) {
            // other control characters have no place in a document
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // RTF writes a UTF-16 unit as a signed 16-bit number; '?' stands in for
            // readers that do not know \u.
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

// Width in twips that fits a column's longest text (CJK characters count double).
int rtfColumnWidth(const ExportTable &t, int column)
{
    auto units = [](const QString &s) {
        int n = 0;
        for (const QChar c : s)
            n += c.unicode() < 0x2E80 ? 1 : 2;
        return n;
    };
    int widest = units(t.captions.value(column));
    for (const QList<ExportCell> &row : t.rows)
        widest = qMax(widest, units(row.value(column).text));
    // 110 twips per unit plus 240: a widest text of 6 units gives 900. An empty column is raised
    // to 600, and anything over 52 units is capped at 6000.
    return qBound(600, widest * 110 + 240, 6000);
}

QByteArray rtfRow(const QList<int> &rightEdges, const QStringList &cells, bool bold,
                  const QList<bool> &rightAligned)
{
    // \cellx takes each cell's right edge measured from the row's left, so rightEdges must be
    // cumulative; a border set is written for each edge.
    QByteArray out = "\\trowd\\trgaph60\\trleft0";
    for (int edge : rightEdges) {
        out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
               "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx"
               + QByteArray::number(edge);
    }
    out += "\r\n";
    for (int i = 0; i < cells.size(); ++i) {
        out += "\\pard\\intbl";
        // value(i) is false past the list's end, so an empty list, as for the caption row, aligns
        // every cell left.
        out += rightAligned.value(i) ? "\\qr " : "\\ql ";
        if (bold)
            out += "{\\b " + rtfEscaped(cells.at(i)) + "}";
        else
            out += rtfEscaped(cells.at(i));
        out += "\\cell\r\n";
    }
    out += "\\row\r\n";
    return out;
}

QByteArray toRtf(const ExportTable &t)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1"
                     "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n"
                     "\\viewkind4\\pard\\f0\\fs20\r\n";
    QList<int> edges;
    // Widths add up into running right edges: widths 900 and 600 give edges 900 and 1500.
    int edge = 0;
    for (int c = 0; c < t.captions.size(); ++c) {
        edge += rtfColumnWidth(t, c);
        edges << edge;
    }
    // With no captions no row is written, and the document holds only its header and closing
    // paragraph.
    if (!edges.isEmpty()) {
        out += rtfRow(edges, t.captions, true, {});
        for (const QList<ExportCell> &row : t.rows) {
            QStringList texts;
            QList<bool> right;
            for (const ExportCell &c : row) {
                texts << c.text;
                right << c.isNumber;
            }
            out += rtfRow(edges, texts, false, right);
        }
    }
    out += "\\pard\\par\r\n}\r\n";
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file; a short write counts as failure, as does a false
    // result from db::commitReplacement. On any failure the QSaveFile's error text goes to error
    // when one is given.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !db::commitReplacement(file)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray utf8WithBom(const QString &text)
{
    // The byte order mark tells spreadsheet and text programs the file is UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace

QStringList exportFilters()
{
    QStringList out;
    for (const FormatEntry &e : FormatEntries)
        out << QString::fromUtf8(e.filter);
    return out;
}

// entry is 1-based: 0, negatives and anything past the last entry give nullopt.
std::optional<ExportFormat> exportFormatOfEntry(int entry)
{
    if (entry < 1 || entry > int(std::size(FormatEntries)))
        return std::nullopt;
    return FormatEntries[entry - 1].format;
}

QString exportExtension(ExportFormat format)
{
    for (const FormatEntry &e : FormatEntries) {
        if (e.format == format)
            return QString::fromLatin1(e.extension);
    }
    return {};
}

QString exportFileName(const QString &chosen, ExportFormat format)
{
    const QString ext = exportExtension(format);
    // The extension is compared without case, so "Sales.XLSX" is kept as it is while "Sales"
    // becomes "Sales.xlsx".
    if (chosen.right(ext.size()).compare(ext, Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen + QLatin1Char('.') + ext;
}

ExportFormat exportFormatOfName(const QString &chosen, ExportFormat filterFormat)
{
    // A suffix the operator typed wins over the filter: "a.csv" saved under the Excel filter is
    // CSV. No suffix, or an unknown one, falls back to the filter's format.
    const QString typed = QFileInfo(chosen).suffix();
    if (typed.isEmpty())
        return filterFormat;
    for (const FormatEntry &e : FormatEntries) {
        if (typed.compare(QLatin1String(e.extension), Qt::CaseInsensitive) == 0)
            return e.format;
    }
    return filterFormat;
}

// Builds footer cells by hand: an empty text or a non-finite value gives a text-only cell, as
// cellOf does for model cells.
ExportCell ExportCell::ofNumber(double value, const QString &text)
{
    ExportCell cell;
    cell.text = text;
    if (text.isEmpty() || !std::isfinite(value))
        return cell;
    cell.isNumber = true;
    cell.number = value;
    cell.numberText = QString::number(value, 'g', QLocale::FloatingPointShortest);
    return cell;
}

bool ExportGrid(const QAbstractItemModel &model, const QList<ExportColumn> &columns,
                const QList<int> &rows, ExportFormat format, const QString &path,
                QString *error, const QList<ExportCell> &footer)
{
    const ExportTable table = tableOf(model, columns, rows, footer);
    switch (format) {
    case ExportFormat::Rtf:
        // RTF is built as bytes already; HTML is UTF-8 named by its meta tag, while text and CSV
        // get a byte order mark.
        return writeFile(path, toRtf(table), error);
    case ExportFormat::Excel:
        return writeXlsx(table, path, error);
    case ExportFormat::Html:
        return writeFile(path, toHtml(table).toUtf8(), error);
    case ExportFormat::Text:
        return writeFile(path, utf8WithBom(toText(table)), error);
    case ExportFormat::Csv:
        return writeFile(path, utf8WithBom(toCsv(table)), error);
    }
    // Reached only for a value outside the enumeration, which the switch does not cover.
    if (error)
        *error = QStringLiteral("unknown export format");
    return false;
}

} // namespace core
