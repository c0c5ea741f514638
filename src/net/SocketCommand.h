#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "src/core/ControllerCommand.h"
#include "src/net/NetworkEventQueue.h"

// Where SocketCommand hands the network events: the script layer installs the delivery to the
// scripts' Network.OnSocket(code, msgId, text, cause). Main thread.
class NetworkEventReceiver {
public:
    virtual ~NetworkEventReceiver() = default;
    // One event; text is none for a connect or disconnect, cause is there for an Exception or a
    // Disconnect. Reports a script error itself (once, with its traceback) and does not throw
    // for it.
    virtual void OnSocket(std::int32_t code, std::int32_t msgId,
                          std::optional<std::string_view> text,
                          std::optional<std::string_view> cause) = 0;
};

// Receives the network events that the network manager dispatches each frame and hands each to
// the scripts: Network.OnSocket(code, msgId, text, cause), text nil for a connect or
// disconnect, cause the reason of an Exception or a Disconnect.
class SocketCommand : public ControllerCommand {
public:
    // A message without a body is ignored; any body other than a network event throws
    // Orvex::Error. Without a receiver (no script layer) the event reaches nobody. Main thread.
    void Execute(IMessage& message) override;

    // What Execute does with an event, for the network manager's direct path when this command
    // is the bus's route for "DispatchMessage" (the command keeps no state, so delivering
    // without creating one is the same delivery).
    static void Deliver(const NetworkEventView& event);

    // Installs the receiver (not owned; null removes it). Main thread.
    static void SetReceiver(NetworkEventReceiver* receiver);
    static NetworkEventReceiver* Receiver();
};
