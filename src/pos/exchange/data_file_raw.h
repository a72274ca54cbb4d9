#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <cstring>
#include <optional>
#include <utility>

namespace pos::detail {

// Where a file laid out as the export writes it keeps the values a stamp changes: every
// element on a line of its own, "Completed" and then "Hase" the last two in Info, Contents
// right after it. Such a file is its own document: its code is the code of its bytes without
// the Hase line, and its stamp can be made on its bytes.
struct RawLayout
{
    qsizetype completedFrom = 0, completedTo = 0;  // the text of Completed
    qsizetype haseLineFrom = 0, haseLineTo = 0;    // the whole line of Hase
    QByteArray hase;                               // its text
};

std::optional<RawLayout> rawLayout(const QByteArray &head);

// The MD5 digests (hexadecimal) of the file's bytes without the Hase line, and of the same
// with the text of Completed replaced by `stamp`.
std::pair<QByteArray, QByteArray> rawDigests(QIODevice &in, const RawLayout &l,
                                             const QByteArray &stamp);

// A quick fingerprint of a file's bytes, whatever pieces they come in: tells that a file
// changed since it was read. No check against a forger, which the integrity code is.
// Eight words at a time, each mixed into a state of its own, so that the eight
// multiplications go on side by side (with four the processor waits on each one's result).
class Fingerprint
{
public:
    void add(QByteArrayView bytes)
    {
        m_length += bytes.size();
        const char *p = bytes.data();
        const char *end = p + bytes.size();
        // A block begun in the piece before finished first.
        for (; m_partial > 0 && m_partial < Block && p < end; ++p)
            m_block[m_partial++] = *p;
        if (m_partial == Block) {
            mix(m_block);
            m_partial = 0;
        }
        for (; end - p >= Block; p += Block)
            mix(p);
        for (; p < end; ++p)
            m_block[m_partial++] = *p;
    }
    quint64 value() const
    {
        quint64 v = quint64(m_length);
        for (const quint64 lane : m_lanes)
            v = (v ^ lane) * Prime;
        for (int i = 0; i < m_partial; ++i)
            v = (v ^ uchar(m_block[i])) * Prime;
        return v;
    }

private:
    static constexpr quint64 Prime = 0x100000001b3ULL;
    static constexpr int Block = 64;
    void mix(const char *block)
    {
        quint64 w[8];
        std::memcpy(w, block, sizeof w);
        for (int i = 0; i < 8; ++i) {
            m_lanes[i] = (m_lanes[i] ^ w[i]) * Prime;
            m_lanes[i] ^= m_lanes[i] >> 29;
        }
    }
    quint64 m_lanes[8] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9e3779b97f4a7c15ULL,
                          0xc2b2ae3d27d4eb4fULL, 0x27d4eb2f165667c5ULL, 0x165667b19e3779f9ULL,
                          0x85ebca77c2b2ae63ULL, 0x94d049bb133111ebULL};
    qint64 m_length = 0;
    char m_block[Block] = {};
    int m_partial = 0;
};

} // namespace pos::detail
