#pragma once

namespace db {

// Rounds half away from zero to `decimals` places, on the value's shortest decimal form
// (the digits that read back as the same double): 2.675 gives 2.68 and 1.005 gives 1.01
// although neither is exact in binary, and 0.155 x 3 (0.46499999999999997) gives 0.46.
// NaN and infinities come back unchanged; a negative `decimals` leaves the value as it is.
// core::roundTo and the databases' rounding in SQL (Dialect::round) both give this answer.
double roundDecimal(double value, int decimals);

} // namespace db
