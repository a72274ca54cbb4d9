#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace pos::detail {

// Two MD5 digests of texts that share most of their bytes (a data file without its code, and
// the same marked imported): the bytes both take are read once, a block of each at a time,
// and the two digests worked out side by side. MD5 waits on each step's result before the
// next; two digests interleaved keep the processor busy where one leaves it waiting, and
// cost little more than one. A third, of a stretch of the bytes both take (a file's
// documents), goes beside them in the same steps while that stretch is taken.
class Md5Pair
{
public:
    // Bytes the first digest alone takes, or the second alone.
    void addFirst(QByteArrayView bytes) { add(m_first, bytes); }
    void addSecond(QByteArrayView bytes) { add(m_second, bytes); }
    // Bytes both take, after whatever each took before.
    void addBoth(QByteArrayView bytes);
    // The third digest: of the bytes addBoth takes from its `from`-th to its `to`-th
    // (counting from the first it takes), and beside it that of the same from `from` to
    // `partAt` (from < partAt <= to; none when it is not). Set before addBoth takes any.
    void alsoDigest(qint64 from, qint64 to, qint64 partAt);
    // The second digest is not wanted: what addBoth takes goes to the first (and the third)
    // alone, and second() is empty. Set before addBoth takes any.
    void leaveSecond() { m_secondWanted = false; }
    // The 16 bytes of each digest; nothing is added after them.
    QByteArray first() { return result(m_first); }
    QByteArray second() { return m_secondWanted ? result(m_second) : QByteArray(); }
    // Those of the third, and of its part; empty where addBoth did not take all their bytes.
    QByteArray third();
    QByteArray thirdPart() const { return m_part; }

private:
    struct State
    {
        std::uint32_t h[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
        std::uint64_t length = 0;  // bytes taken
        unsigned char block[64] = {};
        std::size_t used = 0;  // of the block begun
        QByteArray digest;     // once worked out
    };
    static void add(State &s, QByteArrayView bytes);
    // The same bytes into each of `n` states (1 to 3), their blocks worked out side by side.
    static void addAll(State *const *s, int n, const char *p, std::size_t size);
    // Takes the bytes up to the end of the block `s` began (as many as there are); how many.
    static std::size_t fill(State &s, const char *p, std::size_t n);
    static QByteArray result(State &s);

    State m_first, m_second, m_third;
    qint64 m_taken = 0;  // by addBoth
    qint64 m_thirdFrom = -1, m_thirdTo = -1, m_partAt = -1;
    bool m_secondWanted = true;
    QByteArray m_part;
};

} // namespace pos::detail
