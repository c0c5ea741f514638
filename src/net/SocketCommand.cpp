#include "src/net/SocketCommand.h"

#include "src/core/Error.h"
#include "src/core/IMessage.h"
#include "src/net/NetworkEvent.h"
#include "src/util/Util.h"

void SocketCommand::Execute(IMessage& message) {
    const Orvex::Value& body = message.Body();
    if (body.IsNone()) return;
    auto event = body.AsObject<NetworkEvent>();
    if (!event)
        throw Orvex::Error("SocketCommand: the body of \"" + message.Name() +
                           "\" is not a network event");
    Orvex::Util::CallMethod(
        "Network", "OnSocket",
        {Orvex::Value(static_cast<int>(event->code)), Orvex::Value(static_cast<int>(event->msgId)),
         event->text ? Orvex::Value(*event->text) : Orvex::Value()});
}
