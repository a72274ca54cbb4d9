#pragma once

#include "documents/document_model.h"

namespace documents {

// Where a returned line's unit cost comes from in the document it returns.
enum class ReturnCost {
    LineCost,        // a sale's line: the goods come back at the cost they left with
    DiscountedPrice, // a receipt's line: the goods leave at the price they came in at, which
                     // is also the cost their batch is kept at
};

// The lines of an earlier document taken into a return of it: goods, quantity, price, batch
// and production date, discount and tax rate only where their columns are shown, the source
// document and line as reference and its number as note, recomputed.
QVector<DocumentLine> linesForReturn(const Document &source, const QString &sourceNumber,
                                     ReturnCost cost, const ColumnFlags &flags,
                                     const QString &priceFormat);

} // namespace documents
