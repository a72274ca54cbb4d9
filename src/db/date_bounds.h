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
    return isPastLastDay(date) ? QStringLiteral("9999-12-32")
                               : date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace db
