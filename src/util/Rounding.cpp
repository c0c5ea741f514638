#include "src/util/Rounding.h"

#include <cmath>

namespace Orvex {

double RoundHalfToEven(double value) {
    if (!std::isfinite(value)) return value;
    const double below = std::floor(value);
    // Exact: a double with a fraction is below 2^52, so below and value lie within one unit.
    const double fraction = value - below;
    if (fraction > 0.5) return below + 1;
    if (fraction < 0.5) return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

}  // namespace Orvex
