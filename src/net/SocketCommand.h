#pragma once

#include "src/core/ControllerCommand.h"

// Receives the network events that the network manager dispatches each frame and hands each to
// the scripts: Network.OnSocket(code, msgId, text), text nil for a connect or disconnect.
class SocketCommand : public ControllerCommand {
public:
    // A message without a body is ignored; any body other than a network event throws
    // Orvex::Error. Without a script runtime the call reaches nobody. Main thread.
    void Execute(IMessage& message) override;
};
