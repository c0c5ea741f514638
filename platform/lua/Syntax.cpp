#include "platform/lua/Syntax.h"

#include "platform/lua/Error.h"
#include "platform/lua/LuaApi.h"

namespace lua {

std::string SyntaxError(std::string_view code, const std::string& name) {
    lua_State* L = luaL_newstate();
    if (!L) throw Error("cannot create a Lua state");
    // "@" makes the runtime print the name as it is, without quoting it as source text.
    const std::string chunk = "@" + name;
    std::string error;
    if (luaL_loadbuffer(L, code.data(), code.size(), chunk.c_str()) != 0) {
        const char* text = lua_tostring(L, -1);
        error = text ? text : "syntax error";
    }
    lua_close(L);
    return error;
}

}  // namespace lua
