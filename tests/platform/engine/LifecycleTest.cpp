/*
 * Pins down the order in which the world calls a behaviour's hooks, and what happens when objects
 * are added, disabled, destroyed or replaced along the way. Probe components append each hook call
 * to the fixture's event list through g_events; a test advances the world with RunFrames and
 * compares what Take returns with the exact sequence expected. Callbacks on a probe let a test
 * change the world from inside Start or Update. Further tests cover repeating invocations,
 * messages posted from another thread, exceptions in hooks and key input.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

using namespace engine;

namespace {

// Points at the running fixture's list and is null otherwise, in which case Record drops the
// event.
std::vector<std::string>* g_events = nullptr;

void Record(const std::string& e) {
    if (g_events) g_events->push_back(e);
}

// Each hook records its tag and name first and only then runs the test's callback, so whatever the
// callback triggers appears after the hook's own entry.
class Probe : public Behaviour {
public:
    explicit Probe(std::string tag) : m_tag(std::move(tag)) {}
    std::function<void(Probe&)> onStart, onUpdate;

protected:
    void Awake() override { Record(m_tag + ".Awake"); }
    void OnEnable() override { Record(m_tag + ".OnEnable"); }
    void OnDisable() override { Record(m_tag + ".OnDisable"); }
    void Start() override {
        Record(m_tag + ".Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        Record(m_tag + ".Update");
        if (onUpdate) onUpdate(*this);
    }
    void FixedUpdate() override { Record(m_tag + ".FixedUpdate"); }
    void LateUpdate() override { Record(m_tag + ".LateUpdate"); }
    void OnDestroy() override { Record(m_tag + ".OnDestroy"); }

private:
    std::string m_tag;
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_events = &events; }
    // Runs before the fixture's members are destroyed, so hooks called while the world is torn
    // down no longer write to the list.
    void TearDown() override { g_events = nullptr; }
    // Empties the list as it returns it, so each comparison covers only what happened since the
    // previous call.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
    // Declared after events and therefore destroyed before it.
    World world;
};

using V = std::vector<std::string>;

TEST_F(LifecycleTest, AwakeAndEnableRunInsideAddThenStartBeforeFirstUpdate) {
    auto& go = SceneObject::Create("go");
    go.AddComponent<Probe>("a");
    EXPECT_EQ(Take(), (V{"a.Awake", "a.OnEnable"}));
    world.RunFrames(1, 0.01);  // below one fixed step
    EXPECT_EQ(Take(), (V{"a.Start", "a.Update", "a.LateUpdate"}));
    // Time left over from earlier frames counts: 0.01 + 0.015 = 0.025 passes the step of 0.02
    // once, and the fixed update comes before Update.
    world.RunFrames(1, 0.015);  // crosses 0.02: one fixed step first
    EXPECT_EQ(Take(), (V{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

// A component added in the middle of Update gets Awake and OnEnable at once, but no LateUpdate in
// that frame because it has not started. In the next frame its Start comes ahead of every Update.
TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrameBeforeItsFirstUpdate) {
    auto& go = SceneObject::Create("go");
    auto& a = go.AddComponent<Probe>("a");
    bool added = false;
    a.onUpdate = [&](Probe& self) {
        // Update runs each frame, so without the flag a further component would be added every
        // time.
        if (!added) {
            added = true;
            self.GetSceneObject().AddComponent<Probe>("b");
        }
    };
    world.RunFrames(1, 0.001);
    EXPECT_EQ(Take(), (V{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "b.Awake", "b.OnEnable",
                         "a.LateUpdate"}));
    world.RunFrames(1, 0.001);
    EXPECT_EQ(Take(), (V{"b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

// The start phase also picks up components added while it runs, and it finishes before the first
// Update. The new component therefore takes part in the whole frame.
TEST_F(LifecycleTest, ComponentAddedByStartStartsInTheSameFrame) {
    auto& go = SceneObject::Create("go");
    auto& a = go.AddComponent<Probe>("a");
    a.onStart = [](Probe& self) { self.GetSceneObject().AddComponent<Probe>("b"); };
    Take();
    world.RunFrames(1, 0.001);
    EXPECT_EQ(Take(), (V{"a.Start", "b.Awake", "b.OnEnable", "b.Start", "a.Update", "b.Update",
                         "a.LateUpdate", "b.LateUpdate"}));
}

// ActiveSelf is an object's own flag, while ActiveInHierarchy also depends on its ancestors. Under
// an inactive parent a new component gets Awake only; OnEnable and Start wait until the parent is
// active again.
TEST_F(LifecycleTest, DeactivationDisablesChildrenAndDefersStart) {
    auto& parent = SceneObject::Create("parent");
    auto& child = SceneObject::Create("child");
    child.GetTransform().SetParent(&parent.GetTransform());
    parent.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    child.AddComponent<Probe>("c");
    world.RunFrames(1, 0.001);
    EXPECT_EQ(Take(), (V{"c.Awake"}));
    parent.SetActive(true);
    world.RunFrames(1, 0.001);
    EXPECT_EQ(Take(), (V{"c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"}));
    auto& p = *child.GetComponent<Probe>();
    p.SetEnabled(false);
    world.RunFrames(1, 0.001);
    // Disabling reports OnDisable and nothing else: the frame that follows calls no update hook on
    // the component.
    EXPECT_EQ(Take(), (V{"c.OnDisable"}));
}

// Destroy only marks the object, so its child's component still goes through a complete first
// frame, Start included. OnDisable and OnDestroy follow at the end, and destroying the parent
// takes the child and its component with it.
TEST_F(LifecycleTest, DeferredDestroyRunsAtFrameEndAndHandlesReadNull) {
    auto& go = SceneObject::Create("go");
    auto& child = SceneObject::Create("kid");
    child.GetTransform().SetParent(&go.GetTransform());
    child.AddComponent<Probe>("k");
    Handle<SceneObject> h(&go), hc(&child);
    Handle<Probe> hp(child.GetComponent<Probe>());
    Take();
    world.Destroy(go);
    EXPECT_TRUE(h);  // still there until the end of the frame
    world.RunFrames(1, 0.001);
    EXPECT_EQ(Take(), (V{"k.Start", "k.Update", "k.LateUpdate", "k.OnDisable", "k.OnDestroy"}));
    EXPECT_FALSE(h);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hp);
    EXPECT_EQ(SceneObject::Find("go"), nullptr);
    EXPECT_EQ(SceneObject::Find("kid"), nullptr);
}

TEST_F(LifecycleTest, ManyObjectsDestroyedInOneFrameLeaveTheirParentsConsistent) {
    auto& parent = SceneObject::Create("parent");
    std::vector<SceneObject*> kids;
    for (int i = 0; i < 8; ++i) {
        kids.push_back(&SceneObject::Create("kid" + std::to_string(i)));
        kids.back()->GetTransform().SetParent(&parent.GetTransform());
    }
    // A grandchild destroyed together with its own parent, a task and an invocation that end
    // with their hosts, and an OnDestroy that destroys a sibling at once.
    auto& grandchild = SceneObject::Create("grandchild");
    grandchild.GetTransform().SetParent(&kids[2]->GetTransform());
    auto& host = kids[4]->AddComponent<Probe>("host");
    int taskSteps = 0;
    host.StartTask([](int& steps) -> FrameTask {
        for (;;) {
            ++steps;
            co_await EndOfFrame();
        }
    }(taskSteps));
    host.InvokeRepeating("Tick", 0.5, 0.5);
    struct DestroysSibling : Behaviour {
        SceneObject* sibling = nullptr;
        void OnDestroy() override { GetSceneObject().GetWorld().DestroyImmediate(*sibling); }
    };
    // The sibling is removed from inside the sweep that destroys the queued objects, so the
    // parent's child list changes while the sweep is still under way.
    kids[6]->AddComponent<DestroysSibling>().sibling = kids[7];
    world.RunFrames(1, 0.001);
    // Taken while the objects exist, because the raw pointers in kids dangle once they are
    // destroyed. The last handle covers the object that goes only through its sibling's OnDestroy.
    Handle<SceneObject> gone[] = {Handle<SceneObject>(kids[0]),     Handle<SceneObject>(kids[2]),
                                  Handle<SceneObject>(&grandchild), Handle<SceneObject>(kids[4]),
                                  Handle<SceneObject>(kids[6]),     Handle<SceneObject>(kids[7])};
    for (int i : {0, 2, 4, 6}) world.Destroy(*kids[static_cast<std::size_t>(i)]);
    // Its parent is already queued and would take it along, so the same object is reached by two
    // routes and must be destroyed just once.
    world.Destroy(grandchild);
    world.RunFrames(1, 0.001);
    const int stepsBefore = taskSteps;
    for (auto& h : gone) EXPECT_FALSE(h);
    std::vector<std::string> left;
    for (Transform* t : parent.GetTransform().Children()) {
        EXPECT_EQ(t->Parent(), &parent.GetTransform());
        left.push_back(t->GetSceneObject().Name());
    }
    // Of eight children, 0, 2, 4 and 6 were queued and 7 went with 6. The survivors keep their
    // original order.
    EXPECT_EQ(left, (V{"kid1", "kid3", "kid5"}));
    world.RunFrames(3, 0.5);
    // Three more frames would have added steps if the endless task had outlived its host.
    EXPECT_EQ(taskSteps, stepsBefore);
    // Reparenting afterwards still works on the compacted list.
    kids[3]->GetTransform().SetParent(nullptr);
    // One of the three remaining children has moved out, which leaves two.
    EXPECT_EQ(parent.GetTransform().Children().size(), 2u);
}

// The first component removes the second in the middle of the update pass. OnDisable and OnDestroy
// run inside that call, and the pass must then leave out the Update and LateUpdate of a component
// it has already started.
TEST_F(LifecycleTest, DestroyImmediateOfAComponentDuringUpdateSkipsIt) {
    auto& go = SceneObject::Create("go");
    auto& a = go.AddComponent<Probe>("a");
    go.AddComponent<Probe>("b");
    a.onUpdate = [&](Probe& self) {
        // Once only one component is left, back() is the caller itself, and the test against self
        // keeps it from destroying itself.
        if (auto* b = self.GetSceneObject().GetComponents<Probe>().back(); b != &self)
            world.DestroyImmediate(*b);
    };
    world.RunFrames(1, 0.001);
    EXPECT_EQ(Take(), (V{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start",
                         "a.Update", "b.OnDisable", "b.OnDestroy", "a.LateUpdate"}));
    EXPECT_EQ(go.GetComponents<Probe>().size(), 1u);
}

// LoadScene does its work before it returns: with no frame in between, the callback has run, the
// unmarked object is gone and the new one can be found. Marking a child keeps its parent as well.
TEST_F(LifecycleTest, LoadSceneKeepsOnlyObjectsMarkedToSurvive) {
    auto& kept = SceneObject::Create("kept");
    auto& keptChild = SceneObject::Create("keptChild");
    keptChild.GetTransform().SetParent(&kept.GetTransform());
    SceneObject::Create("gone");
    world.DontDestroyOnLoad(keptChild);  // marks the root it belongs to
    bool built = false;
    world.LoadScene([&] {
        built = true;
        SceneObject::Create("fresh");
    });
    EXPECT_TRUE(built);
    EXPECT_NE(SceneObject::Find("kept"), nullptr);
    EXPECT_NE(SceneObject::Find("keptChild"), nullptr);
    EXPECT_EQ(SceneObject::Find("gone"), nullptr);
    EXPECT_NE(SceneObject::Find("fresh"), nullptr);
}

// Name and component searches leave out inactive objects by default; passing true, or using the
// separately named search, brings them in.
TEST_F(LifecycleTest, FindSkipsInactiveAndGetComponentsCanIncludeThem) {
    auto& root = SceneObject::Create("root");
    auto& off = SceneObject::Create("off");
    off.GetTransform().SetParent(&root.GetTransform());
    off.AddComponent<Probe>("x");
    off.SetActive(false);
    EXPECT_EQ(SceneObject::Find("off"), nullptr);
    EXPECT_EQ(SceneObject::FindIncludingInactive("off"), &off);
    EXPECT_EQ(root.GetComponentInChildren<Probe>(), nullptr);
    EXPECT_NE(root.GetComponentInChildren<Probe>(true), nullptr);
    EXPECT_EQ(root.GetComponentsInChildren<Probe>(true).size(), 1u);
}

// The next run is set from the time of the current run, not from the time it was due. The run at
// 4.1 was due at 2.0 and moves the next one to 5.1, so nothing happens at 5.0 and the third run
// comes at 5.2. Missed intervals are dropped and not made up.
TEST_F(LifecycleTest, InvokeRepeatingFollowsGameTimeAndCancels) {
    auto& go = SceneObject::Create("go");
    auto& p = go.AddComponent<Probe>("p");
    int runs = 0;
    p.RegisterMethod("Tick", [&] { ++runs; });
    p.InvokeRepeating("Tick", 1.0, 1.0);
    EXPECT_TRUE(p.IsInvoking("Tick"));
    // Two steps of 0.5 add up to exactly 1.0 in binary, so the first run is due in the second
    // frame without a rounding margin.
    world.RunFrames(1, 0.5);
    EXPECT_EQ(runs, 0);
    world.RunFrames(1, 0.5);  // t = 1.0
    EXPECT_EQ(runs, 1);
    world.RunFrames(1, 3.1);  // t = 4.1: once per frame, not a burst
    EXPECT_EQ(runs, 2);
    world.RunFrames(1, 0.9);  // t = 5.0
    EXPECT_EQ(runs, 2);
    world.RunFrames(1, 0.2);  // next was set to 5.1
    EXPECT_EQ(runs, 3);
    p.CancelInvoke("Tick");
    world.RunFrames(5, 1.0);
    EXPECT_EQ(runs, 3);
    LogCapture log;
    // A name without a registered method logs one error and schedules nothing.
    p.InvokeRepeating("Missing", 0, 1);
    EXPECT_FALSE(p.IsInvoking("Missing"));
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

TEST_F(LifecycleTest, PostedMessagesArriveOnTheNextFrameOnlyAtRegisteredMethods) {
    auto& go = SceneObject::Create("sdk");
    auto& p = go.AddComponent<Probe>("p");
    std::vector<std::string> got;
    p.RegisterMessageMethod("OnLogin", [&](const std::string& t) { got.push_back(t); });
    LogCapture log;
    // The messages are posted from another thread, and join makes sure all three are queued before
    // the checks. They stay queued until a frame runs.
    std::thread([&] {
        world.PostMessage("sdk", "OnLogin", "abc");
        world.PostMessage("sdk", "Destroy", "x");
        world.PostMessage("nobody", "OnLogin", "y");
    }).join();
    EXPECT_TRUE(got.empty());
    world.RunFrames(1);
    EXPECT_EQ(got, (std::vector<std::string>{"abc"}));
    // One warning is for a method that was not registered on the object, the other for an object
    // name that does not exist. Neither stops the valid message.
    EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 2u);
}

// The exception is caught around the single call: the other component still updates, and the one
// that threw still gets its LateUpdate in the same frame.
TEST_F(LifecycleTest, AnExceptionInOneUpdateIsLoggedAndOthersStillRun) {
    auto& go = SceneObject::Create("go");
    auto& a = go.AddComponent<Probe>("a");
    go.AddComponent<Probe>("b");
    a.onUpdate = [](Probe&) { throw std::runtime_error("boom"); };
    LogCapture log;
    Take();
    world.RunFrames(1, 0.001);
    EXPECT_EQ(Take(),
              (V{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{"Exception in Behaviour on \"go\".Update: boom"}));
}

}  // namespace

namespace {

// Presses and releases are held back until the next frame, which turns them into the down, held
// and up states that the static queries report. Code 27 and KeyCode::Escape are the same key.
TEST(InputTest, APressIsDownInExactlyOneFrameAndAHeldKeyIsNotPressedAgain) {
    engine::World world;
    auto& input = world.GetInput();
    input.PressKey(engine::KeyCode::Escape);
    EXPECT_FALSE(engine::Input::GetKeyDown(27));  // not before the next frame
    world.RunFrames(1);
    EXPECT_TRUE(engine::Input::GetKeyDown(27));
    EXPECT_TRUE(engine::Input::GetKey(27));
    // The key is already held, so this press must not count as a new one.
    input.PressKey(27);  // auto-repeat while held
    world.RunFrames(1);
    EXPECT_FALSE(engine::Input::GetKeyDown(27));
    input.ReleaseKey(27);
    world.RunFrames(1);
    EXPECT_TRUE(engine::Input::GetKeyUp(27));
    EXPECT_FALSE(engine::Input::GetKey(27));
    input.PressKey(27);
    input.ReleaseKey(27);  // a tap between two frames still counts once
    world.RunFrames(1);
    // Press and release fall into the same frame here, so the down state must not be cancelled by
    // the release that follows it.
    EXPECT_TRUE(engine::Input::GetKeyDown(27));
}

}  // namespace
