/*
 * Tests the reporting period and the SQL conditions built from it and from a document filter. The
 * Period tests need no database. They cover reading dates from text against a fixed today, the
 * caption, ordering, and which period the first showing of a window uses. The LedgerConditions
 * tests insert bare headers into prindx, run each rendered condition with its bound values, and
 * compare the matching ids in id order.
 */
#include "ledgers/document_filter.h"
#include "ledgers/period.h"
#include "support/account_fixture.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

using ledgers::DocumentFilter;
using ledgers::FirstShowPeriod;
using ledgers::Period;

// A fixed today keeps the default period independent of the real clock: 2024-03-05 less 30 days
// gives 2024-02-04 to 2024-03-05.
const QDate Today{2024, 3, 5};

// Param1 and Param2 are both read as dates; what does not read as one takes its default.
TEST(Period, FromTexts)
{
    struct Case
    {
        const char *start;
        const char *end;
        QDate wantStart;
        QDate wantEnd;
    };
    // Each date falls back on its own. Empty texts, an impossible day and a slash-separated date
    // take the defaults. Surrounding spaces still read, while trailing SQL text makes only the end
    // fall back to today.
    const Case cases[] = {
        {"2024-01-01", "2024-01-31", {2024, 1, 1}, {2024, 1, 31}},
        {"", "", Today.addDays(-30), Today},
        {"2024-02-30", "2024/03/01", Today.addDays(-30), Today},
        {" 2024-01-02 ", "2024-01-02' OR 1=1 --", {2024, 1, 2}, Today},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        const Period p = Period::fromTexts(QString::fromUtf8(c.start), QString::fromUtf8(c.end),
                                           Today);
        EXPECT_EQ(p.start(), c.wantStart);
        EXPECT_EQ(p.end(), c.wantEnd);
    }
    // The caption appends both ISO dates to the title; a period of one day counts as ordered, a
    // start after its end does not.
    const Period p({2024, 1, 1}, {2024, 1, 31});
    EXPECT_EQ(p.caption(QStringLiteral("现金银行明细")),
              QStringLiteral("现金银行明细 期间2024-01-01至2024-01-31"));
    EXPECT_TRUE(Period(Today, Today).isOrdered());
    EXPECT_FALSE(Period(Today.addDays(1), Today).isOrdered());
}

// The first showing after the window was made or closed covers the last 30 days of the
// clock; a re-run shows the chosen period; a period handed on purpose is shown at once.
TEST(Period, FirstShowFollowsTheClock)
{
    const Period chosen({2023, 1, 1}, {2023, 6, 30});
    // The first call ignores the chosen period and gives the clock's last 30 days. The next call
    // gives the chosen one, and windowClosed starts over. Passing true shows the chosen period
    // even on a first showing and uses that showing up.
    FirstShowPeriod f(ledgers::fixedClock(Today));
    EXPECT_EQ(f.periodForShow(chosen), Period(Today.addDays(-30), Today));
    EXPECT_EQ(f.periodForShow(chosen), chosen);
    f.windowClosed();
    EXPECT_EQ(f.periodForShow(chosen), Period(Today.addDays(-30), Today));
    f.windowClosed();
    EXPECT_EQ(f.periodForShow(chosen, true), chosen);
    EXPECT_FALSE(f.isFirstShow());
}

class LedgerConditions : public testsupport::AccountTest
{
protected:
    // Every header is a sale (djlx 4) with only the columns the filters read; bmbm and jsr stay
    // empty variants unless given.
    void addHeader(qint64 id, const QVariant &rq, const QVariant &dwbm,
                   const QVariant &bmbm = {}, const QVariant &jsr = {})
    {
        conn().execute(QStringLiteral("INSERT INTO prindx (id, djlx, rq, dwbm, bmbm, jsr) "
                                      "VALUES (?, 4, ?, ?, ?, ?)"),
                       {id, rq, dwbm, bmbm, jsr});
    }
    // The condition's text is appended after a select over alias b and its values are bound in
    // order, so conditions must name columns through b.
    std::vector<qint64> ids(const ledgers::SqlCondition &c)
    {
        db::Rows q = conn().exec(QStringLiteral("SELECT b.id FROM prindx b") + c.where()
                                      + QStringLiteral(" ORDER BY b.id"),
                                  c.values());
        std::vector<qint64> out;
        while (q.next())
            out.push_back(q.value(0).toLongLong());
        return out;
    }
};

// Both days are in the period; a time of day stored with the last day does not drop it.
TEST_F(LedgerConditions, PeriodConditionKeepsBothEnds)
{
    const Period p({2024, 3, 1}, {2024, 3, 31});
    addHeader(1, QDate(2024, 2, 29), QStringLiteral("A"));
    addHeader(2, QDate(2024, 3, 1), QStringLiteral("A"));
    addHeader(3, QDate(2024, 3, 31), QStringLiteral("A"));
    addHeader(4, QDate(2024, 4, 1), QStringLiteral("A"));
    // Only on SQLite is a date-with-time text stored; row 5 shows 18:30 on the last day still
    // falls inside the period.
    if (conn().backend() == db::Backend::Sqlite)
        addHeader(5, QStringLiteral("2024-03-31 18:30:00"), QStringLiteral("A"));
    ledgers::SqlCondition c;
    c.add(p.within(QStringLiteral("b.rq")), p.withinValues());
    std::vector<qint64> want{2, 3};
    if (conn().backend() == db::Backend::Sqlite)
        want.push_back(5);
    EXPECT_EQ(ids(c), want);

    ledgers::SqlCondition later;
    // afterEnd picks only rows after the end, so 29 February, before the start, stays out.
    later.add(p.afterEnd(QStringLiteral("b.rq")), p.afterEndValues());
    EXPECT_EQ(ids(later), std::vector<qint64>{4});
}

// Codes are values: case-insensitive, quotes, % and _ match themselves; "其它" is none
// recorded, blank or null alike; a department matches its sub-departments or exactly.
TEST_F(LedgerConditions, FilterValues)
{
    // The rows mix case, null, empty and spaces-only codes, a quote, % and _, so each case below
    // isolates one rule.
    const QVariant null;
    addHeader(1, Today, QStringLiteral("A1"), QStringLiteral("01"), QStringLiteral("E1"));
    addHeader(2, Today, QStringLiteral("a1"), QStringLiteral("0101"), null);
    addHeader(3, Today, null, QStringLiteral("02"), QStringLiteral(""));
    addHeader(4, Today, QStringLiteral(""), null, QStringLiteral("  "));
    addHeader(5, Today, QStringLiteral("O'Neil"), QStringLiteral("01%"), QStringLiteral("e1"));
    addHeader(6, Today, QStringLiteral("5%"), QStringLiteral("0_"), null);
    addHeader(7, Today, QStringLiteral("55"), QStringLiteral("0x"), null);
    const QString longCode(1000, QLatin1Char('x'));

    struct Case
    {
        const char *name;
        DocumentFilter filter;
        std::vector<qint64> want;
    };
    auto f = [](QString partner, QString handler, QString department, bool subs = true) {
        DocumentFilter d;
        d.partner = partner;
        d.handler = handler;
        d.department = department;
        d.departmentWithSubs = subs;
        return d;
    };
    // Row 4's department is null and no department is blank, so "none recorded" finds it alone.
    // "01" with subs takes 01, 0101 and the literal 01%.
    const Case cases[] = {
        {"none", f({}, {}, {}), {1, 2, 3, 4, 5, 6, 7}},
        {"partner any case", f(QStringLiteral("A1"), {}, {}), {1, 2}},
        {"partner quote", f(QStringLiteral("O'Neil"), {}, {}), {5}},
        {"partner percent", f(QStringLiteral("5%"), {}, {}), {6}},
        {"partner none recorded", f(DocumentFilter::Other, {}, {}), {3, 4}},
        {"partner unknown", f(longCode, {}, {}), {}},
        {"handler", f({}, QStringLiteral("e1"), {}), {1, 5}},
        {"handler none recorded", f({}, DocumentFilter::Other, {}), {2, 3, 4, 6, 7}},
        {"department with subs", f({}, {}, QStringLiteral("01")), {1, 2, 5}},
        {"department exact", f({}, {}, QStringLiteral("01"), false), {1}},
        {"department percent literal", f({}, {}, QStringLiteral("01%")), {5}},
        {"department underscore literal", f({}, {}, QStringLiteral("0_")), {6}},
        {"department none recorded", f({}, {}, DocumentFilter::Other), {4}},
        {"two filters", f(QStringLiteral("a1"), {}, QStringLiteral("0101")), {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(c.filter.render(QStringLiteral("b"), {})), c.want);
    }
}

} // namespace
