#include "platform/jni/Vm.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "platform/engine/Log.h"
#include "platform/jni/Detail.h"
#include "platform/jni/Error.h"
#include "platform/jni/JavaHome.h"

namespace jni {

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_8;

using CreateJavaVmFn = jint(JNICALL*)(JavaVM**, void**, void*);

// The mutex serialises Start and guards classPath and failure. The VM pointer is atomic so that
// IsRunning and Get can read it without waiting for the lock.
struct VmState {
    std::mutex mutex;
    std::atomic<JavaVM*> vm{nullptr};
    std::string classPath;
    // Set once creation has been attempted and failed: HotSpot cannot be created a second time.
    std::string failure;
};

// Never destroyed: handles held in statics may still release references during exit.
VmState& State() {
    static VmState* state = new VmState;
    return *state;
}

// The calling thread's attachment. A thread attached here (or by Start) is detached when it
// exits; a thread that was attached by Java itself is only looked up, never detached by us.
struct Attachment {
    JNIEnv* env = nullptr;
    // Set only when this code attached the thread, so a null owner means there is nothing to
    // detach.
    JavaVM* owner = nullptr;
    ~Attachment() {
        if (owner != nullptr) owner->DetachCurrentThread();
    }
};
thread_local Attachment t_attachment;

// Order counts: Start compares the joined text, so the same entries in another order are a
// different class path.
std::string JoinClassPath(const std::vector<std::string>& entries) {
    std::string joined;
    for (const auto& entry : entries) {
        if (!joined.empty()) joined += ':';
        joined += entry;
    }
    return joined;
}

std::string HomesText(const std::vector<std::filesystem::path>& homes) {
    if (homes.empty()) return "(no Java home exists)";
    std::string text;
    for (const auto& home : homes) {
        if (!text.empty()) text += ", ";
        text += home.string();
    }
    return text;
}

std::string JoinSkipped(const std::vector<std::string>& skipped) {
    std::string text;
    for (const auto& entry : skipped) {
        if (!text.empty()) text += ", ";
        text += entry;
    }
    return text;
}

}  // namespace

// A true answer means only that the file exists. Loading it or creating the VM can still fail in
// Start.
bool Vm::JavaAvailable(const std::vector<std::filesystem::path>& javaHomes) {
    if (IsRunning()) return true;
    return FindLibJvm(javaHomes.empty() ? DefaultJavaHomes() : javaHomes).has_value();
}

void Vm::Start(const StartOptions& options) {
    VmState& state = State();
    std::lock_guard lock(state.mutex);
    const std::string classPath = JoinClassPath(options.classPath);
    if (state.vm.load() != nullptr) {
        if (classPath == state.classPath) return;
        throw Error("jni: the Java VM is already running with the class path \"" + state.classPath +
                    "\"; it cannot be started again with \"" + classPath + "\"");
    }
    if (!state.failure.empty()) {
        throw Error("jni: the Java VM failed to start earlier and cannot be started again (" +
                    state.failure + ")");
    }

    const auto homes = options.javaHomes.empty() ? DefaultJavaHomes() : options.javaHomes;
    const LibJvmSearch search = SearchLibJvm(homes);
    const auto& libjvm = search.found;
    if (!libjvm) {
        std::string message =
            "jni: no Java runtime is present: libjvm.so was not found in " + HomesText(homes);
        if (!search.skipped.empty()) {
            message += "; passed over, built for another machine: " + JoinSkipped(search.skipped);
        }
        throw Error(message);
    }
    if (!search.skipped.empty()) {
        engine::Log::Info("jni: passed over libjvm.so built for another machine: " +
                          JoinSkipped(search.skipped));
    }
    // Never closed: a VM cannot be unloaded once created.
    void* library = dlopen(libjvm->c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        const char* reason = dlerror();  // NOLINT(concurrency-mt-unsafe): start-up, one thread
        throw Error("jni: cannot load " + libjvm->string() + ": " +
                    (reason != nullptr ? reason : "unknown error"));
    }
    auto create = reinterpret_cast<CreateJavaVmFn>(dlsym(library, "JNI_CreateJavaVM"));
    if (create == nullptr) {
        throw Error("jni: " + libjvm->string() + " has no JNI_CreateJavaVM");
    }

    std::vector<std::string> texts;
    texts.push_back("-Djava.class.path=" + classPath);
    texts.push_back("-Xrs");
    texts.insert(texts.end(), options.vmOptions.begin(), options.vmOptions.end());
    std::vector<JavaVMOption> vmOptions;
    vmOptions.reserve(texts.size());
    for (auto& text : texts) vmOptions.push_back(JavaVMOption{text.data(), nullptr});
    JavaVMInitArgs args{};
    args.version = kJniVersion;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    const jint rc = create(&vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK || vm == nullptr) {
        state.failure = "JNI_CreateJavaVM returned " + std::to_string(rc);
        throw Error("jni: the Java VM did not start: " + state.failure);
    }
    t_attachment.env = env;
    t_attachment.owner = vm;
    state.classPath = classPath;
    state.vm.store(vm);
    engine::Log::Info("jni: Java VM started from " + libjvm->string());

    detail::BindPlayerNatives(env);
}

bool Vm::IsRunning() {
    return State().vm.load() != nullptr;
}

std::string Vm::ClassPath() {
    VmState& state = State();
    std::lock_guard lock(state.mutex);
    return state.vm.load() != nullptr ? state.classPath : std::string();
}

JavaVM* Vm::Get() {
    JavaVM* vm = State().vm.load();
    if (vm == nullptr) {
        throw Error("jni: no Java VM is running (no Java side is present)");
    }
    return vm;
}

JNIEnv* Vm::Env() {
    // Threads attached here take this shortcut and skip the GetEnv call.
    if (t_attachment.env != nullptr) return t_attachment.env;
    JavaVM* vm = Get();
    JNIEnv* env = nullptr;
    // JNI_OK means someone else attached the thread. That environment is not cached, because its
    // owner may detach the thread later. Only JNI_EDETACHED goes on to attach; other codes are
    // errors.
    const jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
    if (rc == JNI_OK) return env;  // a Java thread, or attached by someone else: not ours
    if (rc != JNI_EDETACHED) {
        throw Error("jni: GetEnv failed with " + std::to_string(rc));
    }
    char name[] = "orvex-native";
    JavaVMAttachArgs attachArgs{kJniVersion, name, nullptr};
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &attachArgs) != JNI_OK) {
        throw Error("jni: cannot attach this thread to the Java VM");
    }
    // Recorded only after a successful attach, so a failed one leaves nothing to detach and the
    // next call tries again.
    t_attachment.env = env;
    t_attachment.owner = vm;
    return env;
}

}  // namespace jni
