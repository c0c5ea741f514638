// A machine without Java: the bridge's lookup is pointed at a Java home that holds no
// libjvm.so, as the bridge's own tests do. This process never starts a VM.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/engine/Log.h"
#include "platform/jni/Vm.h"
#include "src/core/Error.h"
#include "src/sdk/PlatformSdkInterface.h"
#include "src/sdk/SDKInterfaceAndroid.h"
#include "src/sdk/SdkJavaBridge.h"

namespace {

namespace fs = std::filesystem;

// Points the bridge at an empty Java home and checks how the SDK entry points fail there: the
// instance and the constructor throw, while the static lookups answer with empty text. Each test
// gets its own folder, which must be configured before the first SDK call and is removed at the
// end.
class SdkNoJava : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name keep runs that go on at the same time out of each
        // other's folders.
        m_home = fs::temp_directory_path() /
                 ("orvex-sdk-nojava-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folders exist but hold no library, so the lookup fails on the missing file and not
        // on a missing path.
        fs::create_directories(m_home / "lib" / "server");
        SdkJavaBridge::Configure({}, {m_home});
    }
    void TearDown() override { fs::remove_all(m_home); }

    std::string NoJavaMessage() const {
        return "SDK: no Java side is available: jni: no Java runtime is present: libjvm.so was "
               "not found in " +
               m_home.string();
    }

    fs::path m_home;
};

TEST_F(SdkNoJava, InstanceRaisesItsErrorOnEveryUse) {
    // A failed attempt must not be kept: the second and third use raise the full message again.
    for (int use = 0; use < 3; ++use) {
        try {
            PlatformSdkInterface::Instance().Login({"abc"});
            FAIL() << "Instance worked without Java";
        } catch (const Orvex::Error& e) {
            EXPECT_EQ(e.what(), NoJavaMessage()) << "use " << use;
        }
    }
    EXPECT_THROW(SDKInterfaceAndroid(), Orvex::Error);
    EXPECT_FALSE(jni::Vm::IsRunning());
}

TEST_F(SdkNoJava, TheStaticLookupsAnswerEmptyOnce) {
    engine::LogCapture log;
    EXPECT_EQ(SDKInterfaceAndroid::getExternalStorageDirectory(), "");
    EXPECT_EQ(log.Texts(engine::LogLevel::Error),
              std::vector<std::string>{"SDKInterfaceAndroid: getExternalStorageDirectory: " +
                                       NoJavaMessage()});
    // The first failure was logged and its empty answer kept, so the same call must now add no
    // line.
    log.Clear();
    EXPECT_EQ(SDKInterfaceAndroid::getExternalStorageDirectory(), "");
    // Its failures are not logged.
    EXPECT_EQ(SDKInterfaceAndroid::bundleIdentifier(), "");
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
