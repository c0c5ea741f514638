#pragma once
// Compiling a script without running it, for tools that check scripts before they ship.

#include <string>
#include <string_view>

namespace lua {

// Compiles `code` as the chunk `name` in a state of its own; returns the error as the runtime
// writes it ("name:LINE: message"), or the empty string when it compiles.
std::string SyntaxError(std::string_view code, const std::string& name);

}  // namespace lua
