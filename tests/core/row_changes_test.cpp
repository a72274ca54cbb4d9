#include "core/row_changes.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "support/account_fixture.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

namespace {

using core::RowWrite;

// Tests core::writeChangedColumns, keepTypedChanges and askToReread against an hyk row keyed 'K1'.
// Each table case sets the row, may change it on a second connection, then saves chosen columns
// with the values the editor read and the values typed. It checks the outcome and the row
// afterwards. The other two tests check how typed values are laid over a freshly read row, and
// which outcomes prompt the operator and with what text.
class RowChanges : public testsupport::AccountTest
{
protected:
    // The card's name, disabled flag, amount and issue date; NULL stays a null QVariant.
    QVariantList cardNow()
    {
        // Normalises types so the comparison with the expected lists does not depend on how the
        // driver types each column: text to QString, the flag to int, the amount to double, and
        // the date through db::toDate.
        const QVariantList row =
            conn().firstRow("SELECT xm, sybz, ljje, fkrq FROM hyk WHERE kh = 'K1'");
        if (row.isEmpty())
            return {};
        return {row[0].isNull() ? QVariant() : QVariant(row[0].toString()), row[1].toInt(),
                row[2].toDouble(),
                row[3].isNull() ? QVariant() : QVariant(db::toDate(row[3]))};
    }
};

// An editor's save writes the columns the operator changed, on the condition that each
// still holds what the editor read; what another workstation did meanwhile to any other
// column stays, and a change of a changed column stops the whole save.
TEST_F(RowChanges, WritesWhatChangedWhileItStillHoldsWhatWasRead)
{
    const QDate jan31(2008, 1, 31);
    const QDate feb1(2008, 2, 1);
    const QDate sep9(2009, 9, 9);
    // The cases show the matching rules. A text read as empty matches both NULL and ''. Text
    // compares case-sensitively, so 'abc' against 'ABC' is a change. A stored flag of -1 reads as
    // true. A date read as empty matches only NULL.
    const struct
    {
        const char *what;
        QVariantList start;     // xm, sybz, ljje, fkrq
        const char *meanwhile;  // run on another connection first (nullptr: nothing)
        QStringList columns;
        QVariantList read;
        QVariantList typed;
        RowWrite outcome;
        QVariantList after;  // empty: the row is gone
    } cases[] = {
        {"a text read as empty from NULL", {QVariant(), 0, 0.0, QVariant()}, nullptr,
         {"xm"}, {QString()}, {"张三"}, RowWrite::Written, {"张三", 0, 0.0, QVariant()}},
        {"a text read as empty from an empty one", {"", 0, 0.0, QVariant()}, nullptr,
         {"xm"}, {""}, {"张三"}, RowWrite::Written, {"张三", 0, 0.0, QVariant()}},
        {"a text whose case was changed meanwhile", {"abc", 0, 0.0, QVariant()},
         "UPDATE hyk SET xm = 'ABC'", {"xm"}, {"abc"}, {"x"}, RowWrite::ChangedMeanwhile,
         {"ABC", 0, 0.0, QVariant()}},
        {"a change of case is a change", {"abc", 0, 0.0, QVariant()}, nullptr, {"xm"},
         {"abc"}, {"ABC"}, RowWrite::Written, {"ABC", 0, 0.0, QVariant()}},
        {"a column the operator left alone keeps the change made meanwhile",
         {"abc", 0, 10.0, QVariant()}, "UPDATE hyk SET ljje = 12", {"xm", "ljje"},
         {"abc", 10.0}, {"x", 10.0}, RowWrite::Written, {"x", 0, 12.0, QVariant()}},
        {"one changed column changed meanwhile writes none", {"abc", 0, 10.0, QVariant()},
         "UPDATE hyk SET ljje = 12", {"xm", "ljje"}, {"abc", 10.0}, {"x", 11.0},
         RowWrite::ChangedMeanwhile, {"abc", 0, 12.0, QVariant()}},
        {"a flag stored as -1 reads as on", {"a", -1, 0.0, QVariant()}, nullptr, {"sybz"},
         {true}, {false}, RowWrite::Written, {"a", 0, 0.0, QVariant()}},
        {"a flag set meanwhile", {"a", 0, 0.0, QVariant()}, "UPDATE hyk SET sybz = 1",
         {"sybz"}, {false}, {true}, RowWrite::ChangedMeanwhile, {"a", 1, 0.0, QVariant()}},
        {"an amount with decimals", {"a", 0, 3.5, QVariant()}, nullptr, {"ljje"}, {3.5},
         {3.8}, RowWrite::Written, {"a", 0, 3.8, QVariant()}},
        {"a date", {"a", 0, 0.0, jan31}, nullptr, {"fkrq"}, {jan31}, {feb1},
         RowWrite::Written, {"a", 0, 0.0, feb1}},
        {"a date emptied", {"a", 0, 0.0, jan31}, nullptr, {"fkrq"}, {jan31}, {QDate()},
         RowWrite::Written, {"a", 0, 0.0, QVariant()}},
        {"a date set meanwhile where none was read", {"a", 0, 0.0, QVariant()},
         "UPDATE hyk SET fkrq = '2009-09-09'", {"fkrq"}, {QDate()}, {feb1},
         RowWrite::ChangedMeanwhile, {"a", 0, 0.0, sep9}},
        {"nothing changed writes nothing", {"a", 0, 0.0, QVariant()},
         "UPDATE hyk SET xm = 'c'", {"xm"}, {"a"}, {"a"}, RowWrite::Written,
         {"c", 0, 0.0, QVariant()}},
        {"a row deleted meanwhile", {"a", 0, 0.0, QVariant()}, "DELETE FROM hyk", {"xm"},
         {"a"}, {"b"}, RowWrite::Gone, {}},
    };
    // A second connection of the same account set stands for another workstation making the
    // meanwhile changes.
    const auto other = accountSet().openAnother();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh single row, so the cases do not depend on each other.
        conn().execute("DELETE FROM hyk");
        conn().execute("INSERT INTO hyk (kh, xm, sybz, ljje, fkrq) VALUES ('K1', ?, ?, ?, ?)",
                       c.start);
        if (c.meanwhile)
            other->execute(QString::fromUtf8(c.meanwhile));
        // read and typed line up with columns by position. A column whose typed value equals its
        // read value is neither written nor checked, which is why "nothing changed" keeps the
        // meanwhile 'c' and still reports Written.
        const core::EditedRow row{"hyk", "kh", "K1", c.columns, c.read, c.typed};
        EXPECT_EQ(core::writeChangedColumns(conn(), row), c.outcome);
        EXPECT_EQ(cardNow(), c.after);
    }
}

TEST(RowChangesShown, ReadingAgainKeepsWhatWasTypedOverTheRowAsStoredNow)
{
    const QVariantList read{"a", 1.0, false, QDate(2008, 1, 31)};
    const QVariantList typed{"b", 1.0, false, QDate()};
    const QVariantList fresh{"c", 2.0, true, QDate(2009, 9, 9)};
    // Worked through: xm was typed from 'a' to 'b', so 'b' stays. The number and the flag were
    // left as read, so the fresh 2.0 and true show. The date was emptied, so the empty QDate wins
    // over the fresh one.
    EXPECT_EQ(core::keepTypedChanges(read, typed, fresh),
              QVariantList({"b", 2.0, true, QVariant(QDate())}));
}

TEST(RowChangesShown, TheOperatorIsToldAndAskedWhetherToReadAgain)
{
    testsupport::ScriptedPrompts prompts;
    prompts.answer(true);
    // ChangedMeanwhile asks the question and returns the scripted answer.
    EXPECT_TRUE(core::askToReread(RowWrite::ChangedMeanwhile));
    prompts.answer(false);
    EXPECT_FALSE(core::askToReread(RowWrite::ChangedMeanwhile));
    // Gone only shows a message and returns false; Written shows nothing. The texts recorded are
    // therefore two questions and then the message.
    EXPECT_FALSE(core::askToReread(RowWrite::Gone));
    EXPECT_FALSE(core::askToReread(RowWrite::Written));
    EXPECT_EQ(prompts.texts(), QStringList({core::RowChangedMeanwhileQuestion,
                                            core::RowChangedMeanwhileQuestion,
                                            core::RowGoneMessage}));
}

} // namespace
