#pragma once

#include "src/core/ControllerCommand.h"

// Run once at start-up: registers the socket command and adds the managers to the host scene
// object, in the order and under the names the rest of the framework relies on.
class StartUpCommand : public ControllerCommand {
public:
    void Execute(IMessage& message) override;
};
