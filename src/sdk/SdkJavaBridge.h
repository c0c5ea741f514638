#pragma once
// Brings the Java side up for the SDK classes: starts the process's Java VM on demand and
// routes the messages the Java side sends (EnginePlayer.sendMessage) into the current world.
//
// The class path is the engine player jar followed by the entries of the application setting
// "jvm_class_path" (':'-separated). The JVM library is looked up at run time (jni::Vm), so a
// machine without Java still runs; the SDK then reports that no Java side is present.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/jni/Vm.h"

class SdkJavaBridge {
public:
    // Further VM options and the Java homes to search (empty: the default homes) for the VM
    // that EnsureStarted starts; they only matter before it has started. Main thread.
    static void Configure(std::vector<std::string> vmOptions,
                          std::vector<std::filesystem::path> javaHomes);

    // The options EnsureStarted would start the VM with now.
    static jni::StartOptions StartOptions();

    // Starts the VM unless one is running (a running VM is used as it is, whatever its class
    // path), then installs the route for messages from Java, once per process. Throws
    // Orvex::Error when no Java side is present or the VM cannot start; a later call tries
    // again. Main thread.
    static void EnsureStarted();

    // Whether the Java side may address (objectName, methodName): only the callbacks that
    // SdkCallback registers, on the scene object "sdk_callback". Any thread.
    static bool IsRoutable(std::string_view objectName, std::string_view methodName);

    // Hands every message queued by the Java side to the route, which posts the routable ones
    // into the current world (delivered at the start of its next frame) and drops the rest with
    // a warning. Returns how many were handed over. Main thread, once per frame.
    static std::size_t DeliverJavaMessages();
};
