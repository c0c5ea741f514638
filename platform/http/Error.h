#pragma once
// The HTTP layer's one error type. It is raised only for programming errors (options out of
// range, reading a result before the request is done, shutting down from the HTTP thread);
// transfer failures are never raised but reported on the request as network or HTTP errors.

#include <stdexcept>
#include <string>

namespace http {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace http
