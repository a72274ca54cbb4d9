/*
 * Tests core::roundTo and its amount and quantity wrappers in three ways. A fixed table gives each
 * value the result it must round to. A second check makes sure that negative values which round to
 * nothing come back as positive zero. A sweep over generated values, each with exactly one digit
 * past the kept places, checks the decision digit. Every result is compared with exact equality,
 * so each expected value must be the very double the written decimal makes.
 */
#include "core/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

// One row of a rounding table: name labels a failure through SCOPED_TRACE, and expected is
// compared with == against roundTo(value, decimals).
struct RoundCase
{
    const char *name;
    double value;
    int decimals;
    double expected;
};

// Half away from zero on the decimal form that the value is written as, not on its
// binary expansion (2.675 is 2.67499999... in binary).
const RoundCase RoundCases[] = {
    {"2.675 to 2", 2.675, 2, 2.68},
    {"1.005 to 2", 1.005, 2, 1.01},
    {"-2.675 to 2", -2.675, 2, -2.68},
    {"-1.005 to 2", -1.005, 2, -1.01},
    {"0.1+0.2 to 2", 0.1 + 0.2, 2, 0.3},
    {"cash residue", 500.00000000000006, 2, 500.0},
    {"quantity residue", 3.0000000000000004, 6, 3.0},
    {"quantity 7th digit 5", 1.0000005, 6, 1.000001},
    {"quantity 7th digit 4", 2.1234564, 6, 2.123456},
    {"quantity third", 1.0 / 3.0, 6, 0.333333},
    {"unit cost", 10.0 / 3.0, 6, 3.333333},
    {"tiny quantity", 5e-7, 6, 0.000001},
    {"tiny negative quantity", -5e-7, 6, -0.000001},
    {"below half a place", 4e-7, 6, 0.0},
    {"large amount", 123456789012.345, 2, 123456789012.35},
    {"carry through nines", 99999999.995, 2, 100000000.0},
    {"large negative", -987654321.125, 2, -987654321.13},
    {"half at 0 decimals", 0.5, 0, 1.0},
    {"-half at 0 decimals", -0.5, 0, -1.0},
    {"2.5 not to even", 2.5, 0, 3.0},
    {"already short", 12.3, 2, 12.3},
    {"whole number", 42.0, 6, 42.0},
};

TEST(RoundTo, DecimalHalfAwayFromZero)
{
    for (const RoundCase &c : RoundCases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact, so the result must be the same double the compiler makes of the
        // written literal, not merely close to it.
        EXPECT_EQ(core::roundTo(c.value, c.decimals), c.expected);
    }
}

TEST(RoundTo, NeverGivesNegativeZero)
{
    const RoundCase cases[] = {
        {"-0.001 to 2", -0.001, 2, 0.0},
        {"-0.004999 to 2", -0.004999, 2, 0.0},
        {"-4e-7 to 6", -4e-7, 6, 0.0},
        {"-0.4 to 0", -0.4, 0, 0.0},
        {"negative zero itself", -0.0, 2, 0.0},
    };
    for (const RoundCase &c : cases) {
        SCOPED_TRACE(c.name);
        const double r = core::roundTo(c.value, c.decimals);
        EXPECT_EQ(r, 0.0);
        // -0.0 == 0.0 holds, so the EXPECT_EQ above cannot catch a negative zero; signbit checks
        // the sign on its own.
        EXPECT_FALSE(std::signbit(r));
    }
}

// Every value written with one digit past the places: a 5 rounds away from zero, a 4 down
// and a 6 up, whatever the binary residue of the value or of its scaling (0.285 x 100 is
// 28.499999999999996), for amounts and quantities across their range.
TEST(RoundTo, DecidesOnTheDigitPastThePlaces)
{
    // step spreads the generated values over the range. With step 1 the units run 0 to 99999, with
    // 7919 up to about 7.9e8 units (about 7.9 million at 2 places), and with 104729 up to about
    // 1.05e10 units (about 10472 at 6 places).
    struct Scale
    {
        int decimals;
        double places;  // 10^decimals
        long long step;
    };
    for (const Scale s : {Scale{2, 1e2, 1}, Scale{2, 1e2, 7919}, Scale{6, 1e6, 1},
                          Scale{6, 1e6, 104729}}) {
        // Caps the report at five failures per scale and ends the k loop once five are reached;
        // the inner check keeps counting but prints no more.
        int failures = 0;
        for (long long k = 0; k < 100000 && failures < 5; ++k) {
            const long long units = k * s.step;
            for (const auto &[digit, up] : {std::pair{4, false}, {5, true}, {6, true}}) {
                // Example at 2 places: units 28 and digit 5 give 285 / 1000 = 0.285, and want is
                // 29 / 100 = 0.29, so -0.285 must give -0.29. units * 10 + digit stays below 2^53,
                // so the numerator converts to double exactly.
                const double value = double(units * 10 + digit) / (s.places * 10);
                const double want = double(units + (up ? 1 : 0)) / s.places;
                for (const double sign : {1.0, -1.0}) {
                    const double got = core::roundTo(sign * value, s.decimals);
                    if (got != sign * want && ++failures <= 5)
                        ADD_FAILURE() << sign * value << " to " << s.decimals << ": " << got;
                }
            }
        }
    }
}

TEST(RoundTo, AmountAndQuantityHelpers)
{
    // 0.1 * 3 is 0.30000000000000004, so both wrappers must strip the residue. roundAmount keeps 2
    // places (19.995 gives 20.0) and roundQuantity keeps 6 (1.23456789 gives 1.234568).
    EXPECT_EQ(core::roundAmount(0.1 * 3), 0.3);
    EXPECT_EQ(core::roundAmount(19.995), 20.0);
    EXPECT_EQ(core::roundQuantity(0.1 * 3), 0.3);
    EXPECT_EQ(core::roundQuantity(1.23456789), 1.234568);
}

} // namespace
