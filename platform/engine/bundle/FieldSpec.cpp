/*
 * Builds field rules, checks template values against them and turns accepted values into plain
 * numbers, indexes and lists. CheckField is the centre: it first tests which alternative the value
 * holds, then its range or text, and answers Ok, Clamped with a replacement, or Refused with a
 * reason worded by WantedOf. The readers at the end (FieldNumber, FieldEnumIndex, FieldTextList)
 * report no errors and fall back to 0 or an empty list, so they must be given the `value` of a
 * check that was not refused, as FieldTable::Set does. Nothing here keeps state between calls.
 */
#include "platform/engine/bundle/FieldSpec.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <utility>
#include <variant>

namespace engine {

FieldSpec FieldSpec::Of(std::string name, Kind kind, std::string doc) {
    FieldSpec s;
    s.name = std::move(name);
    s.kind = kind;
    s.doc = std::move(doc);
    return s;
}

// Both bounds are inclusive: CheckField clamps only what is strictly below `min` or strictly above
// `max`.
FieldSpec FieldSpec::Ranged(std::string name, Kind kind, double min, double max, std::string doc) {
    FieldSpec s = Of(std::move(name), kind, std::move(doc));
    s.min = min;
    s.max = max;
    return s;
}

// For a vector, `min` and `max` hold the allowed count of components, not bounds on the components
// themselves. Vec("size", 2, 3) takes (1 2) and (1 2 500) but refuses (1).
FieldSpec FieldSpec::Vec(std::string name, int minSize, int maxSize, std::string doc) {
    return Ranged(std::move(name), Kind::Vector, minSize, maxSize, std::move(doc));
}

// The order of `names` matters: a text is turned into its position in this list, and
// FieldTable::Convert casts that position to the member's enumeration. The names must therefore
// follow the enumerators' values, counted from 0.
FieldSpec FieldSpec::OneOf(std::string name, std::vector<std::string> names, bool numbered,
                           std::string doc) {
    FieldSpec s = Of(std::move(name), Kind::Enum, std::move(doc));
    s.names = std::move(names);
    s.numbered = numbered;
    return s;
}

FieldSpec FieldSpec::AssetOf(std::string name, std::string what, bool orText, std::string doc) {
    FieldSpec s = Of(std::move(name), orText ? Kind::AssetOrText : Kind::Asset, std::move(doc));
    s.what = std::move(what);
    return s;
}

namespace {

using Kind = FieldSpec::Kind;
using Result = FieldCheck::Result;

// Stream formatting drops trailing zeros, so a bound of 3.0 reads "3" and 0.5 reads "0.5", where
// std::to_string would give "3.000000". The result is for messages only; clamping uses the double
// itself.
std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string Quoted(const std::vector<std::string>& names) {
    std::string all;
    for (std::size_t i = 0; i < names.size(); ++i)
        all += (i ? ", " : "") + std::string("\"") + names[i] + "\"";
    return all;
}

// One finite bound is enough. With both left infinite, DescribeField prints the kind alone.
bool HasRange(const FieldSpec& s) {
    return std::isfinite(s.min) || std::isfinite(s.max);
}

// Needs at least one finite bound, since the last return takes `max` to be finite. DescribeField
// asks HasRange first; CheckField gets here only after a value has passed a bound.
std::string RangeText(const FieldSpec& s) {
    if (std::isfinite(s.min) && std::isfinite(s.max)) return Number(s.min) + ".." + Number(s.max);
    if (std::isfinite(s.min)) return "at least " + Number(s.min);
    return "at most " + Number(s.max);
}

// The result's `value` is just a default one, so a caller has to look at `result` before using it.
FieldCheck Refuse(const FieldSpec& spec, std::string_view label) {
    return {Result::Refused, std::string(label) + " must be " + WantedOf(spec), {}, {}};
}

// The length of the UTF-8 sequence at `i`, or 0 when it is not a valid one (overlong forms,
// surrogates and code points past U+10FFFF included).
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    // Plain char may be signed, and a byte such as 0xE2 would then compare as negative; the cast
    // keeps the range tests below right.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n;
    std::uint32_t cp;
    // Lead bytes 0xC0 and 0xC1 are left out because they could only encode code points below 0x80,
    // which is why two-byte forms need no overlong test further down.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to s[i + n - 1]; a sequence cut off by the end of
    // the text counts as invalid.
    if (i + n > s.size()) return 0;
    // Each continuation byte adds six bits. For E2 82 AC, `cp` goes 0x2, 0x82, 0x20AC, and the
    // length is 3.
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The lead byte alone does not settle the range: E0 80 80 decodes to 0, an overlong form, and
    // F4 90 80 80 to 0x110000, past the last code point.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

// Invalid bytes become U+FFFD and NULs are dropped; the reason says which was found.
struct Cleaned {
    std::string text, reason, used;
};
// Returns nothing when the text needs no change, so that CheckText can pass the original value on
// as Ok.
std::optional<Cleaned> CleanText(const std::string& text, std::string_view label) {
    bool invalid = false, nul = false;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Tested before Utf8Length, which would accept a NUL as an ordinary one-byte character.
        if (text[i] == '\0') {
            nul = true;
            ++i;
            continue;
        }
        const std::size_t n = Utf8Length(text, i);
        if (n == 0) {
            invalid = true;
            // Only one byte is skipped, so that decoding resumes at the very next one and a valid
            // character after a bad byte is kept. A cut-off E2 82 at the end thus gives two
            // U+FFFD, and the output can grow longer than the input.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    if (!invalid && !nul) return std::nullopt;
    std::string reason = std::string(label) + " is a text " +
                         (invalid && nul ? "that is not valid UTF-8 and holds a NUL"
                          : invalid      ? "that is not valid UTF-8"
                                         : "that holds a NUL");
    std::string used = std::string("using it with ") +
                       (invalid && nul ? "U+FFFD for the invalid bytes and the NULs left out"
                        : invalid      ? "U+FFFD for the invalid bytes"
                                       : "the NULs left out");
    return Cleaned{std::move(out), std::move(reason), std::move(used)};
}

}  // namespace

std::string WantedOf(const FieldSpec& spec) {
    switch (spec.kind) {
        case Kind::Bool:
            return "true or false";
        case Kind::Int:
            return "a whole number";
        case Kind::Number:
            return "a number";
        case Kind::Text:
        case Kind::TextList:
            return "a text";
        case Kind::Colour:
            return "a colour";
        case Kind::Vector: {
            // The bounds must be finite, as Vec sets them: converting the default infinities to
            // int would be undefined.
            const auto lo = static_cast<int>(spec.min), hi = static_cast<int>(spec.max);
            return lo == hi ? "a vector of " + std::to_string(lo) + " numbers"
                            : "a vector of " + std::to_string(lo) + " to " + std::to_string(hi) +
                                  " numbers";
        }
        case Kind::Enum:
            return "one of " + Quoted(spec.names) +
                   (spec.numbered
                        ? " or its number (0 to " + std::to_string(spec.names.size() - 1) + ")"
                        : "");
        case Kind::Asset:
            return "a reference to " + spec.what + " (@path)";
        case Kind::AssetOrText:
            return "a reference to " + spec.what + " (@path) or a file path";
    }
    return "a value";
}

// A value that is not a text passes as Ok. Where a text is required, the caller tests the kind
// first, as CheckField does.
FieldCheck CheckText(const TemplateValue& value, std::string_view label) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (auto cleaned = CleanText(*s, label))
            return {Result::Clamped, std::move(cleaned->reason), std::move(cleaned->used),
                    std::move(cleaned->text)};
    }
    return {Result::Ok, {}, {}, value};
}

FieldCheck CheckField(const FieldSpec& spec, const TemplateValue& value, std::string_view label) {
    switch (spec.kind) {
        case Kind::Bool:
            if (!std::holds_alternative<bool>(value)) return Refuse(spec, label);
            break;
        case Kind::Int:
        case Kind::Number: {
            // A Number field also takes a whole number, while an Int field refuses every double,
            // even 2.0.
            const auto* i = std::get_if<std::int64_t>(&value);
            const auto* d = std::get_if<double>(&value);
            if (!i && !(d && spec.kind == Kind::Number)) return Refuse(spec, label);
            // Whole numbers outside an int are a wrong value, not a near miss.
            if (i && spec.kind == Kind::Int && (*i < INT32_MIN || *i > INT32_MAX))
                return Refuse(spec, label);
            const double v = i ? static_cast<double>(*i) : *d;
            // With the range 0..3, 99 gives the reason "fillOrigin 99 is outside 0..3", `used`
            // "using 3" and the value 3. A whole number stays an int64 after clamping, so the kind
            // does not change under the reader.
            if (v < spec.min || v > spec.max) {
                const double used = v < spec.min ? spec.min : spec.max;
                TemplateValue clamped =
                    i ? TemplateValue(static_cast<std::int64_t>(used)) : TemplateValue(used);
                return {Result::Clamped,
                        std::string(label) + " " + Number(v) + " is outside " + RangeText(spec),
                        "using " + Number(used), std::move(clamped)};
            }
            break;
        }
        case Kind::Text:
        case Kind::TextList:
            if (!std::holds_alternative<std::string>(value)) return Refuse(spec, label);
            return CheckText(value, label);
        case Kind::Colour:
            if (!std::holds_alternative<TemplateColor>(value)) return Refuse(spec, label);
            break;
        case Kind::Vector: {
            const auto* v = std::get_if<TemplateVector>(&value);
            // A wrong component count is refused rather than clamped, as there is no nearest
            // vector to use.
            if (!v || v->size < spec.min || v->size > spec.max) return Refuse(spec, label);
            break;
        }
        case Kind::Enum: {
            if (const auto* s = std::get_if<std::string>(&value)) {
                // Names match exactly, case included. An unknown name has no nearest one, so it is
                // refused, whereas a number past the list is clamped.
                for (const std::string& n : spec.names)
                    if (n == *s) return {Result::Ok, {}, {}, value};
                return Refuse(spec, label);
            }
            const auto* i = std::get_if<std::int64_t>(&value);
            // An empty list is refused here because `last` would be -1 and leave no index to clamp
            // to. With four names, -1 becomes 0 and 7 becomes 3.
            if (!i || !spec.numbered || spec.names.empty()) return Refuse(spec, label);
            const auto last = static_cast<std::int64_t>(spec.names.size()) - 1;
            if (*i < 0 || *i > last) {
                const std::int64_t used = *i < 0 ? 0 : last;
                return {Result::Clamped,
                        std::string(label) + " " + std::to_string(*i) + " is outside 0.." +
                            std::to_string(last),
                        "using " + std::to_string(used) + " (\"" +
                            spec.names[static_cast<std::size_t>(used)] + "\")",
                        TemplateValue(used)};
            }
            break;
        }
        case Kind::Asset:
            // Only the presence of a reference is tested; `what` serves the wording of messages
            // and does not take part in the check.
            if (!std::holds_alternative<AssetReference>(value)) return Refuse(spec, label);
            break;
        case Kind::AssetOrText:
            if (std::holds_alternative<AssetReference>(value)) break;
            if (!std::holds_alternative<std::string>(value)) return Refuse(spec, label);
            return CheckText(value, label);
    }
    return {Result::Ok, {}, {}, value};
}

// A whole number field with both bounds reads "`fillOrigin` (whole number, 0..3): doc"; the colon
// and the text after it are left out when `doc` is empty.
std::string DescribeField(const FieldSpec& spec) {
    std::string line = "`" + spec.name + "`";
    std::string detail;
    switch (spec.kind) {
        case Kind::Int:
        case Kind::Number:
            detail = (spec.kind == Kind::Int ? "whole number" : "number");
            if (HasRange(spec)) detail += ", " + RangeText(spec);
            break;
        case Kind::Enum:
            detail = Quoted(spec.names);
            if (spec.numbered) detail += ", or 0.." + std::to_string(spec.names.size() - 1);
            break;
        default:
            detail = WantedOf(spec);
    }
    line += " (" + detail + ")";
    if (!spec.doc.empty()) line += ": " + spec.doc;
    return line;
}

double FieldNumber(const TemplateValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return 0;
}

// A number is returned as it is, with no bounds test, so it must already have been clamped by
// CheckField. An unknown text gives 0, the same as the first name.
int FieldEnumIndex(const FieldSpec& spec, const TemplateValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        for (std::size_t i = 0; i < spec.names.size(); ++i)
            if (spec.names[i] == *s) return static_cast<int>(i);
        return 0;
    }
    return static_cast<int>(FieldNumber(value));
}

std::vector<std::string> FieldTextList(const TemplateValue& value) {
    std::vector<std::string> out;
    const auto* all = std::get_if<std::string>(&value);
    if (!all) return out;
    std::size_t from = 0;
    // `<=` lets a last pass run on the empty rest after a trailing comma; the pass that finds no
    // comma sets `from` to size + 1, which ends the loop. " a, ,b" gives "a" and "b": spaces
    // around parts are trimmed, tabs are not, and empty parts are dropped.
    while (from <= all->size()) {
        std::size_t comma = all->find(',', from);
        if (comma == std::string::npos) comma = all->size();
        std::string part = all->substr(from, comma - from);
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (!part.empty()) out.push_back(part);
        from = comma + 1;
    }
    return out;
}

}  // namespace engine
