#pragma once
// The Java side for the SDK tests: the VM started by the SDK itself from the setting
// "jvm_class_path" (the bridge's test jar), and a fresh host activity stand-in per test.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/AppSettings.h"
#include "platform/jni/Class.h"
#include "platform/jni/MessageInbox.h"
#include "platform/jni/Object.h"
#include "src/sdk/SdkJavaBridge.h"

namespace sdktest {

class JvmFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AppSettings::SetCurrent(&m_settings);
        // A small heap makes leaked references fail fast; -Xcheck:jni aborts on JNI misuse,
        // such as a call made while an exception is pending.
        SdkJavaBridge::Configure({"-Xmx32m", "-Xss1m", "-Xcheck:jni"}, {});
        SdkJavaBridge::EnsureStarted();
        host = jni::Class::Find("org/orvex/test/HostActivity")
                   .CallStaticObject("install", "org/orvex/test/HostActivity");
    }
    void TearDown() override { engine::AppSettings::SetCurrent(nullptr); }

    // The calls the activity recorded, one a line.
    std::string Calls() const { return host.CallString("callLog").value_or("<null>"); }

    static void SetCurrentActivity(const jni::Object& activity) {
        jni::Class::Find(jni::kPlayerClassName).SetStaticObjectField("currentActivity", activity);
    }

    jni::Object host;

private:
    engine::AppSettings m_settings = engine::AppSettings::Parse(
        std::string("jvm_class_path = ") + ORVEX_JNI_TEST_JAR + "\n", "test settings");
};

}  // namespace sdktest
