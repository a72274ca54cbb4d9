#include "pos/exchange/content_bytes_digest.h"

#include "db/schema.h"
#include "pos/exchange/export_layout_values.h"
#include "pos/exchange/transfer_documents.h"

#include <algorithm>
#include <cstring>

namespace pos::detail {

namespace {

// The entry in the digest of an empty value of `column`, which never fails to read: most of
// a till's columns are left empty, document after document.
std::string emptyEntry(const db::ColumnDef &column, const QByteArray &name)
{
    std::string form, entry;
    documents::appendContentValue(form, &column, columnValue(column, QString()).value_or(QVariant()));
    documents::ContentDigest::appendEntry(entry, name, form);
    return entry;
}

} // namespace

ContentBytesDigest::ContentBytesDigest()
{
    const db::TableDef &header = headerTableDef();
    for (const db::ColumnDef &c : header.columns) {
        const QByteArray name = c.name.toLower().toLatin1();
        m_header.push_back({&c, name, !documents::leftOutOfContent(header.name, c.name),
                            emptyEntry(c, name)});
    }
    // Every line table has the columns of xsd.
    const db::TableDef &lines = lineTableDef();
    for (const db::ColumnDef &c : lines.columns) {
        const QByteArray name = c.name.toLower().toLatin1();
        m_line.push_back({&c, name, !documents::leftOutOfContent(lines.name, c.name),
                          emptyEntry(c, name)});
    }
    m_djlx = header.columnIndex(u"djlx");
}

bool ContentBytesDigest::add(Column &c, const Span &value)
{
    // A value the digest leaves out is read all the same: what its column does not take
    // refuses the document, as its reading refuses it.
    const auto [p, end] = value;
    if (p == end) {
        if (c.counts)
            m_digest.addEntry(c.empty);
        return true;
    }
    const size_t size = size_t(end - p);
    for (const Seen &seen : c.seen) {
        // The last byte first: a number counting up differs there from the one before.
        if (seen.used && seen.bytes.size() == size && seen.bytes.back() == p[size - 1]
            && std::memcmp(seen.bytes.data(), p, size) == 0) {
            if (seen.read && c.counts)
                m_digest.addEntry(seen.entry);
            return seen.read;
        }
    }
    const bool read = form(*c.column, value);
    Seen &slot = c.seen[c.next];
    c.next = (c.next + 1) % c.seen.size();
    // Its room kept: a column whose values differ from document to document (its id, its
    // number) takes no memory of its own for each.
    slot.used = true;
    slot.read = read;
    slot.bytes.assign(p, size);
    slot.entry.clear();
    if (read && c.counts) {
        documents::ContentDigest::appendEntry(slot.entry, c.name, m_value);
        m_digest.addEntry(slot.entry);
    }
    return read;
}

bool ContentBytesDigest::form(const db::ColumnDef &column, const Span &value)
{
    const auto [p, end] = value;
    m_value.clear();
    const bool plain = std::all_of(p, end, [](char ch) { return uchar(ch) < 0x80 && ch != '&'; });
    if (plain && (column.kind == db::ColumnKind::Text || column.kind == db::ColumnKind::Char)) {
        // As plainColumnValue reads it, without a string made for it.
        if (column.width > 0 && end - p > column.width)
            return false;
        documents::appendContentAscii(m_value, QByteArrayView(p, end));
        return true;
    }
    bool read = false;
    std::optional<QVariant> v = plainColumnValue(column, p, end, &read);
    if (!read)
        v = columnValue(column, valueText(p, end));
    if (!v)
        return false;
    documents::appendContentValue(m_value, &column, *v);
    return true;
}

void ContentBytesDigest::begin(const Span *values)
{
    m_digest.clear();
    m_ok = true;
    for (size_t i = 0; i < m_header.size() && m_ok; ++i)
        m_ok = add(m_header[i], values[i]);
    if (!m_ok)
        return;
    // The table of its lines, as its type read gives it.
    bool read = false;
    const db::ColumnDef &djlx = *m_header[size_t(m_djlx)].column;
    const auto [p, end] = values[m_djlx];
    std::optional<QVariant> type = plainColumnValue(djlx, p, end, &read);
    if (!read)
        type = columnValue(djlx, valueText(p, end));
    m_ok = type.has_value();
    // Looked up again only for another type than the document's before.
    if (m_ok && (m_lineTable.isEmpty() || type->toInt() != m_lineTableOf)) {
        m_lineTableOf = type->toInt();
        m_lineTable = lineTableOf(m_lineTableOf).toLatin1();
    }
}

void ContentBytesDigest::line(const Span *values)
{
    if (!m_ok)
        return;
    m_digest.beginLine();
    for (size_t i = 0; i < m_line.size() && m_ok; ++i)
        m_ok = add(m_line[i], values[i]);
}

std::optional<std::array<char, 16>> ContentBytesDigest::end() const
{
    if (!m_ok)
        return std::nullopt;
    return m_digest.bytes(m_lineTable);
}

} // namespace pos::detail
