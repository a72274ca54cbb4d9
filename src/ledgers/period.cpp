/*
 * Builds and formats the reporting periods of the ledger windows. It turns them into SQL date
 * conditions that compare against the day after the end. FirstShowPeriod applies the first-show
 * rule: periodForShow clears its flag and windowClosed sets it again.
 */
#include "ledgers/period.h"

#include "core/formats.h"

#include <algorithm>

namespace ledgers {

Clock systemClock()
{
    // Each call of the returned clock reads the current date anew, so a window left open past
    // midnight sees the new day.
    return [] { return QDate::currentDate(); };
}

Clock fixedClock(const QDate &today)
{
    return [today] { return today; };
}

Period Period::lastDays(const QDate &today, int days)
{
    return Period(today.addDays(-days), today);
}

Period Period::fromTexts(const QString &start, const QString &end, const QDate &today)
{
    QDate s = core::parseShortDate(start);
    QDate e = core::parseShortDate(end);
    if (!s.isValid())
        s = today.addDays(-30);
    if (!e.isValid())
        e = today;
    return Period(s, e);
}

QString Period::startText() const
{
    return core::formatShortDate(m_start);
}

QString Period::endText() const
{
    return core::formatShortDate(m_end);
}

QString Period::periodText() const
{
    return QStringLiteral("期间") + startText() + QStringLiteral("至") + endText();
}

QString Period::caption(const QString &title) const
{
    return title + QLatin1Char(' ') + periodText();
}

Period::Position Period::positionOf(const QDate &date) const
{
    if (date < m_start)
        return Before;
    if (date > m_end)
        return After;
    return Within;
}

std::vector<Period> Period::split(int n) const
{
    std::vector<Period> pieces;
    if (!isOrdered())
        return pieces;
    // Both ends count as days. For a ten-day period and n = 3, days is 10 and parts is 3, which
    // gives day offsets 0–2, 3–5 and 6–9. An n of 0 or less yields one piece, and an n above days
    // yields one piece per day.
    const qint64 days = m_start.daysTo(m_end) + 1;
    const qint64 parts = std::max<qint64>(1, std::min<qint64>(n, days));
    for (qint64 k = 0; k < parts; ++k)
        pieces.emplace_back(m_start.addDays(days * k / parts),
                            m_start.addDays(days * (k + 1) / parts - 1));
    return pieces;
}

QString Period::within(const QString &column) const
{
    return QStringLiteral("%1 >= ? AND %1 < ?").arg(column);
}

QString Period::fromStart(const QString &column) const
{
    return QStringLiteral("%1 >= ?").arg(column);
}

QString Period::afterEnd(const QString &column) const
{
    return QStringLiteral("%1 >= ?").arg(column);
}

Period FirstShowPeriod::periodForShow(const Period &given, bool handedOnPurpose)
{
    const bool first = m_first;
    // The flag is cleared before the choice is made, so even a period handed on purpose ends the
    // first showing.
    m_first = false;
    if (first && !handedOnPurpose)
        return Period::lastDays(m_clock());
    return given;
}

} // namespace ledgers
