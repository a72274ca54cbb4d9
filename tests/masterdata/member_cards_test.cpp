/*
 * Exercises the member card store against a test account. It covers the validity date a new card
 * gets and the order in which the save checks refuse a card. It covers the 停用 and 清除消费 buttons and
 * the editor save, each of which writes only while the row still holds what was read. It also
 * covers the refusal to delete a card that a document names, and lookups that read quotes and
 * wildcard signs as plain characters. Cards enter the database through the store's own Add save,
 * and a second connection from accountSet acts as the other workstation.
 */
#include "masterdata/master_texts.h"
#include "masterdata/member_cards.h"
#include "support/account_fixture.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

using masterdata::EditorMode;
using masterdata::MemberCard;
using masterdata::MemberCardStore;
namespace texts = masterdata::texts;

// Builds a card issued on 2024-01-15 with a fixed identity number, so every check passes unless a
// test blanks a field or reuses a number.
MemberCard card(const QString &number, const QString &name = QStringLiteral("张三"))
{
    MemberCard c = masterdata::newMemberCard(QDate(2024, 1, 15));
    c.kh = number;
    c.xm = name;
    c.zjhm = QStringLiteral("110101199001011234");
    return c;
}

class MemberCards : public testsupport::AccountTest
{
protected:
    // The refusal message is streamed only when the assertion fails, so the dereference is reached
    // only when a refusal is present.
    void add(const MemberCard &c)
    {
        MemberCardStore store(conn());
        const auto r = store.save(EditorMode::Add, c, {});
        ASSERT_FALSE(r.refusal) << r.refusal->message.toStdString();
    }
};

TEST(MemberCardValidity, ValidFor365DaysFromIssue)
{
    // 2024 has a 29 February: 365 days are one day short of the calendar year.
    const MemberCard c = masterdata::newMemberCard(QDate(2024, 1, 15));
    EXPECT_EQ(c.fkrq, QDate(2024, 1, 15));
    EXPECT_EQ(c.yxrq, QDate(2025, 1, 14));
    // The validity date is the issue date plus 365 days: 2023-03-01 gives 2024-02-29, because the
    // year in between holds the leap day.
    EXPECT_EQ(masterdata::newMemberCard(QDate(2023, 3, 1)).yxrq, QDate(2024, 2, 29));
}

// Each case fails several checks at once, so the refusal it gets shows which check runs first. An
// empty number comes before everything else, a blank name before a missing identity number, and
// that before a missing issue date. A trailing blank does not make a taken number new.
TEST_F(MemberCards, ChecksRunInTheirOrder)
{
    add(card(QStringLiteral("8001")));
    add(card(QStringLiteral("8002")));
    MemberCardStore store(conn());

    MemberCard blankAll;
    // A name of only a space is refused as missing.
    MemberCard noName = card(QStringLiteral("9001"), QStringLiteral(" "));
    noName.zjhm.clear();
    MemberCard noId = card(QStringLiteral("9001"));
    noId.zjhm = QStringLiteral("  ");
    noId.fkrq = QDate();
    MemberCard noIssue = card(QStringLiteral("8001"));
    noIssue.fkrq = QDate();
    noIssue.yxrq = QDate();
    MemberCard noValid = card(QStringLiteral("8001"));
    noValid.yxrq = QDate();
    MemberCard validBeforeIssue = card(QStringLiteral("9001"));
    validBeforeIssue.yxrq = QDate(2020, 1, 1);

    const struct
    {
        const char *label;
        EditorMode mode;
        MemberCard c;
        const char *oldNumber;
        QString message;
        const char *field;
    } cases[] = {
        {"all empty", EditorMode::Add, blankAll, "", texts::CardNumberMissing, "kh"},
        {"name", EditorMode::Add, noName, "", texts::PersonNameMissing, "xm"},
        {"id number", EditorMode::Add, noId, "", texts::IdNumberMissing, "zjhm"},
        // the dates are tested before the number's uniqueness
        {"issue date", EditorMode::Add, noIssue, "", texts::IssueDateMissing, "fkrq"},
        {"valid date", EditorMode::Add, noValid, "", texts::ValidDateMissing, "yxrq"},
        {"taken", EditorMode::Add, card(QStringLiteral("8001")), "", texts::CardNumberTaken, "kh"},
        {"taken, other case and blanks", EditorMode::Add, card(QStringLiteral("8001 ")), "",
         texts::CardNumberTaken, "kh"},
        {"dates not compared", EditorMode::Add, validBeforeIssue, "", {}, ""},
        {"own number", EditorMode::Edit, card(QStringLiteral("8001")), "8001", {}, ""},
        {"another card's", EditorMode::Edit, card(QStringLiteral("8002")), "8001",
         texts::CardNumberTaken, "kh"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The old number is the card's number before the edit, and Add cases pass an empty one. In
        // Edit mode a card keeping its own number is not a duplicate of itself, but moving to
        // another card's number is.
        const auto refusal = store.check(c.mode, c.c, QString::fromLatin1(c.oldNumber));
        // An empty expected message marks a case that must pass every check.
        if (c.message.isEmpty()) {
            EXPECT_FALSE(refusal);
        } else {
            // Stops the case before the refusal is dereferenced when none came back.
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message, c.message);
            EXPECT_EQ(refusal->field, QString::fromLatin1(c.field));
        }
    }
}

// The list's copy is read before a sale posts to the card, so each button below works from a stale
// row and must still leave the sale's columns as the sale wrote them.
TEST_F(MemberCards, OneFieldButtonsLeaveWhatASaleWroteMeanwhile)
{
    add(card(QStringLiteral("8001")));
    MemberCardStore store(conn());
    const MemberCard shown = *store.read(QStringLiteral("8001"));

    // A sale posts to the card after the list read it.
    conn().execute(QStringLiteral("update hyk set ljje = 300, scje = 100, scrq = ? where kh "
                                  "= '8001'"),
                   {QDate(2024, 2, 1)});

    EXPECT_EQ(store.setDisabled(shown, !shown.sybz), core::RowWrite::Written);
    MemberCard now = *store.read(QStringLiteral("8001"));
    EXPECT_TRUE(now.sybz);
    EXPECT_EQ(now.ljje, 300);
    EXPECT_EQ(now.scje, 100);
    EXPECT_EQ(now.scrq, QDate(2024, 2, 1));

    // The editor writes its own columns only.
    const MemberCard opened = now;
    MemberCard edited = opened;
    edited.dh = QStringLiteral("021-1234");
    edited.sybz = true;
    // The editor writes only what differs from the opened copy, here the phone number; opened
    // already holds the sale's columns and the disabled flag.
    ASSERT_FALSE(store.save(EditorMode::Edit, edited, opened).refusal);
    now = *store.read(QStringLiteral("8001"));
    EXPECT_EQ(now.dh, QStringLiteral("021-1234"));
    EXPECT_EQ(now.ljje, 300);

    conn().execute(QStringLiteral("update hyk set xm = '李四' where kh = '8001'"));
    // `now` still holds the old name, but clearing compares only the consumption columns. It
    // clears the last date, zeroes both amounts and keeps the new name and the flag.
    EXPECT_EQ(store.clearConsumption(now), core::RowWrite::Written);
    now = *store.read(QStringLiteral("8001"));
    EXPECT_FALSE(now.scrq.isValid());
    EXPECT_EQ(now.scje, 0);
    EXPECT_EQ(now.ljje, 0);
    EXPECT_EQ(now.xm, QStringLiteral("李四"));
    EXPECT_TRUE(now.sybz);

    EXPECT_EQ(store.setDisabled(*store.read(QStringLiteral("8001")), false),
              core::RowWrite::Written);
    EXPECT_FALSE(store.read(QStringLiteral("8001"))->sybz);
}

// 清除消费 and 停用 write what the list showed only while the card still holds it: a
// purchase posted, the flag set or the card deleted at another workstation after the list
// read it is told, and nothing of the card is changed.
TEST_F(MemberCards, OneFieldButtonsTellAChangeMadeMeanwhile)
{
    using core::RowWrite;
    // Each card starts with a total of 300, a last amount of 100 and a last date before the list
    // reads it. Clearing is refused when either amount or the date moved, even the date alone.
    // Disabling ignores amounts and is refused only when the flag was already set. A deleted card
    // gives Gone for both.
    const struct
    {
        const char *label;
        const char *meanwhile;  // on the card after the list read it; empty: nothing
        bool clear;             // 清除消费, else 停用
        RowWrite outcome;
        const char *stored;     // ljje, scje and sybz afterwards; empty: no card
    } cases[] = {
        {"clear, untouched", "", true, RowWrite::Written, "0 0 0"},
        {"clear, another column changed", "update hyk set dh = '021' where kh = ?", true,
         RowWrite::Written, "0 0 0"},
        {"clear, a purchase posted", "update hyk set ljje = 450, scje = 150 where kh = ?", true,
         RowWrite::ChangedMeanwhile, "450 150 0"},
        {"clear, only the date moved", "update hyk set scrq = yxrq where kh = ?", true,
         RowWrite::ChangedMeanwhile, "300 100 0"},
        {"clear, deleted", "delete from hyk where kh = ?", true, RowWrite::Gone, ""},
        {"disable, untouched", "", false, RowWrite::Written, "300 100 1"},
        {"disable, a purchase posted", "update hyk set ljje = 450 where kh = ?", false,
         RowWrite::Written, "450 100 1"},
        {"disable, disabled there", "update hyk set sybz = 1 where kh = ?", false,
         RowWrite::ChangedMeanwhile, "300 100 1"},
        {"disable, deleted", "delete from hyk where kh = ?", false, RowWrite::Gone, ""},
    };
    const auto other = accountSet().openAnother();
    MemberCardStore store(conn());
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Numbers run from 8001 to 8009. For n = 3 the argument is padded to "03", giving "8003",
        // so each case has a fresh card.
        const QString number = QStringLiteral("80%1").arg(++n, 2, 10, QLatin1Char('0'));
        add(card(number));
        conn().execute(QStringLiteral("update hyk set ljje = 300, scje = 100, scrq = ? "
                                      "where kh = ?"),
                       {QDate(2024, 2, 1), number});
        const MemberCard shown = *store.read(number);
        // An empty string's first character is its terminator, so only cases that name a change
        // run one.
        if (*c.meanwhile)
            other->execute(QString::fromUtf8(c.meanwhile), {number});
        const RowWrite outcome =
            c.clear ? store.clearConsumption(shown) : store.setDisabled(shown, true);
        EXPECT_EQ(outcome, c.outcome);
        const auto now = store.read(number);
        // An empty expectation means the card must be gone, so there are no columns to compare.
        if (!*c.stored) {
            EXPECT_FALSE(now);
            continue;
        }
        ASSERT_TRUE(now);
        EXPECT_EQ(QStringLiteral("%1 %2 %3").arg(now->ljje).arg(now->scje).arg(now->sybz ? 1 : 0),
                  QString::fromUtf8(c.stored));
    }
}

// A prindx row naming 8001 in kh puts the card in use: remove returns false and leaves it, while
// the unnamed 8002 is removed.
TEST_F(MemberCards, CardNamedByADocumentIsKept)
{
    add(card(QStringLiteral("8001")));
    add(card(QStringLiteral("8002")));
    conn().execute(QStringLiteral("insert into prindx (id, djlx, kh) values (1, 4, '8001')"));
    MemberCardStore store(conn());
    EXPECT_TRUE(store.isInUse(QStringLiteral("8001")));
    EXPECT_FALSE(store.remove(QStringLiteral("8001")));
    EXPECT_TRUE(store.read(QStringLiteral("8001")));
    EXPECT_TRUE(store.remove(QStringLiteral("8002")));
    EXPECT_FALSE(store.read(QStringLiteral("8002")));
}

// A quote, a percent sign and an underscore survive the save and the read as written. In
// memberCardQuery filters they match only cards holding that character, not every card.
TEST_F(MemberCards, HostileNumbersAndNamesAreLiteral)
{
    add(card(QStringLiteral("80'01"), QStringLiteral("O'Neil")));
    add(card(QStringLiteral("80%1"), QStringLiteral("百分_百")));
    add(card(QStringLiteral("8011"), QStringLiteral("普通")));
    MemberCardStore store(conn());
    EXPECT_EQ(store.read(QStringLiteral("80'01"))->xm, QStringLiteral("O'Neil"));

    // Runs the SQL and parameters that memberCardQuery builds and collects the numbers found.
    const auto numbers = [&](const QString &number, const QString &name) {
        const auto s = masterdata::memberCardQuery(number, name);
        db::Rows q = conn().exec(s.sql, s.params);
        QStringList out;
        while (q.next())
            out << q.value(QStringLiteral("kh")).toString();
        return out;
    };
    EXPECT_EQ(numbers(QStringLiteral("%"), {}), (QStringList{"80%1"}));
    EXPECT_EQ(numbers(QStringLiteral("'"), {}), (QStringList{"80'01"}));
    EXPECT_EQ(numbers({}, QStringLiteral("_")), (QStringList{"80%1"}));
    // Both filters apply together, and the name match ignores case. "80" fits all three numbers,
    // "neil" fits only O'Neil, so only 80'01 is left.
    EXPECT_EQ(numbers(QStringLiteral("80"), QStringLiteral("neil")), (QStringList{"80'01"}));
    EXPECT_EQ(numbers({}, {}).size(), 3);
}

// An edit writes what its operator changed while the card still holds what was read: a
// change another workstation made meanwhile to another column stays, one made to a
// changed column refuses the save.
TEST_F(MemberCards, AnEditKeepsWhatAnotherWorkstationChangedMeanwhile)
{
    add(card(QStringLiteral("8001")));
    const auto other = accountSet().openAnother();
    MemberCardStore store(conn());
    const MemberCard read = *store.read(QStringLiteral("8001"));
    // The other connection moves the validity date after this editor read the card.
    other->execute(QStringLiteral("update hyk set yxrq = ? where kh = '8001'"),
                   {QDate(2026, 1, 1)});

    MemberCard phoned = read;
    phoned.dh = QStringLiteral("021-1234");
    // The phone edit differs from what was read only in dh, so the other column's new value
    // survives.
    EXPECT_EQ(store.save(EditorMode::Edit, phoned, read).written, core::RowWrite::Written);
    MemberCard extended = phoned;
    extended.yxrq = QDate(2025, 6, 30);
    // This edit was opened from a copy still holding the old validity date, while the row now
    // holds 2026-01-01. The changed column no longer matches, so the save is refused and nothing
    // is written.
    EXPECT_EQ(store.save(EditorMode::Edit, extended, phoned).written,
              core::RowWrite::ChangedMeanwhile);

    const MemberCard now = *store.read(QStringLiteral("8001"));
    EXPECT_EQ(now.dh, QStringLiteral("021-1234"));
    EXPECT_EQ(now.yxrq, QDate(2026, 1, 1));
}

} // namespace
