#pragma once
// A behaviour component that keeps named script functions and calls them with event data; the
// base of the UI event bridge. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/lua/Ref.h"

namespace Orvex {

class LuaBehaviour : public engine::Behaviour {
public:
    // One element of the event data handed to a script function.
    class Arg {
    public:
        enum class Kind { None, Bool, Number, Text, Object, Vector2 };
        Arg() = default;
        Arg(bool b) : m_kind(Kind::Bool), m_bool(b) {}
        Arg(int n) : m_kind(Kind::Number), m_number(n) {}
        Arg(float n) : m_kind(Kind::Number), m_number(n) {}
        Arg(double n) : m_kind(Kind::Number), m_number(n) {}
        Arg(std::string s) : m_kind(Kind::Text), m_text(std::move(s)) {}
        Arg(const char* s) : Arg(std::string(s)) {}
        Arg(engine::Object* o) : m_kind(Kind::Object), m_object(o) {}
        Arg(engine::Vector2 v) : m_kind(Kind::Vector2), m_vector(v) {}

        Kind GetKind() const { return m_kind; }
        bool AsBool() const { return m_bool; }
        double AsNumber() const { return m_number; }
        const std::string& AsText() const { return m_text; }
        engine::Object* AsObject() const { return m_object.Get(); }
        engine::Vector2 AsVector2() const { return m_vector; }

    private:
        Kind m_kind = Kind::None;
        bool m_bool = false;
        double m_number = 0;
        std::string m_text;
        engine::Handle<engine::Object> m_object;
        engine::Vector2 m_vector;
    };

    ~LuaBehaviour() override;

    // Stores `action` under `name` unless the name is taken: the function stored first stays and
    // `action` is dropped. The behaviour holds one share of the function's reference.
    void RegisterDelegate(const std::string& name, lua::FunctionRef action);
    // Forgets the function under `name`, if any, and drops this behaviour's share of it.
    void RemoveDelegate(const std::string& name);
    // Calls the function under `name` (nothing when there is none or the application is not
    // playing): with one element, with the element as a scene object (nil if it is none); with
    // two or more, with that and the second element as it is. Results are ignored; a script
    // error is logged with its traceback. Throws Orvex::Error for an empty `data`.
    void _CallDelegate(const std::string& name, const std::vector<Arg>& data);

    bool HasDelegate(const std::string& name) const { return _callers.count(name) > 0; }
    std::size_t DelegateCount() const { return _callers.size(); }

    const char* TypeName() const override { return "LuaBehaviour"; }

protected:
    void OnDestroy() override;

private:
    std::map<std::string, lua::FunctionRef, std::less<>> _callers;
};

}  // namespace Orvex
