#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace core {

// The system's short date format. Every period text handed between windows
// (Param1/Param2, the date texts of the date dialogs) is written in it, and the SQL those
// texts end up in expects year-month-day with hyphens, so the two agree.
inline const QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");

QString formatShortDate(const QDate &date);
// A text in ShortDateFormat as a date; an invalid QDate when it does not read as one.
QDate parseShortDate(const QString &text);

// A date as an operator types it into a date box or cell: "2020-01-05", "2020-1-5",
// "2020/1/5", "2020.1.5", "2020年1月5日", "20200105", and the day first with dots
// ("5.1.2020"). A null QDate for empty text, for another form (a slashed day first such as
// "5/1/2020" could as well be month first) and for a day that does not exist.
QDate parseTypedDate(const QString &text);

// A number as an operator types it into a box or a cell: blanks around it are allowed and
// an empty text reads 0; otherwise a plain decimal with '.' as its point ("12", "-3.5",
// ".5", "7."). Anything else is no number (nullopt), never a part of the text: a comma
// (whether it groups thousands or marks decimals cannot be told), letters, an exponent,
// "inf".
std::optional<double> parseTypedNumber(const QString &text);
// What the operator is told of a typed text that is no number.
inline const QString NotANumberMessage = QStringLiteral("请输入数字。");

// Display patterns of numbers.
inline const QString FormatAmount = QStringLiteral("#.##");         // 0 shows empty
inline const QString FormatQuantity = QStringLiteral("#.######");   // 0 shows empty
inline const QString FormatRound2 = QStringLiteral("0.##");         // 0 shows "0"
inline const QString FormatRound6 = QStringLiteral("0.######");     // 0 shows "0"
inline const QString FormatMoney = QStringLiteral("#,##0.00");      // 1234.5 shows "1,234.50"

// Writes `value` as the pattern shows it. A pattern is made of digit places and at most
// one decimal point:
//   '0'  a digit that is always shown (padded with 0),
//   '#'  a digit shown only when significant,
//   '.'  the decimal point; the places after it give the decimals (rounded half away from
//        zero), and trailing zeros beyond the last '0' place are dropped,
//   ','  anywhere before the point: group the whole digits by thousands.
// So "#.##" shows 0 as "" and 0.5 as ".5", "0.##" shows 0 as "0" and 2.675 as "2.68".
// A value that rounds to zero never shows a minus sign. Other characters are ignored.
// An empty pattern gives the general format (formatGeneral).
QString formatNumber(double value, const QString &pattern);

// The decimals a pattern rounds to: the digit places after its decimal point.
int patternDecimals(const QString &pattern);
// `value` rounded as formatNumber(value, pattern) would show it and read back
// (e.g. "0.##" rounds to 2 decimals); an empty pattern leaves the value as it is.
double roundToPattern(double value, const QString &pattern);

// The general format of a float: the shortest text with at most 15 significant digits,
// without trailing zeros and with a point only when needed ("0.3", "12", "-1.5").
// Values below 0.00001 in magnitude or with more than 15 whole digits are written in
// scientific form ("1E-6", "1.5E20").
QString formatGeneral(double value);

// A unit price as the price format (PriceFormat, from DJXS) shows it.
inline QString formatPrice(double value, const QString &priceFormat)
{
    return formatNumber(value, priceFormat);
}

} // namespace core
