/*
 * Keeps script values reachable from native code through slots in Lua's registry, and moves values
 * between the Lua stack and C++. Value::At copies a stack slot out, going through Ref::Pop for
 * functions, tables and other reference types, and Value::Push puts it back; calls and table
 * accesses are built on that pair. Handles share one RefCore, which looks at the runtime's shared
 * life record before touching Lua, so they may outlive the runtime.
 */
#include "platform/lua/Ref.h"

#include "platform/lua/Call.h"
#include "platform/lua/Context.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/StackGuard.h"

namespace lua {
namespace detail {

struct RefCore {
    RefCore(std::shared_ptr<RuntimeLife> l, int r) : life(std::move(l)), ref(r) {}
    ~RefCore() {
        if (life->state) luaL_unref(life->state, LUA_REGISTRYINDEX, ref);
    }
    RefCore(const RefCore&) = delete;
    RefCore& operator=(const RefCore&) = delete;

    // Shared rather than raw, so the destructor can still test `state` after the runtime is gone.
    std::shared_ptr<RuntimeLife> life;
    int ref;
};

}  // namespace detail

bool Ref::Valid() const {
    return m_core && m_core->life->state;
}

lua_State* Ref::State() const {
    return m_core ? m_core->life->state : nullptr;
}

// Pushes exactly one slot in both cases; callers rely on that when they pop a fixed count.
void Ref::Push(lua_State* L) const {
    if (Valid())
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_core->ref);
    else
        lua_pushnil(L);
}

Ref Ref::Pop(lua_State* L) {
    Ref out;
    // Nil takes no registry slot: the handle stays unset, so WasSet() is false too. The stack slot
    // is popped all the same.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return out;
    }
    auto life = detail::ContextOf(L).life;
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    out.m_core = std::make_shared<detail::RefCore>(std::move(life), ref);
    return out;
}

std::vector<Value> FunctionRef::Call(std::initializer_list<Value> args) const {
    return Call(std::span<const Value>(args.begin(), args.size()));
}

std::vector<Value> FunctionRef::Call(std::span<const Value> args) const {
    std::vector<Value> results;
    lua_State* L = State();
    if (!L) return results;
    StackGuard guard(L);
    const int base = lua_gettop(L);
    Push(L);
    for (const Value& v : args) v.Push(L);
    PCall(L, static_cast<int>(args.size()), LUA_MULTRET);
    // Everything above `base` is now a result: with base 3 and two results, top is 5 and slots 4
    // and 5 are read.
    const int top = lua_gettop(L);
    results.reserve(static_cast<std::size_t>(top - base));
    for (int i = base + 1; i <= top; ++i) results.push_back(Value::At(L, i));
    lua_settop(L, base);
    return results;
}

Value TableRef::Get(std::string_view key) const {
    lua_State* L = State();
    if (!L) return {};
    StackGuard guard(L);
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    Value v = Value::At(L, -1);
    lua_pop(L, 2);
    return v;
}

Value TableRef::Get(std::int64_t index) const {
    lua_State* L = State();
    if (!L) return {};
    StackGuard guard(L);
    Push(L);
    lua_pushnumber(L, static_cast<lua_Number>(index));
    lua_rawget(L, -2);
    Value v = Value::At(L, -1);
    lua_pop(L, 2);
    return v;
}

void TableRef::Set(std::string_view key, const Value& value) const {
    lua_State* L = State();
    if (!L) return;
    StackGuard guard(L);
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    // Pushing nil here, also from an inert handle, removes the key.
    value.Push(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void TableRef::Set(std::int64_t index, const Value& value) const {
    lua_State* L = State();
    if (!L) return;
    StackGuard guard(L);
    Push(L);
    lua_pushnumber(L, static_cast<lua_Number>(index));
    value.Push(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

std::size_t TableRef::Length() const {
    lua_State* L = State();
    if (!L) return 0;
    StackGuard guard(L);
    Push(L);
    const std::size_t n = lua_objlen(L, -1);
    lua_pop(L, 1);
    return n;
}

void Value::Push(lua_State* L) const {
    struct Pusher {
        lua_State* L;
        void operator()(const Nil&) const { lua_pushnil(L); }
        void operator()(bool b) const { lua_pushboolean(L, b ? 1 : 0); }
        void operator()(double n) const { lua_pushnumber(L, n); }
        void operator()(const std::string& s) const { lua_pushlstring(L, s.data(), s.size()); }
        // FunctionRef and TableRef land here too, through their base class.
        void operator()(const Ref& r) const { r.Push(L); }
    };
    std::visit(Pusher{L}, m_v);
}

// The type is tested first, so a number never reaches lua_tolstring, which would turn the stack
// slot itself into a string.
Value Value::At(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNIL:
        case LUA_TNONE:
            return {};
        case LUA_TBOOLEAN:
            return Value(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER:
            return Value(static_cast<double>(lua_tonumber(L, index)));
        case LUA_TSTRING: {
            size_t len = 0;
            const char* s = lua_tolstring(L, index, &len);
            return Value(std::string(s, len));
        }
        case LUA_TFUNCTION:
            // Ref::Pop consumes the top, so it is given a copy and the caller's slot stays in
            // place.
            lua_pushvalue(L, index);
            return Value(FunctionRef(Ref::Pop(L)));
        case LUA_TTABLE:
            lua_pushvalue(L, index);
            return Value(TableRef(Ref::Pop(L)));
        default:
            lua_pushvalue(L, index);
            return Value(Ref::Pop(L));
    }
}

}  // namespace lua
