#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <functional>

namespace db {
class Connection;
}

namespace ledgers {

// Roll-backs read what is dated after a period from two places: the lines of the partial
// month right after it, and the stock movement summary (db/movement_summary.h) for every
// whole month from then on.

// The first day of the first whole month from `d` on: `d` itself on the first of a month.
QDate wholeMonthsFrom(const QDate &d);

// One row of the summary: goods, the kind (index in stockMovementKinds()), the quantity and
// the posted amount.
using SummaryVisit =
    std::function<void(const QString &spbm, int kind, double sl, double amount)>;

// Visits the summary rows of the months from `from` (a first of month) on: of one goods
// and one warehouse (the kinds' warehouse column), or of all when empty. Rows of one goods
// may come several times (one per warehouse and month); the visitor adds them up.
void readSummarySince(db::Connection &conn, const QDate &from, const QString &goods,
                      const QString &warehouse, const SummaryVisit &visit);

// One summary row as a period's statistics read it: goods (its code as UTF-8, valid during
// the call), the kind (index in stockMovementKinds()), whether its months lie after the
// period, the quantity, the posted amount and the discounted amount.
using SummaryMonthsVisit =
    std::function<void(QByteArrayView spbm, int kind, bool later, double sl, double amount,
                       double discounted)>;

// Visits the summary rows of the months in [from, to) (the period's own whole months) and
// from `later` on (the whole months after it), of one warehouse (the kinds' warehouse
// column) or of all when empty; every date a first of month, from <= to <= later. The
// months between `to` and `later` are left to the lines.
void readSummaryMonths(db::Connection &conn, const QDate &from, const QDate &to,
                       const QDate &later, const QString &warehouse,
                       const SummaryMonthsVisit &visit);

} // namespace ledgers
