#pragma once

#include "documents/forms/document_formats.h"
#include "documents/forms/line_grid_model.h"

#include <QVector>

namespace documents::forms {

// The nineteen grid columns of a goods line (purchase and sales documents), in their
// order: code, name, 规格 (spgg), model, origin, unit, batch, production date,
// quantity, price, amount, discount, discounted price and amount, tax rate, tax,
// tax-inclusive price and amount, note. The batch and its date are typed where
// `batchTyped`; otherwise a picker sets them. Every value shows in the pattern of its kind
// (document_formats.h), cells and footer sums alike.
struct GoodsLineLook
{
    bool batchTyped = false;
};

QVector<LineColumn> goodsLineColumns(const GoodsLineLook &look = {});

} // namespace documents::forms
