// The UI camera's event delivery through injected pointer and key events: hit-testing by depth,
// press, click and double click, hover and tooltips on the manual clock, drags that outlive their
// collider, and keys and text to the selected input field.

#include <gtest/gtest.h>

#include <cmath>

#include "UITestSupport.h"
#include "platform/engine/Input.h"
#include "platform/ui/EventListener.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Toggle.h"

namespace ui {
namespace {

using Kind = display::InputEvent::Kind;
using Events = std::vector<std::string>;
using test::UIFixture;

TEST(EventSystemTest, HitTestPicksTheTopmostByPanelDepthThenWidgetDepth) {
    UIFixture ui;
    // Four overlapping buttons around the middle of the screen (500, 300).
    auto& low = ui.Object("low");
    low.AddComponent<Panel>().SetDepth(0);
    auto& high = ui.Object("high");
    high.AddComponent<Panel>().SetDepth(1);
    ui.Button("deep", 0, 0, 100, 100, 50, &low);  // deepest widget, but in the lower panel
    ui.Button("front", 0, 0, 100, 100, 2, &high);
    ui.Button("back", 0, 0, 200, 200, 1, &high);
    auto& clipped = ui.Object("clipped");
    auto& clipPanel = clipped.AddComponent<Panel>();
    clipPanel.SetDepth(5);
    clipPanel.SetClipping(Clipping::Rect);
    clipPanel.SetBaseClipRegion({300, 0, 100, 100});
    ui.Button("hidden", 0, 0, 100, 100, 0, &clipped);  // outside its panel's region

    ui.camera.RefreshHitCache();
    struct Case {
        engine::Vector2 at;
        const char* expect;
    };
    for (const Case& c : std::vector<Case>{{{500, 300}, "front"},
                                           {{420, 300}, "back"},   // outside "front"
                                           {{650, 300}, nullptr},  // outside everything
                                           {{830, 300}, nullptr}}) {
        engine::SceneObject* hit = ui.camera.Raycast(c.at);
        EXPECT_EQ(hit ? hit->Name() : std::string("none"), c.expect ? c.expect : "none")
            << c.at.x << "," << c.at.y;
    }
    // Disabled colliders and inactive objects are not hit.
    engine::SceneObject::Find("front")->GetComponent<BoxCollider>()->SetEnabled(false);
    engine::SceneObject::Find("back")->SetActive(false);
    ui.camera.RefreshHitCache();
    EXPECT_EQ(ui.camera.Raycast({500, 300})->Name(), "deep");
}

TEST(EventSystemTest, ATurnedColliderIsHitInsideItsTurnedRectangleOnly) {
    UIFixture ui;
    // A 200 x 100 button at the middle of the screen (500, 300), turned 45 degrees
    // anticlockwise; a quarter turn stays a rectangle along the axes.
    ui.Button("turned", 0, 0, 200, 100);
    auto& turned = *engine::SceneObject::Find("turned");
    turned.GetTransform().SetLocalEulerAngles({0, 0, 45});
    ui.Button("upright", 300, 0, 200, 100);
    engine::SceneObject::Find("upright")->GetTransform().SetLocalEulerAngles({0, 0, 90});
    ui.camera.RefreshHitCache();
    // The long axis runs up to the right on the screen: (cos 45, -sin 45) per unit.
    const float k = std::sqrt(0.5f);
    struct Case {
        engine::Vector2 at;
        const char* expect;
    };
    for (const Case& c : std::vector<Case>{
             {{500, 300}, "turned"},
             {{500 + 90 * k, 300 - 90 * k}, "turned"},   // near the end of the long axis
             {{500 - 45 * k, 300 - 45 * k}, "turned"},   // near the top of the short axis
             {{500, 300 - 120 * k}, nullptr},            // 60 along both axes: past a long side
             {{500 + 100 * k, 300 + 100 * k}, nullptr},  // in the bounding box's corner
             {{500 - 100, 300 - 100}, nullptr},
             {{800, 205}, "upright"},  // 100 wide, 200 high after its quarter turn
             {{860, 300}, nullptr}}) {
        engine::SceneObject* hit = ui.camera.Raycast(c.at);
        EXPECT_EQ(hit ? hit->Name() : std::string("none"), c.expect ? c.expect : "none")
            << c.at.x << "," << c.at.y;
    }
}

TEST(EventSystemTest, PressReleaseClickAndDoubleClick) {
    UIFixture ui;
    auto& log = ui.Button("b", 0, 0, 100, 100);
    ui.Click(500, 300);
    EXPECT_EQ(log.Take(), (Events{"hover", "select", "press", "release", "click"}));
    // A second click soon after is a double click; a third starts over.
    ui.Frame(0.1);
    ui.Click(500, 300);
    EXPECT_EQ(log.Take(), (Events{"press", "release", "click", "doubleclick"}));
    ui.Frame(0.1);
    ui.Click(500, 300);
    EXPECT_EQ(log.Take(), (Events{"press", "release", "click"}));
    // Too slow for a double click.
    ui.Frame(0.5);
    ui.Click(500, 300);
    EXPECT_EQ(log.Take(), (Events{"press", "release", "click"}));
    // Released elsewhere: the move there is a drag (out of itself), and no click.
    ui.Push(Kind::PointerDown, 500, 300);
    ui.Push(Kind::PointerUp, 900, 50);
    ui.Frame();
    EXPECT_EQ(log.Take(),
              (Events{"press", "dragstart", "drag", "dragout b", "release", "dragend", "unhover"}));
    // Pressing nothing deselects.
    ui.Click(900, 50);
    EXPECT_EQ(log.Take(), (Events{"deselect"}));
}

TEST(EventSystemTest, HoverAndTooltipFollowTheManualClock) {
    UIFixture ui;
    auto& a = ui.Button("a", -100, 0, 100, 100);
    auto& b = ui.Button("b", 100, 0, 100, 100);
    ui.camera.tooltipDelay = 1.0;
    ui.Push(Kind::PointerMove, 400, 300);
    ui.Frame();
    EXPECT_EQ(a.Take(), (Events{"hover"}));
    ui.Frame(0.5);
    EXPECT_TRUE(a.events.empty());
    ui.Frame(0.6);  // 1.1 s of rest
    EXPECT_EQ(a.Take(), (Events{"tooltip"}));
    ui.Frame(5);
    EXPECT_TRUE(a.events.empty());  // once
    ui.Push(Kind::PointerMove, 600, 300);
    ui.Frame();
    EXPECT_EQ(a.Take(), (Events{"untooltip", "unhover"}));
    EXPECT_EQ(b.Take(), (Events{"hover"}));
    // A press hides nothing yet shown and restarts the wait.
    ui.Frame(0.9);
    ui.Click(600, 300);
    ui.Frame(0.9);
    EXPECT_EQ(b.Take(), (Events{"select", "press", "release", "click"}));
    ui.Frame(0.2);
    EXPECT_EQ(b.Take(), (Events{"tooltip"}));
}

TEST(EventSystemTest, DragGoesToThePressedObjectEvenAfterItsColliderIsDisabled) {
    UIFixture ui;
    auto& item = ui.Button("item", -200, 0, 100, 100);
    auto& slot = ui.Button("slot", 200, 0, 100, 100);
    ui.Push(Kind::PointerDown, 300, 300);
    ui.Push(Kind::PointerMove, 302, 300);  // below the drag threshold
    ui.Frame();
    EXPECT_EQ(item.Take(), (Events{"hover", "select", "press"}));
    item.GetSceneObject().GetComponent<BoxCollider>()->SetEnabled(false);
    ui.Push(Kind::PointerMove, 320, 300);
    ui.Push(Kind::PointerMove, 700, 300);  // over the slot
    ui.Frame();
    // Without its collider the item is no longer under the pointer: the drag leaves it at once.
    EXPECT_EQ(item.Take(), (Events{"dragstart", "drag", "dragout item", "drag"}));
    EXPECT_EQ(slot.Take(), (Events{"dragover item"}));
    // Even a removed collider keeps the drag going; the release drops onto the slot.
    ui.world.DestroyImmediate(*item.GetSceneObject().GetComponent<BoxCollider>());
    ui.Push(Kind::PointerMove, 710, 300);
    ui.Push(Kind::PointerUp, 710, 300);
    ui.Frame();
    EXPECT_EQ(item.Take(), (Events{"drag", "release", "dragend", "unhover"}));
    EXPECT_EQ(slot.Take(), (Events{"drop item", "hover"}));
}

TEST(EventSystemTest, FingersAreIndependentPressesAndACancelEndsOneWithoutAClick) {
    UIFixture ui;
    auto& a = ui.Button("a", -300, 0, 100, 100);  // at (200, 300) on the screen
    auto& b = ui.Button("b", 300, 0, 100, 100);   // at (800, 300)
    auto finger = [&](Kind kind, int pointer, float x, float y) {
        display::InputEvent e;
        e.kind = kind;
        e.pointer = pointer;
        e.position = {x, y};
        ui.queue.Push(e);
    };
    // Finger 1 presses a and drags it; finger 2 comes down on b and moves there too.
    finger(Kind::PointerDown, 1, 200, 300);
    finger(Kind::PointerMove, 1, 220, 300);
    finger(Kind::PointerDown, 2, 800, 300);
    ui.Frame();
    // (The selection follows the last press.)
    EXPECT_EQ(a.Take(), (Events{"select", "press", "dragstart", "drag", "deselect"}));
    EXPECT_EQ(b.Take(), (Events{"select", "press"}));
    finger(Kind::PointerMove, 2, 830, 300);
    finger(Kind::PointerMove, 1, 240, 300);
    ui.Frame();
    // Each finger's moves go to what it pressed: a keeps its drag, b's drag is its own.
    EXPECT_EQ(a.Take(), (Events{"drag"}));
    EXPECT_EQ(b.Take(), (Events{"dragstart", "drag"}));
    // The system takes finger 1 away over a: its press and drag end, nothing is clicked or
    // dropped; finger 2 goes on.
    finger(Kind::PointerCancel, 1, 240, 300);
    finger(Kind::PointerMove, 2, 840, 300);
    ui.Frame();
    EXPECT_EQ(a.Take(), (Events{"release", "dragend"}));
    EXPECT_EQ(b.Take(), (Events{"drag"}));
    // A later release of that finger is nothing; a tap of finger 3 on a clicks it.
    finger(Kind::PointerUp, 1, 240, 300);
    finger(Kind::PointerDown, 3, 200, 300);
    finger(Kind::PointerUp, 3, 200, 300);
    ui.Frame();
    EXPECT_EQ(a.Take(), (Events{"select", "press", "release", "click"}));
    EXPECT_EQ(b.Take(), (Events{"deselect"}));
}

TEST(EventSystemTest, ListenerClickChainCallsEveryHandlerInOrder) {
    UIFixture ui;
    ui.Button("b", 0, 0, 100, 100);
    auto& object = *engine::SceneObject::Find("b");
    std::vector<std::string> calls;
    EventListener& listener = EventListener::Get(object);
    EXPECT_EQ(&EventListener::Get(object), &listener);
    listener.onClick.Add([&](engine::SceneObject* go) { calls.push_back("first " + go->Name()); });
    listener.onClick.Add([&](engine::SceneObject*) { calls.push_back("second"); });
    ui.Click(500, 300);
    EXPECT_EQ(calls, (std::vector<std::string>{"first b", "second"}));
}

TEST(EventSystemTest, KeysTextAndSubmitGoToTheSelectedInputField) {
    UIFixture ui;
    ui.Button("other", 300, 0, 100, 100);
    auto& fieldObject = ui.Object("name", 0, 0);
    fieldObject.AddComponent<WidgetContainer>().SetDimensions(200, 40);
    fieldObject.AddComponent<BoxCollider>();
    auto& label = fieldObject.AddComponent<Label>();
    auto& field = fieldObject.AddComponent<InputField>();
    field.defaultText = "输入名字";
    field.characterLimit = 4;
    int changes = 0, submits = 0;
    field.onChange.Add([&] { ++changes; });
    field.onSubmit.Add([&] {
        ++submits;
        EXPECT_EQ(InputField::current, &field);
    });
    ui.Frame();
    EXPECT_EQ(label.text(), "输入名字");

    // Typing before selection goes nowhere.
    display::InputEvent text;
    text.kind = Kind::TextInput;
    text.text = "x";
    ui.queue.Push(text);
    ui.Frame();
    EXPECT_EQ(field.value(), "");

    ui.Click(500, 300);
    EXPECT_TRUE(field.isSelected());
    for (const char* piece : {"ab", "名字", "cd"}) {  // the limit cuts the last
        text.text = piece;
        ui.queue.Push(text);
    }
    ui.Frame();
    EXPECT_EQ(field.value(), "ab名字");
    ui.Push(Kind::KeyDown, 0, 0, engine::KeyCode::LeftArrow);
    ui.Push(Kind::KeyDown, 0, 0, engine::KeyCode::Backspace);  // removes 名
    ui.Push(Kind::KeyDown, 0, 0, engine::KeyCode::Return);
    ui.Frame();
    EXPECT_EQ(field.value(), "ab字");
    EXPECT_EQ(field.caretPosition(), 2);
    EXPECT_EQ(label.text(), "ab字");
    EXPECT_EQ(changes, 3);  // "cd" found no room
    EXPECT_EQ(submits, 1);

    // Selecting something else takes the keys away.
    ui.Click(800, 300);
    ui.Push(Kind::KeyDown, 0, 0, engine::KeyCode::Backspace);
    ui.Frame();
    EXPECT_EQ(field.value(), "ab字");
    EXPECT_EQ(ui.camera.selectedObject()->Name(), "other");
}

TEST(EventSystemTest, TogglesOfAGroupAreExclusive) {
    UIFixture ui;
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        auto& o = ui.Object("t" + std::to_string(i), -200.0f + 200.0f * i, 0);
        o.AddComponent<WidgetContainer>().SetDimensions(100, 100);
        o.AddComponent<BoxCollider>();
        toggles.push_back(&o.AddComponent<Toggle>());
        toggles.back()->group = 7;
    }
    std::vector<std::string> changes;
    for (Toggle* t : toggles)
        t->onChange.Add([&changes] {
            changes.push_back(Toggle::current->GetSceneObject().Name() +
                              (Toggle::current->value() ? " on" : " off"));
        });
    ui.Click(300, 300);
    ui.Click(700, 300);
    ui.Click(700, 300);  // the one that is on stays on
    EXPECT_EQ(changes, (std::vector<std::string>{"t0 on", "t0 off", "t2 on"}));
    EXPECT_EQ(Toggle::GetActiveToggle(7), toggles[2]);
    toggles[2]->optionCanBeNone = true;
    ui.Click(700, 300);
    EXPECT_EQ(Toggle::GetActiveToggle(7), nullptr);
}

}  // namespace
}  // namespace ui
