#include "pos/exchange/md5_pair.h"

#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace pos::detail {

namespace {

// Each step's additive constant: the first 32 bits of the sine of its number (RFC 1321).
const std::array<std::uint32_t, 64> Sines = [] {
    std::array<std::uint32_t, 64> k{};
    for (int i = 0; i < 64; ++i)
        k[size_t(i)] = std::uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
    return k;
}();

inline std::uint32_t rotl(std::uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

// Step `i` of a block: its word of the four, the three others and the block's bytes.
template<int i>
inline void step(std::uint32_t &a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                 const unsigned char *p)
{
    std::uint32_t f;
    int g;
    if constexpr (i < 16) {
        f = d ^ (b & (c ^ d));
        g = i;
    } else if constexpr (i < 32) {
        f = c ^ (d & (b ^ c));
        g = (5 * i + 1) & 15;
    } else if constexpr (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) & 15;
    } else {
        f = c ^ (b | ~d);
        g = (7 * i) & 15;
    }
    constexpr int Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    f += a + Sines[size_t(i)] + qFromLittleEndian<quint32>(p + 4 * g);
    a = b + rotl(f, Shifts[i / 16][i % 4]);
}

// Step `i` of a block in state `n`: the four words turn, step i writes a, then d, c, b in
// the steps after.
template<int i, int N, int n>
inline void stepOf(std::uint32_t (&a)[N], std::uint32_t (&b)[N], std::uint32_t (&c)[N],
                   std::uint32_t (&d)[N], const unsigned char *const *p)
{
    if constexpr (i % 4 == 0)
        step<i>(a[n], b[n], c[n], d[n], p[n]);
    else if constexpr (i % 4 == 1)
        step<i>(d[n], a[n], b[n], c[n], p[n]);
    else if constexpr (i % 4 == 2)
        step<i>(c[n], d[n], a[n], b[n], p[n]);
    else
        step<i>(b[n], c[n], d[n], a[n], p[n]);
}

// Steps `i` to 63 of a block in each of `N` states, each step of the N side by side: written
// out step by step and state by state (not as a loop, which the compiler may leave rolled
// up), the N states' words stay in the processor's registers.
template<int N, int i, int... n>
inline void steps(std::uint32_t (&a)[N], std::uint32_t (&b)[N], std::uint32_t (&c)[N],
                  std::uint32_t (&d)[N], const unsigned char *const *p,
                  std::integer_sequence<int, n...> states)
{
    if constexpr (i < 64) {
        (stepOf<i, N, n>(a, b, c, d, p), ...);
        steps<N, i + 1>(a, b, c, d, p, states);
    }
}

// One 64-byte block into each of `N` states.
template<int N>
void compress(std::uint32_t *const *h, const unsigned char *const *p)
{
    std::uint32_t a[N], b[N], c[N], d[N];
    for (int n = 0; n < N; ++n) {
        a[n] = h[n][0];
        b[n] = h[n][1];
        c[n] = h[n][2];
        d[n] = h[n][3];
    }
    steps<N, 0>(a, b, c, d, p, std::make_integer_sequence<int, N>());
    for (int n = 0; n < N; ++n) {
        h[n][0] += a[n];
        h[n][1] += b[n];
        h[n][2] += c[n];
        h[n][3] += d[n];
    }
}

inline const unsigned char *bytesAt(const char *p)
{
    return reinterpret_cast<const unsigned char *>(p);
}

} // namespace

std::size_t Md5Pair::fill(State &s, const char *p, std::size_t n)
{
    if (s.used == 0)
        return 0;
    const std::size_t taken = std::min(n, sizeof s.block - s.used);
    std::memcpy(s.block + s.used, p, taken);
    s.used += taken;
    if (s.used == sizeof s.block) {
        std::uint32_t *const h[1] = {s.h};
        const unsigned char *const b[1] = {s.block};
        compress<1>(h, b);
        s.used = 0;
    }
    return taken;
}

void Md5Pair::add(State &s, QByteArrayView bytes)
{
    const char *p = bytes.data();
    std::size_t n = std::size_t(bytes.size());
    s.length += n;
    const std::size_t taken = fill(s, p, n);
    p += taken;
    n -= taken;
    // The block begun is complete, or the bytes ran out.
    std::uint32_t *const h[1] = {s.h};
    for (; n >= 64; p += 64, n -= 64) {
        const unsigned char *const b[1] = {bytesAt(p)};
        compress<1>(h, b);
    }
    if (n > 0) {
        std::memcpy(s.block, p, n);
        s.used = n;
    }
}

void Md5Pair::addAll(State *const *s, int n, const char *p, std::size_t size)
{
    // Each finishes the block it began; from there on all take whole blocks of the bytes,
    // each from where its blocks begin.
    std::size_t at[3] = {};
    std::uint32_t *h[3] = {};
    for (int i = 0; i < n; ++i) {
        s[i]->length += size;
        at[i] = fill(*s[i], p, size);
        h[i] = s[i]->h;
    }
    const auto whole = [&] {
        for (int i = 0; i < n; ++i) {
            if (size - at[i] < 64)
                return false;
        }
        return true;
    };
    for (; whole(); at[0] += 64, at[1] += 64, at[2] += 64) {
        const unsigned char *const b[3] = {bytesAt(p + at[0]), bytesAt(p + at[1]),
                                           bytesAt(p + at[2])};
        if (n == 3)
            compress<3>(h, b);
        else if (n == 2)
            compress<2>(h, b);
        else
            compress<1>(h, b);
    }
    for (int i = 0; i < n; ++i) {
        State &one = *s[i];
        for (; size - at[i] >= 64; at[i] += 64) {
            const unsigned char *const b[1] = {bytesAt(p + at[i])};
            compress<1>(h + i, b);
        }
        if (size > at[i]) {
            std::memcpy(one.block, p + at[i], size - at[i]);
            one.used = size - at[i];
        }
    }
}

void Md5Pair::alsoDigest(qint64 from, qint64 to, qint64 partAt)
{
    m_thirdFrom = from;
    m_thirdTo = to;
    m_partAt = partAt > from && partAt <= to ? partAt : -1;
}

void Md5Pair::addBoth(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qint64 left = bytes.size();
    // Cut where the third begins, where its part ends and where it ends: between, the
    // third takes the bytes too, or not.
    while (left > 0) {
        qint64 cut = m_taken + left;
        for (const qint64 at : {m_thirdFrom, m_partAt, m_thirdTo}) {
            if (at > m_taken && at < cut)
                cut = at;
        }
        const qint64 size = cut - m_taken;
        const bool third = m_thirdFrom >= 0 && m_taken >= m_thirdFrom && m_taken < m_thirdTo;
        State *states[3] = {&m_first, nullptr, nullptr};
        int n = 1;
        if (m_secondWanted)
            states[n++] = &m_second;
        if (third)
            states[n++] = &m_third;
        addAll(states, n, p, std::size_t(size));
        p += size;
        left -= size;
        m_taken = cut;
        if (third && m_taken == m_partAt) {
            State part = m_third;
            m_part = result(part);
        }
    }
}

QByteArray Md5Pair::third()
{
    if (!m_third.digest.isEmpty())
        return m_third.digest;
    if (m_thirdFrom < 0 || qint64(m_third.length) != m_thirdTo - m_thirdFrom)
        return {};
    return result(m_third);
}

QByteArray Md5Pair::result(State &s)
{
    if (!s.digest.isEmpty())
        return s.digest;
    const std::uint64_t bits = s.length * 8;
    static const char pad[64] = {'\x80'};
    add(s, QByteArrayView(pad, qsizetype(s.used < 56 ? 56 - s.used : 120 - s.used)));
    unsigned char length[8];
    qToLittleEndian<quint64>(bits, length);
    add(s, QByteArrayView(reinterpret_cast<const char *>(length), 8));
    s.digest = QByteArray(16, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint32>(s.h[i], s.digest.data() + 4 * i);
    return s.digest;
}

} // namespace pos::detail
