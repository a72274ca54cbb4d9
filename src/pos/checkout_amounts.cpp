/*
 * Amount rules of the checkout: erasing small change, the change to give back, and the caption of
 * a bill discount.
 */
#include "pos/checkout_amounts.h"

namespace pos {

Money eraseSmallChange(Money due, int eraseType)
{
    const Money cent = MoneyScale / 100;
    const Money rounded = roundToCent(due);
    switch (eraseType) {
    case 0:
        // Integer division cuts toward zero: 12.37 gives 123 tens of cents, which times ten cents
        // is 12.30.
        return rounded / (10 * cent) * (10 * cent);
    case 1:
        return rounded / MoneyScale * MoneyScale;
    default:
        return due;
    }
}

Money changeOf(Money paid, Money due)
{
    return paid < due ? 0 : paid - due;
}

QString billDiscountCaption(double factor)
{
    if (factor > 0 && factor < 1)
        return QString::number(factor, 'f', 2);
    return QStringLiteral("正常");
}

} // namespace pos
