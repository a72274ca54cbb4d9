#pragma once

#include <QVector>

namespace documents {

// The settlement side of payments (type 3) and receipts (type 6).
//
// In the list of a partner's open documents a debt shows its balance positive and a return
// (the return type of the form) shows it negated; settled amounts are typed and allocated
// in that shown sign.

// The return type whose balance a payment or receipt shows negated: 2 for payments, 5 for
// receipts, 0 for any other type.
int settlementReturnType(int paymentType);
// The balance as listed: the stored one, negated for a document of the return type.
double shownBalance(double storedBalance, int settledType, int paymentType);
// The value a settlement takes off the settled document's stored balance: the settled
// amount, reversed in sign for a document of the return type (settling -30 against a
// return with stored balance 30 brings it to 0).
double storedSettlement(double settledAmount, int settledType, int paymentType);

struct Allocation
{
    QVector<double> settled;  // per open document, in list order, in the shown sign
    double unsettled = 0;     // what is left of the amount
};

// Spreads `amount` over the open documents whose shown balances are given in list order:
// first every return is taken in full (which adds its value to the money available), then
// the debts are settled in order while money lasts, and when money is left after every debt
// the returns are released again, in order, as far as needed. What is then left stays
// unsettled.
Allocation allocateSettlement(double amount, const QVector<double> &shownBalances);

} // namespace documents
