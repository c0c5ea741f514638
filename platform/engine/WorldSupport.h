#pragma once
// What the world's source files share and nobody else needs.

#include <exception>

namespace engine {

class Behaviour;

namespace detail {

// Logs "Exception in <type> on "<object>".<callback>: <what>" as an error, through the repeat
// throttle (kind kCallbackErrorKind and the line's first line); an exception gives its
// ErrorText (a script error its traceback).
inline constexpr const char* kCallbackErrorKind = "an exception in a callback";
void LogCallbackError(const Behaviour& b, const char* callback, const char* what);
void LogCallbackError(const Behaviour& b, const char* callback, const std::exception& e);

}  // namespace detail

}  // namespace engine
