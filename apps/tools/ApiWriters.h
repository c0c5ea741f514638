#pragma once
// Texts written from a finished registry (through its read-only view) from the member metadata
// of the registration: the `orvex api` formats.

#include <string>
#include <vector>

namespace lua {
class ApiView;
}

namespace tools {

// "# Script API reference": modules, classes with kind and base, and per member its kind,
// parameters and results, one row per form in the order forms are tried.
std::string MarkdownReference(const lua::ApiView& registry);

// One annotation file ("---@meta") for the Lua language server: the module tables, each class
// (with its base, its variables and constants as fields) and each function and method with
// typed parameters and results; a function's further forms as overloads.
std::string LualsAnnotations(const lua::ApiView& registry);

// A luacheck configuration fragment declaring the runtime's globals read-only: each module
// table with its classes and each class table with what it holds, so that luacheck also reports
// a misspelt member; the globals the base script library and the compiled-in modules add, and
// the fields they add to Lua's own tables (`coroutine.start`).
std::string LuacheckGlobals(const lua::ApiView& registry);

}  // namespace tools
