#pragma once

#include "pos/exchange/export_layout_values.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <utility>
#include <vector>

// The lines of the export's layout as its reader checks them, attribute by attribute.
// Inline: the scanning thread calls them for every line of a file of years.
namespace pos::detail {

// ` name="` as it opens an attribute of the export's, told at a line's place by two words'
// comparisons: a file of years has tens of millions of them.
class AttributeName
{
public:
    explicit AttributeName(const QByteArray &text) : m_text(text)
    {
        char bytes[16] = {}, mask[16] = {};
        for (qsizetype i = 0; i < text.size() && i < 16; ++i) {
            bytes[i] = text.at(i);
            mask[i] = char(0xFF);
        }
        std::memcpy(m_words, bytes, sizeof m_words);
        std::memcpy(m_masks, mask, sizeof m_masks);
    }
    qsizetype size() const { return m_text.size(); }
    // Whether the bytes from `p` on (up to `end`) begin with the name.
    bool at(const char *p, const char *end) const
    {
        if (end - p < size())
            return false;
        if (end - p < 16 || size() > 16)
            return std::memcmp(p, m_text.constData(), size_t(size())) == 0;
        quint64 w[2];
        std::memcpy(w, p, sizeof w);
        return ((w[0] & m_masks[0]) == m_words[0]) & ((w[1] & m_masks[1]) == m_words[1]);
    }

private:
    QByteArray m_text;
    quint64 m_words[2], m_masks[2];
};

// ` name="value"` for each of `names` in order from `p` on; the values' bounds into
// `values` (when given). False for anything else.
inline bool attributes(const char *&p, const char *end, const std::vector<AttributeName> &names,
                   std::vector<std::pair<const char *, const char *>> *values)
{
    for (const AttributeName &name : names) {
        if (!name.at(p, end))
            return false;
        p += name.size();
        const char *close = valueEnd(p, end);
        if (!close)
            return false;
        if (values)
            values->emplace_back(p, close);
        p = close + 1;
    }
    return true;
}

// A line `start`, the attributes `names`, and `close`.
inline bool row(const char *p, const char *end, QByteArrayView start,
                const std::vector<AttributeName> &names, QByteArrayView close,
                std::vector<std::pair<const char *, const char *>> *values)
{
    if (!QByteArrayView(p, end).startsWith(start))
        return false;
    p += start.size();
    return attributes(p, end, names, values) && QByteArrayView(p, end) == close;
}

} // namespace pos::detail
