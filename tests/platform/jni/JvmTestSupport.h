#pragma once
// Shared by the tests that start a JVM: the one VM configuration every case of a process
// starts with (a JVM cannot change it later), and a recording handler for messages from Java.

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/jni/MessageInbox.h"
#include "platform/jni/PlayerJar.h"
#include "platform/jni/Vm.h"

namespace jnitest {

// A small heap makes leaked references fail fast (they keep garbage alive), and -Xcheck:jni
// turns JNI misuse (such as a call with an exception pending) into a fatal error.
inline jni::StartOptions TestVmOptions() {
    return {.classPath = {jni::PlayerJarPath().string(), ORVEX_JNI_TEST_JAR},
            .vmOptions = {"-Xmx32m", "-Xss1m", "-Xcheck:jni"},
            .javaHomes = {}};
}

inline void StartTestVm() {
    jni::Vm::Start(TestVmOptions());
}

// Messages handed to the handler, in order. A message whose text is "throw" makes the handler
// throw after recording it.
class Received {
public:
    static Received& Get() {
        static Received* received = new Received;
        return *received;
    }
    // Installs the recording handler unless this process already did.
    void Install() {
        std::lock_guard lock(m_mutex);
        if (m_installed) return;
        jni::MessageInbox::SetHandler([this](const jni::EngineMessage& message) {
            {
                std::lock_guard inner(m_mutex);
                m_messages.push_back(message);
            }
            if (message.text == "throw") throw std::runtime_error("handler failed");
        });
        m_installed = true;
    }
    bool Installed() {
        std::lock_guard lock(m_mutex);
        return m_installed;
    }
    std::vector<jni::EngineMessage> Take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_messages, {});
    }

private:
    std::mutex m_mutex;
    bool m_installed = false;
    std::vector<jni::EngineMessage> m_messages;
};

}  // namespace jnitest
