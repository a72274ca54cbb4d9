#pragma once

#include "documents/forms/line_grid_model.h"

#include <QVector>

namespace documents::forms {

// The nineteen grid columns of a goods line (purchase and sales documents), in their
// order: code, name, 规格 (spgg), model, origin, unit, batch, production date,
// quantity, price, amount, discount, discounted price and amount, tax rate, tax,
// tax-inclusive price and amount, note. The batch and its date are typed where
// `batchTyped`; otherwise a picker sets them.
struct GoodsLineLook
{
    bool batchTyped = false;
    QString quantityFormat = QStringLiteral("0.00");
    // Unit price, discounted price and tax-inclusive price.
    QString priceFormat = QStringLiteral("0.00");
    // Amount, discounted amount, tax and tax-inclusive amount.
    QString amountFormat = QStringLiteral("0.00");
    QString discountFormat = QStringLiteral("0.0000");
};

QVector<LineColumn> goodsLineColumns(const GoodsLineLook &look = {});

} // namespace documents::forms
