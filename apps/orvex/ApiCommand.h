#pragma once
// `orvex api`: the script API reference, generated from the registration the script host makes.

#include <string>

namespace runner {

// Registers the framework in a fresh script runtime exactly as the host does and prints the API
// to standard output in `format`: "markdown" (the reference), "luals" (language-server
// annotations) or "luacheck" (the globals). Returns the process status.
int PrintApiReference(const std::string& format = "markdown");

}  // namespace runner
