/*
 * Implements the unit-price dialog's rules. The character filter passes digits, the point and
 * backspace. discountedPrice reads both texts through the same trimmed parse and gives nothing
 * when either fails.
 */
#include "documents/unit_price.h"

#include "core/formats.h"

namespace documents {

bool acceptsPriceCharacter(QChar c)
{
    // QChar(0x08) is the backspace character, so deleting in the edit still passes the filter.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
           || c == QChar(0x08);
}

namespace {

std::optional<double> number(const QString &text)
{
    bool ok = false;
    // The text is trimmed first, so surrounding spaces do not fail it; an empty text fails the
    // parse.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

std::optional<QString> discountedPrice(const QString &oldPriceText, const QString &discountText)
{
    const std::optional<double> price = number(oldPriceText);
    const std::optional<double> discount = number(discountText);
    if (!price || !discount)
        return std::nullopt;
    return core::formatGeneral(*price * *discount);
}

QString notANumberMessage(const QString &text)
{
    return QStringLiteral("“%1”不是有效的数值。").arg(text.trimmed());
}

} // namespace documents
