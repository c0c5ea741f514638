// The SDK operations against an in-process JVM: the host activity stand-in records every call
// with its arguments ("login(activity, abc)").
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SdkJvmSupport.h"
#include "platform/engine/Log.h"
#include "platform/jni/PlayerJar.h"
#include "platform/jni/Vm.h"
#include "src/core/Error.h"
#include "src/sdk/PlatformSdkInterface.h"
#include "src/sdk/SDKInterfaceAndroid.h"
#include "src/sdk/SdkJavaBridge.h"

namespace {

using Orvex::Value;

class SdkAndroid : public sdktest::JvmFixture {
protected:
    void SetUp() override {
        JvmFixture::SetUp();
        m_log.Clear();  // the VM's start-up line
    }
    std::vector<std::string> Errors() const { return m_log.Texts(engine::LogLevel::Error); }

    engine::LogCapture m_log;
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The order matters: the player jar comes first, the configured jar after it, and the running VM
// must report the same two entries joined by a colon.
TEST_F(SdkAndroid, TheVmIsStartedFromTheSettingPlusThePlayerJar) {
    const jni::StartOptions options = SdkJavaBridge::StartOptions();
    ASSERT_EQ(options.classPath.size(), 2u);
    EXPECT_EQ(options.classPath[0], jni::PlayerJarPath().string());
    EXPECT_EQ(options.classPath[1], ORVEX_JNI_TEST_JAR);
    EXPECT_EQ(jni::Vm::ClassPath(), options.classPath[0] + ":" + options.classPath[1]);
}

TEST_F(SdkAndroid, LoginPassesTheTextOnlyWhenThereIsOne) {
    SDKInterfaceAndroid sdk;
    // An empty text and an empty value both lead to the Java method that takes the activity alone;
    // only real text selects the one with two parameters.
    sdk.Login({Value("")});
    sdk.Login({Value()});
    sdk.Login({Value("abc")});
    EXPECT_EQ(Calls(), "login(activity)\nlogin(activity)\nlogin(activity, abc)");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SdkAndroid, EveryOperationCallsItsJavaMethodWithItsArgumentsInOrder) {
    SDKInterfaceAndroid sdk;
    struct Case {
        std::function<void()> call;
        std::string recorded;
    };
    // Some Java methods take the activity first and others do not, so each expected text pins down
    // the exact argument list. Pay passes on its first value and ignores the rest. An empty value
    // reaches OnEventAD as empty text, whereas Login leaves the argument out. The number 1.0
    // arrives as the integer 1.
    const std::vector<Case> cases = {
        {[&] { sdk.Logout(); }, "logout(activity)"},
        {[&] { EXPECT_TRUE(sdk.IsSupportExit()); }, "isSupportExit(activity)"},
        {[&] { sdk.Exit(); }, "exit(activity)"},
        {[&] {
             sdk.Pay({Value("order-1"), Value("ignored")});
         },
         "pay(activity, order-1)"},
        {[&] { sdk.Expand({Value(12)}); }, "expand(activity, 12)"},
        {[&] { sdk.Switchcount(); }, "switchcount(activity)"},
        {[&] { sdk.ShowVideoAd(); }, "ShowVideoAd()"},
        {[&] { sdk.OnEventRegister(); }, "OnEventRegister()"},
        {[&] { sdk.OnEventUpdateLevel({Value(30)}); }, "OnEventUpdateLevel(activity, 30)"},
        {[&] { sdk.OnEventLogin(); }, "OnEventLogin()"},
        {[&] { sdk.OnEventPurchase({Value("gems")}); }, "OnEventPurchase(gems)"},
        {[&] { sdk.OnEventGuide({Value("step2")}); }, "OnEventGuide(activity, step2)"},
        {[&] { sdk.OnEventAD({Value()}); }, "OnEventAD(activity, )"},
        {[&] {
             sdk.UpdateGameArchive({Value("save"), Value(3)});
         },
         "UpdateGameArchive(save, 3)"},
        {[&] { sdk.GetGameArchive({Value(1.0)}); }, "GetGameArchive(1)"},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty log, so the comparison sees just its own call.
        host.CallVoid("clearCalls");
        c.call();
        EXPECT_EQ(Calls(), c.recorded);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SdkAndroid, ArchiveSlotsRoundHalvesToEven) {
    SDKInterfaceAndroid sdk;
    // A slot number becomes an integer before it goes to Java: 2.5 gives 2, 3.5 gives 4, -2.5
    // gives -2, and the text "7" is read as 7.
    sdk.UpdateGameArchive({Value("a"), Value(2.5)});
    sdk.UpdateGameArchive({Value("b"), Value(3.5)});
    sdk.GetGameArchive({Value(-2.5)});
    sdk.GetGameArchive({Value("7")});
    EXPECT_EQ(Calls(),
              "UpdateGameArchive(a, 2)\nUpdateGameArchive(b, 4)\nGetGameArchive(-2)\n"
              "GetGameArchive(7)");
}

TEST_F(SdkAndroid, BadParamsRaiseBeforeAnyJavaCall) {
    SDKInterfaceAndroid sdk;
    // The lists are too short, or the slot cannot become a 32-bit integer: 1e10 is too large, an
    // empty value has no number and "two" is not one.
    const std::vector<std::function<void()>> calls = {
        [&] { sdk.Login({}); },
        [&] { sdk.Pay({}); },
        [&] { sdk.OnEventPurchase({}); },
        [&] { sdk.UpdateGameArchive({Value("save")}); },
        [&] {
            sdk.UpdateGameArchive({Value("save"), Value(1e10)});
        },
        [&] {
            sdk.UpdateGameArchive({Value("save"), Value()});
        },
        [&] { sdk.GetGameArchive({Value("two")}); },
    };
    for (const auto& call : calls) EXPECT_THROW(call(), Orvex::Error);
    // Parameters are checked and converted first, so a bad second value must not let a half-filled
    // call through to Java.
    EXPECT_EQ(host.CallInt("callCount"), 0);
}

TEST_F(SdkAndroid, AThrowingJavaMethodIsLoggedWithItsStackTraceAndTheCallReturns) {
    SDKInterfaceAndroid sdk;
    host.CallVoid("failOn", {"login"});
    EXPECT_NO_THROW(sdk.Login({Value("abc")}));
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    // A search from the back that may start only at position 0 tests for a prefix. The stack trace
    // after it varies and is left open.
    EXPECT_EQ(errors[0].rfind("SDKInterfaceAndroid: login failed: "
                              "java.lang.IllegalStateException: login failed\n\tat ",
                              0),
              0u)
        << errors[0];
    EXPECT_TRUE(Contains(errors[0], "at org.orvex.test.HostActivity.login(")) << errors[0];
    // Nothing is left pending (-Xcheck:jni would abort the next call).
    sdk.Logout();
    EXPECT_EQ(Calls(), "login(activity, abc)\nlogout(activity)");
}

TEST_F(SdkAndroid, IsSupportExitIsTheJavaAnswerAndFalseAfterAFailure) {
    SDKInterfaceAndroid sdk;
    EXPECT_TRUE(sdk.IsSupportExit());
    host.CallVoid("setSupportExit", {false});
    EXPECT_FALSE(sdk.IsSupportExit());
    // The answer is set back to true first, so the false below can come only from the failure.
    host.CallVoid("setSupportExit", {true});
    host.CallVoid("failOn", {"isSupportExit"});
    EXPECT_FALSE(sdk.IsSupportExit());
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Contains(errors[0], "java.lang.IllegalStateException: isSupportExit failed"));
}

TEST_F(SdkAndroid, AnActivityWithoutTheSdkMethodsLogsEachCallAndGoesOn) {
    // A plain Android activity has none of the SDK methods. Creating the interface still works,
    // because a missing method shows up only when it is called.
    SetCurrentActivity(jni::Class::Find("android/app/Activity").New());
    SDKInterfaceAndroid sdk;
    EXPECT_NO_THROW(sdk.Login({Value("abc")}));
    EXPECT_FALSE(sdk.IsSupportExit());
    EXPECT_NO_THROW(sdk.OnEventPurchase({Value("gems")}));
    const auto errors = Errors();
    // One error for each of the three calls: a missing method neither stops the next call nor
    // silences its message.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(Contains(errors[0], "java.lang.NoSuchMethodError: ")) << errors[0];
    // The message carries the full signature, which tells the two-parameter login apart from the
    // one that takes the activity alone.
    EXPECT_TRUE(Contains(errors[0], "login(Landroid/app/Activity;Ljava/lang/String;)V"))
        << errors[0];
    EXPECT_TRUE(Contains(errors[1], "isSupportExit")) << errors[1];
    EXPECT_TRUE(Contains(errors[2], "OnEventPurchase(Ljava/lang/String;)V")) << errors[2];
}

TEST_F(SdkAndroid, WithoutAHostActivityInstanceFailsEachTimeThenRecovers) {
    // An empty object stands for Java null here, so the host has no current activity.
    SetCurrentActivity(jni::Object());
    for (int use = 0; use < 2; ++use) {
        try {
            PlatformSdkInterface::Instance();
            FAIL() << "Instance worked without an activity";
        } catch (const Orvex::Error& e) {
            EXPECT_STREQ(e.what(),
                         "SDKInterfaceAndroid: no host activity is set "
                         "(org/orvex/engine/EnginePlayer.currentActivity is null)");
        }
    }
    // Nothing was kept: once the host has an activity, the next use succeeds and is kept.
    SetCurrentActivity(host);
    PlatformSdkInterface& sdk = PlatformSdkInterface::Instance();
    EXPECT_EQ(&PlatformSdkInterface::Instance(), &sdk);
    EXPECT_NE(dynamic_cast<SDKInterfaceAndroid*>(&sdk), nullptr);
    // The kept instance holds on to the activity it was created with, so clearing the current one
    // afterwards does not stop the login from reaching it.
    SetCurrentActivity(jni::Object());
    PlatformSdkInterface::Instance().Login({Value("abc")});
    EXPECT_EQ(Calls(), "login(activity, abc)");
}

TEST_F(SdkAndroid, ExternalStorageIsLookedUpOnce) {
    const jni::Class environment = jni::Class::Find("android/os/Environment");
    // The counter lives in the Java class and outlasts a single test, so the test measures its
    // increase and not its value.
    const int before = environment.CallStaticInt("lookups");
    EXPECT_EQ(SDKInterfaceAndroid::getExternalStorageDirectory(), "/storage/emulated/0");
    // Changes the answer on the Java side, so a second lookup would return "/elsewhere". The echo
    // call serves to obtain a Java string object for the field.
    environment.SetStaticObjectField(
        "externalStoragePath",
        jni::Class::Find("org/orvex/test/Probe")
            .CallStaticObject("echo", "java/lang/String", {"/elsewhere"}),
        "java/lang/String");
    EXPECT_EQ(SDKInterfaceAndroid::getExternalStorageDirectory(), "/storage/emulated/0");
    // Two C++ calls but one more lookup: the second answer came from the kept value.
    EXPECT_EQ(environment.CallStaticInt("lookups"), before + 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SdkAndroid, TheBundleIdentifierIsReadOnce) {
    EXPECT_EQ(SDKInterfaceAndroid::bundleIdentifier(), "org.orvex.demo");
    // With no activity left to ask, the same answer can come only from the value kept by the first
    // call.
    SetCurrentActivity(jni::Object());
    EXPECT_EQ(SDKInterfaceAndroid::bundleIdentifier(), "org.orvex.demo");
    EXPECT_TRUE(m_log.Lines().empty());
}

}  // namespace
