#include "ui/report_renderer.h"

#include "core/formats.h"
#include "core/numeric.h"
#include "ui/grid_model.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// A text whose brackets are filled in once the number of pages is known.
struct Pending
{
    int page;
    int index;
    QString raw;
    int row;  // the row fields are read from; -1 none
    bool hideEmpty;
};

// A line of the body, the same on every strip: a row, a group's title or a line of sums.
struct BodyLine
{
    enum class Kind { Row, GroupTitle, Sums };
    Kind kind = Kind::Row;
    int row = -1;              // the row shown, or the row a title or sum text reads from
    QString label;             // the text of a line of sums
    std::vector<double> sums;  // a line of sums: by template column
    bool total = false;        // the report's total line (合计), not a group's
};

// The words that say what a column measures of a movement or a balance.
const QStringList &measureWords()
{
    static const QStringList words{QStringLiteral("数量"), QStringLiteral("金额"),
                                   QStringLiteral("单价"), QStringLiteral("均价")};
    return words;
}

// A caption without its measure word ("报损金额" -> "报损", "入库数量合计" -> "入库合计");
// empty when it names no measure.
QString measureOf(const QString &caption)
{
    for (const QString &word : measureWords()) {
        const qsizetype at = caption.indexOf(word);
        if (at >= 0)
            return caption.left(at) + caption.mid(at + word.size());
    }
    return {};
}

// Whether a column belongs with the column before it, as the amount of the same movement
// does: a caption that is a measure word alone ("金额" after "报损"), or the same caption
// with another measure word ("销售数量", "销售金额").
bool sameMeasure(const QString &before, const QString &caption)
{
    if (measureWords().contains(caption.trimmed()))
        return true;
    const QString a = measureOf(before);
    return !a.trimmed().isEmpty() && a == measureOf(caption);
}

class Layouter
{
public:
    Layouter(const ReportTemplate &tpl, const ReportData &data, const ReportVariables &vars,
             const QDate &printDate)
        : m_tpl(tpl)
        , m_data(data)
        , m_vars(vars)
        , m_printDate(printDate)
    {
        m_doc.name = tpl.name;
        m_doc.page = tpl.page;
        m_paper = tpl.page.paperSize();
        m_left = tpl.page.margins.left();
        m_top = tpl.page.margins.top();
        m_bottom = m_paper.height() - tpl.page.margins.bottom() - tpl.pageFooter.height;
        for (const ReportColumn &c : tpl.columns)
            m_columnIndex << data.columnOf(c.field);
        m_bandRow = data.recordCount() > 0 ? data.leadingLines() : -1;
    }

    // A body wider than the page prints in strips of columns. Each block of rows comes
    // on as many pages as there are strips, one after the other, so that the pages of
    // one block laid side by side show whole rows; the first block's pages each carry
    // the title (and the period in it), so that each strip can be read on its own.
    ReportDocument run()
    {
        const QList<QList<int>> strips = columnStrips();
        const std::vector<BodyLine> lines = bodyLines();
        const QList<int> blocks = blockStarts(lines);
        for (int b = 0; b < blocks.size(); ++b) {
            const int from = blocks.at(b);
            const int to = b + 1 < blocks.size() ? blocks.at(b + 1) : int(lines.size());
            for (int s = 0; s < strips.size(); ++s) {
                m_cols = strips.at(s);
                if (b > 0 || s > 0)
                    finishPage();
                startPage(b == 0);
                m_lineOnPage = 0;
                for (int i = from; i < to; ++i)
                    placeLine(lines.at(size_t(i)));
            }
        }
        if (m_tpl.summary.height > 0) {
            need(m_tpl.summary.height);
            placeBand(m_tpl.summary, m_bandRow);
            m_y += m_tpl.summary.height;
        }
        finishPage();
        fillIn();
        return m_doc;
    }

private:
    // The columns of each strip: all of them when they fit the line; else the leading
    // columns to repeat, then as many of the others as fit, strip after strip, the
    // columns of one measure (a quantity and its amount) kept on one strip.
    QList<QList<int>> columnStrips() const
    {
        const int n = int(m_tpl.columns.size());
        QList<int> all;
        double total = 0;
        for (int c = 0; c < n; ++c) {
            all << c;
            total += m_tpl.columns.at(c).width;
        }
        const double width = m_paper.width() - m_left - m_tpl.page.margins.right();
        if (total <= width + 0.01 || n == 0)
            return {all};
        const int lead = std::min(m_tpl.repeatColumns, n - 1);
        double leadWidth = 0;
        for (int c = 0; c < lead; ++c)
            leadWidth += m_tpl.columns.at(c).width;
        // The columns after the leading ones in runs of one measure each.
        QList<QList<int>> measures;
        for (int c = lead; c < n; ++c) {
            if (c > lead
                && sameMeasure(m_tpl.columns.at(c - 1).caption, m_tpl.columns.at(c).caption))
                measures.last() << c;
            else
                measures << QList<int>{c};
        }
        QList<QList<int>> strips;
        QList<int> strip;
        double used = leadWidth;
        const auto place = [&](int c) {
            const double w = m_tpl.columns.at(c).width;
            if (strip.size() > 0 && used + w > width + 0.01) {
                strips << strip;
                strip.clear();
                used = leadWidth;
            }
            strip << c;
            used += w;
        };
        for (const QList<int> &measure : std::as_const(measures)) {
            double w = 0;
            for (int c : measure)
                w += m_tpl.columns.at(c).width;
            // A measure wider than a strip holds is cut where it must be.
            if (leadWidth + w > width + 0.01) {
                for (int c : measure)
                    place(c);
                continue;
            }
            if (strip.size() > 0 && used + w > width + 0.01) {
                strips << strip;
                strip.clear();
                used = leadWidth;
            }
            strip << measure;
            used += w;
        }
        strips << strip;
        for (QList<int> &st : strips) {
            for (int c = lead - 1; c >= 0; --c)
                st.prepend(c);
        }
        return strips;
    }

    // The lines of the body in order: the leading lines, the rows with their groups'
    // titles and sums, and the total.
    std::vector<BodyLine> bodyLines() const
    {
        std::vector<BodyLine> lines;
        const int rows = m_data.rowCount();
        const int first = m_data.leadingLines();
        for (int r = 0; r < first; ++r)
            lines.push_back(BodyLine{BodyLine::Kind::Row, r, {}, {}});
        std::vector<double> groupSums(size_t(m_tpl.columns.size()), 0.0);
        int groupStart = -1;
        const int groupColumn = m_tpl.groupField.isEmpty() ? -1
                                                           : m_data.columnOf(m_tpl.groupField);
        for (int r = first; r < rows; ++r) {
            if (groupColumn >= 0
                && (r == first
                    || m_data.value(r, groupColumn) != m_data.value(r - 1, groupColumn))) {
                if (r > first)
                    lines.push_back(
                        BodyLine{BodyLine::Kind::Sums, groupStart, m_tpl.groupFooter, groupSums});
                std::fill(groupSums.begin(), groupSums.end(), 0.0);
                groupStart = r;
                if (!m_tpl.groupHeader.isEmpty())
                    lines.push_back(BodyLine{BodyLine::Kind::GroupTitle, r, {}, {}});
            }
            lines.push_back(BodyLine{BodyLine::Kind::Row, r, {}, {}});
            for (int c = 0; c < m_tpl.columns.size(); ++c) {
                if (m_tpl.columns.at(c).sum)
                    groupSums[size_t(c)] += shownValue(r, c);
            }
        }
        if (groupColumn >= 0 && rows > first)
            lines.push_back(BodyLine{BodyLine::Kind::Sums, groupStart, m_tpl.groupFooter,
                                     groupSums});
        if (m_tpl.totalLine && hasTotals()) {
            std::vector<double> totals(size_t(m_tpl.columns.size()), 0.0);
            for (int c = 0; c < m_tpl.columns.size(); ++c)
                totals[size_t(c)] = totalOf(c);
            lines.push_back(BodyLine{BodyLine::Kind::Sums, rows > first ? first : -1,
                                     m_tpl.totalText, totals, true});
        }
        return lines;
    }

    // The first line of each block of lines that fills a page; a page that would hold
    // nothing but its headers takes one line all the same, so an oversized line cannot
    // loop.
    QList<int> blockStarts(const std::vector<BodyLine> &lines) const
    {
        const double columnTitles = m_tpl.columns.isEmpty() ? 0 : m_tpl.rowHeight;
        const auto top = [&](bool titled) {
            return m_top + (titled ? m_tpl.title.height : 0) + m_tpl.pageHeader.height
                   + columnTitles;
        };
        QList<int> starts{0};
        double y = top(true);
        int onPage = 0;
        for (int i = 0; i < int(lines.size()); ++i) {
            if (y + m_tpl.rowHeight > m_bottom + 1e-6 && onPage > 0) {
                starts << i;
                y = top(false);
                onPage = 0;
            }
            y += m_tpl.rowHeight;
            ++onPage;
        }
        return starts;
    }

    void placeLine(const BodyLine &line)
    {
        switch (line.kind) {
        case BodyLine::Kind::Row:
            detailLine(line.row);
            break;
        case BodyLine::Kind::GroupTitle:
            addPending(QRectF(m_left, m_y, detailWidth(), m_tpl.rowHeight), m_tpl.groupHeader,
                       line.row, m_tpl.headerFont, Qt::AlignLeft | Qt::AlignVCenter,
                       m_tpl.gridLines, false);
            m_y += m_tpl.rowHeight;
            ++m_lineOnPage;
            break;
        case BodyLine::Kind::Sums:
            sumLine(line);
            break;
        }
    }

    double detailWidth() const
    {
        double w = 0;
        for (int c : m_cols)
            w += m_tpl.columns.at(c).width;
        return w;
    }

    // Whether the total line has anything to say: a sum, a count or a text of a column.
    bool hasTotals() const
    {
        return std::any_of(m_tpl.columns.begin(), m_tpl.columns.end(), [](const ReportColumn &c) {
            return c.sum || c.count || !c.totalText.isEmpty();
        });
    }

    // A row's value of template column `c` as it prints: rounded to the places the
    // column shows, so that a sum adds up what the rows show, as the grid's footer does.
    double shownValue(int row, int c) const
    {
        const int column = m_columnIndex.at(c);
        if (column < 0)
            return 0;
        const double v = m_data.value(row, column).toDouble();
        const QString &format = m_tpl.columns.at(c).format;
        return format.isEmpty() ? v : core::roundTo(v, core::patternDecimals(format));
    }

    // The sum of template column `c` over the caller's rows (the leading lines are none of
    // them).
    double totalOf(int c) const
    {
        double s = 0;
        for (int r = m_data.leadingLines(); r < m_data.rowCount(); ++r)
            s += shownValue(r, c);
        return s;
    }

    // The same of a column of the caller's data, as stored.
    double columnSum(int column) const
    {
        if (column < 0)
            return 0;
        double s = 0;
        for (int r = m_data.leadingLines(); r < m_data.rowCount(); ++r)
            s += m_data.value(r, column).toDouble();
        return s;
    }

    void startPage(bool titled)
    {
        m_doc.pages.append(LaidOutPage{});
        m_y = m_top;
        if (titled && m_tpl.title.height > 0) {
            placeBand(m_tpl.title, m_bandRow);
            m_y += m_tpl.title.height;
        }
        if (m_tpl.pageHeader.height > 0) {
            placeBand(m_tpl.pageHeader, m_bandRow);
            m_y += m_tpl.pageHeader.height;
        }
        if (!m_cols.isEmpty()) {
            double x = m_left;
            for (int ci : std::as_const(m_cols)) {
                const ReportColumn &c = m_tpl.columns.at(ci);
                addText(QRectF(x, m_y, c.width, m_tpl.rowHeight), c.caption, m_tpl.headerFont,
                        Qt::AlignCenter, m_tpl.gridLines);
                x += c.width;
            }
            m_y += m_tpl.rowHeight;
        }
    }

    void finishPage()
    {
        if (m_tpl.pageFooter.height > 0) {
            m_y = m_bottom;
            placeBand(m_tpl.pageFooter, m_bandRow);
        }
    }

    // Starts a new page when `height` does not fit above the page footer; a page that
    // holds nothing but its headers keeps the band, so an oversized band cannot loop.
    void need(double height)
    {
        if (m_y + height <= m_bottom + 1e-6 || m_lineOnPage == 0)
            return;
        finishPage();
        startPage(false);
        m_lineOnPage = 0;
    }

    void detailLine(int r)
    {
        double x = m_left;
        for (int c : std::as_const(m_cols)) {
            const ReportColumn &col = m_tpl.columns.at(c);
            const int dc = m_columnIndex.at(c);
            const QString text = dc < 0 ? QString()
                                        : GridModel::formatValue(m_data.value(r, dc), col.format);
            addText(QRectF(x, m_y, col.width, m_tpl.rowHeight), text, m_tpl.detailFont,
                    col.align, m_tpl.gridLines);
            x += col.width;
        }
        m_y += m_tpl.rowHeight;
        ++m_lineOnPage;
    }

    // A line of sums. The total line shows, as the caller's footer does, the number of
    // records and the texts of the columns that have them; its label goes to the first
    // free column unless a column has a text of its own.
    void sumLine(const BodyLine &line)
    {
        double x = m_left;
        bool labelled = line.total
                        && std::any_of(m_tpl.columns.begin(), m_tpl.columns.end(),
                                       [](const ReportColumn &c) { return !c.totalText.isEmpty(); });
        for (int c : std::as_const(m_cols)) {
            const ReportColumn &col = m_tpl.columns.at(c);
            const QRectF rect(x, m_y, col.width, m_tpl.rowHeight);
            if (col.sum) {
                addText(rect, GridModel::formatValue(line.sums[size_t(c)], col.format),
                        m_tpl.headerFont, col.align, m_tpl.gridLines);
            } else if (line.total && col.count) {
                addText(rect, QString::number(m_data.recordCount()), m_tpl.headerFont,
                        Qt::AlignRight | Qt::AlignVCenter, m_tpl.gridLines);
            } else if (line.total && !col.totalText.isEmpty()) {
                addText(rect, col.totalText, m_tpl.headerFont, Qt::AlignCenter,
                        m_tpl.gridLines);
            } else if (!labelled) {
                addPending(rect, line.label, line.row, m_tpl.headerFont, Qt::AlignCenter,
                           m_tpl.gridLines, false);
                labelled = true;
            } else {
                addText(rect, QString(), m_tpl.headerFont, col.align, m_tpl.gridLines);
            }
            x += col.width;
        }
        m_y += m_tpl.rowHeight;
        ++m_lineOnPage;
    }

    void placeBand(const ReportBand &band, int row)
    {
        for (const ReportItem &i : band.items) {
            addPending(QRectF(m_left + i.x, m_y + i.y, i.width, i.height), i.text, row, i.font,
                       i.align, i.frame, true, i.hideEmpty);
        }
    }

    void addText(const QRectF &rect, const QString &text, const ReportFont &font,
                 Qt::Alignment align, bool frame)
    {
        m_doc.pages.last().texts.append(
            LaidOutText{rect, text, fontIndex(font), align, frame, false});
    }

    void addPending(const QRectF &rect, const QString &raw, int row, const ReportFont &font,
                    Qt::Alignment align, bool frame, bool wrap, bool hideEmpty = false)
    {
        LaidOutPage &page = m_doc.pages.last();
        m_pending.push_back(
            Pending{int(m_doc.pages.size()) - 1, int(page.texts.size()), raw, row, hideEmpty});
        page.texts.append(LaidOutText{rect, QString(), fontIndex(font), align, frame, wrap});
    }

    int fontIndex(const ReportFont &font)
    {
        const int i = int(m_doc.fonts.indexOf(font));
        if (i >= 0)
            return i;
        m_doc.fonts.append(font);
        return int(m_doc.fonts.size()) - 1;
    }

    void fillIn()
    {
        const int total = m_doc.pageCount();
        for (const Pending &p : m_pending) {
            bool named = false;
            bool filled = false;
            QString text = expand(p.raw, p.row, p.page + 1, total, &named, &filled);
            if (p.hideEmpty && named && !filled)
                text.clear();
            m_doc.pages[p.page].texts[p.index].text = text;
        }
    }

    // `named`: whether the text names anything in brackets; `filled`: whether any of the
    // names gave a text.
    QString expand(const QString &raw, int row, int page, int pages, bool *named,
                   bool *filled) const
    {
        static const QRegularExpression re(QStringLiteral("\\[([^\\[\\]]+)\\]"));
        QString out;
        qsizetype last = 0;
        auto it = re.globalMatch(raw);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += raw.mid(last, m.capturedStart() - last);
            const QString value = resolve(m.captured(1), row, page, pages);
            *named = true;
            *filled = *filled || !value.trimmed().isEmpty();
            out += value;
            last = m.capturedEnd();
        }
        out += raw.mid(last);
        return out;
    }

    QString resolve(const QString &name, int row, int page, int pages) const
    {
        if (m_vars.contains(name))
            return m_vars.value(name);
        if (name == QStringLiteral("页码"))
            return QString::number(page);
        if (name == QStringLiteral("总页数"))
            return QString::number(pages);
        if (name == QStringLiteral("打印日期"))
            return core::formatShortDate(m_printDate);
        if (name == QStringLiteral("记录数"))
            return QString::number(m_data.recordCount());
        const QString sumPrefix = QStringLiteral("合计:");
        if (name.startsWith(sumPrefix)) {
            const QString field = name.mid(sumPrefix.size()).trimmed();
            QString format;
            for (const ReportColumn &c : m_tpl.columns) {
                if (c.field.compare(field, Qt::CaseInsensitive) == 0)
                    format = c.format;
            }
            return GridModel::formatValue(columnSum(m_data.columnOf(field)), format);
        }
        const int c = m_data.columnOf(name);
        if (c >= 0 && row >= 0 && row < m_data.rowCount()) {
            QString format;
            for (const ReportColumn &col : m_tpl.columns) {
                if (col.field.compare(name, Qt::CaseInsensitive) == 0)
                    format = col.format;
            }
            return GridModel::formatValue(m_data.value(row, c), format);
        }
        return QString();
    }

    const ReportTemplate &m_tpl;
    const ReportData &m_data;
    const ReportVariables &m_vars;
    QDate m_printDate;
    ReportDocument m_doc;
    QList<int> m_columnIndex;
    QList<int> m_cols;  // the template columns of the strip being laid out
    std::vector<Pending> m_pending;
    QSizeF m_paper;
    double m_left = 0;
    double m_top = 0;
    double m_bottom = 0;
    double m_y = 0;
    int m_lineOnPage = 0;
    // The row the fields in the bands read from: the first of the caller's rows.
    int m_bandRow = -1;
};

QFont toQFont(const ReportFont &f)
{
    QFont font = f.family.isEmpty() ? QGuiApplication::font() : QFont(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

} // namespace

QString ReportDocument::text() const
{
    QStringList lines;
    for (const LaidOutPage &p : pages) {
        for (const LaidOutText &t : p.texts) {
            if (!t.text.isEmpty())
                lines << t.text;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

ReportDocument ReportRenderer::layout(const ReportTemplate &tpl, const ReportData &data,
                                      const ReportVariables &variables, const QDate &printDate)
{
    const ReportTemplate resolved = tpl.resolvedFor(data);
    return Layouter(resolved, data, variables, printDate).run();
}

void ReportRenderer::paintPage(QPainter &painter, const ReportDocument &doc, int page,
                               double dotsPerMm)
{
    if (page < 0 || page >= doc.pageCount())
        return;
    painter.save();
    QPen framePen(Qt::black);
    framePen.setWidthF(std::max(1.0, 0.2 * dotsPerMm));
    QList<QFont> fonts;
    for (const ReportFont &f : doc.fonts)
        fonts << toQFont(f);
    for (const LaidOutText &t : doc.pages.at(page).texts) {
        const QRectF r(t.rect.x() * dotsPerMm, t.rect.y() * dotsPerMm,
                       t.rect.width() * dotsPerMm, t.rect.height() * dotsPerMm);
        if (t.frame) {
            painter.setPen(framePen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
        }
        if (t.text.isEmpty())
            continue;
        painter.setPen(Qt::black);
        painter.setFont(fonts.value(t.font));
        const double pad = 0.8 * dotsPerMm;
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        painter.save();
        painter.setClipRect(r);
        const int flags = int(t.align) | (t.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
        painter.drawText(inner, flags, t.text);
        painter.restore();
    }
    painter.restore();
}

QPageLayout ReportRenderer::pageLayout(const ReportPage &page)
{
    const QPageSize size = page.size == QPageSize::Custom
                               ? QPageSize(page.customSize, QPageSize::Millimeter)
                               : QPageSize(page.size);
    return QPageLayout(size, page.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void ReportRenderer::preparePrinter(QPrinter &printer, const ReportDocument &doc)
{
    printer.setPageLayout(pageLayout(doc.page));
    printer.setDocName(doc.jobName());
}

bool ReportRenderer::print(const ReportDocument &doc, QPrinter *printer)
{
    printer->setFullPage(true);
    preparePrinter(*printer, doc);
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    int first = 1;
    int last = doc.pageCount();
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = std::max(1, printer->fromPage());
        last = std::min(last, printer->toPage() > 0 ? printer->toPage() : last);
    }
    const double dpm = printer->resolution() / 25.4;
    for (int p = first; p <= last; ++p) {
        if (p > first)
            printer->newPage();
        paintPage(painter, doc, p - 1, dpm);
    }
    return painter.end() && printer->printerState() != QPrinter::Error;
}

bool ReportRenderer::writePdf(const ReportDocument &doc, const QString &path)
{
    // The file is its owner's alone from its first byte: made so, or made so before the
    // writer empties it.
    {
        QFile file(path);
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly)
            || !file.setPermissions(ownerOnly))
            return false;
    }
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setTitle(doc.jobName());
    writer.setCreator(QStringLiteral("jxc"));
    writer.setPageLayout(pageLayout(doc.page));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const double dpm = writer.resolution() / 25.4;
    for (int p = 0; p < doc.pageCount(); ++p) {
        if (p > 0)
            writer.newPage();
        paintPage(painter, doc, p, dpm);
    }
    return painter.end();
}

QImage ReportRenderer::pageImage(const ReportDocument &doc, int page, double dpi)
{
    const QSizeF paper = doc.page.paperSize();
    const double dpm = dpi / 25.4;
    QImage image(QSize(int(paper.width() * dpm + 0.5), int(paper.height() * dpm + 0.5)),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(painter, doc, page, dpm);
    return image;
}

} // namespace ui
