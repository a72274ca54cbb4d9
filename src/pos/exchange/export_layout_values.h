#pragma once

#include "core/gbk.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <vector>

// The bytes of the export's layout as its reader checks them, value by value. Inline: the
// scanning thread calls them for every value of a file of years.
namespace pos::detail {

// Whether the two bytes are one GBK character that reads back as the same two bytes, as
// readXmlStream's check of the whole text requires of them.
inline bool gbkPair(uchar lead, uchar trail)
{
    static const std::vector<bool> pairs = [] {
        std::vector<bool> ok(0x80 * 0x100, false);
        // One converter each way for the 24,000 pairs: making one costs far more than a pair.
        QStringDecoder decoder = core::gbkDecoder();
        QStringEncoder encoder = core::gbkEncoder();
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                QByteArray bytes(2, char(lead));
                bytes[1] = char(trail);
                const QString text = decoder.decode(bytes);
                ok[size_t((lead - 0x80) * 0x100 + trail)] = QByteArray(encoder.encode(text)) == bytes;
            }
        }
        return ok;
    }();
    return lead > 0x80 && pairs[size_t((lead - 0x80) * 0x100 + trail)];
}

inline bool xmlChar(quint32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
           || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The character a reference (`text` without its & and ;) stands for; 0 for none the file may
// hold.
inline quint32 referenced(QByteArrayView text)
{
    static const std::pair<const char *, char> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto &[name, c] : named) {
        if (text == name)
            return quint32(c);
    }
    if (text.size() < 2 || text.size() > 8 || text.at(0) != '#')
        return 0;
    quint32 value = 0;
    for (const char d : text.sliced(1)) {
        if (d < '0' || d > '9')
            return 0;
        value = value * 10 + quint32(d - '0');
    }
    return xmlChar(value) ? value : 0;
}

// The closing quote of a value from `p` on, the value as the export writes one: characters
// GBK holds, the five entities and character references, no markup and no raw line break or
// control character. Nothing for anything else.
inline const char *valueEnd(const char *p, const char *end)
{
    enum : uchar { Plain, Quote, Reference, Wide, Refused };
    static const std::array<uchar, 256> kinds = [] {
        std::array<uchar, 256> k{};
        for (int c = 0; c < 256; ++c) {
            k[size_t(c)] = c >= 0x80                                          ? Wide
                           : c < 0x20 || c == '<' || c == '>' || c == '\'' ? Refused
                                                                              : Plain;
        }
        k['"'] = Quote;
        k['&'] = Reference;
        return k;
    }();
    while (p < end) {
        while (kinds[uchar(*p)] == Plain && ++p < end) {
        }
        if (p == end)
            break;
        switch (kinds[uchar(*p)]) {
        case Plain:
            ++p;
            break;
        case Quote:
            return p;
        case Wide:
            if (end - p < 2 || !gbkPair(uchar(*p), uchar(p[1])))
                return nullptr;
            p += 2;
            break;
        case Reference: {
            const char *semi = static_cast<const char *>(std::memchr(p, ';', size_t(qMin<qsizetype>(end - p, 10))));
            if (!semi || referenced(QByteArrayView(p + 1, semi)) == 0)
                return nullptr;
            p = semi + 1;
            break;
        }
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// GBK bytes decoded. A till's documents repeat the same few texts (its memo, its clerk, its
// goods' names) document after document: the last few are kept, per thread, with their
// decoding, which the values then share.
inline QString decodedGbk(const char *p, const char *end)
{
    constexpr size_t Kept = 8;
    thread_local std::array<std::pair<QByteArray, QString>, Kept> kept;
    thread_local size_t next = 0;
    const QByteArrayView bytes(p, end - p);
    for (const auto &[b, text] : kept) {
        if (b.size() == bytes.size() && !b.isNull() && bytes == QByteArrayView(b))
            return text;
    }
    auto &slot = kept[next];
    next = (next + 1) % Kept;
    slot.first = bytes.toByteArray();
    slot.second = core::fromGbk(slot.first);
    return slot.second;
}

// A value as the XML reader gives it: GBK decoded, references resolved (valueEnd passed).
inline QString valueText(const char *p, const char *end)
{
    const bool ascii = std::all_of(p, end, [](char c) { return uchar(c) < 0x80; });
    const QString text = ascii ? QString::fromLatin1(p, end - p) : decodedGbk(p, end);
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            out += text.at(i);
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        const quint32 c = referenced(text.mid(i + 1, semi - i - 1).toLatin1());
        out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        i = semi;
    }
    return out;
}

// valueText into `out`, whose room a plain ASCII value reuses.
inline void readValueText(const char *p, const char *end, QString &out)
{
    const bool plain = std::all_of(p, end, [](char c) { return uchar(c) < 0x80 && c != '&'; });
    if (!plain) {
        out = valueText(p, end);
        return;
    }
    out.resize(end - p);
    QChar *d = out.data();
    for (; p != end; ++p, ++d)
        *d = QLatin1Char(*p);
}

} // namespace pos::detail
