#pragma once
// The Lua C API, as C declarations, for the runtime chosen at configure time (PUC Lua 5.1 or
// LuaJIT; both offer the 5.1 API). Only the binding layer's own sources and Lua-aware host code
// include this.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
