#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "src/core/Error.h"
#include "src/util/Rounding.h"
#include "src/util/Util.h"

namespace Orvex {

namespace {

std::string_view Trim(std::string_view s) {
    const char* ws = " \t\n\v\f\r";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// How a value is named in an error: texts quoted and cut short, so a long script text does not
// flood the log.
std::string Shown(const Value& o) {
    if (o.IsText()) {
        const std::string& t = o.AsText();
        return "\"" + (t.size() > 40 ? t.substr(0, 40) + "..." : t) + "\"";
    }
    return o.ToString();
}

[[noreturn]] void FormatError(const char* op, const Value& o) {
    throw Error(std::string(op) + ": " + Shown(o) + " is not a number");
}

[[noreturn]] void OverflowError(const char* op, const Value& o, const char* range) {
    throw Error(std::string(op) + ": " + Shown(o) + " is outside the range of " + range);
}

// A number as the platform's general conversion sees it: either an exact integer or a double.
struct Number {
    bool isInteger = false;
    std::int64_t integer = 0;
    double real = 0;
};

// Parses an optional sign and decimal digits exactly; false when the text has another form.
// `overflow` is set when it has the form but does not fit 64 bits.
bool ParseIntegerText(std::string_view t, std::int64_t& out, bool& overflow) {
    std::string_view digits = t;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    // from_chars takes a leading '-' but not '+'.
    std::string_view parse = t[0] == '+' ? digits : t;
    auto [ptr, ec] = std::from_chars(parse.data(), parse.data() + parse.size(), out);
    overflow = ec == std::errc::result_out_of_range;
    return ec == std::errc() || overflow;
}

bool ParseRealText(std::string_view t, double& out) {
    if (!t.empty() && t[0] == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t[0] == '-') return false;  // "+-1"
    }
    if (t.empty() || t[0] == '+') return false;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    if (ptr != t.data() + t.size()) return false;
    if (ec == std::errc::result_out_of_range) {
        // A well-formed text beyond the double range: strtod tells overflow (infinite, so an
        // overflow error later) from underflow (zero).
        out = std::strtod(std::string(t).c_str(), nullptr);
        return true;
    }
    return ec == std::errc();
}

Number ToNumber(const char* op, const Value& o, const char* range) {
    Number n;
    if (o.IsNone()) {
        n.isInteger = true;  // the platform's conversion turns none into 0
    } else if (o.IsBool()) {
        n.isInteger = true;
        n.integer = o.AsBool() ? 1 : 0;
    } else if (o.IsInteger()) {
        n.isInteger = true;
        n.integer = o.AsInteger();
    } else if (o.IsFloat() || o.IsDouble()) {
        n.real = o.AsNumber();
    } else if (o.IsText()) {
        const std::string_view t = Trim(o.AsText());
        bool overflow = false;
        if (ParseIntegerText(t, n.integer, overflow)) {
            if (overflow) OverflowError(op, o, range);
            n.isInteger = true;
        } else if (!ParseRealText(t, n.real)) {
            FormatError(op, o);
        }
    } else {
        FormatError(op, o);
    }
    return n;
}

// The conversion to a signed integer of `Bits` bits, range-checked before the cast.
template <class Int>
Int ToInteger(const char* op, const Value& o, const char* range) {
    const Number n = ToNumber(op, o, range);
    constexpr auto lo = std::numeric_limits<Int>::min();
    constexpr auto hi = std::numeric_limits<Int>::max();
    if (n.isInteger) {
        if (n.integer < lo || n.integer > hi) OverflowError(op, o, range);
        return static_cast<Int>(n.integer);
    }
    if (std::isnan(n.real)) FormatError(op, o);
    const double r = RoundHalfToEven(n.real);
    // -2^(bits-1) and 2^(bits-1) are exact doubles; hi itself may not be (2^63 - 1).
    const double limit = std::ldexp(1.0, std::numeric_limits<Int>::digits);
    if (!(r >= -limit && r < limit)) OverflowError(op, o, range);
    return static_cast<Int>(r);
}

}  // namespace

std::int32_t Util::Int(const Value& o) {
    return ToInteger<std::int32_t>("Int", o, "a 32-bit integer");
}

std::int64_t Util::Long(const Value& o) {
    return ToInteger<std::int64_t>("Long", o, "a 64-bit integer");
}

float Util::Float(const Value& o) {
    const char* range = "a 32-bit float";
    float f = 0;
    if (o.IsFloat()) {
        f = o.AsFloat();
    } else if (o.IsText()) {
        // A text goes straight to float: through double first could round twice.
        std::string_view t = Trim(o.AsText());
        if (!t.empty() && t[0] == '+') {
            t.remove_prefix(1);
            if (!t.empty() && (t[0] == '-' || t[0] == '+')) FormatError("Float", o);
        }
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), f);
        if (t.empty() || ptr != t.data() + t.size()) FormatError("Float", o);
        if (ec == std::errc::result_out_of_range) {
            // Too small to represent reads as zero; too large is an overflow.
            double d = 0;
            if (ParseRealText(t, d) && std::isfinite(d) && std::fabs(d) <= FLT_MAX)
                f = 0;
            else
                OverflowError("Float", o, range);
        } else if (ec != std::errc() || std::isnan(f)) {
            FormatError("Float", o);
        }
    } else {
        const Number n = ToNumber("Float", o, range);
        const double d = n.isInteger ? static_cast<double>(n.integer) : n.real;
        if (std::isnan(d)) FormatError("Float", o);
        if (std::fabs(d) > FLT_MAX) OverflowError("Float", o, range);
        f = n.isInteger ? static_cast<float>(n.integer) : static_cast<float>(d);
    }
    if (!std::isfinite(f)) OverflowError("Float", o, range);
    double r = f;
    // Beyond 1e16 a double has no hundredths left to round.
    if (std::fabs(r) < 1e16) r = RoundHalfToEven(r * 100) / 100;
    return static_cast<float>(r);
}

std::int64_t Util::BitHanding(std::int32_t value) {
    return static_cast<std::int64_t>(value);
}

int Util::getIntegerSomeBit(std::int32_t _Resource, std::int32_t _Mask) {
    return static_cast<int>((static_cast<std::uint32_t>(_Resource) >> (_Mask & 31)) & 1u);
}

}  // namespace Orvex
