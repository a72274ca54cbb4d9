/*
 * Checks two text helpers. notepadStamp writes a date and time as a starred line, without leading
 * zeros and dropping seconds. notepadFind is an exact, case-sensitive search from a given position
 * that returns -1 when nothing matches.
 */
#include "system/notepad_text.h"

#include <gtest/gtest.h>

namespace {

TEST(NotepadText, StampWritesNumbersWithoutLeadingZeros)
{
    EXPECT_EQ(core::notepadStamp(QDateTime(QDate(2024, 3, 5), QTime(9, 7))),
              QStringLiteral("★★★2024年3月5日  时间为：9时7分★★★"));
    EXPECT_EQ(core::notepadStamp(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("★★★2023年12月31日  时间为：23时59分★★★"));
    EXPECT_EQ(core::notepadStamp(QDateTime(QDate(2024, 1, 1), QTime(0, 0))),
              QStringLiteral("★★★2024年1月1日  时间为：0时0分★★★"));
}

TEST(NotepadText, FindIsExactAndStartsAtTheGivenPlace)
{
    const QString text = QStringLiteral("苹果 Apple 苹果 apple");
    EXPECT_EQ(core::notepadFind(text, QStringLiteral("苹果"), 0), 0);
    // In "苹果 Apple 苹果 apple" the second 苹果 is at 9; starting at 2 skips the first at 0.
    EXPECT_EQ(core::notepadFind(text, QStringLiteral("苹果"), 2), 9);
    EXPECT_EQ(core::notepadFind(text, QStringLiteral("苹果"), 11), -1);
    EXPECT_EQ(core::notepadFind(text, QStringLiteral("apple"), 0), 12);
    // An empty needle finds nothing rather than matching at the start.
    EXPECT_EQ(core::notepadFind(text, QString(), 0), -1);
    EXPECT_EQ(core::notepadFind(text, QStringLiteral("果"), text.size()), -1);
}

} // namespace
