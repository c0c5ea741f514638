#pragma once
// Build settings of the script host.

namespace Orvex {

class LuaConst {
public:
    // Whether "socket.core" and "mime.core" can be required by scripts. The runtime compiles
    // both in; with this false the host removes them from package.preload.
    static constexpr bool openLuaSocket = true;
    // The binding layer's remote debugger is not part of this host.
    static constexpr bool openLuaDebugger = false;
    // Directories of the binding layer's own scripts, relative to the script search path. The
    // base library is compiled into the program, so the host does not read them.
    static constexpr const char* luaDir = "lua";
    static constexpr const char* toluaDir = "lua";
};

}  // namespace Orvex
