#include "db/decimal_rounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace db {

double roundDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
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

} // namespace db
