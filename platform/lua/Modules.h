#pragma once
// The extension modules compiled into every runtime.

struct lua_State;

namespace lua {

// Opens "pb", "lpeg", "bit" and "socket.core" into package.loaded, registers "socket.core" and
// "mime.core" in package.preload for `require`, and stores lua-cjson's two entry points under
// "cjson" and "cjson.safe" in package.loaded. Throws lua::Error when an opener fails.
void OpenModules(lua_State* L);

// The "pb" module (Pb.cpp).
int OpenPb(lua_State* L);

}  // namespace lua
