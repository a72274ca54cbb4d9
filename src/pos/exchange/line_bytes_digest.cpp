/*
 * Adds one document line's code, quantity, price and amount to a running digest. When every text
 * is plain ASCII without '&' and each number parses directly, the code is trimmed and lowercased
 * and the numbers are taken as their columns keep them, with recent number texts cached per
 * column. Any other line is decoded as the XML reader does and handed to addLineTexts.
 */
#include "pos/exchange/line_bytes_digest.h"

#include "db/schema.h"
#include "pos/exchange/export_layout_values.h"
#include "pos/exchange/transfer_documents.h"

#include <algorithm>
#include <cstring>

namespace pos::detail {

namespace {

bool plainAscii(QByteArrayView text)
{
    // '&' is excluded because it starts an XML entity, which only readValueText decodes.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return uchar(c) < 0x80 && c != '&'; });
}

} // namespace

std::optional<double> LineBytesDigest::number(int i, QByteArrayView text, bool *plain)
{
    const db::TableDef &t = lineTableDef();
    static const db::ColumnDef *const numberColumns[3] = {&t.columns.at(t.columnIndex(u"sl")),
                                                          &t.columns.at(t.columnIndex(u"dj")),
                                                          &t.columns.at(t.columnIndex(u"je"))};
    *plain = true;
    // A cache hit needs the same length and bytes; the last byte is compared first as a cheap
    // reject before memcmp.
    for (const Seen &seen : m_seen[size_t(i)]) {
        if (seen.used && seen.bytes.size() == size_t(text.size())
            && (text.isEmpty() || seen.bytes.back() == text.back())
            && std::memcmp(seen.bytes.data(), text.data(), size_t(text.size())) == 0)
            return seen.kept;
    }
    const std::optional<double> written = plainNumber(text);
    if (!written) {
        *plain = false;
        return std::nullopt;
    }
    // Misses overwrite slots round-robin, so the cache keeps the most recent texts of this column.
    Seen &slot = m_seen[size_t(i)][m_next[size_t(i)]];
    m_next[size_t(i)] = (m_next[size_t(i)] + 1) % m_seen[size_t(i)].size();
    slot.used = true;
    slot.bytes.assign(text.data(), size_t(text.size()));
    // The value is stored as the column would keep it; a nullopt here leaves plain true, and add()
    // then returns false.
    slot.kept = columnNumber(*numberColumns[i], *written);
    return slot.kept;
}

bool LineBytesDigest::add(QByteArrayView spbm, QByteArrayView sl, QByteArrayView dj,
                          QByteArrayView je)
{
    const db::TableDef &t = lineTableDef();
    static const db::ColumnDef &codeColumn = t.columns.at(t.columnIndex(u"spbm"));
    const QByteArrayView numberTexts[3] = {sl, dj, je};
    std::optional<double> values[3];
    bool plain = plainAscii(spbm);
    for (int i = 0; i < 3 && plain; ++i)
        values[i] = number(i, numberTexts[i], &plain);
    if (!plain) {
        // As the XML reader gives them, read as a column reads them.
        const QByteArrayView texts[4] = {spbm, sl, dj, je};
        for (int i = 0; i < 4; ++i)
            readValueText(texts[i].data(), texts[i].data() + texts[i].size(), m_texts[i]);
        return addLineTexts(m_digest, m_texts[0], m_texts[1], m_texts[2], m_texts[3]);
    }
    // A code of ASCII letters: as long as the column holds, trimmed of its blanks (no other
    // blank is written plainly), in small letters.
    if (codeColumn.width > 0 && spbm.size() > codeColumn.width)
        return false;
    while (!spbm.isEmpty() && spbm.front() == ' ')
        spbm = spbm.sliced(1);
    while (!spbm.isEmpty() && spbm.back() == ' ')
        spbm.chop(1);
    m_code.assign(spbm.data(), size_t(spbm.size()));
    for (char &c : m_code) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    for (const std::optional<double> &kept : values) {
        if (!kept)
            return false;
    }
    m_digest.addFolded(QByteArrayView(m_code.data(), qsizetype(m_code.size())), *values[0],
                       *values[1], *values[2]);
    return true;
}

} // namespace pos::detail
