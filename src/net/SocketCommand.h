#pragma once

#include "src/core/ControllerCommand.h"

// Receives the network events that the network manager dispatches each frame.
class SocketCommand : public ControllerCommand {
public:
    void Execute(IMessage& message) override {}
};
