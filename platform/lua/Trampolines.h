#pragma once
// The C functions through which scripts reach registered classes: the one trampoline of every
// bound function, the metamethods of instances and class tables, and the box primitives. Private
// to the binding layer; Registry installs them.

struct lua_State;

namespace lua::detail {

// Key, in every class metatable, of the class it belongs to (a light userdata of its address).
extern char g_classKey;

// Upvalue 1: the FunctionInfo. Resolves the form, calls it behind the exception boundary.
int CallFunction(lua_State* L);

// Instance metatable: `__index` for classes with variables (upvalue 1 the flattened member
// table, 2 the class), `__newindex` (the same upvalues).
int InstanceIndex(lua_State* L);
int InstanceNewIndex(lua_State* L);
// The second step of an instance lookup once the name is not a method: the variable's value,
// or nil. Upvalue 1: the member table.
int InstanceVariable(lua_State* L);

// Class table metatable: upvalue 1 the statics table, 2 the class, 3 (index only) the members.
int StaticIndex(lua_State* L);
int StaticNewIndex(lua_State* L);

int Collect(lua_State* L);
int ToString(lua_State* L);
// The shared `__eq`: two boxes of the same complete object.
int Equal(lua_State* L);
// The global `IsNull(value)`: true for nil and for a box whose object is gone.
int IsNull(lua_State* L);

}  // namespace lua::detail
