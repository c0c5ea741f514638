// Scripts on a machine without Java: the bridge's lookup points at a Java home with no
// libjvm.so, so this process never starts a VM.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/jni/Vm.h"
#include "src/sdk/SdkJavaBridge.h"
#include "tests/script/ScriptHostSupport.h"

namespace {

namespace fs = std::filesystem;

class ScriptSdkNoJavaTest : public Orvex::test::ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        m_home = dir / "no-java";
        fs::create_directories(m_home / "lib" / "server");
        SdkJavaBridge::Configure({}, {m_home});
        Start();
    }

    std::string NoJavaMessage() const {
        return "SDK: no Java side is available: jni: no Java runtime is present: libjvm.so was "
               "not found in " +
               m_home.string();
    }

    fs::path m_home;
};

TEST_F(ScriptSdkNoJavaTest, InstanceRaisesItsErrorOnEveryUse) {
    for (const char* use :
         {"PlatformSdkInterface.Instance:Login('abc')", "local sdk = PlatformSdkInterface.Instance",
          "PlatformSdkInterface.Instance:Logout()", "SDKInterfaceAndroid.New()"}) {
        const std::string error = ErrorOf(use);
        EXPECT_NE(error.find(NoJavaMessage()), std::string::npos) << use << " -> " << error;
    }
    // The rest of the client goes on: the lookups answer empty.
    EXPECT_EQ(Text("return SDKInterfaceAndroid.bundleIdentifier()"), "");
    EXPECT_EQ(Text("return SDKInterfaceAndroid.getExternalStorageDirectory()"), "");
    EXPECT_FALSE(jni::Vm::IsRunning());
}

}  // namespace
