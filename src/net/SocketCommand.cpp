/*
 * Hands network events to one process-wide receiver, either unpacked from a message body by
 * Execute or passed straight to Deliver.
 */
#include "src/net/SocketCommand.h"

#include "src/core/Error.h"
#include "src/core/IMessage.h"
#include "src/net/NetworkEvent.h"

namespace {

NetworkEventReceiver* g_receiver = nullptr;

}  // namespace

void SocketCommand::Execute(IMessage& message) {
    const Orvex::Value& body = message.Body();
    // An empty body is ignored, whereas a body of another type throws.
    if (body.IsNone()) return;
    auto event = body.AsObject<NetworkEvent>();
    if (!event)
        throw Orvex::Error("SocketCommand: the body of \"" + message.Name() +
                           "\" is not a network event");
    NetworkEventView view{event->code, event->msgId, std::nullopt, std::nullopt, 0};
    // The views borrow the event's strings, so a receiver that keeps the text must copy it.
    if (event->text) view.text = std::string_view(*event->text);
    if (event->cause) view.cause = std::string_view(*event->cause);
    Deliver(view);
}

void SocketCommand::Deliver(const NetworkEventView& event) {
    // Without a receiver the event is dropped, not kept for a later one.
    if (g_receiver) g_receiver->OnSocket(event.code, event.msgId, event.text, event.cause);
}

void SocketCommand::SetReceiver(NetworkEventReceiver* receiver) {
    g_receiver = receiver;
}

NetworkEventReceiver* SocketCommand::Receiver() {
    return g_receiver;
}
