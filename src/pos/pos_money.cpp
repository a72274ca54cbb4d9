/*
 * Converts yuan amounts given as doubles into Money, whole units of 1/10000 yuan, and back, and
 * rounds, scales, parses and formats them. moneyOf rounds the double to four decimals before
 * scaling, and scaleMoney returns to yuan and goes through moneyOf, so both share one rounding
 * path.
 */
#include "pos/pos_money.h"

#include "core/formats.h"
#include "core/numeric.h"

#include <cmath>

namespace pos {

namespace {

constexpr double MaxYuan = 1e14;

Money roundHalfAway(long double scaled)
{
    // Negative values are mirrored so that halves move away from zero: -2.5 gives -3 and 2.5 gives
    // 3.
    return Money(scaled < 0 ? -std::floor(-scaled + 0.5L) : std::floor(scaled + 0.5L));
}

} // namespace

Money moneyOf(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > MaxYuan)
        return 0;
    // Through the shortest decimal form: 2.00005 is meant as written, not as its binary.
    return roundHalfAway((long double)core::roundTo(value, 4) * MoneyScale);
}

double toYuan(Money value)
{
    return double(value) / MoneyScale;
}

Money roundToCent(Money value)
{
    const Money cent = MoneyScale / 100;
    // The remainder keeps the sign of value. For -56715, rest is -15, and since -15 > -50 the
    // result stays -56700. For 56750, rest is 50, which reaches 50, so the result is 56800.
    const Money rest = value % cent;
    Money result = value - rest;
    if (rest >= cent / 2)
        result += cent;
    else if (rest <= -cent / 2)
        result -= cent;
    return result;
}

Money scaleMoney(Money value, double factor)
{
    if (!std::isfinite(factor))
        return 0;
    // Through the decimal product, so that 0.9 x 3.3 is 2.97 and not 2.9699999.
    return moneyOf(core::roundTo((long double)value * factor / MoneyScale, 8));
}

bool parseWholeNumber(const QString &text, qint64 *value)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return false;
    *value = v;
    return true;
}

QString moneyText(Money value)
{
    return core::formatNumber(toYuan(value), core::FormatMoney);
}

} // namespace pos
