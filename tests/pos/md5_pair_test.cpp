#include "pos/exchange/md5_pair.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// Two heads of their own, then bytes both take in pieces of `piece` bytes: each digest is the
// MD5 of its head and the shared bytes, whatever the lengths against MD5's 64-byte blocks.
TEST(Md5Pair, EachDigestIsTheMd5OfItsHeadAndTheBytesBothTake)
{
    struct Case
    {
        qsizetype first, second, shared, piece;
    };
    const Case cases[] = {
        {0, 0, 0, 1},          {0, 0, 3, 1},          {55, 56, 0, 1},
        {56, 55, 9, 4},        {63, 64, 65, 7},       {64, 63, 128, 64},
        {1, 120, 1000, 1000},  {120, 1, 1000, 13},    {200, 199, 4096, 100},
        {17, 1000, 1 << 20, 1 << 16}, {1000, 17, (1 << 20) + 3, 65},
    };
    quint32 seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " " << c.shared << " "
                                        << c.piece);
        const QByteArray first = randomBytes(c.first, seed++);
        const QByteArray second = randomBytes(c.second, seed++);
        const QByteArray shared = randomBytes(c.shared, seed++);
        pos::detail::Md5Pair pair;
        pair.addFirst(first);
        pair.addSecond(second);
        for (qsizetype at = 0; at < shared.size(); at += c.piece)
            pair.addBoth(QByteArrayView(shared).sliced(at, qMin(c.piece, shared.size() - at)));
        EXPECT_EQ(pair.first().toHex(), md5(first + shared).toHex());
        EXPECT_EQ(pair.second().toHex(), md5(second + shared).toHex());
        // Asked again, the same.
        EXPECT_EQ(pair.first(), md5(first + shared));
    }
}

// What only one of them takes after bytes both took goes to that one alone.
TEST(Md5Pair, BytesOfOneAfterTheSharedGoToItAlone)
{
    const QByteArray shared = randomBytes(300, 7), tail = randomBytes(70, 8);
    pos::detail::Md5Pair pair;
    pair.addBoth(shared);
    pair.addSecond(tail);
    EXPECT_EQ(pair.first(), md5(shared));
    EXPECT_EQ(pair.second(), md5(shared + tail));
    EXPECT_EQ(pos::detail::Md5Pair().first().toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
}

// The third digest is the MD5 of its stretch of the shared bytes, and its part that of the
// stretch's first bytes, wherever the stretch and the pieces begin and end; none is had
// before every byte of it was taken.
TEST(Md5Pair, ThirdDigestIsTheMd5OfItsStretchAndItsPartOfTheFirstOfIt)
{
    struct Case
    {
        qsizetype head, from, to, partAt, piece;
    };
    const Case cases[] = {
        {0, 0, 64, 64, 64},        {5, 3, 200, 70, 1},        {63, 61, 61 + 128, 61 + 64, 7},
        {100, 0, 1000, 999, 1000}, {17, 40, 5000, 41, 333},    {1, 1000, 70000, 65536, 4096},
        {64, 1, 300, 300, 65},     {9, 128, 128 + 640, 500, 64},
    };
    quint32 seed = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.head << " " << c.from << " " << c.to << " "
                                        << c.partAt << " " << c.piece);
        const QByteArray head = randomBytes(c.head, seed++);
        const QByteArray shared = randomBytes(c.to + 50, seed++);
        pos::detail::Md5Pair digests;
        digests.alsoDigest(c.from, c.to, c.partAt);
        digests.addFirst(head);
        for (qsizetype at = 0; at < shared.size(); at += c.piece) {
            if (at < c.to) {
                EXPECT_EQ(digests.third(), QByteArray());
            }
            digests.addBoth(QByteArrayView(shared).sliced(at, qMin(c.piece, shared.size() - at)));
        }
        EXPECT_EQ(digests.first().toHex(), md5(head + shared).toHex());
        EXPECT_EQ(digests.second().toHex(), md5(shared).toHex());
        EXPECT_EQ(digests.third().toHex(), md5(shared.mid(c.from, c.to - c.from)).toHex());
        EXPECT_EQ(digests.thirdPart().toHex(), md5(shared.mid(c.from, c.partAt - c.from)).toHex());
    }
}

// Without the second digest the first and the third are what they are beside it, wherever
// the pieces and the third's stretch begin and end; the second is empty.
TEST(Md5Pair, WithoutTheSecondTheOthersAreTheSame)
{
    struct Case
    {
        qsizetype head, from, to, piece;
    };
    const Case cases[] = {
        {0, 0, 0, 1}, {5, 3, 200, 1}, {63, 61, 61 + 128, 7}, {100, 0, 1000, 1000}, {17, 40, 70000, 4096},
    };
    quint32 seed = 200;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.head << " " << c.from << " " << c.to << " " << c.piece);
        const QByteArray head = randomBytes(c.head, seed++);
        const QByteArray shared = randomBytes(c.to + 50, seed++);
        pos::detail::Md5Pair digests;
        digests.leaveSecond();
        if (c.to > c.from)
            digests.alsoDigest(c.from, c.to, c.to);
        digests.addFirst(head);
        digests.addSecond(head);
        for (qsizetype at = 0; at < shared.size(); at += c.piece)
            digests.addBoth(QByteArrayView(shared).sliced(at, qMin(c.piece, shared.size() - at)));
        EXPECT_EQ(digests.first().toHex(), md5(head + shared).toHex());
        EXPECT_EQ(digests.second(), QByteArray());
        if (c.to > c.from) {
            EXPECT_EQ(digests.third().toHex(), md5(shared.mid(c.from, c.to - c.from)).toHex());
        }
    }
}

} // namespace
