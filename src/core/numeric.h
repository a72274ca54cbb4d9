#pragma once

namespace core {

// Rounds half away from zero to `decimals` places, on the value's shortest decimal form:
// 2.675 gives 2.68 and 1.005 gives 1.01 although neither is exact in binary. Every stored
// value passes through here, so that no binary residue is ever stored or compared.
double roundTo(double value, int decimals);

constexpr int AmountDecimals = 2;    // amounts and money balances
constexpr int QuantityDecimals = 6;  // quantities, prices and unit costs

inline double roundAmount(double value) { return roundTo(value, AmountDecimals); }
inline double roundQuantity(double value) { return roundTo(value, QuantityDecimals); }

} // namespace core
