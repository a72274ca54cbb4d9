#include "db/date_bounds.h"
#include "db/dialect.h"

#include <gtest/gtest.h>

namespace {

// The dates a database hands back as text are read as the "yyyy-MM-dd" and
// "yyyy-MM-dd HH:mm:ss" patterns read them: the quick reading of the common shapes must not
// change a single answer, whether the text is valid, invalid, short, empty or odd.
TEST(DateReading, AgreesWithThePatternParser)
{
    const char *texts[] = {
        "2024-01-05", "2024-12-31", "2024-02-29", "2023-02-29", "2024-02-30", "2024-13-01",
        "2024-00-10", "2024-01-00", "2024-1-5", "2024-01-5", "24-01-05", "0000-01-01",
        "0001-01-01", "9999-12-31", "2024/01/05", "2024-01-05T10:20:30", "2024-01-05 10:20:30",
        "2024-01-05 23:59:59", "2024-01-05 24:00:00", "2024-01-05 10:60:00",
        "2024-01-05 10:20:61", "2024-01-05 10:20:30.250", "2024-01-05 1:20:30",
        "2024-01-05 10:20", "2024-01-05 10:2a:30", "2024-0a-05", "abcd-ef-gh", "",
        " 2024-01-05", "2024-01-05 ", "２０２４-01-05", "2024-01-05xyz"};
    for (const char *t : texts) {
        const QString s = QString::fromUtf8(t);
        SCOPED_TRACE(t);
        EXPECT_EQ(db::toDate(s), QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")));
        QDateTime expected;
        if (s.size() <= 10) {
            expected = QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        } else {
            expected = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!expected.isValid())
                expected = QDateTime::fromString(s.left(19), Qt::ISODate);
        }
        EXPECT_EQ(db::toDateTime(s), expected);
        EXPECT_EQ(db::toDateTime(s).isValid(), expected.isValid());
    }
    EXPECT_FALSE(db::toDate(QVariant()).isValid());
    EXPECT_FALSE(db::toDateTime(QVariant()).isValid());
}

// A date bound to a statement is written as the "yyyy-MM-dd" pattern writes it, whatever
// its year's digits; a bound past the last day stays after every stored date.
TEST(DateReading, BoundDatesAreWrittenAsThePatternWritesThem)
{
    const QDate dates[] = {{1, 1, 1},     {9, 9, 9},       {99, 10, 31},   {999, 12, 1},
                           {1000, 1, 1},  {2024, 2, 29},   {2024, 12, 31}, {2025, 10, 9},
                           {9999, 12, 31}, {-5, 3, 4},     QDate()};
    for (const QDate &d : dates) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(db::dateBoundText(d), d.toString(QStringLiteral("yyyy-MM-dd")));
    }
    EXPECT_EQ(db::dateBoundText(QDate(10000, 1, 1)), QStringLiteral("9999-12-32"));
}

} // namespace
