#pragma once
// Conversion between the framework's values (Orvex::Value) and script values. Script host code
// only: the engine-object direction needs the runtime.

#include <vector>

#include "platform/lua/Ref.h"
#include "src/core/Value.h"

struct lua_State;

namespace Orvex {

// Pushes `v` on `L`'s stack: none as nil, booleans, numbers and texts as themselves, an engine
// object as its registered class (nil once destroyed). A framework record (ValueObject) has no
// script form and arrives as nil.
void PushValue(lua_State* L, const Value& v);

// The script value at `index` as a framework value: nil as none, booleans, whole numbers that a
// double holds exactly as integers, other numbers as doubles, strings as texts, live engine
// objects as objects. Tables, functions and other userdata have no framework form: none.
Value ToValue(lua_State* L, int index);

// A script value copied into native form (lua::Value) as a framework value, by the same rules.
// Handles (functions, tables, boxes) need their runtime, which must still be open.
Value ToValue(const lua::Value& v);

// Framework values as script values (the engine objects boxed, which needs `L`).
std::vector<lua::Value> ToLuaValues(lua_State* L, const std::vector<Value>& values);

}  // namespace Orvex
