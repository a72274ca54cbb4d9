/*
 * Checks the text helpers in core/formats. formatNumber renders a double by a pattern built from
 * '#', '0', ',' and '.'. formatPrice falls back to general format when its pattern is empty, and
 * patternDecimals and roundToPattern take the decimal count from a pattern. The short-date pair
 * writes and reads zero-padded year-month-day text. The number cases are table-driven, so a new
 * pattern needs only a row.
 */
#include "core/formats.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase
{
    double value;
    const char *pattern;
    const char *expected;
};

// Rules shown by the rows: a leading '#' prints nothing for a value that rounds to zero and drops
// the leading zero (0.5 gives ".5"), while '0' keeps it (0.5 gives "0.5"). '#' decimals drop
// trailing zeros, '0' decimals keep them (3.0 with "0.00" gives "3.00"), and a negative that
// rounds to zero prints without a sign. Values such as 2.675 and 1.005 are expected to round up to
// 2.68 and 1.01, and 2.5 with "0" gives "3".
const FormatCase FormatCases[] = {
    // amounts: nothing for zero, no trailing zeros
    {0.0, "#.##", ""},
    {0.004, "#.##", ""},
    {-0.004, "#.##", ""},
    {0.5, "#.##", ".5"},
    {12.0, "#.##", "12"},
    {12.3, "#.##", "12.3"},
    {12.345, "#.##", "12.35"},
    {2.675, "#.##", "2.68"},
    {-3.456, "#.##", "-3.46"},
    {0.1 + 0.2, "#.##", ".3"},
    // the read-back rounding to two decimals: zero shows "0"
    {0.0, "0.##", "0"},
    {0.5, "0.##", "0.5"},
    {2.675, "0.##", "2.68"},
    {1.005, "0.##", "1.01"},
    {-2.675, "0.##", "-2.68"},
    {-0.001, "0.##", "0"},
    {-0.0, "0.##", "0"},
    {100.0, "0.##", "100"},
    {0.1 + 0.2, "0.##", "0.3"},
    // quantities and prices: six decimals
    {0.0, "#.######", ""},
    {1.0 / 3.0, "#.######", ".333333"},
    {1.0000005, "#.######", "1.000001"},
    {3.0000000000000004, "#.######", "3"},
    {-12.5, "#.######", "-12.5"},
    {0.0, "0.######", "0"},
    {1.0 / 3.0, "0.######", "0.333333"},
    {12.5, "0.######", "12.5"},
    {-4e-7, "0.######", "0"},
    {2.0 / 3.0, "0.######", "0.666667"},
    // money with thousands
    {1234.5, "#,##0.00", "1,234.50"},
    {0.0, "#,##0.00", "0.00"},
    {0.5, "#,##0.00", "0.50"},
    {12.0, "#,##0.00", "12.00"},
    {999.995, "#,##0.00", "1,000.00"},
    {100000.0, "#,##0.00", "100,000.00"},
    {1234567.891, "#,##0.00", "1,234,567.89"},
    {-1234.5, "#,##0.00", "-1,234.50"},
    {-0.001, "#,##0.00", "0.00"},
    // fixed decimals and whole numbers
    {3.0, "0.00", "3.00"},
    {2.5, "0", "3"},
    {-0.4, "0", "0"},
    {2.5, "#", "3"},
    {0.0, "#", ""},
    // price formats from DJXS
    {1.23456, "0.###", "1.235"},
    {1.5, "0.#", "1.5"},
    {1.25, "0.#", "1.3"},
    {7.0, "0.####", "7"},
};

TEST(FormatNumber, Patterns)
{
    for (const FormatCase &c : FormatCases) {
        // std::to_string prints six fixed decimals, so the trace for a tiny value such as -4e-7
        // reads -0.000000.
        SCOPED_TRACE(std::string(c.pattern) + " of " + std::to_string(c.value));
        EXPECT_EQ(core::formatNumber(c.value, QString::fromLatin1(c.pattern)),
                  QString::fromLatin1(c.expected));
    }
}

TEST(FormatNumber, PriceFormatAndEmptyPattern)
{
    // A non-empty price pattern is applied like any number pattern, so 3.14159 with "0.##" gives
    // "3.14".
    EXPECT_EQ(core::formatPrice(3.14159, QStringLiteral("0.##")), QStringLiteral("3.14"));
    // Before the first configuration load the price format is empty: general format.
    EXPECT_EQ(core::formatPrice(3.14159, QString()), QStringLiteral("3.14159"));
}

TEST(FormatNumber, RoundToPattern)
{
    // The count is the number of pattern characters after the point, '#' and '0' alike, so
    // "#,##0.00" gives 2 and a pattern with no point gives 0.
    EXPECT_EQ(core::patternDecimals(QStringLiteral("#.##")), 2);
    EXPECT_EQ(core::patternDecimals(QStringLiteral("0.######")), 6);
    EXPECT_EQ(core::patternDecimals(QStringLiteral("#,##0.00")), 2);
    EXPECT_EQ(core::patternDecimals(QStringLiteral("0")), 0);
    // The results are compared with ==, so the rounded double must equal the literal exactly. With
    // an empty pattern the value comes back unrounded.
    EXPECT_EQ(core::roundToPattern(2.675, QStringLiteral("0.##")), 2.68);
    EXPECT_EQ(core::roundToPattern(10.0 / 3.0, QStringLiteral("0.###")), 3.333);
    EXPECT_EQ(core::roundToPattern(10.0 / 3.0, QString()), 10.0 / 3.0);
}

TEST(FormatGeneral, ShortestTextUpTo15Digits)
{
    // The cases show up to 15 significant digits, plain notation from 0.00001 up to below 1E15,
    // and otherwise a capital E with no plus sign or padding. For example, 0.000001 becomes "1E-6"
    // and 1e15 becomes "1E15".
    const std::pair<double, const char *> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {12.0, "12"},
        {-1.5, "-1.5"},
        {2.675, "2.675"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {-2.5e-7, "-2.5E-7"},
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(core::formatGeneral(value), QString::fromLatin1(expected));
    }
}

TEST(ShortDate, WritesAndReadsYearMonthDay)
{
    // Output is zero-padded year-month-day. Parsing returns an invalid QDate for slash-separated
    // text, for an impossible day such as 30 February, and for empty text.
    EXPECT_EQ(core::formatShortDate(QDate(2008, 3, 5)), QStringLiteral("2008-03-05"));
    EXPECT_EQ(core::parseShortDate(QStringLiteral("2008-03-05")), QDate(2008, 3, 5));
    EXPECT_FALSE(core::parseShortDate(QStringLiteral("2008/3/5")).isValid());
    EXPECT_FALSE(core::parseShortDate(QStringLiteral("2008-02-30")).isValid());
    EXPECT_FALSE(core::parseShortDate(QString()).isValid());
}

} // namespace
