/*
 * Rounds and range-checks numbers before they are stored. roundTo refuses values that are not
 * finite. roundAmount and roundQuantity first round, then test the rounded result against the
 * column limit.
 */
#include "core/numeric.h"

#include "db/decimal_rounding.h"

#include <cmath>

namespace core {

InvalidNumber::InvalidNumber(double value)
    : db::DbError(QStringLiteral("数值无效或超出范围：%1").arg(value, 0, 'g', 17))
{}

double roundTo(double value, int decimals)
{
    if (!std::isfinite(value))
        throw InvalidNumber(value);
    return db::roundDecimal(value, decimals);
}

bool fitsAmount(double value)
{
    return std::isfinite(value) && std::fabs(value) < AmountLimit;
}

bool fitsQuantity(double value)
{
    return std::isfinite(value) && std::fabs(value) < QuantityLimit;
}

double roundAmount(double value)
{
    const double r = roundTo(value, AmountDecimals);
    // The limit is tested after rounding, so a value just under the limit that rounds up to it is
    // refused. The exception carries the unrounded value.
    if (!fitsAmount(r))
        throw InvalidNumber(value);
    return r;
}

double roundQuantity(double value)
{
    const double r = roundTo(value, QuantityDecimals);
    if (!fitsQuantity(r))
        throw InvalidNumber(value);
    return r;
}

} // namespace core
