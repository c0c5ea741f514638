#pragma once
// Protected calls from native code into scripts. Every call from C++ into Lua goes through
// here, so a script error always comes back to the caller (message plus traceback) and never
// reaches the runtime's panic handler.

#include <string_view>

#include "platform/lua/Error.h"

struct lua_State;

namespace lua {

// Calls the function lying below `nargs` arguments on top of `L`'s stack, in protected mode with
// a traceback handler. On success the function and arguments are replaced by `nresults` results
// (all of them for LUA_MULTRET). On error they are popped and lua::Error is thrown with the
// script's message and traceback. Main thread only.
void PCall(lua_State* L, int nargs, int nresults);

// As PCall, but reports an error through `error` (when not null) and returns false instead of
// throwing.
bool TryPCall(lua_State* L, int nargs, int nresults, Error* error) noexcept;

// Pushes the traceback handler of `L`'s runtime: one function kept per runtime, so a call made
// often allocates nothing for it. `L` must come from a lua::State.
void PushTraceback(lua_State* L);

// As PCall, with the message handler already on the stack at index `handler` (which stays).
void PCallWith(lua_State* L, int nargs, int nresults, int handler);

// Pushes the value `path` names: a global, or "Table.field.field" through nested tables, each
// step looked up as Lua's own indexing does (a table's raw field, else its `__index`). Returns
// false with nothing pushed when a step gives nil or is not indexable. Throws lua::Error when an
// `__index` metamethod raises an error.
bool PushPath(lua_State* L, std::string_view path);

namespace detail {
struct Context;
// Prepares a call by name for lua::State, which has the runtime's context `ctx` at hand: pushes
// the runtime's traceback handler, then the function `path` names (found as PushPath finds it),
// possibly with the tables it was found through between them. Returns the function's stack
// index, for PCallWith with the handler just above the stack top it found; 0 with nothing
// pushed when `path` names no function. Throws lua::Error, nothing pushed, when an `__index`
// metamethod on the way raises one.
int PushCall(lua_State* L, Context& ctx, std::string_view path);
}  // namespace detail

// Loads `code` as a chunk named `chunkName` and runs it; returns nothing. Throws lua::Error on a
// syntax or run-time error.
void Run(lua_State* L, const char* code, const char* chunkName = "=(native)");

}  // namespace lua
