/*
 * Turns queued input events into one frame's state of keys, buttons, pointer and fingers, and
 * derives two-finger gestures from it. InputState::BeginFrame works in a fixed order: it drops
 * finished touches, copies the rest as last frame's positions, resets what lasts one frame,
 * replays the events in the order they came, then calls the gesture listeners. The static Input
 * functions hold no state of their own and forward to the InputState of World::Current().
 */
#include "platform/engine/Input.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/engine/World.h"

namespace engine {

// Ids count up from 1 and are not reused, and the map's key order is therefore the order of
// adding.
int InputState::AddGestureListener(std::function<void(const Gesture&)> listener) {
    const int id = ++m_nextGestureListener;
    m_gestureListeners.emplace(id, std::move(listener));
    return id;
}

void InputState::RemoveGestureListener(int id) {
    m_gestureListeners.erase(id);
}

void InputState::ApplyTouch(const Event& e) {
    // Finished touches are passed over, so a finger that lifts and lands again within one frame
    // gets a second entry with the same id.
    auto it = std::find_if(m_touches.begin(), m_touches.end(), [&](const Touch& t) {
        return t.fingerId == e.code && t.phase != TouchPhase::Ended &&
               t.phase != TouchPhase::Canceled;
    });
    if (it == m_touches.end()) {
        if (e.phase != TouchPhase::Began) return;
        m_touches.push_back({e.code, e.value, {}, TouchPhase::Began});
        return;
    }
    // The delta adds up over a frame's events, each step taken before position is overwritten: x
    // going from 10 to 13 to 18 gives 3 + 5 = 8.
    it->deltaPosition.x += e.value.x - it->position.x;
    it->deltaPosition.y += e.value.y - it->position.y;
    it->position = e.value;
    // A finger that lands and moves in one frame stays Began, so the landing is still seen; one
    // that lands and lifts in one frame shows only its end.
    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled)
        it->phase = e.phase;
    else if (it->phase != TouchPhase::Began)
        it->phase = TouchPhase::Moved;
}

void InputState::RaiseGestures(const std::vector<Touch>& before) {
    // The first two fingers that were down before this frame and still are.
    const Touch* pair[2] = {nullptr, nullptr};
    Vector2 was[2];
    int found = 0;
    for (const Touch& t : m_touches) {
        if (found == 2) break;
        // A finger in its Began frame has no earlier position to compare with, and a finished one
        // no longer takes part.
        if (t.phase != TouchPhase::Moved && t.phase != TouchPhase::Stationary) continue;
        for (const Touch& b : before)
            if (b.fingerId == t.fingerId && b.phase != TouchPhase::Ended &&
                b.phase != TouchPhase::Canceled) {
                pair[found] = &t;
                was[found] = b.position;
                ++found;
                break;
            }
    }
    if (found < 2 ||
        (pair[0]->phase == TouchPhase::Stationary && pair[1]->phase == TouchPhase::Stationary))
        return;
    auto distance = [](Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const Vector2 center{(pair[0]->position.x + pair[1]->position.x) / 2,
                         (pair[0]->position.y + pair[1]->position.y) / 2};
    const Vector2 lastCenter{(was[0].x + was[1].x) / 2, (was[0].y + was[1].y) / 2};
    std::vector<Gesture> gestures;
    const float now = distance(pair[0]->position, pair[1]->position);
    const float then = distance(was[0], was[1]);
    // A distance of 0 last frame can't be divided by, so it gives no pinch. Going from 100 to 150
    // pixels apart gives a scale of 1.5.
    if (then > 0 && now != then) gestures.push_back({Gesture::Kind::Pinch, now / then, {}, center});
    if (center.x != lastCenter.x || center.y != lastCenter.y)
        gestures.push_back(
            {Gesture::Kind::Pan, 1, {center.x - lastCenter.x, center.y - lastCenter.y}, center});
    if (gestures.empty()) return;
    // A copy: a listener may add or remove listeners.
    const auto listeners = m_gestureListeners;
    // A pinch reaches all listeners before the pan does. A listener removed meanwhile is still
    // called for the rest of this frame.
    for (const Gesture& g : gestures)
        for (const auto& [id, listener] : listeners)
            if (listener) listener(g);
}

void InputState::BeginFrame() {
    // Fingers lifted in the last frame are gone; the others hold still until moved.
    std::erase_if(m_touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    // Taken after finished touches are erased and before any event is applied, so it holds last
    // frame's positions.
    const std::vector<Touch> before = m_touches;
    for (Touch& t : m_touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    m_down.clear();
    m_up.clear();
    m_buttonsDown = {};
    m_buttonsUp = {};
    m_scroll = {};
    for (const Event& e : m_events) {
        switch (e.kind) {
            case Event::Kind::Key:
                if (e.pressed) {
                    // Auto-repeat of a held key is not a new press.
                    if (m_held.insert(e.code).second) m_down.insert(e.code);
                } else if (m_held.erase(e.code)) {
                    m_up.insert(e.code);
                }
                break;
            case Event::Kind::Button: {
                if (e.code < 0 || e.code >= kMouseButtons) break;
                const auto b = static_cast<std::size_t>(e.code);
                if (e.pressed && !m_buttonsHeld[b]) {
                    m_buttonsHeld[b] = true;
                    m_buttonsDown[b] = true;
                } else if (!e.pressed && m_buttonsHeld[b]) {
                    m_buttonsHeld[b] = false;
                    m_buttonsUp[b] = true;
                }
                break;
            }
            case Event::Kind::Move:
                m_mousePosition = e.value;
                break;
            case Event::Kind::Scroll:
                m_scroll.x += e.value.x;
                m_scroll.y += e.value.y;
                break;
            case Event::Kind::Touch:
                ApplyTouch(e);
                break;
        }
    }
    // Emptied before the listeners run, so that an event a listener queues is kept for the next
    // frame.
    m_events.clear();
    RaiseGestures(before);
}

bool Input::GetKey(int code) {
    return World::Current().GetInput().GetKey(code);
}
bool Input::GetKeyDown(int code) {
    return World::Current().GetInput().GetKeyDown(code);
}
bool Input::GetKeyUp(int code) {
    return World::Current().GetInput().GetKeyUp(code);
}
bool Input::GetMouseButton(int button) {
    return World::Current().GetInput().GetMouseButton(button);
}
bool Input::GetMouseButtonDown(int button) {
    return World::Current().GetInput().GetMouseButtonDown(button);
}
bool Input::GetMouseButtonUp(int button) {
    return World::Current().GetInput().GetMouseButtonUp(button);
}
Vector2 Input::mousePosition() {
    return World::Current().GetInput().MousePosition();
}
Vector2 Input::mouseScrollDelta() {
    return World::Current().GetInput().MouseScrollDelta();
}
// Includes fingers lifted or cancelled in this frame, so check the phase before treating a touch
// as down.
int Input::touchCount() {
    return static_cast<int>(World::Current().GetInput().Touches().size());
}
Touch Input::GetTouch(int index) {
    const auto& touches = World::Current().GetInput().Touches();
    if (index < 0 || static_cast<std::size_t>(index) >= touches.size())
        throw std::out_of_range("Input.GetTouch: no touch " + std::to_string(index) + " of " +
                                std::to_string(touches.size()));
    return touches[static_cast<std::size_t>(index)];
}
int Input::AddGestureListener(std::function<void(const Gesture&)> listener) {
    return World::Current().GetInput().AddGestureListener(std::move(listener));
}
void Input::RemoveGestureListener(int id) {
    World::Current().GetInput().RemoveGestureListener(id);
}

}  // namespace engine
