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

} // namespace
