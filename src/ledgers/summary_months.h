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
// month right after it, and for every whole month from then on the stock movement summary
// (db/movement_summary.h; per kind) or the month-end balances (db/month_end_balances.h;
// in all).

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
// the call), the kind (index in stockMovementKinds()), the quantity, the posted amount and
// the discounted amount.
using SummaryMonthsVisit = std::function<void(QByteArrayView spbm, int kind, double sl,
                                              double amount, double discounted)>;

// Visits the summary rows of the months in [from, to) (a period's own whole months; both
// firsts of a month), of one warehouse (the kinds' warehouse column) or of all when empty.
void readSummaryMonths(db::Connection &conn, const QDate &from, const QDate &to,
                       const QString &warehouse, const SummaryMonthsVisit &visit);

// What moved in and out of stock from `from` (a first of month) on, as one goods in one
// warehouse: its code as UTF-8 (valid during the call), the net quantity and the net posted
// amount (in less out).
using LaterVisit = std::function<void(QByteArrayView spbm, double sl, double amount)>;

// Visits the net movements dated from `from` on of every goods in each warehouse (the kinds'
// warehouse column), or in one when `warehouse` is given, read from the month-end balances
// (db/month_end_balances.h): two rows per goods and warehouse, whatever the months after.
void readMovementsSince(db::Connection &conn, const QDate &from, const QString &warehouse,
                        const LaterVisit &visit);

} // namespace ledgers
