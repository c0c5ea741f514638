#pragma once
// The C functions through which scripts reach registered classes: the one trampoline of every
// bound function, the metamethods of instances and class tables, and the box primitives. Private
// to the binding layer; Registry installs them.

#include <exception>

struct lua_State;

namespace lua::detail {

// Key, in every class metatable, of the class it belongs to (a light userdata of its address).
extern char g_classKey;

// Upvalue 1: the FunctionInfo. Resolves the form, calls it behind the exception boundary.
int CallFunction(lua_State* L);
// The boundary's halves for the direct trampolines (see Forms.h).
struct FunctionInfo;
void SetCallError(const FunctionInfo& f, const std::exception* e) noexcept;
[[noreturn]] int RaiseCallError(lua_State* L, const FunctionInfo& f);

// Instance metatable `__newindex`: upvalue 1 the flattened member table, 2 the class.
int InstanceNewIndex(lua_State* L);
// Instance metatable `__index` of classes with variables: (object, name) -> the method, the
// variable's value, or nil. Upvalue 1: the flattened member table.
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
