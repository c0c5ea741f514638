#pragma once
// The values a decode produces: one message as its fields in definition order. Integers of
// every code are kept exactly (all fit a signed 64-bit integer), texts as their bytes, and an
// "MT" field as its list of sub-messages (index 0 first).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct DecodedField;

struct DecodedMsg {
    std::vector<DecodedField> fields;

    // The field named name, or null. Names are unique within a decoded message (a definition
    // naming a field twice does not decode).
    const DecodedField* Find(std::string_view name) const;
};

struct DecodedField {
    std::string name;
    std::variant<std::int64_t, std::string, std::vector<DecodedMsg>> value;

    bool IsInteger() const { return value.index() == 0; }
    bool IsText() const { return value.index() == 1; }
    bool IsList() const { return value.index() == 2; }
    std::int64_t Integer() const { return std::get<0>(value); }
    const std::string& Text() const { return std::get<1>(value); }
    const std::vector<DecodedMsg>& List() const { return std::get<2>(value); }
};
