#pragma once
// The values handed to the encoder: what a script table holds once the binding has read it.
// A value is none, a boolean, a number, a text or a map from text to values (an "MT" field's
// sub-messages are a map keyed "0", "1", ... whose values are maps). Maps are shared and
// immutable once wrapped, so copying a value is cheap.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

class MsgValue {
public:
    using Map = std::unordered_map<std::string, MsgValue>;

    MsgValue() = default;
    MsgValue(bool v) : m_v(v) {}
    MsgValue(double v) : m_v(v) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) MsgValue(T v) : m_v(static_cast<double>(v)) {}
    MsgValue(std::string v) : m_v(std::move(v)) {}
    MsgValue(std::string_view v) : m_v(std::string(v)) {}
    MsgValue(const char* v) : m_v(std::string(v)) {}
    MsgValue(Map v);

    bool IsNone() const { return std::holds_alternative<std::monostate>(m_v); }
    bool IsBool() const { return std::holds_alternative<bool>(m_v); }
    bool IsNumber() const { return std::holds_alternative<double>(m_v); }
    bool IsText() const { return std::holds_alternative<std::string>(m_v); }
    bool IsMap() const { return std::holds_alternative<std::shared_ptr<const Map>>(m_v); }

    // Each is valid only when the matching Is... holds.
    bool Bool() const { return std::get<bool>(m_v); }
    double Number() const { return std::get<double>(m_v); }
    const std::string& Text() const { return std::get<std::string>(m_v); }
    const Map& MapValue() const { return *std::get<std::shared_ptr<const Map>>(m_v); }

    // The map's entry under key, or null when this is not a map or has no such key. The pointer
    // lives as long as this value.
    const MsgValue* Find(const std::string& key) const;

    // "none", "boolean", "number", "text" or "map", for error messages.
    std::string_view KindName() const;

private:
    std::variant<std::monostate, bool, double, std::string, std::shared_ptr<const Map>> m_v;
};
