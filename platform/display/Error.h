#pragma once

#include <stdexcept>
#include <string>

namespace display {

// A window, surface, font or file that cannot be made, or a bad argument to the display layer.
// The message names what failed and SDL's (or libpng's) reason.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace display
