#pragma once
// The process's one Java VM, started on demand inside this process.
//
// A HotSpot VM can be created once per process and never again, even after it is destroyed, so
// the VM here lives until the process ends. Every thread reaches it through Vm::Env(): the
// thread that started the VM is attached by the start, any other thread is attached on its
// first call and detached when it exits.

#include <jni.h>

#include <filesystem>
#include <string>
#include <vector>

namespace jni {

struct StartOptions {
    // Class path entries (jar files or directories), joined with ':' in this order.
    std::vector<std::string> classPath;
    // Further VM options, such as "-Xmx64m" or "-Xcheck:jni". "-Xrs" is always added, so that
    // the VM leaves the host's SIGINT, SIGTERM, SIGHUP and SIGQUIT alone.
    std::vector<std::string> vmOptions;
    // Java homes to search for libjvm.so; empty means DefaultJavaHomes().
    std::vector<std::filesystem::path> javaHomes;
};

class Vm {
public:
    // True when a libjvm.so can be found under the homes (empty: the default ones), or a VM is
    // already running. Loads nothing. Any thread may call this.
    static bool JavaAvailable(const std::vector<std::filesystem::path>& javaHomes = {});

    // Starts the VM: loads libjvm.so (dlopen), creates the VM with the class path and attaches
    // the calling thread, then binds the native methods of the engine player class when it is
    // on the class path. A second call with the same class path does nothing (its other
    // options are ignored); one with a different class path throws Error, since the running VM
    // cannot change it. Throws Error when no libjvm.so is found (a later start may still
    // succeed) or the VM fails to start (no later start can succeed). Any thread may call this.
    static void Start(const StartOptions& options);

    // True once Start has succeeded.
    static bool IsRunning();

    // The class path of the running VM, joined with ':'; empty when none is running.
    static std::string ClassPath();

    // The JNI environment of the calling thread, attaching the thread if it is not yet attached
    // (the attachment ends when the thread exits). Valid on the calling thread only. Throws
    // Error when no VM is running.
    static JNIEnv* Env();

    // The VM itself; throws Error when none is running.
    static JavaVM* Get();
};

}  // namespace jni
