#pragma once

#include "documents/forms/line_grid_model.h"

#include <QVector>

namespace documents::forms {

// The display formats of the values of documents, one per kind of value: quantities to
// six places without trailing zeros ("30"), unit prices with two decimals and as many more
// as the set's price decimals (DJXS) allow, amounts with two decimals ("3020.00"),
// discounts like quantities ("1", "0.85").
QString documentQuantityFormat();
QString documentPriceFormat();
QString documentAmountFormat();
QString documentDiscountFormat();

// The nineteen grid columns of a goods line (purchase and sales documents), in their
// order: code, name, 规格 (spgg), model, origin, unit, batch, production date,
// quantity, price, amount, discount, discounted price and amount, tax rate, tax,
// tax-inclusive price and amount, note. The batch and its date are typed where
// `batchTyped`; otherwise a picker sets them.
// Every document window shows each kind of value in one format (documentQuantityFormat
// and its neighbours below), so that a quantity or a discount reads the same on a sale, a
// receipt and an order.
struct GoodsLineLook
{
    bool batchTyped = false;
    QString quantityFormat = documentQuantityFormat();
    // Unit price, discounted price and tax-inclusive price.
    QString priceFormat = documentPriceFormat();
    // Amount, discounted amount, tax and tax-inclusive amount.
    QString amountFormat = documentAmountFormat();
    QString discountFormat = documentDiscountFormat();
};

QVector<LineColumn> goodsLineColumns(const GoodsLineLook &look = {});

} // namespace documents::forms
