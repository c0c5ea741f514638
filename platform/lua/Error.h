#pragma once
// The binding layer's error: a script error seen from native code (message plus the script's
// traceback), or a misuse of the layer itself.

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/ErrorText.h"

namespace lua {

// The throttle kind of logged script errors (engine::Log::Key with the error's first line).
inline constexpr std::string_view kScriptErrorKind = "a script error";

// A DetailedError too: the engine's catch sites log it with its traceback.
class Error : public std::runtime_error, public engine::DetailedError {
public:
    explicit Error(const std::string& message, std::string traceback = {})
        : std::runtime_error(message), m_traceback(std::move(traceback)) {}

    // The script's stack at the point of the error ("stack traceback:\n..."), or empty.
    const std::string& Traceback() const { return m_traceback; }
    // Message and traceback on separate lines, for logging.
    std::string Full() const {
        return m_traceback.empty() ? std::string(what()) : std::string(what()) + "\n" + m_traceback;
    }
    std::string Details() const override { return Full(); }

private:
    std::string m_traceback;
};

}  // namespace lua
