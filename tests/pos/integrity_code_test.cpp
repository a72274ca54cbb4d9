#include "pos/exchange/integrity_code.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    QByteArray in;
    QByteArray out;
};

TEST(IntegrityCode, EncoderWritesThreeBytesAsFourCharacters)
{
    const Case cases[] = {
        {"", ""},
        {"a", "hB"},
        {"ab", "hJG"},
        {"abc", "hJ2Y"},
        {"abca", "hJ2YhB"},
        {QByteArray(1, '\0'), "AA"},
        {"\xff\xff\xff", "////"},
        {"\x01\x02\x03", "BIwA"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pos::EncodeText64(c.in), c.out) << c.in.toHex().constData();
}

TEST(IntegrityCode, ScramblerKeyMovesOnFromEachByteWritten)
{
    // First byte: 'a' XOR (816 >> 8 = 3); the key then becomes 23017, whose high byte 89
    // scrambles the second 'a'.
    EXPECT_EQ(pos::ScrambleText("aa", 816), QByteArray("b8"));
    EXPECT_EQ(pos::ScrambleText("", 816), QByteArray());
    // A change in the first byte changes every byte after it.
    const QByteArray a = pos::ScrambleText("0123456789", 816);
    const QByteArray b = pos::ScrambleText("1123456789", 816);
    for (int i = 0; i < a.size(); ++i)
        EXPECT_NE(a.at(i), b.at(i)) << i;
}

TEST(IntegrityCode, CodeIsMd5ScrambledAndEncodedIn43Characters)
{
    EXPECT_EQ(pos::Md5Hex("abc"), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    const QByteArray code = pos::integrityCode("<POSDATA></POSDATA>", pos::DefaultIntegrityKey);
    EXPECT_EQ(code.size(), 43);
    EXPECT_EQ(code, pos::ScrambleAndEncode(pos::Md5Hex("<POSDATA></POSDATA>"), 816));
    EXPECT_NE(code, pos::integrityCode("<POSDATA></POSDATA>", 817));
}

// A digest taken a piece at a time, whatever the pieces, is the digest of the whole: the
// reference values of the MD5 definition, and a file's worth cut across the digest's blocks.
TEST(IntegrityCode, Md5OfPiecesIsTheDigestOfTheWhole)
{
    QByteArray large;
    for (int i = 0; i < 300000; ++i)
        large.append(char(i * 7 + i / 251));
    const struct
    {
        QByteArray bytes;
        QByteArray hex;  // empty: compared with the digest of the whole in one piece
        QVector<int> cuts;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", {}},
        {"a", "0cc175b9c0f1b6a831c399e269772661", {0, 1}},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", {3, 3, 7}},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", {55, 56, 63, 64, 65}},
        {large, {}, {1, 63, 64, 1000, 65536, 65537, 299999}},
    };
    for (const auto &c : cases) {
        pos::Md5 md5;
        int from = 0;
        for (const int cut : c.cuts) {
            md5.addData(QByteArrayView(c.bytes).sliced(from, cut - from));
            from = cut;
        }
        md5.addData(QByteArrayView(c.bytes).sliced(from));
        const QByteArray hex = md5.result().toHex();
        EXPECT_EQ(hex, c.hex.isEmpty() ? pos::Md5Hex(c.bytes) : c.hex) << c.bytes.left(20).constData();
        EXPECT_EQ(md5.result().toHex(), hex) << "asked again";
    }
}

} // namespace
