#pragma once

#include <QChar>
#include <QString>

#include <optional>

namespace documents {

// The unit-price dialog's rules: a new unit price from an old one and a discount ratio
// (0.8 means 20 % off).

// Whether an edit of the dialog takes the character: digits, the decimal point and
// backspace; everything else is discarded.
bool acceptsPriceCharacter(QChar c);

// The old price times the discount, each read from its edit's trimmed text, written as
// the shortest decimal text (80, 12.5). Nothing when either text is not a number.
std::optional<QString> discountedPrice(const QString &oldPriceText, const QString &discountText);

// The message shown when an edit's text is not a number.
QString notANumberMessage(const QString &text);

} // namespace documents
