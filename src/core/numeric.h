#pragma once

#include "db/db_error.h"

namespace core {

// A number that cannot be stored: NaN, an infinity, or beyond what its column holds. It is
// a database error, so that the save it belongs to rolls back and its window shows it.
class InvalidNumber : public db::DbError
{
public:
    explicit InvalidNumber(double value);
};

// Rounds half away from zero to `decimals` places, on the value's shortest decimal form:
// 2.675 gives 2.68 and 1.005 gives 1.01 although neither is exact in binary. Every stored
// value passes through here, so that no binary residue is ever stored or compared.
// Throws InvalidNumber for NaN and infinities.
double roundTo(double value, int decimals);

constexpr int AmountDecimals = 2;    // amounts and money balances
constexpr int QuantityDecimals = 6;  // quantities, prices and unit costs

// What the columns hold: amounts 16 whole digits and 2 decimals; quantities, prices and
// unit costs 12 whole digits and 6 decimals, so that every stored value keeps its last
// decimal exactly in a double and a quantity times a price still fits an amount.
constexpr double AmountLimit = 1e16;
constexpr double QuantityLimit = 1e12;

bool fitsAmount(double value);
bool fitsQuantity(double value);

// roundTo for storing: throw InvalidNumber for NaN, infinities and values at or beyond
// the limit.
double roundAmount(double value);
double roundQuantity(double value);

} // namespace core
