#include "pos/exchange/content_bytes_digest.h"

#include "db/schema.h"
#include "pos/exchange/export_layout_values.h"
#include "pos/exchange/transfer_documents.h"

#include <algorithm>

namespace pos::detail {

ContentBytesDigest::ContentBytesDigest()
{
    const db::TableDef &header = headerTableDef();
    for (const db::ColumnDef &c : header.columns)
        m_header.push_back({&c, c.name.toLower().toLatin1(),
                            !documents::leftOutOfContent(header.name, c.name)});
    // Every line table has the columns of xsd.
    const db::TableDef &lines = lineTableDef();
    for (const db::ColumnDef &c : lines.columns)
        m_line.push_back({&c, c.name.toLower().toLatin1(),
                          !documents::leftOutOfContent(lines.name, c.name)});
    m_djlx = header.columnIndex(u"djlx");
}

bool ContentBytesDigest::add(const Column &c, const Span &value)
{
    if (!c.counts)
        return true;
    const db::ColumnDef &column = *c.column;
    const auto [p, end] = value;
    m_value.clear();
    const bool plain = p != end && std::all_of(p, end, [](char ch) {
        return uchar(ch) < 0x80 && ch != '&';
    });
    if (plain && (column.kind == db::ColumnKind::Text || column.kind == db::ColumnKind::Char)) {
        // As plainColumnValue reads it, without a string made for it.
        if (column.width > 0 && end - p > column.width)
            return false;
        documents::appendContentAscii(m_value, QByteArrayView(p, end));
    } else {
        bool read = false;
        std::optional<QVariant> v = plainColumnValue(column, p, end, &read);
        if (!read) {
            // A till repeats its few texts (its memo, its clerk, its goods' names) from
            // document to document: the last few are kept with their form in the digest.
            struct Kept
            {
                const db::ColumnDef *column = nullptr;
                QByteArray bytes;
                std::optional<std::string> form;
            };
            constexpr size_t KeptCount = 8;
            thread_local std::array<Kept, KeptCount> kept;
            thread_local size_t next = 0;
            const QByteArrayView bytes(p, end - p);
            for (const Kept &k : kept) {
                if (k.column == &column && k.bytes.size() == bytes.size() && bytes == QByteArrayView(k.bytes)) {
                    if (!k.form)
                        return false;
                    m_digest.add(c.name, *k.form);
                    return true;
                }
            }
            v = columnValue(column, valueText(p, end));
            Kept &slot = kept[next];
            next = (next + 1) % KeptCount;
            slot.column = &column;
            slot.bytes = bytes.toByteArray();
            slot.form.reset();
            if (!v)
                return false;
            documents::appendContentValue(m_value, &column, *v);
            slot.form = m_value;
            m_digest.add(c.name, m_value);
            return true;
        }
        if (!v)
            return false;
        documents::appendContentValue(m_value, &column, *v);
    }
    m_digest.add(c.name, m_value);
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
    if (m_ok)
        m_lineTable = lineTableOf(type->toInt()).toLatin1();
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
