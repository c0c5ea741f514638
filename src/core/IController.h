/*
 * The abstract registry that a facade holds by pointer. Messages are passed by mutable reference,
 * so a body or type changed by a receiver can be seen by the sender afterwards.
 */
#pragma once

#include <string>
#include <vector>

#include "src/core/CommandType.h"

class IMessage;
class IView;

class IController {
public:
    virtual ~IController() = default;
    virtual void RegisterCommand(const std::string& messageName, CommandType commandType) = 0;
    virtual void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
    virtual void ExecuteCommand(IMessage& message) = 0;
    virtual void RemoveCommand(const std::string& messageName) = 0;
    virtual void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
    virtual bool HasCommand(const std::string& messageName) const = 0;
};
