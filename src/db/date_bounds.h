#pragma once

#include <QDate>
#include <QString>

namespace db {

// The last day a date column holds. A period ending on it compares its columns with the
// day after (`rq < end + 1`), which no column holds: the dialects bind such a bound as a
// value after every stored date, so that the period takes in everything up to its last day
// and nothing lies after it.
inline bool isPastLastDay(const QDate &date)
{
    return date.isValid() && date > QDate(9999, 12, 31);
}

// A date as ISO text ("yyyy-MM-dd") to compare with stored date texts; a bound past the
// last day is a text after every stored date and time.
inline QString dateBoundText(const QDate &date)
{
    if (isPastLastDay(date))
        return QStringLiteral("9999-12-32");
    const int y = date.year();
    if (!date.isValid() || y < 1)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    // Written digit by digit: a pattern goes through the locale's formatting, which every
    // date bound to a statement paid (a goods ledger's statement binds two to each of its
    // two dozen branches).
    const int m = date.month();
    const int d = date.day();
    const char16_t text[10] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10),
                               char16_t(u'0' + y / 10 % 10), char16_t(u'0' + y % 10),
                               u'-', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10),
                               u'-', char16_t(u'0' + d / 10), char16_t(u'0' + d % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

} // namespace db
