#pragma once
// Reading the `param` array that scripts hand to the SDK operations. Scripts pass whatever they
// hold, so every conversion is checked: a missing element or a value that is not an integer is
// an error raised before anything reaches the Java side.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/Value.h"

class SdkParam {
public:
    // Throws Orvex::Error naming `operation` when `param` has fewer than `count` elements.
    static void Require(const std::vector<Orvex::Value>& param, std::size_t count,
                        std::string_view operation);

    // The text form of element `index` (none reads as the empty text). Throws Orvex::Error when
    // the element is missing.
    static std::string Text(const std::vector<Orvex::Value>& param, std::size_t index,
                            std::string_view operation);

    // Element `index` as a 32-bit integer: numbers are rounded to the nearest integer, halves to
    // the even neighbour, and then checked against the 32-bit range; decimal integer texts are
    // parsed; booleans read as 1 and 0. Throws Orvex::Error for a missing element, none, a
    // non-finite or out-of-range number, or any other value.
    static std::int32_t Integer(const std::vector<Orvex::Value>& param, std::size_t index,
                                std::string_view operation);
};
