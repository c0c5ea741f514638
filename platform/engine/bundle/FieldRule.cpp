/*
 * Builds field rules, checks template values against them and reads the checked values. CheckField
 * returns the value unchanged when it fits, a usable replacement with a reason when it is a near
 * miss, or a refusal that says what was wanted. Texts are repaired by CheckText rather than
 * refused for bad bytes. The readers at the end report no errors and fall back to 0 or an empty
 * list, so a value should pass CheckField before it reaches them.
 */
#include "platform/engine/bundle/FieldRule.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <utility>
#include <variant>

namespace engine {

FieldRule FieldRule::Of(std::string name, Kind kind, std::string doc) {
    FieldRule s;
    s.name = std::move(name);
    s.kind = kind;
    s.doc = std::move(doc);
    return s;
}

// Works on a temporary only, so it can be chained onto one of the builders; the rule is moved out
// by value and nothing refers to the temporary afterwards.
FieldRule FieldRule::AsChildPath() && {
    childPath = true;
    return std::move(*this);
}

// Both bounds are inclusive: CheckField changes only values strictly below min or strictly above
// max.
FieldRule FieldRule::Ranged(std::string name, Kind kind, double min, double max, std::string doc) {
    FieldRule s = Of(std::move(name), kind, std::move(doc));
    s.min = min;
    s.max = max;
    return s;
}

// A vector rule reuses min and max as the allowed count of numbers, not as bounds on the numbers
// themselves: sizes 2 and 4 accept two, three or four numbers.
FieldRule FieldRule::Vec(std::string name, int minSize, int maxSize, std::string doc) {
    return Ranged(std::move(name), Kind::Vector, minSize, maxSize, std::move(doc));
}

// The order of the names matters when the rule is numbered, because a name's position is the
// number that stands for it.
FieldRule FieldRule::OneOf(std::string name, std::vector<std::string> names, bool numbered,
                           std::string doc) {
    FieldRule s = Of(std::move(name), Kind::Enum, std::move(doc));
    s.names = std::move(names);
    s.numbered = numbered;
    return s;
}

FieldRule FieldRule::AssetOf(std::string name, std::string what, bool orText, std::string doc) {
    FieldRule s = Of(std::move(name), orText ? Kind::AssetOrText : Kind::Asset, std::move(doc));
    s.what = std::move(what);
    return s;
}

namespace {

using Kind = FieldRule::Kind;
using Result = FieldCheck::Result;

// Stream formatting drops trailing zeros, so 0.5 reads "0.5" where std::to_string would give
// "0.500000".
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

// An infinite bound means that side is open.
bool HasRange(const FieldRule& s) {
    return std::isfinite(s.min) || std::isfinite(s.max);
}

// Expects at least one finite bound. CheckField calls it only after a value has crossed a bound,
// and DescribeField asks HasRange first.
std::string RangeText(const FieldRule& s) {
    if (std::isfinite(s.min) && std::isfinite(s.max)) return Number(s.min) + ".." + Number(s.max);
    if (std::isfinite(s.min)) return "at least " + Number(s.min);
    return "at most " + Number(s.max);
}

// A refusal carries no replacement: the used text is empty and the value is a default one, not the
// value that was checked.
FieldCheck Refuse(const FieldRule& rule, std::string_view label) {
    return {Result::Refused, std::string(label) + " must be " + WantedOf(rule), {}, {}};
}

// The length of the UTF-8 sequence at `i`, or 0 when it is not a valid one (overlong forms,
// surrogates and code points past U+10FFFF included).
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // comparisons below.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n;
    std::uint32_t cp;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms of ASCII, so leaving them out here
    // spares two-byte sequences the overlong test further down.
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
    // Must come before the loop, which would otherwise read past the end when the text stops in
    // the middle of a sequence.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

// Invalid bytes become U+FFFD and NULs are dropped; the reason says which was found.
struct Cleaned {
    std::string text, reason, used;
};
// Returns nothing when the text needs no change, so the caller can keep the original value.
std::optional<Cleaned> CleanText(const std::string& text, std::string_view label) {
    bool invalid = false, nul = false;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\0') {
            nul = true;
            ++i;
            continue;
        }
        const std::size_t n = Utf8Length(text, i);
        if (n == 0) {
            invalid = true;
            out += "\xEF\xBF\xBD";
            // Moves on by one byte only, so a valid character right after a broken sequence
            // survives: E2 82 followed by "A" gives two U+FFFD and then "A".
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

std::string WantedOf(const FieldRule& rule) {
    switch (rule.kind) {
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
            // Needs finite bounds, as Vec sets them, because converting an infinity to int is
            // undefined.
            const auto lo = static_cast<int>(rule.min), hi = static_cast<int>(rule.max);
            return lo == hi ? "a vector of " + std::to_string(lo) + " numbers"
                            : "a vector of " + std::to_string(lo) + " to " + std::to_string(hi) +
                                  " numbers";
        }
        case Kind::Enum:
            return "one of " + Quoted(rule.names) +
                   (rule.numbered
                        ? " or its number (0 to " + std::to_string(rule.names.size() - 1) + ")"
                        : "");
        case Kind::Asset:
            return "a reference to " + rule.what + " (@path)";
        case Kind::AssetOrText:
            return "a reference to " + rule.what + " (@path) or a file path";
    }
    return "a value";
}

// Looks only at texts; a value of another kind comes back as Ok, so a caller that needs a text
// must test the kind itself, as CheckField does.
FieldCheck CheckText(const TemplateValue& value, std::string_view label) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (auto cleaned = CleanText(*s, label))
            return {Result::Clamped, std::move(cleaned->reason), std::move(cleaned->used),
                    std::move(cleaned->text)};
    }
    return {Result::Ok, {}, {}, value};
}

FieldCheck CheckField(const FieldRule& rule, const TemplateValue& value, std::string_view label) {
    switch (rule.kind) {
        case Kind::Bool:
            if (!std::holds_alternative<bool>(value)) return Refuse(rule, label);
            break;
        case Kind::Int:
        case Kind::Number: {
            const auto* i = std::get_if<std::int64_t>(&value);
            const auto* d = std::get_if<double>(&value);
            // A Number rule takes whole and fractional values, while an Int rule refuses a
            // fractional value even when it is 2.0.
            if (!i && !(d && rule.kind == Kind::Number)) return Refuse(rule, label);
            // Whole numbers outside an int are a wrong value, not a near miss.
            if (i && rule.kind == Kind::Int && (*i < INT32_MIN || *i > INT32_MAX))
                return Refuse(rule, label);
            const double v = i ? static_cast<double>(*i) : *d;
            if (v < rule.min || v > rule.max) {
                const double used = v < rule.min ? rule.min : rule.max;
                // The replacement keeps the kind of number that came in: with bounds 0..1, the
                // whole number 5 becomes the whole number 1 and 5.5 becomes the fractional value
                // 1.
                TemplateValue clamped =
                    i ? TemplateValue(static_cast<std::int64_t>(used)) : TemplateValue(used);
                return {Result::Clamped,
                        std::string(label) + " " + Number(v) + " is outside " + RangeText(rule),
                        "using " + Number(used), std::move(clamped)};
            }
            break;
        }
        case Kind::Text:
        case Kind::TextList:
            if (!std::holds_alternative<std::string>(value)) return Refuse(rule, label);
            return CheckText(value, label);
        case Kind::Colour:
            if (!std::holds_alternative<TemplateColor>(value)) return Refuse(rule, label);
            break;
        case Kind::Vector: {
            const auto* v = std::get_if<TemplateVector>(&value);
            // A wrong count is refused rather than clamped.
            if (!v || v->size < rule.min || v->size > rule.max) return Refuse(rule, label);
            break;
        }
        case Kind::Enum: {
            if (const auto* s = std::get_if<std::string>(&value)) {
                // Names match exactly, case included. An unknown name has no nearest choice, so it
                // is refused, unlike a number out of range.
                for (const std::string& n : rule.names)
                    if (n == *s) return {Result::Ok, {}, {}, value};
                return Refuse(rule, label);
            }
            const auto* i = std::get_if<std::int64_t>(&value);
            if (!i || !rule.numbered || rule.names.empty()) return Refuse(rule, label);
            // The empty list was refused above, so last is at least 0 and indexes a name. With
            // three names last is 2: 7 becomes 2 and -1 becomes 0.
            const auto last = static_cast<std::int64_t>(rule.names.size()) - 1;
            if (*i < 0 || *i > last) {
                const std::int64_t used = *i < 0 ? 0 : last;
                return {Result::Clamped,
                        std::string(label) + " " + std::to_string(*i) + " is outside 0.." +
                            std::to_string(last),
                        "using " + std::to_string(used) + " (\"" +
                            rule.names[static_cast<std::size_t>(used)] + "\")",
                        TemplateValue(used)};
            }
            break;
        }
        case Kind::Asset:
            if (!std::holds_alternative<AssetReference>(value)) return Refuse(rule, label);
            break;
        case Kind::AssetOrText:
            // A reference is accepted as it stands; only the file path form goes through the text
            // check.
            if (std::holds_alternative<AssetReference>(value)) break;
            if (!std::holds_alternative<std::string>(value)) return Refuse(rule, label);
            return CheckText(value, label);
    }
    return {Result::Ok, {}, {}, value};
}

std::string DescribeField(const FieldRule& rule) {
    std::string line = "`" + rule.name + "`";
    std::string detail;
    switch (rule.kind) {
        case Kind::Int:
        case Kind::Number:
            detail = (rule.kind == Kind::Int ? "whole number" : "number");
            if (HasRange(rule)) detail += ", " + RangeText(rule);
            break;
        case Kind::Enum:
            detail = Quoted(rule.names);
            if (rule.numbered) detail += ", or 0.." + std::to_string(rule.names.size() - 1);
            break;
        // Kinds without a range or a list of names share their wording with the refusal messages.
        default:
            detail = WantedOf(rule);
    }
    line += " (" + detail + ")";
    if (!rule.doc.empty()) line += ": " + rule.doc;
    return line;
}

double FieldNumber(const TemplateValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return 0;
}

// Gives the position for a name and the number itself otherwise: with names "low", "mid" and
// "high", both "high" and 2 give 2. A number is not checked against the list here, so the result
// is a valid index only after CheckField has clamped it.
int FieldEnumIndex(const FieldRule& rule, const TemplateValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        for (std::size_t i = 0; i < rule.names.size(); ++i)
            if (rule.names[i] == *s) return static_cast<int>(i);
        return 0;
    }
    return static_cast<int>(FieldNumber(value));
}

// Splits at commas, trims spaces at both ends of each part and skips empty parts: "a, b c,,d "
// gives "a", "b c" and "d". Spaces inside a part stay.
std::vector<std::string> FieldTextList(const TemplateValue& value) {
    std::vector<std::string> out;
    const auto* all = std::get_if<std::string>(&value);
    if (!all) return out;
    std::size_t from = 0;
    while (from <= all->size()) {
        std::size_t comma = all->find(',', from);
        if (comma == std::string::npos) comma = all->size();
        std::string part = all->substr(from, comma - from);
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (!part.empty()) out.push_back(part);
        // After the last part comma equals the size, so this steps past the end and stops the
        // loop.
        from = comma + 1;
    }
    return out;
}

}  // namespace engine
