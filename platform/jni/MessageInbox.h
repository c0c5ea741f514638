#pragma once
// Messages the Java side sends to named scene objects: EnginePlayer.sendMessage(objectName,
// methodName, text) on any Java thread lands here. The native side only queues the message
// under a lock; the engine delivers the queue on its main thread (once per frame) to the one
// handler it installed, which calls the method registered under that name.

#include <cstddef>
#include <functional>
#include <string>

namespace jni {

struct EngineMessage {
    std::string objectName;
    std::string methodName;
    std::string text;
    bool operator==(const EngineMessage&) const = default;
};

// The internal name of the engine player class (platform/jni/java): it holds the static field
// "currentActivity" and the native method sendMessage.
inline constexpr const char* kPlayerClassName = "org/orvex/engine/EnginePlayer";

class MessageInbox {
public:
    using Handler = std::function<void(const EngineMessage&)>;

    // Installs the handler that Deliver calls. Once per process: a second call throws Error.
    // Any thread may call this.
    static void SetHandler(Handler handler);

    // Queues one message; what the native method does (Java null texts arrive as empty
    // texts). Any thread may call this; it never calls the handler.
    static void Post(EngineMessage message);

    // Hands every queued message, in arrival order, to the handler on the calling thread and
    // returns how many were delivered. Messages posted meanwhile wait for the next call.
    // Without a handler nothing is delivered and the queue is kept. When the handler throws,
    // the messages not yet delivered stay queued, ahead of newer ones, and the exception
    // propagates. Call from one thread (the main thread).
    static std::size_t Deliver();

    // The number of queued messages. Any thread may call this.
    static std::size_t Pending();
};

}  // namespace jni
