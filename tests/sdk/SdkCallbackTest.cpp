// The callback receiver without a Java side: creation, forwarding of each answer and the back
// key. The answers are posted the way the Java route posts them (World::PostMessage).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdkTestSupport.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/sdk/SdkCallback.h"

namespace {

using sdktest::RecordingSdkCallback;

// Each comparison adds 0 or 1. Counting over the world's objects shows a duplicate receiver, which
// looking one up by name would not.
std::size_t CountNamed(const engine::World& world, const std::string& name) {
    std::size_t count = 0;
    for (const engine::SceneObject* object : world.Objects()) count += object->Name() == name;
    return count;
}

// Every test gets its own fixture object, and with it a new world, so a receiver made in one test
// is gone before the next begins.
class SdkCallbackTest : public ::testing::Test {
protected:
    // A receiver placed beforehand, as a start scene would carry it.
    RecordingSdkCallback& PlaceRecorder() {
        // Has to run before anything else creates an "sdk_callback" object. The InitCallback check
        // proves that the recorder is the receiver in use; if another one were picked, the calls
        // lists read by the tests would stay empty.
        auto& recorder =
            engine::SceneObject::Create("sdk_callback").AddComponent<RecordingSdkCallback>();
        EXPECT_EQ(SdkCallback::InitCallback(), &recorder);
        return recorder;
    }

    engine::World world;
};

TEST_F(SdkCallbackTest, InitCallbackTwiceGivesOneObjectKeptAcrossLoads) {
    SdkCallback* first = SdkCallback::InitCallback();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SdkCallback::InitCallback(), first);
    EXPECT_EQ(CountNamed(world, "sdk_callback"), 1u);
    EXPECT_EQ(&first->GetSceneObject(), engine::SceneObject::Find("sdk_callback"));
    EXPECT_TRUE(first->GetSceneObject().KeptAcrossLoads());

    // The receiver must outlive a scene change, since an answer can come in long after the login
    // or payment that asked for it. The frame is run so that the load has taken place before
    // looking again.
    world.LoadScene([] { engine::SceneObject::Create("Level"); });
    world.RunFrame();
    EXPECT_EQ(SdkCallback::InitCallback(), first);
    EXPECT_EQ(CountNamed(world, "sdk_callback"), 1u);
}

TEST_F(SdkCallbackTest, APlacedObjectIsUsedAsItIs) {
    RecordingSdkCallback& recorder = PlaceRecorder();
    EXPECT_EQ(SdkCallback::InitCallback(), &recorder);
    EXPECT_EQ(CountNamed(world, "sdk_callback"), 1u);
    // Only a receiver that InitCallback created itself is marked as kept across loads. One found
    // in the scene keeps the setting it came with.
    EXPECT_FALSE(recorder.GetSceneObject().KeptAcrossLoads());
}

TEST_F(SdkCallbackTest, APlacedObjectWithoutTheComponentGivesNoneAndAWarning) {
    // The name is taken but the component is absent. InitCallback then neither adds the component
    // nor creates a second object, so the count stays at 1 and the caller has to cope with null.
    engine::SceneObject::Create("sdk_callback");
    engine::LogCapture log;
    EXPECT_EQ(SdkCallback::InitCallback(), nullptr);
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              std::vector<std::string>{"SdkCallback: the scene object \"sdk_callback\" has no "
                                       "SdkCallback; SDK answers will not reach the scripts"});
    EXPECT_EQ(CountNamed(world, "sdk_callback"), 1u);
}

TEST_F(SdkCallbackTest, ADestroyedReceiverIsNotHandedOutAgain) {
    SdkCallback* first = SdkCallback::InitCallback();
    ASSERT_NE(first, nullptr);
    world.DestroyImmediate(first->GetSceneObject());
    SdkCallback* second = SdkCallback::InitCallback();
    ASSERT_NE(second, nullptr);
    // The two pointers are not compared, because a new component may be given the address of the
    // destroyed one. Being alive is what tells them apart.
    EXPECT_TRUE(second->IsAlive());
    EXPECT_EQ(CountNamed(world, "sdk_callback"), 1u);
}

TEST_F(SdkCallbackTest, EachAnswerCallsItsSdkManagerFunctionInTheNextFrame) {
    RecordingSdkCallback& recorder = PlaceRecorder();
    struct Case {
        const char* method;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"OnLoginSuc", {"abc"}},         {"OnLogoutSuc", {}},  // the answer's text is not passed on
        {"OnSwitchAccountSuc", {"abc"}}, {"OnExitSuc", {"abc"}}, {"OnRewardVideoAd", {"abc"}},
        {"OnGetGameArchive", {"abc"}},   {"OnPaySuc", {"abc"}},
    };
    // Ties the table to the list of callback names: a name added there without a row here stops
    // the test.
    ASSERT_EQ(cases.size(), SdkCallback::kCallbackNames.size());
    world.RunFrame();
    for (const Case& c : cases) {
        recorder.calls.clear();
        world.PostMessage("sdk_callback", c.method, "abc");
        // Read after posting and before the frame runs, so it shows that the call was not made
        // inside PostMessage. If the count is 1 here, the call must be recorded in frame 2.
        const long long posted = world.FrameCount();
        world.RunFrame();
        ASSERT_EQ(recorder.calls.size(), 1u) << c.method;
        EXPECT_EQ(recorder.calls[0].func, c.method);
        EXPECT_EQ(recorder.calls[0].args, c.args) << c.method;
        EXPECT_EQ(recorder.calls[0].frame, posted + 1);
    }
    // Texts are passed on unchanged, whatever they hold.
    recorder.calls.clear();
    // Quotes, a line break and bytes beyond ASCII would show up any escaping, trimming or
    // re-encoding on the way.
    const std::string odd = "{\"uid\":\"7\"}\n\xe7\x99\xbb\xe5\xbd\x95";
    world.PostMessage("sdk_callback", "OnPaySuc", odd);
    world.RunFrame();
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].args, std::vector<std::string>{odd});
}

TEST_F(SdkCallbackTest, TheBackKeyCallsOnWarnExitOncePerPress) {
    RecordingSdkCallback& recorder = PlaceRecorder();
    // The calls are not cleared in this test, so the result is a running total: 0, then 1 while
    // the key stays down, then 2 after the second press. Each count also checks every call
    // recorded so far.
    auto warnings = [&] {
        std::size_t n = 0;
        for (const auto& call : recorder.calls) {
            EXPECT_EQ(call.func, "OnWarnExit");
            EXPECT_TRUE(call.args.empty());
            ++n;
        }
        return n;
    };
    engine::InputState& input = world.GetInput();
    world.RunFrame();
    input.PressKey(13);  // another key does nothing
    world.RunFrame();
    EXPECT_EQ(warnings(), 0u);

    input.PressKey(engine::KeyCode::Escape);
    world.RunFrame();
    EXPECT_EQ(warnings(), 1u);
    EXPECT_EQ(recorder.calls.back().frame, world.FrameCount());
    world.RunFrames(3);                       // held
    input.PressKey(engine::KeyCode::Escape);  // auto-repeat while held
    world.RunFrame();
    EXPECT_EQ(warnings(), 1u);

    // A release makes no call of its own, but it is needed before the next press can count as a
    // new one.
    input.ReleaseKey(engine::KeyCode::Escape);
    world.RunFrame();
    EXPECT_EQ(warnings(), 1u);
    input.PressKey(engine::KeyCode::Escape);
    world.RunFrame();
    EXPECT_EQ(warnings(), 2u);
}

TEST_F(SdkCallbackTest, WithoutAScriptHostForwardingDoesNothing) {
    SdkCallback* receiver = SdkCallback::InitCallback();
    ASSERT_NE(receiver, nullptr);
    // Started after the receiver exists, so that only messages logged while forwarding are looked
    // at.
    engine::LogCapture log;
    world.RunFrame();
    for (const char* name : SdkCallback::kCallbackNames)
        world.PostMessage("sdk_callback", name, "x");
    world.GetInput().PressKey(engine::KeyCode::Escape);
    world.RunFrames(2);
    EXPECT_TRUE(log.Texts(engine::LogLevel::Warning).empty());
    EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
}

}  // namespace
