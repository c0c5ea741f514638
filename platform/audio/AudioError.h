#pragma once

#include <stdexcept>
#include <string>

namespace audio {

// An output that cannot be opened or written, or a bad argument to the audio layer.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace audio
