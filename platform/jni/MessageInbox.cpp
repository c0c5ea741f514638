/*
 * Carries messages from Java threads to the engine through one process-wide queue. The native
 * method converts its three strings and posts them; a later Deliver call takes the whole queue and
 * runs the installed handler on its own thread. One mutex guards the queue and the installation of
 * the handler, while the handler itself runs with the mutex released. BindPlayerNatives has to
 * register the native method before a Java call can reach the queue.
 */
#include "platform/jni/MessageInbox.h"

#include <deque>
#include <mutex>

#include "platform/engine/Log.h"
#include "platform/jni/Detail.h"
#include "platform/jni/Error.h"

namespace jni {

namespace {

struct Inbox {
    std::mutex mutex;
    std::deque<EngineMessage> queue;
    MessageInbox::Handler handler;
    bool handlerSet = false;
};

// Never destroyed: Java threads may still post while the process exits.
Inbox& TheInbox() {
    // Initialising a function-local static is thread-safe, so the first use may come from any
    // thread.
    static Inbox* inbox = new Inbox;
    return *inbox;
}

// EnginePlayer.sendMessage(String, String, String). No C++ exception may cross into the VM, so
// a failure here becomes a Java RuntimeException on the sending thread.
void JNICALL NativeSendMessage(JNIEnv* env, jclass, jstring objectName, jstring methodName,
                               jstring text) {
    std::string failure;
    try {
        EngineMessage message;
        message.objectName = detail::ToStdString(env, objectName).value_or("");
        message.methodName = detail::ToStdString(env, methodName).value_or("");
        message.text = detail::ToStdString(env, text).value_or("");
        MessageInbox::Post(std::move(message));
        return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown failure";
    }
    jclass runtimeError = env->FindClass("java/lang/RuntimeException");
    // When FindClass fails it leaves its own Java exception pending, so the sender still gets one
    // and nothing more is thrown.
    if (runtimeError != nullptr) {
        env->ThrowNew(runtimeError, ("sendMessage failed: " + failure).c_str());
    }
}

}  // namespace

void MessageInbox::SetHandler(Handler handler) {
    Inbox& inbox = TheInbox();
    std::lock_guard lock(inbox.mutex);
    if (inbox.handlerSet) throw Error("jni: the message handler is already installed");
    inbox.handler = std::move(handler);
    inbox.handlerSet = true;
}

void MessageInbox::Post(EngineMessage message) {
    Inbox& inbox = TheInbox();
    std::lock_guard lock(inbox.mutex);
    inbox.queue.push_back(std::move(message));
}

std::size_t MessageInbox::Deliver() {
    Inbox& inbox = TheInbox();
    std::deque<EngineMessage> batch;
    Handler* handler = nullptr;
    {
        // The lock covers only the swap. A handler that calls Post or Pending would otherwise lock
        // the same mutex twice on one thread.
        std::lock_guard lock(inbox.mutex);
        if (!inbox.handlerSet) return 0;
        batch.swap(inbox.queue);
        handler = &inbox.handler;  // set once, never replaced: safe to call unlocked
    }
    std::size_t delivered = 0;
    try {
        while (!batch.empty()) {
            (*handler)(batch.front());
            // Popped only after the handler returns, so a message that fails is still at the front
            // when the catch block removes it.
            batch.pop_front();
            ++delivered;
        }
    } catch (...) {
        // The failing message counts as delivered; the rest go back in front of newer ones.
        batch.pop_front();
        // With A, B and C taken, B failing and D posted meanwhile, the queue becomes C, D. The
        // lock is taken again because other threads may be posting.
        std::lock_guard lock(inbox.mutex);
        inbox.queue.insert(inbox.queue.begin(), std::make_move_iterator(batch.begin()),
                           std::make_move_iterator(batch.end()));
        throw;
    }
    return delivered;
}

std::size_t MessageInbox::Pending() {
    Inbox& inbox = TheInbox();
    std::lock_guard lock(inbox.mutex);
    return inbox.queue.size();
}

namespace detail {

void BindPlayerNatives(JNIEnv* env) {
    jclass player = env->FindClass(kPlayerClassName);
    // A failed lookup leaves a Java exception pending, which must be cleared before further JNI
    // calls. The VM stays usable without the player class.
    if (player == nullptr || env->ExceptionCheck()) {
        env->ExceptionClear();
        engine::Log::Warning(std::string("jni: ") + kPlayerClassName +
                             " is not on the class path; messages from Java cannot arrive");
        return;
    }
    // JNINativeMethod declares its name and signature as plain char pointers, so writable arrays
    // are used instead of string literals.
    char name[] = "sendMessage";
    char signature[] = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
    JNINativeMethod methods[] = {
        {name, signature, reinterpret_cast<void*>(&NativeSendMessage)},
    };
    const jint rc = env->RegisterNatives(player, methods, 1);
    if (rc != JNI_OK || env->ExceptionCheck()) {
        std::string trace = env->ExceptionCheck() ? "" : "RegisterNatives returned an error";
        if (env->ExceptionCheck()) {
            // The exception has to be fetched before it is cleared; the local reference then keeps
            // it available for the stack trace.
            jthrowable error = env->ExceptionOccurred();
            env->ExceptionClear();
            trace = StackTraceOf(env, error);
            env->DeleteLocalRef(error);
        }
        engine::Log::Error("jni: cannot bind the native methods of " +
                           std::string(kPlayerClassName) + ": " + trace);
    }
    env->DeleteLocalRef(player);
}

}  // namespace detail

}  // namespace jni
