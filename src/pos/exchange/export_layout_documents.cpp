#include "pos/exchange/export_layout_documents.h"

#include "db/schema.h"
#include "pos/exchange/document_origins.h"
#include "pos/exchange/export_layout_values.h"
#include "pos/exchange/received_checks.h"

namespace pos::detail {

namespace {

QString textOf(const LayoutDocument::Span &value)
{
    return valueText(value.first, value.second);
}

// The values of a row in `table`'s column order into `row`; the first column whose value
// does not stand in it, or -1.
int readRow(const db::TableDef &table, const LayoutDocument::Span *values, QVariantList &row)
{
    row.clear();
    row.reserve(table.columns.size());
    for (int i = 0; i < table.columns.size(); ++i) {
        const db::ColumnDef &column = table.columns.at(i);
        bool read = false;
        std::optional<QVariant> v = plainColumnValue(column, values[i].first, values[i].second, &read);
        if (!read)
            v = columnValue(column, textOf(values[i]));
        if (!v)
            return i;
        row.append(std::move(*v));
    }
    return -1;
}

} // namespace

void LayoutDocument::begin(const Span *values, int count, int origin, bool received,
                           bool linesDecide)
{
    m_reading = m_scan.takesDocuments();
    if (!m_reading)
        return;
    m_doc = TransferDocument();
    m_deferred.clear();
    m_lines = 0;
    m_linesDecide = linesDecide;
    m_digest.reset();
    if (linesDecide)
        m_digest.emplace();
    const db::TableDef &table = headerTableDef();
    if (const int bad = readRow(table, values, m_doc.header); bad >= 0) {
        static const int id = table.columnIndex(u"id"), djlx = table.columnIndex(u"djlx"),
                         djbh = table.columnIndex(u"djbh");
        m_name = documentName(textOf(values[djlx]).toInt(), textOf(values[djbh]), textOf(values[id]));
        fail(refusal(m_name, valueProblem(table.columns.at(bad), textOf(values[bad]))));
        return;
    }
    m_name = documentName(m_doc);
    QVector<XmlElement::Attribute> attributes;
    const QStringList &names = originAttributeNames();
    for (int i = origin; i < count; ++i)
        attributes.append({names.at(i - origin + (received ? 0 : 3)), textOf(values[i])});
    QString problem;
    if (!readOriginAttributes(attributes, m_doc, &problem))
        fail(refusal(m_name, problem));
    else
        fail(headerProblem(m_doc));
}

void LayoutDocument::line(const Span *values)
{
    if (!m_reading)
        return;
    // No document has more lines than a line number tells apart: refused at the first beyond
    // them, before its lines cost more memory.
    if (++m_lines > MaxDocumentLines) {
        m_reading = false;
        m_scan.takeDocument(m_doc, m_name,
                            refusal(m_name, QStringLiteral("行数超过 %1 行").arg(MaxDocumentLines)));
        m_doc = TransferDocument();
        return;
    }
    const db::TableDef &table = lineTableDef();
    if (m_digest) {
        static const int spbm = table.columnIndex(u"spbm"), sl = table.columnIndex(u"sl"),
                         dj = table.columnIndex(u"dj"), je = table.columnIndex(u"je");
        if (!addLineTexts(*m_digest, textOf(values[spbm]), textOf(values[sl]), textOf(values[dj]),
                          textOf(values[je])))
            m_digest.reset();
    }
    QVariantList row;
    if (const int bad = readRow(table, values, row); bad >= 0) {
        fail(refusal(m_name, QStringLiteral("第 %1 行的 ").arg(m_lines)
                                 + valueProblem(table.columns.at(bad), textOf(values[bad]))));
        return;
    }
    // A line written without its document's id belongs to the document it is in.
    if (row.at(0).isNull() || row.at(0).toLongLong() == 0)
        row[0] = m_doc.id();
    m_doc.lines.append(std::move(row));
}

bool LayoutDocument::end(const std::optional<std::array<char, 16>> &content)
{
    if (!m_reading)
        return false;
    m_reading = false;
    if (m_linesDecide && m_known
        && m_known->copyHeld(m_digest ? KnownOrigins::Digest(m_digest->bytes()) : std::nullopt,
                             content)) {
        m_doc = TransferDocument();
        return true;
    }
    // Worked out on the scanning thread: the storing need not work it out again.
    if (content)
        m_doc.contentDigest =
            QString::fromLatin1(QByteArray(content->data(), qsizetype(content->size())).toHex());
    m_scan.takeDocument(m_doc, m_name, m_deferred);
    m_doc = TransferDocument();
    return false;
}

void LayoutDocument::fail(const QString &problem)
{
    if (problem.isEmpty())
        return;
    if (m_linesDecide) {
        if (m_deferred.isEmpty())
            m_deferred = problem;
        return;
    }
    m_reading = false;
    m_scan.takeDocument(m_doc, m_name, problem);
    m_doc = TransferDocument();
}

} // namespace pos::detail
