/*
 * A command that does nothing until a derived class overrides Execute.
 */
#pragma once

#include "src/core/ICommand.h"

class ControllerCommand : public ICommand {
public:
    void Execute(IMessage& message) override {}
};
