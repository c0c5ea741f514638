#pragma once
// Handles to script values held by native code. This header deliberately does not include any
// Lua header: framework classes keep script callbacks and tables through these types without
// knowing the runtime.
//
// Ownership: a handle owns one registry reference inside its runtime. Copies share it; the
// reference is released exactly once, when the last copy goes away. Every handle knows whether
// its runtime is still open: once the runtime is closed a handle is inert (calls do nothing and
// return empty results, releasing does nothing). Handles are used on the main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct lua_State;

namespace lua {

namespace detail {
// Shared by a runtime and every handle into it; `state` is null once the runtime is closed.
struct RuntimeLife {
    lua_State* state = nullptr;
};
struct RefCore;
}  // namespace detail

class Value;

// Any script value kept alive by native code (a userdata, a coroutine, ...).
class Ref {
public:
    Ref() = default;

    // True when the handle refers to a value and its runtime is still open.
    bool Valid() const;
    explicit operator bool() const { return Valid(); }
    // True when the handle was set, whether or not its runtime is still open.
    bool WasSet() const { return m_core != nullptr; }
    // Drops this copy's share; the registry reference goes when the last copy does.
    void Reset() { m_core.reset(); }
    // The runtime the value lives in, or null once it was closed.
    lua_State* State() const;
    // Pushes the value on `L`'s stack (nil when the handle is inert). `L` must be the handle's
    // runtime or one of its coroutines.
    void Push(lua_State* L) const;
    // Pops the top of `L`'s stack into a new handle (registry reference +1).
    static Ref Pop(lua_State* L);

    bool operator==(const Ref& other) const { return m_core == other.m_core; }

protected:
    std::shared_ptr<detail::RefCore> m_core;
};

// A script function. Call never lets a script error escape as a Lua error: it throws
// lua::Error with the message and traceback.
class FunctionRef : public Ref {
public:
    FunctionRef() = default;
    explicit FunctionRef(Ref ref) : Ref(std::move(ref)) {}

    // Calls the function with `args` and returns all its results; returns nothing (and calls
    // nothing) when the handle is inert. Throws lua::Error when the script raises an error.
    std::vector<Value> Call(std::span<const Value> args = {}) const;
    std::vector<Value> Call(std::initializer_list<Value> args) const;
};

// A script table.
class TableRef : public Ref {
public:
    TableRef() = default;
    explicit TableRef(Ref ref) : Ref(std::move(ref)) {}

    // Raw reads and writes (no metamethods); an inert handle reads nil and ignores writes.
    Value Get(std::string_view key) const;
    Value Get(std::int64_t index) const;
    void Set(std::string_view key, const Value& value) const;
    void Set(std::int64_t index, const Value& value) const;
    // The length of the array part (the `#` operator without metamethods); 0 when inert.
    std::size_t Length() const;
};

// A script value copied into native form: nil, boolean, number, byte string, or a handle to a
// function, table or other value. Strings may contain zero bytes.
class Value {
public:
    struct Nil {
        bool operator==(const Nil&) const = default;
    };
    using Storage = std::variant<Nil, bool, double, std::string, FunctionRef, TableRef, Ref>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    Value(int n) : m_v(static_cast<double>(n)) {}
    Value(std::int64_t n) : m_v(static_cast<double>(n)) {}
    Value(double n) : m_v(n) {}
    Value(const char* s) : m_v(std::string(s)) {}
    Value(std::string s) : m_v(std::move(s)) {}
    Value(std::string_view s) : m_v(std::string(s)) {}
    Value(FunctionRef f) : m_v(std::move(f)) {}
    Value(TableRef t) : m_v(std::move(t)) {}
    Value(Ref r) : m_v(std::move(r)) {}

    bool IsNil() const { return std::holds_alternative<Nil>(m_v); }
    bool IsBool() const { return std::holds_alternative<bool>(m_v); }
    bool IsNumber() const { return std::holds_alternative<double>(m_v); }
    bool IsString() const { return std::holds_alternative<std::string>(m_v); }
    bool IsFunction() const { return std::holds_alternative<FunctionRef>(m_v); }
    bool IsTable() const { return std::holds_alternative<TableRef>(m_v); }

    // Typed reads; throw std::bad_variant_access on a mismatch.
    bool AsBool() const { return std::get<bool>(m_v); }
    double AsNumber() const { return std::get<double>(m_v); }
    const std::string& AsString() const { return std::get<std::string>(m_v); }
    const FunctionRef& AsFunction() const { return std::get<FunctionRef>(m_v); }
    const TableRef& AsTable() const { return std::get<TableRef>(m_v); }

    const Storage& Get() const { return m_v; }

    // Pushes the value on `L`'s stack (handles of a closed runtime push nil).
    void Push(lua_State* L) const;
    // Copies the value at `index` of `L`'s stack (handles take a registry reference).
    static Value At(lua_State* L, int index);

private:
    Storage m_v;
};

}  // namespace lua
