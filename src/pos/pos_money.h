#pragma once

#include <QString>
#include <QtGlobal>

namespace pos {

// Money inside the till: whole numbers of 1/10000 yuan, so that sums and discounts carry no
// binary residue. Stored and posted amounts are rounded to the cent (centsOf).
using Money = qint64;
constexpr Money MoneyScale = 10000;

// `value` yuan, rounded half away from zero to four decimals. Values beyond what a till
// handles (more than 10^14 yuan, NaN) give 0.
Money moneyOf(double value);
double toYuan(Money value);
// Rounded half away from zero to whole cents (5.6715 -> 5.6700).
Money roundToCent(Money value);
// `value` x `factor`, rounded half away from zero to four decimals.
Money scaleMoney(Money value, double factor);

// A typed whole number; false for anything else ("2.5", "abc", "").
bool parseWholeNumber(const QString &text, qint64 *value);

// "#,##0.00", as the till shows money.
QString moneyText(Money value);

} // namespace pos
