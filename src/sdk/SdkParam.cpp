/*
 * Converts loosely typed script values into the texts and 32-bit integers that the SDK operations
 * need. Text and Integer both go through Require first, so an element is read only once its
 * presence is known. Integer then picks a path by the kind of value, and FromDouble and FromText
 * do the checked conversions. Every refusal is thrown with the operation's name, and conversion
 * errors also give the index through Where.
 */
#include "src/sdk/SdkParam.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "src/core/Error.h"
#include "src/util/Rounding.h"

namespace {

constexpr double kMinInt32 = static_cast<double>(std::numeric_limits<std::int32_t>::min());
constexpr double kMaxInt32 = static_cast<double>(std::numeric_limits<std::int32_t>::max());

std::string Where(std::string_view operation, std::size_t index) {
    return "SDKInterfaceAndroid." + std::string(operation) + ": param[" + std::to_string(index) +
           "]";
}

std::int32_t FromDouble(double value, std::string_view operation, std::size_t index) {
    // Rounding comes before the range check, so 2147483647.4 is accepted as 2147483647, while
    // 2147483647.5 rounds to 2147483648 and is refused. The check is written as a negated "inside
    // the range" because every comparison with NaN is false, which sends NaN to the error as well.
    const double rounded = Orvex::RoundHalfToEven(value);
    // Checked before the cast: converting an out-of-range double to an integer is undefined.
    if (!(rounded >= kMinInt32 && rounded <= kMaxInt32)) {
        throw Orvex::Error(Where(operation, index) + " is " + Orvex::Value(value).ToString() +
                           ", which does not fit a 32-bit integer");
    }
    return static_cast<std::int32_t>(rounded);
}

std::int32_t FromText(const std::string& text, std::string_view operation, std::size_t index) {
    // Only this view is trimmed; the error below still quotes the text as the script passed it. "
    // +42 " shrinks to "42", while "+-5" keeps its plus sign and is refused.
    std::string_view digits = text;
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!digits.empty() && isSpace(digits.front())) digits.remove_prefix(1);
    while (!digits.empty() && isSpace(digits.back())) digits.remove_suffix(1);
    // from_chars takes a leading '-' but not a '+'.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
    std::int32_t result = 0;
    // The end pointer must reach the end of the text, or "12abc" would pass as 12. For the same
    // reason the text "3.7" is refused, although the number 3.7 rounds to 4. A value beyond 32
    // bits comes back as an error in ec.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        throw Orvex::Error(Where(operation, index) + " is the text \"" + text +
                           "\", which is not a 32-bit integer");
    }
    return result;
}

}  // namespace

void SdkParam::Require(const std::vector<Orvex::Value>& param, std::size_t count,
                       std::string_view operation) {
    if (param.size() < count) {
        throw Orvex::Error("SDKInterfaceAndroid." + std::string(operation) + ": param needs " +
                           std::to_string(count) + (count == 1 ? " element" : " elements") +
                           ", got " + std::to_string(param.size()));
    }
}

std::string SdkParam::Text(const std::vector<Orvex::Value>& param, std::size_t index,
                           std::string_view operation) {
    // An index is one less than the count it needs: index 2 requires three elements.
    Require(param, index + 1, operation);
    return param[index].ToString();
}

std::int32_t SdkParam::Integer(const std::vector<Orvex::Value>& param, std::size_t index,
                               std::string_view operation) {
    Require(param, index + 1, operation);
    const Orvex::Value& value = param[index];
    // Integers are compared in 64 bits before narrowing, so 2147483648 is refused and cannot wrap
    // to a negative number.
    if (value.IsInteger()) {
        const std::int64_t i = value.AsInteger();
        if (i < std::numeric_limits<std::int32_t>::min() ||
            i > std::numeric_limits<std::int32_t>::max()) {
            throw Orvex::Error(Where(operation, index) + " is " + std::to_string(i) +
                               ", which does not fit a 32-bit integer");
        }
        return static_cast<std::int32_t>(i);
    }
    if (value.IsDouble()) return FromDouble(value.AsDouble(), operation, index);
    // Widening a float to double is exact, so both kinds share one rounding and range rule.
    if (value.IsFloat()) return FromDouble(static_cast<double>(value.AsFloat()), operation, index);
    if (value.IsText()) return FromText(value.AsText(), operation, index);
    if (value.IsBool()) return value.AsBool() ? 1 : 0;
    // A none slot number would silently address slot 0: refuse it like any other non-number.
    throw Orvex::Error(Where(operation, index) +
                       (value.IsNone() ? std::string(" is none") : " is not a number") +
                       ", where an integer is needed");
}
