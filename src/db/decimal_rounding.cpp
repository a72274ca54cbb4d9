#include "db/decimal_rounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace db {

namespace {

// The answer without the text where the digit past the places decides clearly: the scaled
// magnitude is off from the decimal form by at most |scaled| x 3.4e-16 (half an ulp of the
// value, half an ulp of the product), so away from a half by more than that the rounded
// whole number n is the one the decimal form gives, and n / 10^decimals, divided exactly
// once, is the double that the rounded text reads back as. Statistics round hundreds of
// thousands of sums per run, and the text costs some 300 ns a value.
bool roundQuickly(double value, int decimals, double &out)
{
    static constexpr double Scales[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (decimals > 8)
        return false;
    const double scale = Scales[decimals];
    const double scaled = std::fabs(value) * scale;
    if (!(scaled < 1e15))
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= scaled * 1e-15 + 1e-9)
        return false;  // at or near a half: the text decides
    const double n = fraction < 0.5 ? whole : whole + 1;
    const double r = n / scale;
    out = n == 0 ? 0.0 : (value < 0 ? -r : r);
    return true;
}

} // namespace

double roundDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    if (decimals < 0)
        return value;
    if (value == 0.0)
        return 0.0;  // never a negative zero
    double quick;
    if (roundQuickly(value, decimals, quick))
        return quick;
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

} // namespace db
