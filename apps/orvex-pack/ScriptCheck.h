#pragma once
// Checks of a game's scripts before they are packed: every script must compile, and with
// `--lint` luacheck (Debian lua-check) reports undefined globals, unused variables and the
// other warnings of its defaults, knowing the framework's globals.

#include <filesystem>
#include <string>

namespace orvex_pack {

// Compiles every *.lua file under `luaDir` (without running it). Throws PackError listing each
// failure as "lua/<path>:<line>: <message>", sorted by path. A missing directory passes.
void CheckScriptSyntax(const std::filesystem::path& luaDir);

struct LintReport {
    bool clean = false;
    std::string text;  // luacheck's report
};

// Runs luacheck over `luaDir` with the framework's globals, Lua 5.1's standard library, and
// globals allowed to be defined at the top level of a script (a game's modules are globals).
// The globals come from `globalsFile` (the output of `orvex api --format luacheck`) or, when it
// is empty, from running `runner api --format luacheck`. Throws PackError when luacheck or the
// runner cannot be run.
LintReport LintScripts(const std::filesystem::path& luaDir,
                       const std::filesystem::path& globalsFile,
                       const std::filesystem::path& runner = {});

}  // namespace orvex_pack
