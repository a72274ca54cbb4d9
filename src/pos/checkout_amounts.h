#pragma once

#include "pos/pos_money.h"

#include <QString>

namespace pos {

// Drops the small change off an amount due, after rounding it to the cent: type 0 drops the
// fen (12.37 -> 12.30), type 1 the jiao and fen (12.37 -> 12.00), toward zero; any other
// type leaves the amount as it is.
Money eraseSmallChange(Money due, int eraseType);

// The change to hand back: paid - due, 0 while paid is below due.
Money changeOf(Money paid, Money due);

// The bill discount as the checkout shows it: "正常" unless 0 < factor < 1, else "0.90".
QString billDiscountCaption(double factor);

// The message when the amount paid does not cover the amount due.
inline const QString PaidBelowDueMessage = QStringLiteral("收款金额不能小于本单合计!");

} // namespace pos
