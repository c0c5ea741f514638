// The UI event bridge through real widgets, the toolkit's event system and injected pointer
// events, and events delivered straight to the listener where no pointer sequence makes them.

#include "ScriptHostSupport.h"
#include "platform/display/types/InputEvents.h"
#include "platform/lua/Stack.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/BoxCollider.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/Widget.h"
#include "src/script/LuaUIEventListener.h"
#include "src/ui/Effects.h"

namespace Orvex::test {
namespace {

using Kind = display::InputEvent::Kind;

// Drives registered script functions through a button with a box collider, either by pointer
// events queued for the UI camera or by direct calls on the listener component. The functions made
// by the script's Record(key) append key:object, with :value when there is one, to the global
// `calls`, and Calls() joins that list and empties it. A pointer test therefore goes Push, Frame,
// Calls in that order, and Calls() reports only what has been recorded since the last time it was
// read.
class LuaUIEventListenerTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // Record tests the value against nil and not for truth, so a false argument is still
        // written: a release reads "onPress:Button:false", while a call without a value ends after
        // the object's name.
        Start(R"(
calls = {}
function Record(key)
    return function(go, value)
        calls[#calls + 1] = key .. ':' .. go:Name() .. (value ~= nil and (':' .. tostring(value)) or '')
    end
end
function Main() end
)");
        auto& rootObject = engine::SceneObject::Create("UI Root");
        auto& root = rootObject.AddComponent<ui::UIRoot>();
        // The pointer tests press at 500, 300, which is half of each of these sizes, with the
        // button left at its parent's origin.
        root.virtualWidth = 1000;
        root.virtualHeight = 600;
        camera = &rootObject.AddComponent<ui::UICamera>();
        camera->SetInput(&queue);
        button = &engine::SceneObject::Create("Button");
        button->GetTransform().SetParent(&rootObject.GetTransform(), false);
        button->AddComponent<ui::WidgetContainer>().SetDimensions(200, 100);
        collider = &button->AddComponent<ui::BoxCollider>();
        lua_State* L = lua->State()->L();
        ::lua::Push(L, button);
        lua_setglobal(L, "button");
    }
    // Only queues the event; nothing reaches a widget until Frame() runs the world. Several pushes
    // before one Frame() are handled within that same frame.
    void Push(Kind kind, float x, float y) {
        display::InputEvent e;
        e.kind = kind;
        e.position = {x, y};
        queue.Push(e);
    }
    // Empties the queue after the frame, so the next Frame() starts with only the events pushed
    // since.
    void Frame() {
        Frames(1);
        queue.Clear();
    }
    // Copies the list before replacing the global with a new table. Record looks `calls` up at
    // each call, so functions registered earlier go on writing to the new table.
    std::string Calls() {
        return Text(
            "local t = {} for i, c in ipairs(calls) do t[i] = c end calls = {} "
            "return table.concat(t, ' ')");
    }

    // The camera is given the address of this queue, so the two have to be the same object for the
    // whole test.
    display::InputQueue queue;
    ui::UICamera* camera = nullptr;
    engine::SceneObject* button = nullptr;
    ui::BoxCollider* collider = nullptr;
};

// Calls the listener's handlers directly, so the gate under test is the listener's own and not the
// camera's hit test. Of the fifteen keys registered, onDragStart, onDrag and onDragEnd are the
// ones expected to pass without an enabled collider, which leaves the twelve of the test's name.
TEST_F(LuaUIEventListenerTest, TwelveEventsPassTheColliderGateOnlyWhileItIsEnabled) {
    for (const char* key : {"onPress", "onClick", "onDoubleClick", "onHover", "onSelect",
                            "onSubmit", "onScroll", "onDragStart", "onDrag", "onDragOver",
                            "onDragOut", "onDragEnd", "onDrop", "onKey", "onTooltip"})
        Run(std::string("LuaUIEventListener.RegisterDelegate(button, '") + key + "', Record('" +
            key + "'))");
    // The fixture adds no listener, so the one found here was created by registering from the
    // script. The assertion stops the test before deliverAll would use a null pointer.
    auto* listener = button->GetComponent<LuaUIEventListener>();
    ASSERT_NE(listener, nullptr);
    auto deliverAll = [&] {
        listener->OnPress(true);
        listener->OnClick();
        listener->OnDoubleClick();
        listener->OnHover(true);
        listener->OnSelect(false);
        listener->OnSubmit();
        listener->OnScroll(2.5f);
        listener->OnDragStart();
        listener->OnDrag({3, 4});
        listener->OnDragOver(button);
        listener->OnDragOut(button);
        listener->OnDragEnd();
        listener->OnDrop(button);
        listener->OnKey(13);
        listener->OnTooltip(true);
    };
    struct Case {
        const char* state;
        std::string expected;
    };
    const std::string drags = "onDragStart:Button onDrag:Button:";
    // The states build on each other with one collider, so their order matters: it is destroyed in
    // the last one and the pointer must not be used after that. Calls() clears the list between
    // them.
    for (const Case& c : {Case{"enabled", ""}, Case{"disabled", ""}, Case{"none", ""}}) {
        SCOPED_TRACE(c.state);
        if (std::string(c.state) == "disabled") collider->SetEnabled(false);
        if (std::string(c.state) == "none") engine::World::Current().DestroyImmediate(*collider);
        // A disabled collider and a missing one both read as false.
        EXPECT_EQ(Bool("return button:GetComponent('LuaUIEventListener').isColliderEnabled"),
                  std::string(c.state) == "enabled");
        deliverAll();
        const std::string calls = Calls();
        if (std::string(c.state) == "enabled") {
            // rfind with position 0 can match only at the start, so a result of 0 means "begins
            // with". The text stops after "onDrag:Button:" because the written form of the drag
            // vector is not pinned; the check below takes up again at onDragOver.
            EXPECT_EQ(calls.rfind("onPress:Button:true onClick:Button onDoubleClick:Button "
                                  "onHover:Button:true onSelect:Button:false onSubmit:Button "
                                  "onScroll:Button:2.5 onDragStart:Button onDrag:Button:",
                                  0),
                      0u)
                << calls;
            EXPECT_NE(calls.find("onDragOver:Button onDragOut:Button onDragEnd:Button "
                                 "onDrop:Button:Button (Engine.SceneObject) onKey:Button:13 "
                                 "onTooltip:Button:true"),
                      std::string::npos)
                << calls;
        } else {
            // Only the three drag-progress events pass.
            EXPECT_EQ(calls.rfind(drags, 0), 0u) << calls;
            EXPECT_NE(calls.find(" onDragEnd:Button"), std::string::npos) << calls;
            EXPECT_EQ(calls.find("onPress"), std::string::npos) << calls;
            EXPECT_EQ(calls.find("onClick"), std::string::npos) << calls;
        }
    }
}

TEST_F(LuaUIEventListenerTest, ADragGoesOnWhenTheColliderIsSwitchedOffDuringThePress) {
    Run("for _, k in ipairs({'onPress', 'onClick', 'onDragStart', 'onDrag', 'onDragEnd'}) do "
        "LuaUIEventListener.RegisterDelegate(button, k, Record(k)) end");
    // The press gets a frame of its own while the collider is still enabled. Reading Calls() then
    // also clears "onPress:Button:true", so the later text holds only what came after the switch.
    Push(Kind::PointerDown, 500, 300);
    Frame();
    EXPECT_EQ(Calls(), "onPress:Button:true");
    collider->SetEnabled(false);
    // A move of 60 units with the button held turns the press into a drag. The release comes in a
    // further frame, so the drag has begun before it ends.
    Push(Kind::PointerMove, 560, 300);
    Frame();
    Push(Kind::PointerUp, 560, 300);
    Frame();
    const std::string calls = Calls();
    EXPECT_EQ(calls.rfind("onDragStart:Button onDrag:Button:", 0), 0u) << calls;
    EXPECT_NE(calls.find("onDragEnd:Button"), std::string::npos) << calls;
    // The release and any click are gated now.
    EXPECT_EQ(calls.find("onPress:Button:false"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("onClick"), std::string::npos) << calls;
}

TEST_F(LuaUIEventListenerTest, APressAndReleaseAreTwoCallsAndAClickPlaysTheScaleEffectAfter) {
    button->AddComponent<ButtonScaleEffect>();
    // onClick is registered through the button's transform, which stands for the object just as
    // well. The function notes whether the transform is tweening at the moment it runs, which
    // gives the order of script call and effect.
    Run("LuaUIEventListener.RegisterDelegate(button, 'onPress', Record('onPress')) "
        "LuaUIEventListener.RegisterDelegate(button:GetTransform(), 'onClick', function(go) "
        "  calls[#calls + 1] = 'click tweening=' .. "
        "tostring(Tweening.Tweens.IsTweening(go:GetTransform())) "
        "end)");
    Push(Kind::PointerDown, 500, 300);
    Push(Kind::PointerUp, 500, 300);
    Frame();
    // "tweening=false" inside the click and a running tween after the frame together show that the
    // script function comes first and the effect second.
    EXPECT_EQ(Calls(), "onPress:Button:true onPress:Button:false click tweening=false");
    EXPECT_TRUE(tween::Tweens::IsTweening(&button->GetTransform()));

    // Without an onClick function the effect still plays.
    tween::Tweens::Kill(&button->GetTransform());
    Run("LuaUIEventListener.RemoveDelegate(button, 'onClick')");
    Push(Kind::PointerDown, 500, 300);
    Push(Kind::PointerUp, 500, 300);
    Frame();
    EXPECT_TRUE(tween::Tweens::IsTweening(&button->GetTransform()));
}

TEST_F(LuaUIEventListenerTest, AKeyKeepsItsFirstFunctionUntilRemovedAndRemovalAddsNoListener) {
    auto* listener = &button->AddComponent<LuaUIEventListener>();
    // Registers once through the static form and once through the component's own method. Both
    // reach the same key, where the first function stays and the second is ignored.
    Run("LuaUIEventListener.RegisterDelegate(button, 'onClick', Record('first')) "
        "button:GetComponent('LuaUIEventListener'):RegisterDelegate('onClick', Record('second'))");
    listener->OnClick();
    EXPECT_EQ(Calls(), "first:Button");
    Run("LuaUIEventListener.RemoveDelegate(button, 'onClick') "
        "LuaUIEventListener.RegisterDelegate(button, 'onClick', Record('third'))");
    listener->OnClick();
    EXPECT_EQ(Calls(), "third:Button");
    // Three registrations after the explicit AddComponent still leave one listener, so registering
    // reuses the one present.
    EXPECT_EQ(button->GetComponents<LuaUIEventListener>().size(), 1u);

    auto& plain = engine::SceneObject::Create("Plain");
    ::lua::Push(lua->State()->L(), &plain);
    lua_setglobal(lua->State()->L(), "plain");
    // Removing from an object without a listener must not create one as a side effect.
    Run("LuaUIEventListener.RemoveDelegate(plain, 'onClick') "
        "LuaUIEventListener.RegisterDelegate(nil, 'onClick', Record('x'))");
    EXPECT_EQ(plain.GetComponent<LuaUIEventListener>(), nullptr);
    EXPECT_EQ(ErrorOf("LuaUIEventListener.RegisterDelegate(button, 'onClick')"),
              "LuaUIEventListener.RegisterDelegate: argument 3: expected function, got no value");
}

TEST_F(LuaUIEventListenerTest, AddClickTwiceCallsTwiceWithoutArgumentsAndANonFunctionIsLogged) {
    // Unlike RegisterDelegate, AddClick adds up: two calls give two entries for one click.
    // select('#', ...) counts the arguments passed, so "0,0" means two calls with none each.
    Run("clicks = {} Orvex.Util.AddClick(button, function(...) clicks[#clicks + 1] = "
        "select('#', ...) end) Orvex.Util.AddClick(button, function(...) clicks[#clicks + 1] = "
        "select('#', ...) end)");
    Push(Kind::PointerDown, 500, 300);
    Push(Kind::PointerUp, 500, 300);
    Frame();
    EXPECT_EQ(Text("return table.concat(clicks, ',')"), "0,0");

    Run("Orvex.Util.AddClick(button, 42)");
    // The capture starts after AddClick has taken the 42, so the message found comes from the
    // click and not from the registration.
    engine::LogCapture log;
    Push(Kind::PointerDown, 500, 300);
    Push(Kind::PointerUp, 500, 300);
    Frame();
    EXPECT_TRUE(log.Contains("AddClick: the click handler is not a function"));
}

}  // namespace
}  // namespace Orvex::test
