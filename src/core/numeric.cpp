#include "core/numeric.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace core {

InvalidNumber::InvalidNumber(double value)
    : db::DbError(QStringLiteral("数值无效或超出范围：%1").arg(value, 0, 'g', 17))
{}

double roundTo(double value, int decimals)
{
    if (!std::isfinite(value))
        throw InvalidNumber(value);
    if (decimals < 0)
        return value;
    if (value == 0.0)
        return 0.0;  // never a negative zero
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return value;
    std::string s(buf, res.ptr);
    const bool negative = !s.empty() && s.front() == '-';
    if (negative)
        s.erase(0, 1);
    const auto dot = s.find('.');
    const std::string intPart = dot == std::string::npos ? s : s.substr(0, dot);
    const std::string fracPart = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    if (static_cast<int>(fracPart.size()) <= decimals)
        return value;

    std::string digits = intPart + fracPart.substr(0, decimals);
    if (fracPart[decimals] >= '5') {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        if (i >= 0)
            ++digits[i];
        else
            digits.insert(digits.begin(), '1');
    }
    const std::size_t intLen = digits.size() - decimals;
    std::string out = digits.substr(0, intLen);
    if (decimals > 0)
        out += '.' + digits.substr(intLen);
    const double r = std::strtod(out.c_str(), nullptr);
    if (r == 0.0)
        return 0.0;
    return negative ? -r : r;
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
