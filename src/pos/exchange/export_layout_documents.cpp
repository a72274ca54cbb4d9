/*
 * Reads one document of an export-layout data file from byte spans straight into typed rows, and
 * hands it to a FileScan either whole or with a refusal. ColumnValues converts a row column by
 * column, reusing the QVariant of any of the last four same-byte values of that column.
 * LayoutDocument is driven as begin, then line for each Item, then end. Any of these may stop the
 * reading, after which the others return at once. With linesDecide, problems are held back and a
 * digest of the lines is built, so that end can drop the document as a copy the set holds.
 */
#include "pos/exchange/export_layout_documents.h"

#include "db/schema.h"
#include "documents/digest_bytes.h"
#include "pos/exchange/export_layout_values.h"
#include "pos/exchange/file_origins.h"
#include "pos/exchange/received_checks.h"

#include <cstring>

namespace pos::detail {

namespace {

QString textOf(const LayoutDocument::Span &value)
{
    return valueText(value.first, value.second);
}

} // namespace

ColumnValues::ColumnValues(const db::TableDef &table)
    : m_table(table), m_columns(size_t(table.columns.size()))
{
}

// Returns the first column whose bytes no conversion accepts, with row left part filled, or -1
// once every column is appended. A slot starts at size -1, so an unused slot never matches, not
// even an empty value.
int ColumnValues::read(const Span *values, QVariantList &row)
{
    row.clear();
    row.reserve(m_table.columns.size());
    for (int i = 0; i < m_table.columns.size(); ++i) {
        const char *const p = values[i].first;
        const qsizetype size = values[i].second - p;
        Column &column = m_columns[size_t(i)];
        const Kept *same = nullptr;
        for (const Kept &k : column.kept) {
            // The last byte first: a number counting up (an id, a document's number) differs
            // there from the one before.
            if (k.size == size && (size == 0 || k.bytes[size - 1] == p[size - 1])
                && std::memcmp(k.bytes, p, size_t(size)) == 0) {
                same = &k;
                break;
            }
        }
        if (same) {
            row.append(same->value);
            continue;
        }
        // What a value reads as depends on its bytes and its column alone.
        const db::ColumnDef &def = m_table.columns.at(i);
        bool read = false;
        // The cheap conversion straight from the bytes goes first; the value is made into text
        // only when that one declines.
        std::optional<QVariant> v = plainColumnValue(def, p, values[i].second, &read);
        if (!read)
            v = columnValue(def, textOf(values[i]));
        if (!v)
            return i;
        // Only values of at most 30 bytes are kept, and next walks the four slots round, so a
        // column's fifth new value overwrites its first.
        if (size <= MaxKept) {
            Kept &k = column.kept[column.next];
            column.next = (column.next + 1) % Slots;
            k.size = int(size);
            std::memcpy(k.bytes, p, size_t(size));
            k.value = *v;
        }
        row.append(std::move(*v));
    }
    return -1;
}

LayoutDocument::LayoutDocument(FileScan &scan, KnownOrigins *known)
    : m_scan(scan), m_known(known), m_header(headerTableDef()), m_line(lineTableDef())
{
}

void LayoutDocument::begin(const Span *values, int count, int origin, bool received,
                           bool linesDecide)
{
    // A scan that takes no documents leaves m_reading false, so line and end then do nothing.
    m_reading = m_scan.takesDocuments();
    if (!m_reading)
        return;
    m_doc = TransferDocument();
    m_name.clear();
    m_deferred.clear();
    m_lines = 0;
    m_linesDecide = linesDecide;
    m_digest.reset();
    if (linesDecide)
        m_digest.emplace();
    const db::TableDef &table = headerTableDef();
    // The header row is incomplete here, so the name is built from the raw type, number and id
    // texts instead.
    if (const int bad = m_header.read(values, m_doc.header); bad >= 0) {
        static const int id = table.columnIndex(u"id"), djlx = table.columnIndex(u"djlx"),
                         djbh = table.columnIndex(u"djbh");
        m_name = documentName(textOf(values[djlx]).toInt(), textOf(values[djbh]), textOf(values[id]));
        fail(refusal(m_name, valueProblem(table.columns.at(bad), textOf(values[bad]))));
        return;
    }
    QVector<XmlElement::Attribute> attributes;
    const QStringList &names = originAttributeNames();
    // Unreceived documents lack the first three origin attributes, so their names start three
    // further on. With origin 20 and received false, value 21 is named names.at(4).
    for (int i = origin; i < count; ++i)
        attributes.append({names.at(i - origin + (received ? 0 : 3)), textOf(values[i])});
    // fail ignores an empty problem, so a header in which headerProblem finds nothing keeps being
    // read.
    QString problem;
    if (!readOriginAttributes(attributes, m_doc, &problem))
        fail(refusal(name(), problem));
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
        // This refusal goes through takeDocument directly, not fail, so even a document whose
        // lines decide is handed over at once.
        m_reading = false;
        m_scan.takeDocument(m_doc, name(),
                            refusal(name(), QStringLiteral("行数超过 %1 行").arg(MaxDocumentLines)));
        m_doc = TransferDocument();
        return;
    }
    const db::TableDef &table = lineTableDef();
    if (m_digest) {
        static const int spbm = table.columnIndex(u"spbm"), sl = table.columnIndex(u"sl"),
                         dj = table.columnIndex(u"dj"), je = table.columnIndex(u"je");
        // If the digest cannot take a line's texts it is dropped, and end then asks copyHeld with
        // no lines digest.
        if (!addLineTexts(*m_digest, textOf(values[spbm]), textOf(values[sl]), textOf(values[dj]),
                          textOf(values[je])))
            m_digest.reset();
    }
    QVariantList row;
    if (const int bad = m_line.read(values, row); bad >= 0) {
        fail(refusal(name(), QStringLiteral("第 %1 行的 ").arg(m_lines)
                                 + valueProblem(table.columns.at(bad), textOf(values[bad]))));
        return;
    }
    // A line written without its document's id belongs to the document it is in.
    if (row.at(0).isNull() || row.at(0).toLongLong() == 0)
        row[0] = m_doc.id();
    m_doc.lines.append(std::move(row));
}

bool LayoutDocument::end(const std::optional<std::array<char, 16>> &content,
                         const std::optional<std::array<char, 16>> &lines)
{
    if (!m_reading)
        return false;
    m_reading = false;
    // A held copy can only be told here, with every line seen. Such a document is dropped without
    // being handed on, and any problem deferred with it is dropped too.
    if (m_linesDecide && m_known
        && m_known->copyHeld(m_digest ? KnownOrigins::Digest(m_digest->bytes()) : std::nullopt,
                             content)) {
        m_doc = TransferDocument();
        return true;
    }
    // Worked out on the scanning thread: the checks and the storing need not work them out
    // again.
    if (content)
        m_doc.contentDigest = documents::detail::hexOf(*content);
    if (lines)
        m_doc.linesDigest = documents::detail::hexOf(*lines);
    // m_deferred is the first problem held back while the lines decided, or empty.
    m_scan.takeDocument(m_doc, m_name, m_deferred);
    m_doc = TransferDocument();
    return false;
}

const QString &LayoutDocument::name()
{
    // Named by its header as read, which its lines leave as it is.
    if (m_name.isEmpty())
        m_name = documentName(m_doc);
    return m_name;
}

void LayoutDocument::fail(const QString &problem)
{
    if (problem.isEmpty())
        return;
    if (m_linesDecide) {
        // Only the first problem is kept: the one an immediate refusal would have reported.
        if (m_deferred.isEmpty())
            m_deferred = problem;
        return;
    }
    m_reading = false;
    m_scan.takeDocument(m_doc, m_name, problem);
    m_doc = TransferDocument();
}

} // namespace pos::detail
