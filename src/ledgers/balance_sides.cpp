/*
 * Sorts document types (djlx) into four groups that decide how a document's je and sfje show as
 * increase and decrease on the receivable or the payable side. It also gives the sign each type's
 * sfje takes in the daily report. sideAmounts, settledWhenMade and isPartnerLedgerType all go
 * through groupOf.
 */
#include "ledgers/balance_sides.h"

#include "core/numeric.h"

namespace ledgers {

namespace {

enum Group { None, DecreaseByJe, IncreaseByJe, Payment, Receipt };

Group groupOf(int djlx)
{
    switch (djlx) {
    case 1: case 5: case 8: case 24: case 27:
        return DecreaseByJe;
    case 2: case 4: case 7: case 25: case 26: case 29:
        return IncreaseByJe;
    case 3:
        return Payment;
    case 6:
        return Receipt;
    default:
        return None;
    }
}

} // namespace

QString balanceSideText(BalanceSide side)
{
    return side == BalanceSide::Receivable ? SideReceivable : SidePayable;
}

BalanceSide balanceSideFromText(const QString &text)
{
    return text == SideReceivable ? BalanceSide::Receivable : BalanceSide::Payable;
}

bool isPartnerLedgerType(int djlx)
{
    return groupOf(djlx) != None;
}

SideAmounts sideAmounts(BalanceSide side, int djlx, double je, double sfje)
{
    SideAmounts r;
    switch (groupOf(djlx)) {
    case DecreaseByJe:
        // These are the receivable-side pairs; the payable side is the same pair swapped below.
        r = {sfje, je};
        break;
    case IncreaseByJe:
        r = {je, sfje};
        break;
    case Payment:
        r = {sfje, 0};
        break;
    case Receipt:
        r = {0, sfje};
        break;
    case None:
        // A type outside the ledger returns zero increase and decrease, skipping the swap.
        return r;
    }
    if (side == BalanceSide::Payable)
        std::swap(r.increase, r.decrease);
    return r;
}

bool settledWhenMade(int djlx, double je, double sfje)
{
    const Group g = groupOf(djlx);
    return (g == DecreaseByJe || g == IncreaseByJe)
        && core::roundTo(je - sfje, core::AmountDecimals) == 0;
}

int dailyReportSign(DailyReportKind kind, int djlx)
{
    switch (kind) {
    case DailyReportKind::Sales:
        return (djlx == 4 || djlx == 6 || djlx == 29) ? 1 : djlx == 5 ? -1 : 0;
    case DailyReportKind::Retail:
        return djlx == 7 ? 1 : djlx == 8 ? -1 : 0;
    case DailyReportKind::Purchases:
        return (djlx == 1 || djlx == 3) ? 1 : djlx == 2 ? -1 : 0;
    }
    // Reached only for a kind value outside the three enumerators.
    return 0;
}

} // namespace ledgers
