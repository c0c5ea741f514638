#pragma once
// Protected calls from native code into scripts. Every call from C++ into Lua goes through
// here, so a script error always comes back to the caller (message plus traceback) and never
// reaches the runtime's panic handler.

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

// Loads `code` as a chunk named `chunkName` and runs it; returns nothing. Throws lua::Error on a
// syntax or run-time error.
void Run(lua_State* L, const char* code, const char* chunkName = "=(native)");

}  // namespace lua
