#pragma once

#include <QString>

namespace documents::forms {

// How every document window (trade, orders, settlements, stock, consignment, loans, money
// and the retail desks) shows a number: one pattern per kind of value, so that the same
// quantity, price, amount or discount reads the same whichever window shows it. Only the
// text changes; the value a line holds is never rounded by its display.

// Quantities, delivered quantities included: without trailing zeros, to the six places
// a quantity is kept to ("30", "2.5", "0.125").
QString quantityFormat();
// Unit prices (price, discounted price, tax-inclusive price): two decimals at least and as
// many more as the set's price decimals allow ("12.50", "3.333" with three).
QString priceFormat();
// Unit costs at which stock moves (the stock, loan and assembly documents' 单价 and
// 成本价): shown like prices, to the six places a unit cost is kept to ("813.333333").
QString unitCostFormat();
// Amounts, balances and their footer sums: always two decimals ("3020.00", "0.00").
QString amountFormat();
// Discount ratios and tax rates: like quantities, without trailing zeros ("1", "0.85",
// "17").
QString discountFormat();

} // namespace documents::forms
