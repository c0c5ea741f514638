// The platform SDK as scripts reach it: PlatformSdkInterface.Instance over a real JVM (the
// bridge's test jar, whose host activity records every call), and the activity's answers
// coming back to the script table SdkManager through SdkCallback.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/AppSettings.h"
#include "platform/jni/Class.h"
#include "platform/jni/MessageInbox.h"
#include "platform/jni/Object.h"
#include "src/sdk/SdkCallback.h"
#include "src/sdk/SdkJavaBridge.h"
#include "tests/script/ScriptHostSupport.h"

namespace {

// Every answer is kept as "func:arguments" with the argument count, so that a call without
// arguments is told apart from one with an empty text.
constexpr const char* kSdkScript = R"(
SdkManager = { heard = {} }
local function keep(name)
    SdkManager[name] = function(...)
        local args = { ... }
        SdkManager.heard[#SdkManager.heard + 1] =
            name .. ':' .. select('#', ...) .. ':' .. table.concat(args, ',')
    end
end
keep('OnLoginSuc') keep('OnLogoutSuc') keep('OnPaySuc')
function Main() end
)";

class ScriptSdkTest : public Orvex::test::ScriptHostTest {
protected:
    void SetUp() override {
        appSettings = engine::AppSettings::Parse(
            std::string("jvm_class_path = ") + ORVEX_JNI_TEST_JAR + "\n", "test settings");
        servicesOptions.appSettings = &appSettings;
        ScriptHostTest::SetUp();
        SdkJavaBridge::Configure({"-Xmx32m", "-Xss1m", "-Xcheck:jni"}, {});
        SdkJavaBridge::EnsureStarted();
        jni::MessageInbox::Deliver();
        activity = jni::Class::Find("org/orvex/test/HostActivity")
                       .CallStaticObject("install", "org/orvex/test/HostActivity");
        ASSERT_NE(SdkCallback::InitCallback(), nullptr);
        Start(kSdkScript);
    }

    std::string Calls() const { return activity.CallString("callLog").value_or("<null>"); }
    std::string Heard() { return Text("return table.concat(SdkManager.heard, ' | ')"); }

    jni::Object activity;
};

TEST_F(ScriptSdkTest, ALoginFromAScriptIsAnsweredToSdkManager) {
    activity.CallVoid("answerWith", {"login", "sdk_callback", "OnLoginSuc", "abc", true});
    Run("PlatformSdkInterface.Instance:Login('abc')");
    EXPECT_EQ(Calls(), "login(activity, abc)");
    activity.CallVoid("awaitAnswers");
    Frames(2);
    EXPECT_EQ(Heard(), "OnLoginSuc:1:abc");
}

TEST_F(ScriptSdkTest, ALogoutAnswerReachesOnLogoutSucWithoutAnArgument) {
    activity.CallVoid("answerWith", {"logout", "sdk_callback", "OnLogoutSuc", "bye", false});
    Run("PlatformSdkInterface.Instance:Logout()");
    Frames(2);
    EXPECT_EQ(Calls(), "logout(activity)");
    EXPECT_EQ(Heard(), "OnLogoutSuc:0:");
}

TEST_F(ScriptSdkTest, ParamsArriveAsOneArrayOrAsTheValuesThemselves) {
    Run(R"(
        local sdk = PlatformSdkInterface.Instance
        sdk:Login({ '' })
        sdk:Pay({ 'order-1' })
        sdk:Pay('order-2')
        sdk:OnEventPurchase({ 'gem' })
        sdk:UpdateGameArchive({ 'save', 2.5 })
        sdk:UpdateGameArchive('save', 3.5)
        sdk:GetGameArchive({ '7' })
        sdk:OnEventRegister()
        supported = sdk:IsSupportExit()
    )");
    EXPECT_EQ(Calls(),
              "login(activity)\npay(activity, order-1)\npay(activity, order-2)\n"
              "OnEventPurchase(gem)\nUpdateGameArchive(save, 2)\nUpdateGameArchive(save, 4)\n"
              "GetGameArchive(7)\nOnEventRegister()\nisSupportExit(activity)");
    EXPECT_TRUE(Bool("return supported"));
    // A param the operation cannot read is the script's error, and nothing reaches Java.
    activity.CallVoid("clearCalls");
    EXPECT_NE(ErrorOf("PlatformSdkInterface.Instance:GetGameArchive({ 'x' })"), "(no error)");
    EXPECT_NE(ErrorOf("PlatformSdkInterface.Instance:Pay({})"), "(no error)");
    EXPECT_EQ(Calls(), "");
}

TEST_F(ScriptSdkTest, TheInstanceIsTheAndroidImplementationKeptAcrossReads) {
    EXPECT_TRUE(Bool("return PlatformSdkInterface.Instance == PlatformSdkInterface.Instance"));
    EXPECT_NE(Text("return tostring(PlatformSdkInterface.Instance)").find("SDKInterfaceAndroid"),
              std::string::npos);
    EXPECT_NE(ErrorOf("PlatformSdkInterface.Instance = nil"), "(no error)");
    // A script's own instance talks to the same activity.
    Run("SDKInterfaceAndroid.New():Expand('more')");
    EXPECT_EQ(Calls(), "expand(activity, more)");
    EXPECT_EQ(Text("return type(SDKInterfaceAndroid.bundleIdentifier())"), "string");
    EXPECT_EQ(Text("return type(SDKInterfaceAndroid.getExternalStorageDirectory())"), "string");
}

}  // namespace
