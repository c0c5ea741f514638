/*
 * Translates values between the framework's form and the script's, either directly on the Lua
 * stack or through the native lua::Value copy. The stack functions do the real work for engine
 * objects, and the other two fall back on them for those. Whatever has no counterpart on the other
 * side becomes nil or none instead of an error.
 */
#include "src/script/LuaValue.h"

#include <cmath>

#include "platform/lua/Stack.h"

namespace Orvex {

void PushValue(lua_State* L, const Value& v) {
    if (v.IsBool()) {
        lua_pushboolean(L, v.AsBool() ? 1 : 0);
    } else if (v.IsInteger()) {
        // Script numbers are doubles, so integers beyond 2^53 may be rounded: 9007199254740993
        // arrives as 9007199254740992.
        lua_pushnumber(L, static_cast<lua_Number>(v.AsInteger()));
    } else if (v.IsFloat() || v.IsDouble()) {
        lua_pushnumber(L, static_cast<lua_Number>(v.AsNumber()));
    } else if (v.IsText()) {
        lua_pushlstring(L, v.AsText().data(), v.AsText().size());
    } else if (engine::Object* o = v.AsEngineObject()) {
        lua::Push(L, o);
    } else {
        lua_pushnil(L);
    }
}

Value ToValue(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TBOOLEAN:
            return Value(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER: {
            // 3.0 becomes the integer 3 and 2.5 stays a double. Infinity fails the range test and
            // NaN fails the equality, so both stay doubles and the cast sees only values that fit.
            const double d = lua_tonumber(L, index);
            // Integers beyond 2^53 are not exact in a double anyway; keep those as doubles.
            if (std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
                return Value(static_cast<std::int64_t>(d));
            return Value(d);
        }
        case LUA_TSTRING: {
            size_t n = 0;
            // The type is already known to be a string, so this call does not convert the stack
            // slot in place as it would for a number.
            const char* s = lua_tolstring(L, index, &n);
            return Value(std::string(s, n));
        }
        case LUA_TUSERDATA:
            // The type is checked before the object is read; a null object falls through to none.
            if (lua::Type<engine::Object*>::Fits(L, index))
                if (engine::Object* o = lua::Type<engine::Object*>::Get(L, index)) return Value(o);
            return {};
        default:
            return {};
    }
}

Value ToValue(const lua::Value& v) {
    struct Visitor {
        Value operator()(lua::Value::Nil) const { return {}; }
        Value operator()(bool b) const { return Value(b); }
        Value operator()(double d) const {
            if (std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
                return Value(static_cast<std::int64_t>(d));
            return Value(d);
        }
        Value operator()(const std::string& s) const { return Value(s); }
        Value operator()(const lua::FunctionRef&) const { return {}; }
        Value operator()(const lua::TableRef&) const { return {}; }
        Value operator()(const lua::Ref& r) const {
            lua_State* L = r.State();
            // A handle without a runtime has nothing to push and gives none.
            if (!L) return {};
            lua::StackGuard guard(L);
            // The handle's value is pushed so that the stack form of ToValue can judge it, then
            // popped again.
            r.Push(L);
            Value out = ToValue(L, -1);
            lua_pop(L, 1);
            return out;
        }
    };
    return std::visit(Visitor{}, v.Get());
}

std::vector<lua::Value> ToLuaValues(lua_State* L, const std::vector<Value>& values) {
    std::vector<lua::Value> out;
    out.reserve(values.size());
    for (const Value& v : values) {
        if (v.IsBool()) {
            out.emplace_back(v.AsBool());
        } else if (v.IsInteger() || v.IsFloat() || v.IsDouble()) {
            out.emplace_back(v.AsNumber());
        } else if (v.IsText()) {
            out.emplace_back(v.AsText());
        } else if (v.AsEngineObject()) {
            // Engine objects are the only values that touch `L`; they go over the stack and are
            // taken off it as a handle.
            lua::StackGuard guard(L);
            PushValue(L, v);
            out.emplace_back(lua::Ref::Pop(L));
        } else {
            // An unsupported value still takes its place as nil, so later values keep their
            // positions.
            out.emplace_back();
        }
    }
    return out;
}

}  // namespace Orvex
