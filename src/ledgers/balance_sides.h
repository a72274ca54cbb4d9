#pragma once

#include <QString>

namespace ledgers {

// The side a partner ledger is seen from: the receivable ("ys") or the payable ("yf").
enum class BalanceSide { Receivable, Payable };

inline const QString SideReceivable = QStringLiteral("ys");
inline const QString SidePayable = QStringLiteral("yf");

QString balanceSideText(BalanceSide side);
// "ys" is the receivable side; any other text the payable side.
BalanceSide balanceSideFromText(const QString &text);

// Whether the partner ledger lists documents of `djlx` (1 to 8, 24 to 27, 29).
bool isPartnerLedgerType(int djlx);

// The increase and decrease one document shows on a side, from its `je` and `sfje`:
//   djlx 1, 5, 8, 24, 27       receivable: increase sfje, decrease je
//   djlx 2, 4, 7, 25, 26, 29   receivable: increase je, decrease sfje
//   djlx 3                     receivable: increase sfje
//   djlx 6                     receivable: decrease sfje
// and the payable side the mirror (increase and decrease swapped). Increase less decrease
// on the receivable side is what the document posts to qmys - qmyf
// (documents::netReceivableMovement): retail documents, paid in full, net to 0.
struct SideAmounts
{
    double increase = 0;
    double decrease = 0;
    double net() const { return increase - decrease; }
};
SideAmounts sideAmounts(BalanceSide side, int djlx, double je, double sfje);

// Whether the running partner ledger leaves the document out as settled in full when it was
// made: a document of the first two groups above whose je - sfje rounds to 0 (payments and
// receipts, types 3 and 6, are always kept).
bool settledWhenMade(int djlx, double je, double sfje);

// The kinds of the daily receipts and payments report and the sign each document type's
// sfje takes in it: +1 added, -1 subtracted, 0 not counted.
enum class DailyReportKind { Sales = 1, Retail = 2, Purchases = 3 };
int dailyReportSign(DailyReportKind kind, int djlx);

} // namespace ledgers
