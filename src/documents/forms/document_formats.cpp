#include "documents/forms/document_formats.h"

#include "core/formats.h"
#include "core/numeric.h"
#include "core/shared_state.h"
#include "documents/document_model.h"

namespace documents::forms {

namespace {

// "0.00" followed by optional places up to `decimals`.
QString twoDecimalsUpTo(int decimals)
{
    return QStringLiteral("0.00") + QString(qMax(0, decimals - 2), QLatin1Char('#'));
}

} // namespace

QString quantityFormat()
{
    return core::FormatRound6;
}

QString priceFormat()
{
    // The price decimals the document layer rounds derived prices to.
    const QString set = DocumentSettings::fromShared(core::shared()).priceFormat;
    return twoDecimalsUpTo(core::patternDecimals(set));
}

QString unitCostFormat()
{
    return twoDecimalsUpTo(core::QuantityDecimals);
}

QString amountFormat()
{
    return QStringLiteral("0.") + QString(core::AmountDecimals, QLatin1Char('0'));
}

QString discountFormat()
{
    return core::FormatRound6;
}

} // namespace documents::forms
