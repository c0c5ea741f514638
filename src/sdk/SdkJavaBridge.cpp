/*
 * Starts the Java VM with options built from the player jar, the application settings and the
 * stored configuration, and filters what Java sends back. EnsureStarted has to run before messages
 * can flow, because it installs Route as the inbox handler. DeliverJavaMessages then drives the
 * inbox, and Route checks each message with IsRoutable before posting it to the current world. The
 * configuration and the once flag are shared by the whole process.
 */
#include "src/sdk/SdkJavaBridge.h"

#include <mutex>

#include "platform/engine/AppSettings.h"
#include "platform/engine/Log.h"
#include "platform/engine/World.h"
#include "platform/jni/Error.h"
#include "platform/jni/MessageInbox.h"
#include "platform/jni/PlayerJar.h"
#include "src/core/Error.h"
#include "src/sdk/SdkCallback.h"

namespace {

struct BridgeConfig {
    std::vector<std::string> vmOptions;
    std::vector<std::filesystem::path> javaHomes;
};

BridgeConfig& Config() {
    static BridgeConfig config;
    return config;
}

std::once_flag g_routeInstalled;

// Names from the Java side are outside input: quoted, cut short and with control characters
// replaced, so that they cannot forge or flood log lines.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kMax = 80;
    std::string out = "\"";
    // The cast keeps bytes from 0x80 up, as in UTF-8 text: as a signed char they would be negative
    // and count as control characters. A 100-byte name gives its first 80 bytes in quotes,
    // followed by "...".
    for (const char c : text.substr(0, kMax)) {
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }
    out += "\"";
    if (text.size() > kMax) out += "...";
    return out;
}

void Route(const jni::EngineMessage& message) {
    if (!SdkJavaBridge::IsRoutable(message.objectName, message.methodName)) {
        engine::Log::Warning("SDK: dropped a message from Java to " + Quoted(message.objectName) +
                             "." + Quoted(message.methodName) + ": not an SDK callback");
        return;
    }
    engine::World* world = engine::World::CurrentOrNull();
    if (world == nullptr) {
        engine::Log::Warning("SDK: dropped a message from Java to " + Quoted(message.methodName) +
                             ": no world is running");
        return;
    }
    world->PostMessage(message.objectName, message.methodName, message.text);
}

// A refused handler is only logged, so the call_once in EnsureStarted counts as done and the route
// is not tried again in this process.
void InstallRoute() {
    try {
        jni::MessageInbox::SetHandler(&Route);
    } catch (const jni::Error& e) {
        // Someone else owns the inbox of this process; SDK answers then go their way.
        engine::Log::Warning(std::string("SDK: cannot route messages from Java: ") + e.what());
    }
}

}  // namespace

void SdkJavaBridge::Configure(std::vector<std::string> vmOptions,
                              std::vector<std::filesystem::path> javaHomes) {
    Config().vmOptions = std::move(vmOptions);
    Config().javaHomes = std::move(javaHomes);
}

jni::StartOptions SdkJavaBridge::StartOptions() {
    jni::StartOptions options;
    const std::filesystem::path playerJar = jni::PlayerJarPath();
    if (!playerJar.empty()) options.classPath.push_back(playerJar.string());
    if (const engine::AppSettings* settings = engine::AppSettings::Current()) {
        const std::string classPath = settings->GetOr(engine::AppSettings::kJvmClassPath, "");
        std::size_t begin = 0;
        // With "a::b" the entries are "a", an empty one that is skipped, and "b"; begin then
        // becomes 5, past the size of 4, and the loop ends. An empty setting makes one pass and
        // adds nothing.
        while (begin <= classPath.size()) {
            std::size_t end = classPath.find(':', begin);
            if (end == std::string::npos) end = classPath.size();
            std::string entry = classPath.substr(begin, end - begin);
            if (!entry.empty() && entry != playerJar.string()) {
                options.classPath.push_back(std::move(entry));
            }
            begin = end + 1;
        }
    }
    // Copied, not moved, so that another attempt after a failed start gets the same options.
    options.vmOptions = Config().vmOptions;
    options.javaHomes = Config().javaHomes;
    return options;
}

void SdkJavaBridge::EnsureStarted() {
    if (!jni::Vm::IsRunning()) {
        try {
            jni::Vm::Start(StartOptions());
        } catch (const jni::Error& e) {
            throw Orvex::Error(std::string("SDK: no Java side is available: ") + e.what());
        }
    }
    // Reached only with a running VM: a failed start throws above and leaves the flag unset, so a
    // later call can still install the route.
    std::call_once(g_routeInstalled, InstallRoute);
}

bool SdkJavaBridge::IsRoutable(std::string_view objectName, std::string_view methodName) {
    if (objectName != SdkCallback::kObjectName) return false;
    // Comparing with a string_view compares the characters, not the pointers; the match is exact,
    // including case.
    for (const char* name : SdkCallback::kCallbackNames) {
        if (methodName == name) return true;
    }
    return false;
}

std::size_t SdkJavaBridge::DeliverJavaMessages() {
    return jni::MessageInbox::Deliver();
}
