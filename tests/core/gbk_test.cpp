/*
 * Checks core::toGbk and core::fromGbk, which convert between QString and GBK bytes. ASCII passes
 * through byte for byte, each Chinese character takes two bytes, text round-trips unchanged, and a
 * character GBK cannot hold is written as '?'.
 */
#include "core/gbk.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

TEST(Gbk, CodecIsAvailable)
{
    // The fallback to GB18030 exists only for a Qt without ICU; this build should have GBK.
    EXPECT_TRUE(QStringDecoder("GBK").isValid());
}

TEST(Gbk, KnownBytes)
{
    EXPECT_EQ(core::toGbk(QStringLiteral("中")), QByteArray::fromHex("d6d0"));
    EXPECT_EQ(core::toGbk(QStringLiteral("中文")), QByteArray::fromHex("d6d0cec4"));
    EXPECT_EQ(core::toGbk(QStringLiteral("￥")), QByteArray::fromHex("a3a4"));
    EXPECT_EQ(core::fromGbk(QByteArray::fromHex("cffacadbb5a5")), QStringLiteral("销售单"));
}

TEST(Gbk, RoundTrips)
{
    const QString texts[] = {
        QStringLiteral("plain ASCII 0123 ~!@#"),
        QStringLiteral("进销存"),
        QStringLiteral("合计：1,234.50元（含税）"),
        QStringLiteral("商品SP00001 数量 3.5 单价 ￥12.80\r\n"),
        QString(),
    };
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        // The list includes an empty QString, so converting nothing and back must give a string
        // equal to it.
        EXPECT_EQ(core::fromGbk(core::toGbk(t)), t);
    }
}

TEST(Gbk, AsciiBytesUnchangedAndChineseTwoBytes)
{
    EXPECT_EQ(core::toGbk(QStringLiteral("ABC xyz 09")), QByteArrayLiteral("ABC xyz 09"));
    // Three Chinese characters at two bytes each plus one ASCII byte give 7.
    EXPECT_EQ(core::toGbk(QStringLiteral("收款单A")).size(), 7);
}

TEST(Gbk, CharacterOutsideGbkBecomesQuestionMark)
{
    // The character between a and b that GBK lacks comes out as a single '?', and the ASCII on
    // either side is untouched.
    EXPECT_EQ(core::toGbk(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), QByteArrayLiteral("a?b"));
}

} // namespace
