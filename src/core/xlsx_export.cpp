// The Excel export of grid_export.h, written with libxlsxwriter.
#include "core/grid_export.h"

#include "db/db_error.h"
#include "db/file_replacement.h"

#include <QFile>

#include <xlsxwriter.h>

namespace core {

namespace {

// A cell holds at most 32767 characters; longer texts are cut there.
constexpr int MaxCellChars = 32767;

// Cuts at MaxCellChars UTF-16 units. If the last kept unit is a high surrogate, it is dropped so
// that no half pair reaches UTF-8: a 40000-unit text whose 32767th unit is a high surrogate keeps
// 32766 units.
QByteArray cellText(const QString &s)
{
    if (s.size() <= MaxCellChars)
        return s.toUtf8();
    int n = MaxCellChars;
    if (s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n).toUtf8();
}

// Column width in characters that fits the longest text (CJK characters count double).
double columnWidth(const ExportTable &t, int column)
{
    // Units below U+2E80 count one and the rest two, so each surrogate counts two and a character
    // outside the BMP counts four.
    auto units = [](const QString &s) {
        int n = 0;
        for (const QChar c : s)
            n += c.unicode() < 0x2E80 ? 1 : 2;
        return n;
    };
    int widest = units(t.captions.value(column));
    for (const QList<ExportCell> &row : t.rows)
        widest = qMax(widest, units(row.value(column).text));
    // Two units of margin, held to 6..60: a widest text of 3 gives 6, one of 70 gives 60.
    return qBound(6, widest + 2, 60);
}

// Owns the lxw_workbook. If close() was never reached, as on an early return from writeBook, the
// destructor closes it.
class Workbook
{
public:
    explicit Workbook(const QString &path)
        : m_book(workbook_new(QFile::encodeName(path).constData()))
    {}
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);  // a failed write: the half file is discarded anyway
    }
    lxw_workbook *get() const { return m_book; }
    // The pointer is cleared before closing, so the destructor never closes the same workbook a
    // second time.
    lxw_error close()
    {
        lxw_workbook *book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    lxw_workbook *m_book;
};

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool writeBook(const ExportTable &table, const QString &path, QString *error)
{
    // The +1 counts the caption row that takes row 0, so data row r goes to sheet row r+1.
    if (table.rows.size() + 1 > LXW_ROW_MAX)
        return fail(error, QStringLiteral("行数超出 Excel 工作表的上限"));
    if (table.captions.size() > LXW_COL_MAX)
        return fail(error, QStringLiteral("列数超出 Excel 工作表的上限"));

    Workbook book(path);
    if (!book.get())
        return fail(error, QStringLiteral("cannot create %1").arg(path));
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), nullptr);
    lxw_format *bold = workbook_add_format(book.get());
    if (!sheet || !bold)
        return fail(error, QStringLiteral("cannot create the worksheet"));
    format_set_bold(bold);

    // Puts libxlsxwriter's message for a failed call into `error` and yields false, which ends
    // writeBook.
    auto check = [error](lxw_error e) {
        if (e == LXW_NO_ERROR)
            return true;
        return fail(error, QString::fromUtf8(lxw_strerror(e)));
    };
    // Only the captions set widths: cells beyond the last caption are still written, with the
    // default width.
    for (int c = 0; c < table.captions.size(); ++c) {
        if (!check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columnWidth(table, c),
                                        nullptr))
            || !check(worksheet_write_string(sheet, 0, lxw_col_t(c),
                                             cellText(table.captions.at(c)).constData(), bold)))
            return false;
    }
    for (int r = 0; r < table.rows.size(); ++r) {
        const QList<ExportCell> &row = table.rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const ExportCell &cell = row.at(c);
            const lxw_row_t xr = lxw_row_t(r + 1);
            const lxw_col_t xc = lxw_col_t(c);
            lxw_error e = LXW_NO_ERROR;
            // The footer's 合计 in bold, as the titles.
            lxw_format *format = table.footerLast && r == table.rows.size() - 1 ? bold : nullptr;
            // Numbers stay numeric cells. Empty text is not written at all, leaving the cell
            // blank.
            if (cell.isNumber)
                e = worksheet_write_number(sheet, xr, xc, cell.number, format);
            else if (!cell.text.isEmpty())
                e = worksheet_write_string(sheet, xr, xc, cellText(cell.text).constData(),
                                           format);
            if (!check(e))
                return false;
        }
    }
    // The workbook file is only written out at close, so its error is the last check.
    return check(book.close());
}

} // namespace

bool writeXlsx(const ExportTable &table, const QString &path, QString *error)
{
    // Written beside the target first, so that a failure or a kill leaves an existing file
    // intact.
    try {
        // A false from writeBook becomes a DbError, the only way a failure leaves this lambda and
        // reaches replaceFileWith. The catch below turns it back into false with the same message.
        db::replaceFileWith(path, [&](const QString &partPath) {
            QString why;
            if (!writeBook(table, partPath, &why))
                throw db::DbError(why);
        });
    } catch (const db::DbError &e) {
        return fail(error, e.message());
    }
    return true;
}

} // namespace core
