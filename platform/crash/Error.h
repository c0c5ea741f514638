#pragma once
// The crash-report client's one error type: a bad start argument or a start that cannot
// install its handlers.

#include <stdexcept>
#include <string>

namespace crash {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace crash
