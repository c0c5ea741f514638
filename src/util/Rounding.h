#pragma once
// Rounding that does not depend on the floating-point environment: std::nearbyint and rint
// follow the current rounding mode, which a library or a script host may have changed.

namespace Orvex {

// `value` rounded to the nearest integer, halves to the even neighbour (2.5 -> 2, -3.5 -> -4),
// whatever the rounding mode. Non-finite values come back unchanged.
double RoundHalfToEven(double value);

}  // namespace Orvex
