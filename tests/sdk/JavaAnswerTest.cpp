// Answers of the Java side travelling back: the host activity answers through
// EnginePlayer.sendMessage (on the calling thread or on a thread of its own) and the answer
// reaches the SdkCallback method on the main thread in the frame after the call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SdkJvmSupport.h"
#include "SdkTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/sdk/SDKInterfaceAndroid.h"

namespace {

using Orvex::Value;
using sdktest::RecordingSdkCallback;
using sdktest::RunInFrame;

// Sends SDK calls from inside a world frame and checks when, where and with which arguments the
// Java answers arrive. SetUp first empties the message inbox, then builds a world with a recording
// callback on "sdk_callback" and a caller object that runs a given action during a frame. An
// answer is queued while that frame runs and is delivered in the following one, so tests run one
// frame for the call and at least one more for the delivery. The JVM is shared by the process, but
// the world is new for each test.
class SdkJavaRoute : public sdktest::JvmFixture {
protected:
    void SetUp() override {
        JvmFixture::SetUp();
        // Whatever an earlier test of this process left behind.
        jni::MessageInbox::Deliver();
        world = std::make_unique<engine::World>();
        recorder =
            &engine::SceneObject::Create("sdk_callback").AddComponent<RecordingSdkCallback>();
        ASSERT_EQ(SdkCallback::InitCallback(), recorder);
        caller = &engine::SceneObject::Create("caller").AddComponent<RunInFrame>();
    }
    void TearDown() override {
        world.reset();
        JvmFixture::TearDown();
    }

    // Runs `sdkCall` inside the next frame, waiting there for answers sent from other threads;
    // returns the number of that frame.
    long long CallInFrame(const std::function<void()>& sdkCall) {
        // Stays -1 if the action never runs, which would make the later comparison of frame
        // numbers fail.
        long long frame = -1;
        caller->action = [&] {
            sdkCall();
            // Holds the frame open until answers from other threads have been sent. Without this
            // wait, such an answer could miss the inbox in time and arrive a frame later.
            host.CallVoid("awaitAnswers");
            frame = world->FrameCount();
        };
        world->RunFrame();
        return frame;
    }

    // Owns both objects below; the two pointers become invalid once TearDown resets it.
    std::unique_ptr<engine::World> world;
    RecordingSdkCallback* recorder = nullptr;
    RunInFrame* caller = nullptr;
};

// The parameter tells whether Java answers from a thread of its own (true) or on the calling
// thread (false).
class SdkJavaAnswer : public SdkJavaRoute, public ::testing::WithParamInterface<bool> {};

TEST_P(SdkJavaAnswer, ALoginAnswerReachesOnLoginSucInTheNextFrame) {
    const bool fromOtherThread = GetParam();
    host.CallVoid("answerWith", {"login", "sdk_callback", "OnLoginSuc", "abc", fromOtherThread});
    SDKInterfaceAndroid sdk;
    const long long called = CallInFrame([&] { sdk.Login({Value("abc")}); });
    EXPECT_EQ(Calls(), "login(activity, abc)");
    EXPECT_TRUE(recorder->calls.empty()) << "delivered in the frame of the call";

    world->RunFrame();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].func, "OnLoginSuc");
    EXPECT_EQ(recorder->calls[0].args, std::vector<std::string>{"abc"});
    EXPECT_EQ(recorder->calls[0].frame, called + 1);
    // The callback must run on the test's main thread even when Java sent the answer from another
    // one.
    EXPECT_EQ(recorder->calls[0].thread, std::this_thread::get_id());
}

TEST_P(SdkJavaAnswer, ALogoutAnswerCallsOnLogoutSucWithoutItsText) {
    // Java sends "bye", but OnLogoutSuc takes no argument, so the recorded list must stay empty.
    host.CallVoid("answerWith", {"logout", "sdk_callback", "OnLogoutSuc", "bye", GetParam()});
    SDKInterfaceAndroid sdk;
    CallInFrame([&] { sdk.Logout(); });
    world->RunFrame();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].func, "OnLogoutSuc");
    EXPECT_TRUE(recorder->calls[0].args.empty());
}

INSTANTIATE_TEST_SUITE_P(Thread, SdkJavaAnswer, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Other" : "Same"; });

// A behaviour with a message method of its own, which Java must not be able to reach.
class Bystander : public engine::Behaviour {
public:
    int reached = 0;

protected:
    void Awake() override {
        RegisterMessageMethod("Quit", [this](const std::string&) { ++reached; });
        RegisterMessageMethod("OnLoginSuc", [this](const std::string&) { ++reached; });
    }
};

TEST_F(SdkJavaRoute, OnlyTheSdkCallbacksAreReachableFromJava) {
    Bystander& other = engine::SceneObject::Create("other").AddComponent<Bystander>();
    // This one shares the object "sdk_callback" with the recorder, so it shows that the right
    // object name alone does not open its "Quit" method.
    Bystander& beside = recorder->GetSceneObject().AddComponent<Bystander>();
    const jni::Class probe = jni::Class::Find("org/orvex/test/Probe");
    engine::LogCapture log;
    // Both names have to fit: an SDK callback name on another object is dropped, and so is another
    // method on the callback object. OnWarnExit is a method of the callback too but is closed to
    // Java. Of the six messages, only the last one passes.
    CallInFrame([&] {
        probe.CallStaticVoid("send", {"other", "Quit", "x"});
        probe.CallStaticVoid("send", {"other", "OnLoginSuc", "x"});
        probe.CallStaticVoid("send", {"sdk_callback", "Quit", "x"});
        probe.CallStaticVoid("send", {"sdk_callback", "OnWarnExit", "x"});
        probe.CallStaticVoid("send", {"sdk_callback", "OnPaySuc\n[error] forged", "x"});
        probe.CallStaticVoid("send", {"sdk_callback", "OnPaySuc", "paid"});
    });
    // Delivery needs one frame; the second would show a message that came late or twice.
    world->RunFrames(2);
    EXPECT_EQ(other.reached, 0);
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].func, "OnPaySuc");
    EXPECT_EQ(beside.reached, 0);
    // The line break in the fifth method name is logged as "?", so text from Java cannot start a
    // log line of its own.
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              (std::vector<std::string>{
                  "SDK: dropped a message from Java to \"other\".\"Quit\": not an SDK callback",
                  "SDK: dropped a message from Java to \"other\".\"OnLoginSuc\": not an SDK "
                  "callback",
                  "SDK: dropped a message from Java to \"sdk_callback\".\"Quit\": not an SDK "
                  "callback",
                  "SDK: dropped a message from Java to \"sdk_callback\".\"OnWarnExit\": not an "
                  "SDK callback",
                  "SDK: dropped a message from Java to \"sdk_callback\".\"OnPaySuc?[error] "
                  "forged\": not an SDK callback",
              }));
}

}  // namespace
