#pragma once
// What the world's source files share and nobody else needs.

namespace engine {

class Behaviour;

namespace detail {

// Logs "Exception in <type> on "<object>".<callback>: <what>" as an error.
void LogCallbackError(const Behaviour& b, const char* callback, const char* what);

}  // namespace detail

}  // namespace engine
