/*
 * A message as its receivers see it: the name can only be read, while the body and the type can be
 * replaced during handling.
 */
#pragma once

#include <optional>
#include <string>

#include "src/core/Value.h"

class IMessage {
public:
    virtual ~IMessage() = default;
    virtual const std::string& Name() const = 0;
    virtual const Orvex::Value& Body() const = 0;
    virtual void SetBody(Orvex::Value body) = 0;
    // An absent type is distinct from an empty one.
    virtual const std::optional<std::string>& Type() const = 0;
    virtual void SetType(std::optional<std::string> type) = 0;
    virtual std::string ToString() const = 0;
};
