#pragma once
// A small UI for toolkit tests: a world, a UI root of 1000 x 600 with a UI camera reading a
// queue the test fills, and helpers to add widgets and to run one frame of input.

#include <memory>
#include <string>
#include <vector>

#include "platform/display/types/DrawList.h"
#include "platform/display/types/InputEvents.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/Texture.h"
#include "platform/ui/BoxCollider.h"
#include "platform/ui/Draw.h"
#include "platform/ui/EventHandler.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/Widget.h"

namespace ui::test {

// Records the events an object receives, one word each ("press", "release", "click", ...).
class EventLog : public engine::Behaviour, public EventHandler {
public:
    std::vector<std::string> events;
    void OnPress(bool p) override { events.push_back(p ? "press" : "release"); }
    void OnClick() override { events.push_back("click"); }
    void OnDoubleClick() override { events.push_back("doubleclick"); }
    void OnHover(bool o) override { events.push_back(o ? "hover" : "unhover"); }
    void OnSelect(bool s) override { events.push_back(s ? "select" : "deselect"); }
    void OnSubmit() override { events.push_back("submit"); }
    void OnScroll(float d) override { events.push_back("scroll " + std::to_string(int(d))); }
    void OnDragStart() override { events.push_back("dragstart"); }
    void OnDrag(const engine::Vector2&) override { events.push_back("drag"); }
    void OnDragOver(engine::SceneObject* g) override {
        events.push_back("dragover " + (g ? g->Name() : std::string("-")));
    }
    void OnDragOut(engine::SceneObject* g) override {
        events.push_back("dragout " + (g ? g->Name() : std::string("-")));
    }
    void OnDragEnd() override { events.push_back("dragend"); }
    void OnDrop(engine::SceneObject* g) override {
        events.push_back("drop " + (g ? g->Name() : std::string("-")));
    }
    void OnKey(int key) override { events.push_back("key " + std::to_string(key)); }
    void OnTooltip(bool s) override { events.push_back(s ? "tooltip" : "untooltip"); }
    std::vector<std::string> Take() { return std::exchange(events, {}); }
};

struct UIFixture {
    engine::World world;
    engine::SceneObject& rootObject = engine::SceneObject::Create("UI Root");
    UIRoot& root = rootObject.AddComponent<UIRoot>();
    UICamera& camera = rootObject.AddComponent<UICamera>();
    display::InputQueue queue;
    display::DrawList list;

    UIFixture() {
        root.virtualWidth = 1000;
        root.virtualHeight = 600;
        camera.SetInput(&queue);
    }

    // A child object of `parent` (the root when null) at a local position.
    engine::SceneObject& Object(const std::string& name, float x = 0, float y = 0,
                                engine::SceneObject* parent = nullptr) {
        auto& o = engine::SceneObject::Create(name);
        o.GetTransform().SetParent(&(parent ? *parent : rootObject).GetTransform(), false);
        o.GetTransform().SetLocalPosition({x, y, 0});
        return o;
    }
    // A clickable widget container of a size with an event log.
    EventLog& Button(const std::string& name, float x, float y, int w, int h, int depth = 0,
                     engine::SceneObject* parent = nullptr) {
        auto& o = Object(name, x, y, parent);
        auto& widget = o.AddComponent<WidgetContainer>();
        widget.SetDimensions(w, h);
        widget.SetDepth(depth);
        o.AddComponent<BoxCollider>();
        return o.AddComponent<EventLog>();
    }

    // Input in draw-list space (top left origin, y down); one frame runs the camera.
    void Push(display::InputEvent::Kind kind, float x = 0, float y = 0, int key = 0) {
        display::InputEvent e;
        e.kind = kind;
        e.position = {x, y};
        e.key = key;
        queue.Push(e);
    }
    void Frame(double seconds = 1.0 / 60.0) {
        world.GetManualClock().Advance(seconds);
        world.RunFrame();
        queue.Clear();
    }
    void Click(float x, float y) {
        Push(display::InputEvent::Kind::PointerDown, x, y);
        Push(display::InputEvent::Kind::PointerUp, x, y);
        Frame();
    }
};

// A page of `w` x `h` white pixels in an atlas with the given sprites.
inline std::shared_ptr<engine::Atlas> MakeAtlas(const std::string& name, int w, int h,
                                                std::vector<engine::AtlasSprite> sprites) {
    auto page = std::make_shared<engine::Texture>(
        name, w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 255));
    std::map<std::string, engine::AtlasSprite> byName;
    for (auto& s : sprites) byName.emplace(s.name, s);
    return std::make_shared<engine::Atlas>(name, page, std::move(byName));
}

}  // namespace ui::test
