/*
 * Builds the dialect object for a backend, checks bound values before they are stored, and reads
 * dates and date-times back from whatever form either backend returns. The date readers first try
 * hand-written readers for the fixed shapes "yyyy-MM-dd" and "HH:mm:ss". Only when those give an
 * invalid result do they fall back to Qt's format parsers. toDate, dateFromText, writtenDate and
 * toDateTime all start from plainDate, and requireStorable leans on isStorableText for text and
 * std::isfinite for floating values.
 */
#include "db/dialect.h"

#include "db/db_error.h"
#include "db/postgres_dialect.h"
#include "db/sqlite_dialect.h"

#include <cmath>

namespace db {

std::unique_ptr<Dialect> makeDialect(Backend backend)
{
    switch (backend) {
    case Backend::Sqlite:
        return std::make_unique<SqliteDialect>();
    case Backend::Postgres:
        return std::make_unique<PostgresDialect>();
    }
    // Reached only for a value outside the two enumerators, such as a cast integer; the caller
    // then gets a null pointer.
    return nullptr;
}

bool isStorableText(const QString &text)
{
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0)
            return false;
        // A high surrogate must be followed at once by a low one, and the pair is stepped over
        // together; a high unit at the end of the text or before a plain character fails.
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

void requireStorable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(value.toDouble()))
            throw DbError(QStringLiteral("数值无效或超出范围：%1").arg(value.toDouble()));
        break;
    case QMetaType::QString:
        // Reads the held QString in place rather than converting through toString.
        if (!isStorableText(*static_cast<const QString *>(value.constData())))
            throw DbError(QStringLiteral("文本含有不能保存的字符。"));
        break;
    default:
        break;
    }
}

namespace {

// Reads `count` ASCII digits at `at` of a QString or a Latin-1 text; -1 when one of them is
// not a digit.
template<typename Text>
int digitsAt(const Text &s, int at, int count)
{
    int n = 0;
    for (int i = at; i < at + count; ++i) {
        const char16_t c = char16_t(s[i].unicode());
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + int(c - u'0');
    }
    return n;
}

// "yyyy-MM-dd" at the start of `s`, read by hand: a ledger reads a date per line, and the
// format-string parser costs more than the rest of the line. Anything else is left to the
// parser (an invalid date from here means "not this shape").
template<typename Text>
QDate plainDate(const Text &s)
{
    // The length test comes first so that the reads at positions 4 and 7, and the digit reads
    // after them, stay in range; characters after position 9 are ignored.
    if (s.size() < 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-'))
        return {};
    const int y = digitsAt(s, 0, 4);
    const int m = digitsAt(s, 5, 2);
    const int d = digitsAt(s, 8, 2);
    // A year of 0000 is refused here, while month and day are left to QDate, which gives an
    // invalid date for e.g. 2024-13-01 or 2024-02-30, so callers fall back to the parser.
    if (y <= 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

// "HH:mm:ss" at `at`, by hand like plainDate.
QTime plainTime(const QString &s, int at)
{
    if (s.size() < at + 8 || s.at(at + 2) != QLatin1Char(':') || s.at(at + 5) != QLatin1Char(':'))
        return {};
    const int h = digitsAt(s, at, 2);
    const int m = digitsAt(s, at + 3, 2);
    const int sec = digitsAt(s, at + 6, 2);
    if (h < 0 || m < 0 || sec < 0)
        return {};
    // QTime gives an invalid time for e.g. 24:00:00 or 12:60:00, which makes toDateTime try the
    // format parsers.
    return QTime(h, m, sec);
}

} // namespace

QDate toDate(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default: {
        // Text such as "2024-03-05 10:00:00" passes plainDate on its first ten characters; only
        // when that fails does the format parser see those ten.
        const QString s = v.toString();
        const QDate quick = plainDate(s);
        if (quick.isValid())
            return quick;
        return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    }
    }
}

QDate dateFromText(QLatin1StringView text)
{
    const QDate quick = plainDate(text);
    if (quick.isValid())
        return quick;
    // The fallback goes through toDate, which tries plainDate once more before the format parser.
    return toDate(QVariant(QString(text)));
}

QDate writtenDate(QStringView text)
{
    // Exactly ten characters, so "2024-03-05x" is refused although plainDate alone would accept
    // its start.
    return text.size() == 10 ? plainDate(text) : QDate();
}

QDateTime toDateTime(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    default: {
        const QString s = v.toString();
        if (s.size() == 10) {
            const QDate quick = plainDate(s);
            if (quick.isValid())
                return QDateTime(quick, QTime(0, 0));
        }
        // Up to ten characters that are not a plain date go to the parser; e.g. an empty or
        // shorter text gives an invalid date and so an invalid QDateTime.
        if (s.size() <= 10)
            return QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        // A space at position 10 marks "yyyy-MM-dd HH:mm:ss"; anything after the seconds, such as
        // fractions, is ignored on this path.
        if (s.size() >= 19 && s.at(10) == QLatin1Char(' ')) {
            const QDate date = plainDate(s);
            const QTime time = plainTime(s, 11);
            if (date.isValid() && time.isValid())
                return QDateTime(date, time);
        }
        // The parsers see at most 19 characters, so "2024-03-05T10:00:00+08:00" parses on the ISO
        // try with its offset dropped.
        QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s.left(19), Qt::ISODate);
        return dt;
    }
    }
}

} // namespace db
