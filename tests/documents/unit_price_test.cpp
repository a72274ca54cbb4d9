/*
 * Checks two price helpers. discountedPrice multiplies an old price by a discount and gives the
 * product as its shortest text, or no value when either text does not read as a number.
 * acceptsPriceCharacter lets through only digits, the point and backspace.
 */
#include "documents/unit_price.h"

#include <gtest/gtest.h>

namespace {

TEST(UnitPrice, NewPriceIsOldPriceTimesDiscountInShortestText)
{
    struct Case
    {
        const char *oldPrice;
        const char *discount;
        const char *expected;  // nullptr: not a number
    };
    // Blanks around a number are allowed (" 3 " x 0.3 gives 0.9), and a point with no digits on
    // one side still reads (".5" gives 50, "0." gives 0). Empty text, a lone point or a second
    // point gives no value.
    const Case cases[] = {
        {"100", "0.8", "80"},    {"12.5", "1", "12.5"},   {" 3 ", "0.3", "0.9"},
        {"0", "1", "0"},         {"19.9", "0.85", "16.915"}, {"100", "0.", "0"},
        {"100", ".5", "50"},     {"", "1", nullptr},      {"100", "", nullptr},
        {"100", ".", nullptr},   {"1.2.3", "1", nullptr},
    };
    for (const Case &c : cases) {
        const auto got = documents::discountedPrice(QString::fromLatin1(c.oldPrice),
                                                    QString::fromLatin1(c.discount));
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << c.oldPrice << " x " << c.discount;
            continue;
        }
        // ASSERT ends the test on an empty result, so got-> below is never read from an empty
        // optional.
        ASSERT_TRUE(got.has_value()) << c.oldPrice << " x " << c.discount;
        EXPECT_EQ(got->toStdString(), c.expected);
    }
}

TEST(UnitPrice, EditsTakeDigitsPointAndBackspaceOnly)
{
    for (QChar c : QStringLiteral("0123456789."))
        EXPECT_TRUE(documents::acceptsPriceCharacter(c));
    // 0x08 is the backspace control character, which the editor must let through so that deleting
    // still works.
    EXPECT_TRUE(documents::acceptsPriceCharacter(QChar(0x08)));
    for (QChar c : QStringLiteral("-+eE ,a折"))
        EXPECT_FALSE(documents::acceptsPriceCharacter(c)) << QString(c).toStdString();
}

} // namespace
