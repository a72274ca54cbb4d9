/*
 * Converts settlement amounts between the stored sign and the shown sign, and spreads a payment or
 * receipt amount over a partner's open documents. The sign helpers negate a value only when the
 * settled document's type equals the return type of the payment type. allocateSettlement works
 * wholly in the shown sign, in three passes over the same list. Each subtraction is rounded to six
 * decimals, so a remainder that should be zero compares as zero.
 */
#include "documents/settlement_allocation.h"

#include "core/numeric.h"

#include <cmath>

namespace documents {

namespace {

// Keeps sums of amounts free of binary noise (the settled amounts are typed with at most
// six decimals).
double clean(double value)
{
    // Rounds to six decimals, for example so that 0.1 + 0.2 - 0.3 compares as exactly 0 in the
    // tests on `left`.
    return core::roundTo(value, 6);
}

} // namespace

int settlementReturnType(int paymentType)
{
    switch (paymentType) {
    case 3:
        return 2;
    case 6:
        return 5;
    default:
        return 0;
    }
}

double shownBalance(double storedBalance, int settledType, int paymentType)
{
    return settledType == settlementReturnType(paymentType) ? -storedBalance : storedBalance;
}

double storedSettlement(double settledAmount, int settledType, int paymentType)
{
    return settledType == settlementReturnType(paymentType) ? -settledAmount : settledAmount;
}

Allocation allocateSettlement(double amount, const QVector<double> &shownBalances)
{
    Allocation result;
    result.settled.fill(0.0, shownBalances.size());
    double left = amount;
    for (int i = 0; i < shownBalances.size(); ++i) {
        const double b = shownBalances.at(i);
        // First pass: every return (negative shown balance) is taken in full. With amount 100 and
        // balances [-30, 80, 70], `left` becomes 130.
        if (b < 0) {
            result.settled[i] = b;
            left = clean(left - b);
        }
    }
    if (left > 0) {
        for (int i = 0; i < shownBalances.size(); ++i) {
            const double b = shownBalances.at(i);
            if (b <= 0)
                continue;
            // Second pass: the debts in order. Continuing the example, 80 is settled in full (left
            // 50) and 70 only in part (50), so left is 0.
            if (b >= left) {
                result.settled[i] = left;
                left = 0;
            } else {
                result.settled[i] = b;
                left = clean(left - b);
            }
        }
    }
    if (left > 0) {
        for (int i = 0; i < shownBalances.size(); ++i) {
            const double b = shownBalances.at(i);
            // Third pass: with money still left after every debt, returns are given back in order.
            // Amount 100 on [-30, 50] leaves 80 after the debts; since 30 < 80, the return goes
            // back to 0 and 50 stays unsettled.
            if (b >= 0 || left <= 0)
                continue;
            if (-b >= left) {
                // Only part of the return is released, for example b -30 and left 10 gives -20.
                result.settled[i] = clean(result.settled[i] + left);
                left = 0;
            } else {
                result.settled[i] = 0;
                left = clean(left + b);
            }
        }
    }
    // A non-positive amount skips the last two passes, so a negative `left` ends up here
    // unsettled.
    result.unsettled = left;
    return result;
}

} // namespace documents
