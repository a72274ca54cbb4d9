#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace ledgers {

// Where "today" comes from for the windows' default periods: the computer's clock in the
// program, a fixed date in tests.
using Clock = std::function<QDate()>;
Clock systemClock();
Clock fixedClock(const QDate &today);

// The dates a ledger or statistics window reports on, both days included.
class Period
{
public:
    Period() = default;
    Period(const QDate &start, const QDate &end) : m_start(start), m_end(end) {}

    // The last 30 days up to `today`: today - 30 to today.
    static Period lastDays(const QDate &today, int days = 30);
    // The period handed between windows as texts (Param1, Param2): a start that does not
    // read as a date becomes today - 30, an end that does not read as one becomes today.
    static Period fromTexts(const QString &start, const QString &end, const QDate &today);

    QDate start() const { return m_start; }
    QDate end() const { return m_end; }
    bool isValid() const { return m_start.isValid() && m_end.isValid(); }
    // Whether the start is not after the end (a period dialog refuses the other case).
    bool isOrdered() const { return isValid() && m_start <= m_end; }

    // "yyyy-MM-dd", as the period dialogs and captions show the dates.
    QString startText() const;
    QString endText() const;
    // "期间" + start + "至" + end, and the caption of a window: title + " " + that.
    QString periodText() const;
    QString caption(const QString &title) const;

    // Where a date stands relative to the period.
    enum Position { Before, Within, After };
    Position positionOf(const QDate &date) const;
    bool contains(const QDate &date) const { return positionOf(date) == Within; }

    // The first day after the end. Date columns are compared as `col < endExclusive`, so a
    // stored time of day never drops the last day.
    QDate endExclusive() const { return m_end.addDays(1); }

    // SQL conditions on a date column, with their values to bind in this order:
    //   within():   col >= start AND col < end + 1 day
    //   fromStart(): col >= start                (the period and everything after it)
    //   afterEnd():  col >= end + 1 day
    QString within(const QString &column) const;
    QVariantList withinValues() const { return {m_start, endExclusive()}; }
    QString fromStart(const QString &column) const;
    QVariantList fromStartValues() const { return {m_start}; }
    QString afterEnd(const QString &column) const;
    QVariantList afterEndValues() const { return {endExclusive()}; }

    // The period cut into at most `n` consecutive periods of about as many days, which
    // together cover it day for day (none when it is not ordered).
    std::vector<Period> split(int n) const;

    bool operator==(const Period &o) const { return m_start == o.m_start && m_end == o.m_end; }
    bool operator!=(const Period &o) const { return !(*this == o); }

private:
    QDate m_start;
    QDate m_end;
};

// The first-show rule of the windows with a 期间 button: the first showing after the
// window was made or closed covers the last 30 days of the clock (not the business date)
// whatever the parameters hold; a re-run from 期间 uses the chosen period. A period that
// an opener hands on purpose (a one-shot mark) is shown even on a first showing.
class FirstShowPeriod
{
public:
    explicit FirstShowPeriod(Clock clock = systemClock()) : m_clock(std::move(clock)) {}

    // The period to show now; clears the first-show flag.
    Period periodForShow(const Period &given, bool handedOnPurpose = false);
    bool isFirstShow() const { return m_first; }
    // The window closed: its next showing is a first one again.
    void windowClosed() { m_first = true; }
    QDate today() const { return m_clock(); }

private:
    Clock m_clock;
    bool m_first = true;
};

} // namespace ledgers
