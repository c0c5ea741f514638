#pragma once
// The body of a bus message: none, a boolean, an integer, a float, a double, a text or a
// framework object, each with a text form (the one Message::ToString prints).

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/engine/Object.h"

namespace Orvex {

// A framework object carried in a value (a record, a list of socket events, ...).
class ValueObject {
public:
    virtual ~ValueObject() = default;
    virtual std::string ToString() const = 0;
};

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    Value(int i) : m_v(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : m_v(i) {}
    Value(float f) : m_v(f) {}
    Value(double d) : m_v(d) {}
    Value(const char* s) : m_v(std::string(s)) {}
    Value(std::string s) : m_v(std::move(s)) {}
    Value(std::shared_ptr<const ValueObject> o) : m_v(std::move(o)) {}
    Value(engine::Object* o) : m_v(engine::Handle<engine::Object>(o)) {}

    bool IsNone() const { return std::holds_alternative<std::monostate>(m_v); }
    bool IsBool() const { return std::holds_alternative<bool>(m_v); }
    bool IsInteger() const { return std::holds_alternative<std::int64_t>(m_v); }
    bool IsFloat() const { return std::holds_alternative<float>(m_v); }
    bool IsDouble() const { return std::holds_alternative<double>(m_v); }
    bool IsText() const { return std::holds_alternative<std::string>(m_v); }

    bool AsBool() const { return std::get<bool>(m_v); }
    std::int64_t AsInteger() const { return std::get<std::int64_t>(m_v); }
    float AsFloat() const { return std::get<float>(m_v); }
    double AsDouble() const { return std::get<double>(m_v); }
    // Any number as a double (float, double or integer); 0 for anything else.
    double AsNumber() const;
    const std::string& AsText() const { return std::get<std::string>(m_v); }
    // The object, or null when the value holds none or another kind.
    template <class T>
    std::shared_ptr<const T> AsObject() const {
        if (auto* p = std::get_if<std::shared_ptr<const ValueObject>>(&m_v))
            return std::dynamic_pointer_cast<const T>(*p);
        return nullptr;
    }
    // The engine object, or null when it was destroyed or the value holds another kind.
    engine::Object* AsEngineObject() const;

    // "null" is left to the caller (a none value prints as the empty text here); booleans
    // print "True"/"False", numbers in their shortest round-trip form, texts as they are.
    std::string ToString() const;

private:
    std::variant<std::monostate, bool, std::int64_t, float, double, std::string,
                 std::shared_ptr<const ValueObject>, engine::Handle<engine::Object>>
        m_v;
};

}  // namespace Orvex
