#pragma once
// The framework's one error type. Errors that the framework raises are thrown as Orvex::Error;
// at the script boundary they become Lua errors carrying the same message.

#include <stdexcept>
#include <string>

namespace Orvex {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Orvex
