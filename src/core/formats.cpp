/*
 * Formats and reads the numbers and dates operators see. formatNumber reads a display pattern into
 * a Pattern and rounds the value to the pattern's decimals. It then takes the value's exact
 * decimal digits, trims and pads the fraction and the whole part to the pattern's places, and
 * groups thousands if asked. An empty pattern or a non-finite value goes to formatGeneral instead.
 * The date and number readers accept only whole, anchored forms, so a text that reads only in part
 * never gives a value.
 */
#include "core/formats.h"

#include "core/numeric.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace core {

namespace {

// Digit places read from a display pattern: "#,##0.00" gives minWholeDigits 1, minDecimals 2,
// maxDecimals 2 and thousands true.
struct Pattern
{
    int minWholeDigits = 0;   // '0' places before the point
    int minDecimals = 0;      // places after the point up to the last '0'
    int maxDecimals = 0;      // all places after the point
    bool thousands = false;   // a ',' before the point
};

// Only the first '.' counts; a later '.', a ',' after the point and any other character are passed
// over. A '#' before the first whole '0' adds nothing, so "#.##" has no whole places.
Pattern parsePattern(const QString &pattern)
{
    Pattern p;
    bool afterPoint = false;
    int places = 0;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            p.thousands = true;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++places;
                p.maxDecimals = places;
                if (c == QLatin1Char('0'))
                    p.minDecimals = places;
            } else if (c == QLatin1Char('0') || p.minWholeDigits > 0) {
                // A '#' after the first whole '0' is a shown digit as well.
                ++p.minWholeDigits;
            }
        }
    }
    return p;
}

// The value's shortest exact decimal form, without sign: whole and fraction digits.
void decimalDigits(double value, std::string &whole, std::string &fraction)
{
    char buf[512];
    // With no precision, fixed to_chars writes the shortest digits that read back as the same
    // double (0.1 as "0.1"); on failure the text is empty and both parts stay empty.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::fixed);
    const std::string s(buf, res.ec == std::errc() ? res.ptr : buf);
    const auto dot = s.find('.');
    whole = dot == std::string::npos ? s : s.substr(0, dot);
    fraction = dot == std::string::npos ? std::string() : s.substr(dot + 1);
}

QString groupThousands(const std::string &digits)
{
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes before a digit whenever the digits left, that one included, are a multiple
        // of three: "1234" gets one before the '2', "123" gets none.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += QLatin1Char(digits[i]);
    }
    return out;
}

} // namespace

QString formatShortDate(const QDate &date)
{
    return date.toString(ShortDateFormat);
}

QDate parseShortDate(const QString &text)
{
    return QDate::fromString(text.trimmed(), ShortDateFormat);
}

QDate parseTypedDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression yearFirst[] = {
        QRegularExpression(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$")),
        QRegularExpression(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$")),
        QRegularExpression(QStringLiteral("^(\\d{4})年(\\d{1,2})月(\\d{1,2})日?$")),
    };
    static const QRegularExpression dayFirst(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    int year = 0;
    int month = 0;
    int day = 0;
    // The dotted day-first form is tried first; its leading group has one or two digits, so
    // "2020.1.5" cannot match it and falls through to the year-first forms.
    if (const QRegularExpressionMatch m = dayFirst.match(t); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
    } else {
        for (const QRegularExpression &form : yearFirst) {
            const QRegularExpressionMatch m = form.match(t);
            if (!m.hasMatch())
                continue;
            year = m.captured(1).toInt();
            month = m.captured(2).toInt();
            day = m.captured(3).toInt();
            break;
        }
    }
    // When no form matched, the fields are 0/0/0, an invalid date; the year floor also turns away
    // a four-digit year such as "0999", which QDate would accept.
    const QDate d(year, month, day);
    return d.isValid() && d.year() >= 1000 ? d : QDate();
}

std::optional<double> parseTypedNumber(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    // "-.5" and "7." pass the pattern; a lone "." or "-" and a leading '+' do not.
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString formatNumber(double value, const QString &pattern)
{
    if (pattern.isEmpty())
        return formatGeneral(value);
    if (!std::isfinite(value))
        return formatGeneral(value);

    const Pattern p = parsePattern(pattern);
    const double rounded = roundTo(value, p.maxDecimals);

    std::string whole;
    std::string fraction;
    decimalDigits(rounded, whole, fraction);
    if (static_cast<int>(fraction.size()) > p.maxDecimals)
        fraction.resize(p.maxDecimals); // roundTo already gave at most that many
    // Trims down to, then pads up to, the '0' places after the point: with "0.0#", 3 shows "3.0"
    // and 3.25 shows "3.25".
    while (static_cast<int>(fraction.size()) > p.minDecimals && !fraction.empty()
           && fraction.back() == '0')
        fraction.pop_back();
    while (static_cast<int>(fraction.size()) < p.minDecimals)
        fraction += '0';

    // Whole digits: drop leading zeros, then pad to the shown places.
    const auto firstNonZero = whole.find_first_not_of('0');
    // Dropping every leading zero lets a zero whole part vanish under "#.##" (0.5 shows ".5"),
    // while "0.##" pads it back to "0".
    whole = firstNonZero == std::string::npos ? std::string() : whole.substr(firstNonZero);
    while (static_cast<int>(whole.size()) < p.minWholeDigits)
        whole.insert(whole.begin(), '0');

    QString out = p.thousands ? groupThousands(whole) : QString::fromLatin1(whole.c_str());
    if (!fraction.empty())
        out += QLatin1Char('.') + QString::fromLatin1(fraction.c_str());

    // The sign comes from the value but is shown only when the rounded value is not zero, so
    // -0.001 under "0.##" shows "0".
    const bool isZero = rounded == 0.0;
    if (std::signbit(value) && !isZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

int patternDecimals(const QString &pattern)
{
    return parsePattern(pattern).maxDecimals;
}

double roundToPattern(double value, const QString &pattern)
{
    if (pattern.isEmpty())
        return value;
    return roundTo(value, patternDecimals(pattern));
}

QString formatGeneral(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0.0)
        return QStringLiteral("0");

    // Fifteen significant digits: d.dddddddddddddde[+-]xx
    char buf[64];
    // "%.14e" rounds to 15 significant digits: 1234.5 gives "1.23450000000000e+03", so digits
    // becomes "12345" once the trailing zeros go, and the exponent is 3.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    const std::string s(buf);
    const auto e = s.find('e');
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    const int exponent = std::stoi(s.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    // Exponents -5 to 14 are written plainly: with exponent 3, wholeLen is 4 and "12345" splits
    // into "1234.5"; with -4, 0.00012 becomes "0." + "000" + "12".
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            const std::size_t wholeLen = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= wholeLen) {
                out = digits + std::string(wholeLen - digits.size(), '0');
            } else {
                out = digits.substr(0, wholeLen) + '.' + digits.substr(wholeLen);
            }
        } else {
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        // Outside that range one digit goes before the point, and the exponent follows 'E' with no
        // plus sign or padding.
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        out += 'E' + std::to_string(exponent);
    }
    if (value < 0)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.c_str());
}

} // namespace core
