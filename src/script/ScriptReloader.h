#pragma once
// Reloading a script module in a running runtime, for development builds (`orvex run --watch`):
// the new text replaces the module's entry in package.loaded, and the module's own
// `OnReload()` runs if it has one. A module that does not compile, or fails while it runs,
// leaves the old one in place. Main thread.

#include <string>

namespace lua {
class State;
}

namespace Orvex {

class ScriptReloader {
public:
    enum class Outcome { Reloaded, NotLoaded, Failed };

    // The module name `require` uses for a file of the scripts' directory: "ui/Panel.lua" is
    // "ui.Panel". Empty for anything that is not a .lua file.
    static std::string ModuleName(const std::string& relativePath);

    // Reloads `module` from `text` (named `chunkName` in errors) when it is loaded; a module that
    // was never required is left for its first `require`, which reads the new file. Logs what it
    // did: "reloaded <module>", or the error with the module name.
    static Outcome Reload(lua::State& state, const std::string& module, const std::string& text,
                          const std::string& chunkName);
};

}  // namespace Orvex
