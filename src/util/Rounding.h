#pragma once
// Rounding that does not depend on the floating-point environment (see engine::RoundHalfToEven):
// the framework's own name for the platform's helper.

#include "platform/engine/Math.h"

namespace Orvex {

using engine::RoundHalfToEven;

}  // namespace Orvex
