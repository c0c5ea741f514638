#pragma once
// The text of an error for the log. Errors of higher layers that carry more than their message
// (a script error's traceback) derive from DetailedError as well, so that the engine's catch
// sites, which cannot know those types, log all of it.

#include <exception>
#include <string>

namespace engine {

class DetailedError {
public:
    virtual ~DetailedError() = default;
    // The message followed by whatever else helps to find the fault, on further lines.
    virtual std::string Details() const = 0;
};

// Details() for a DetailedError, else what().
inline std::string ErrorText(const std::exception& e) {
    if (const auto* detailed = dynamic_cast<const DetailedError*>(&e)) return detailed->Details();
    return e.what();
}

}  // namespace engine
