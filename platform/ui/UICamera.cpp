/*
 * Turns queued pointer, wheel and key events into EventHandler calls on scene objects. Update
 * hands the queue to ProcessEvents, which rebuilds the list of clickable boxes, runs the events in
 * order and finally checks for a tooltip. Raycast picks the topmost box under a point, and a
 * Pointer entry per id carries press, drag and hover from one event to the next. SetTouch fills
 * the shared currentTouch ahead of the pointer callbacks, so handlers can read it. Objects
 * remembered between events are held by handles, because they may be destroyed in the meantime.
 */
#include "platform/ui/UICamera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/ui/BoxCollider.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/Widget.h"

namespace ui {

UICamera::Touch UICamera::currentTouch;

namespace {

float Distance(const engine::Vector2& a, const engine::Vector2& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The depth the collider's object draws at: its own widget's, else the deepest widget below it.
int WidgetDepth(const engine::SceneObject& object) {
    if (const Widget* w = object.GetComponent<Widget>()) return w->depth();
    // The lowest int marks that no widget was found, which then counts as depth 0.
    int depth = std::numeric_limits<int>::min();
    for (const Widget* w : object.GetComponentsInChildren<Widget>())
        depth = std::max(depth, w->depth());
    return depth == std::numeric_limits<int>::min() ? 0 : depth;
}

}  // namespace

UICamera* UICamera::First() {
    for (engine::SceneObject* object : engine::World::Current().Objects())
        if (auto* camera = object->GetComponent<UICamera>(); camera && camera->IsActiveAndEnabled())
            return camera;
    return nullptr;
}

// Prefers the root this camera sits under, so that with several roots the coordinates match its
// own screen.
UIRoot* UICamera::Root() const {
    if (UIRoot* root = UIRoot::Above(GetTransform())) return root;
    return UIRoot::First();
}

void UICamera::Update() {
    if (m_input)
        ProcessEvents(*m_input);
    else
        ProcessEvents(display::InputQueue{});
}

// Rebuilds the boxes from the present layout. A hit refers to its shape by index, so both lists
// are cleared and filled together.
void UICamera::RefreshHitCache() {
    m_hits.clear();
    m_shapes.clear();
    UIRoot* root = Root();
    if (!root) return;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    int order = 0;
    struct Clip {
        int depth;
        float x0, y0, x1, y1;
    };
    // Depth first below the root, carrying the nearest panel's depth and clip.
    auto walk = [&](auto& self, engine::SceneObject& object, Clip clip) -> void {
        // Leaves out the whole subtree, since nothing below an inactive object can be hit.
        if (!object.ActiveInHierarchy()) return;
        if (const Panel* panel = object.GetComponent<Panel>();
            panel && panel->IsActiveAndEnabled()) {
            // A nested panel replaces the depth but narrows the clip. As clip is passed by value,
            // neither change reaches the object's siblings.
            clip.depth = panel->depth();
            if (panel->clipping() != Clipping::None) {
                const auto c = panel->worldCorners();
                const engine::Vector2 a = root->WorldToScreen(c[1]), b = root->WorldToScreen(c[3]);
                // Intersects with the clip from above: 0 to 300 and 200 to 400 leave 200 to 300.
                // Rectangles that do not overlap leave x0 above x1, which no point can satisfy.
                clip.x0 = std::max(clip.x0, std::min(a.x, b.x));
                clip.x1 = std::min(clip.x1, std::max(a.x, b.x));
                clip.y0 = std::max(clip.y0, std::min(a.y, b.y));
                clip.y1 = std::min(clip.y1, std::max(a.y, b.y));
            }
        }
        if (const BoxCollider* box = object.GetComponent<BoxCollider>(); box && box->Enabled()) {
            const engine::Transform& t = object.GetTransform();
            auto corner = [&](float sx, float sy) {
                const engine::Vector3 local(box->center.x + sx * box->size.x,
                                            box->center.y + sy * box->size.y, box->center.z);
                return root->WorldToScreen(t.TransformPoint(local));
            };
            // Three corners are enough: the box is taken as a parallelogram on the screen, whose
            // fourth corner is the first plus both edges.
            const engine::Vector2 o = corner(-0.5f, -0.5f), a = corner(0.5f, -0.5f),
                                  b = corner(-0.5f, 0.5f);
            const engine::Vector2 e1{a.x - o.x, a.y - o.y}, e2{b.x - o.x, b.y - o.y};
            const engine::Vector2 far{o.x + e1.x + e2.x, o.y + e1.y + e2.y};
            const float x0 = std::min({o.x, a.x, b.x, far.x}),
                        x1 = std::max({o.x, a.x, b.x, far.x});
            const float y0 = std::min({o.y, a.y, b.y, far.y}),
                        y1 = std::max({o.y, a.y, b.y, far.y});
            int shape = -1;
            // Edges along the screen's axes fill their bounding box: no further test. A turn of
            // well under a thousandth of the box's size is not worth one either.
            const float slack = 1e-3f * std::max(x1 - x0, y1 - y0);
            const float det = e1.x * e2.y - e2.x * e1.y;
            const bool aligned = (std::fabs(e1.y) <= slack && std::fabs(e2.x) <= slack) ||
                                 (std::fabs(e1.x) <= slack && std::fabs(e2.y) <= slack);
            // A box squashed to a line has a determinant near 0 and cannot be inverted, so it
            // keeps just the bounding box test.
            if (!aligned && std::fabs(det) > 1e-12f) {
                shape = static_cast<int>(m_shapes.size());
                // The last four numbers invert the two edges, turning an offset from o into shares
                // along e1 and e2, each 0 to 1 inside the box. With edges (100, 100) and (-100,
                // 100) det is 20000, and the offset (0, 100) gives 0.5 and 0.5, the centre.
                m_shapes.push_back({o.x, o.y, e2.y / det, -e2.x / det, -e1.y / det, e1.x / det});
            }
            m_hits.push_back({x0, y0, x1, y1, clip.x0, clip.y0, clip.x1, clip.y1, clip.depth,
                              WidgetDepth(object), order, shape, &object});
        }
        // Counts objects in walking order, parents before children and earlier siblings before
        // later ones. Raycast uses it to settle equal depths.
        ++order;
        for (engine::Transform* child : object.GetTransform().Children())
            self(self, child->GetSceneObject(), clip);
    };
    walk(walk, root->GetSceneObject(), Clip{0, -kInf, -kInf, kInf, kInf});
}

engine::SceneObject* UICamera::Raycast(const engine::Vector2& s) const {
    const HitEntry* best = nullptr;
    for (const HitEntry& h : m_hits) {
        // The cheap box and clip tests come first, with edges included; the exact shape is tested
        // just for turned boxes.
        if (s.x < h.x0 || s.x > h.x1 || s.y < h.y0 || s.y > h.y1) continue;
        if (s.x < h.cx0 || s.x > h.cx1 || s.y < h.cy0 || s.y > h.cy1) continue;
        if (h.shape >= 0 && !m_shapes[static_cast<std::size_t>(h.shape)].Contains(s)) continue;
        // Panel depth decides first, then widget depth, then the later object. A widget of depth 0
        // in a panel of depth 2 therefore beats one of depth 50 in a panel of depth 1.
        if (!best || h.panelDepth > best->panelDepth ||
            (h.panelDepth == best->panelDepth &&
             (h.widgetDepth > best->widgetDepth ||
              (h.widgetDepth == best->widgetDepth && h.order > best->order))))
            best = &h;
    }
    return best ? best->object : nullptr;
}

UICamera::Pointer& UICamera::PointerFor(int id) {
    for (Pointer& p : m_pointers)
        if (p.id == id) return p;
    // An id seen for the first time gets a fresh entry, which stays for that pointer's later
    // events.
    Pointer& p = m_pointers.emplace_back();
    p.id = id;
    return p;
}

// Leaves currentTouch.delta alone; the press, drag and release code sets it after this call.
void UICamera::SetTouch(Pointer& p, engine::SceneObject* current) {
    currentTouch.pointer = p.id;
    currentTouch.screenPosition = p.position;
    UIRoot* root = Root();
    currentTouch.worldPosition = root ? root->ScreenToWorld(p.position) : engine::Vector3();
    currentTouch.pressed = p.pressed.Get();
    currentTouch.current = current;
    currentTouch.dragStarted = p.dragging;
    // Screen y grows downwards while the reported y grows upwards. A press at (100, 200) now at
    // (130, 180) gives (30, 20).
    currentTouch.totalDelta = {p.position.x - p.pressPosition.x, p.pressPosition.y - p.position.y};
}

void UICamera::SetSelectedObject(engine::SceneObject* object) {
    engine::SceneObject* old = m_selected.Get();
    if (old == object) return;
    // Stored before the callbacks, so both handlers already see the new selection. The old object
    // is told first.
    m_selected = engine::Handle<engine::SceneObject>(object);
    Notify(old, [](EventHandler& h) { h.OnSelect(false); });
    Notify(object, [](EventHandler& h) { h.OnSelect(true); });
}

bool UICamera::IsPressed(const engine::SceneObject& object) const {
    for (const Pointer& p : m_pointers) {
        if (!p.down || !p.pressed) continue;
        // Walks up from the pressed object, so a press on a child counts for its ancestors too.
        for (const engine::Transform* t = &p.pressed->GetTransform(); t; t = t->Parent())
            if (&t->GetSceneObject() == &object) return true;
    }
    return false;
}

bool UICamera::isOverUI() const {
    // A held press counts even after the pointer has been dragged off the object.
    for (const Pointer& p : m_pointers)
        if (p.pressed || p.hover) return true;
    return false;
}

void UICamera::HideTooltip() {
    if (engine::SceneObject* shown = m_tooltip.Get()) {
        // Cleared before the callback, so a handler that hides the tooltip again finds nothing to
        // do.
        m_tooltip = {};
        Notify(shown, [](EventHandler& h) { h.OnTooltip(false); });
    }
    m_tooltip = {};
}

void UICamera::SetHover(Pointer& p, engine::SceneObject* object) {
    engine::SceneObject* old = p.hover.Get();
    if (old == object) return;
    HideTooltip();
    p.hover = engine::Handle<engine::SceneObject>(object);
    // Pointer 0 alone drives the tooltip, and a change of object starts its rest time anew.
    if (p.id == 0) {
        m_hover = p.hover;
        m_hoverSince = engine::Time::unscaledTime();
    }
    Notify(old, [](EventHandler& h) { h.OnHover(false); });
    Notify(object, [](EventHandler& h) { h.OnHover(true); });
}

void UICamera::OnMove(Pointer& p, const engine::Vector2& position) {
    if (p.down && position == p.position) return;  // a press or release where the pointer is
    const engine::Vector2 delta{position.x - p.position.x, p.position.y - position.y};
    p.position = position;
    engine::SceneObject* hit = Raycast(position);
    if (!p.down) {
        if (p.id == 0) {
            SetTouch(p, hit);
            SetHover(p, hit);
        }
        return;
    }
    engine::SceneObject* pressed = p.pressed.Get();
    // A press that began over nothing starts no drag, though the pointer's position is still kept
    // up to date.
    if (!pressed) return;
    // Measured from the press point, so slow movement adds up. With a threshold of 10 and two
    // moves of 6 to the right, the second starts the drag: OnDrag gets 6, while totalDelta is 12.
    if (!p.dragging && Distance(position, p.pressPosition) >= dragThreshold) {
        p.dragging = true;
        SetTouch(p, hit);
        currentTouch.delta = {};
        Notify(pressed, [](EventHandler& h) { h.OnDragStart(); });
    }
    if (!p.dragging) return;
    SetTouch(p, hit);
    currentTouch.delta = delta;
    // Root units: the virtual screen's pixels are the root's units.
    Notify(pressed, [&](EventHandler& h) { h.OnDrag(delta); });
    engine::SceneObject* over = p.dragOver.Get();
    // OnDown sets dragOver to the pressed object, so leaving that object sends OnDragOut, while
    // the start of the drag sends it no OnDragOver.
    if (hit != over) {
        p.dragOver = engine::Handle<engine::SceneObject>(hit);
        Notify(over, [&](EventHandler& h) { h.OnDragOut(pressed); });
        Notify(hit, [&](EventHandler& h) { h.OnDragOver(pressed); });
    }
}

void UICamera::OnDown(Pointer& p, const engine::Vector2& position) {
    p.position = p.pressPosition = position;
    p.down = true;
    p.dragging = false;
    engine::SceneObject* hit = Raycast(position);
    p.pressed = engine::Handle<engine::SceneObject>(hit);
    p.dragOver = p.pressed;
    HideTooltip();
    SetTouch(p, hit);
    currentTouch.delta = {};
    // A press over nothing passes null and so clears the selection. The change comes before
    // OnPress.
    SetSelectedObject(hit);
    Notify(hit, [](EventHandler& h) { h.OnPress(true); });
}

void UICamera::OnUp(Pointer& p, const engine::Vector2& position) {
    p.position = position;
    // Cleared before the callbacks, so IsPressed no longer counts this pointer while they run.
    p.down = false;
    engine::SceneObject* hit = Raycast(position);
    engine::SceneObject* pressed = p.pressed.Get();
    SetTouch(p, hit);
    currentTouch.delta = {};
    Notify(pressed, [](EventHandler& h) { h.OnPress(false); });
    if (p.dragging) {
        // OnMove returns early for a release without movement, yet the object under the pointer
        // may have changed since the last move. The one that was left hears of it here, before
        // OnDrop and OnDragEnd.
        if (engine::SceneObject* over = p.dragOver.Get(); over && over != hit)
            Notify(over, [&](EventHandler& h) { h.OnDragOut(pressed); });
        if (hit) Notify(hit, [&](EventHandler& h) { h.OnDrop(pressed); });
        Notify(pressed, [](EventHandler& h) { h.OnDragEnd(); });
    } else if (pressed && hit == pressed) {
        const double now = engine::Time::unscaledTime();
        Notify(pressed, [](EventHandler& h) { h.OnClick(); });
        // The second click sends OnClick and then OnDoubleClick, and forgets the object so that a
        // third starts a new pair. With a limit of 0.3, clicks at 1.0, 1.2 and 1.4 give one double
        // click, at 1.2.
        if (p.lastClicked.Get() == pressed && now - p.lastClickTime <= doubleClickTime) {
            Notify(pressed, [](EventHandler& h) { h.OnDoubleClick(); });
            p.lastClicked = {};
        } else {
            p.lastClicked = engine::Handle<engine::SceneObject>(pressed);
            p.lastClickTime = now;
        }
    }
    // Reset after the callbacks, which still needed the pressed object and the drag state.
    p.pressed = {};
    p.dragOver = {};
    p.dragging = false;
    // Hover stood still during the press, so it is now brought to whatever lies under the pointer.
    if (p.id == 0) {
        SetTouch(p, hit);
        SetHover(p, hit);
        // A release over the object that was hovered before the press starts its rest anew.
        m_hoverSince = engine::Time::unscaledTime();
    }
}

// Ends a press with neither a click nor a drop. A running drag still gets its OnDragEnd, so
// handlers can undo what they began.
void UICamera::OnCancel(Pointer& p) {
    engine::SceneObject* pressed = p.pressed.Get();
    p.down = false;
    SetTouch(p, nullptr);
    currentTouch.delta = {};
    Notify(pressed, [](EventHandler& h) { h.OnPress(false); });
    if (p.dragging) {
        if (engine::SceneObject* over = p.dragOver.Get(); over && over != pressed)
            Notify(over, [&](EventHandler& h) { h.OnDragOut(pressed); });
        Notify(pressed, [](EventHandler& h) { h.OnDragEnd(); });
    }
    p.pressed = {};
    p.dragOver = {};
    p.dragging = false;
}

void UICamera::ProcessEvents(const display::InputQueue& queue) {
    // Done once per call, so all events of one queue are tested against the same layout.
    RefreshHitCache();
    for (const display::InputEvent& e : queue.Events()) {
        switch (e.kind) {
            case display::InputEvent::Kind::PointerMove:
                OnMove(PointerFor(e.pointer), e.position);
                break;
            case display::InputEvent::Kind::PointerDown: {
                Pointer& p = PointerFor(e.pointer);
                if (p.down) break;  // a second button while one is held
                // Moving first lets hover reach the object before it is pressed.
                OnMove(p, e.position);
                OnDown(p, e.position);
                break;
            }
            case display::InputEvent::Kind::PointerUp: {
                Pointer& p = PointerFor(e.pointer);
                if (!p.down) break;
                // Delivers the last stretch of movement, which may itself pass the threshold and
                // turn the release into the end of a drag instead of a click.
                OnMove(p, e.position);
                OnUp(p, e.position);
                break;
            }
            case display::InputEvent::Kind::PointerCancel: {
                Pointer& p = PointerFor(e.pointer);
                if (p.down) OnCancel(p);
                break;
            }
            case display::InputEvent::Kind::Wheel: {
                Pointer& p = PointerFor(e.pointer);
                engine::SceneObject* hit = Raycast(e.position);
                SetTouch(p, hit);
                const float delta = e.wheel.y;
                Notify(hit, [delta](EventHandler& h) { h.OnScroll(delta); });
                break;
            }
            case display::InputEvent::Kind::KeyDown: {
                engine::SceneObject* target = m_selected.Get();
                // Both enter keys arrive as OnSubmit and not as OnKey. Keys and text go to the
                // selected object, wherever the pointer is.
                if (e.key == engine::KeyCode::Return || e.key == engine::KeyCode::KeypadEnter)
                    Notify(target, [](EventHandler& h) { h.OnSubmit(); });
                else
                    Notify(target, [&](EventHandler& h) { h.OnKey(e.key); });
                break;
            }
            case display::InputEvent::Kind::TextInput:
                Notify(m_selected.Get(), [&](EventHandler& h) { h.OnTextInput(e.text); });
                break;
            case display::InputEvent::Kind::KeyUp:
                break;
        }
    }
    // A tooltip once the mouse has rested long enough over an object it is not pressing.
    const Pointer* mouse = nullptr;
    for (const Pointer& p : m_pointers)
        if (p.id == 0) mouse = &p;
    engine::SceneObject* hover = m_hover.Get();
    if (mouse && !mouse->down && hover && !m_tooltip &&
        engine::Time::unscaledTime() - m_hoverSince >= tooltipDelay) {
        // Remembering the object stops the callback from repeating on later updates, until
        // HideTooltip clears it.
        m_tooltip = m_hover;
        Notify(hover, [](EventHandler& h) { h.OnTooltip(true); });
    }
}

}  // namespace ui
