/*
 * Replays the events queued since the last frame into the state that game code reads. Held keys
 * and buttons carry over between frames, while the down, up and scroll values are rebuilt by each
 * BeginFrame; the static Input functions read the current world's copy.
 */
#include "platform/engine/Input.h"

#include "platform/engine/World.h"

namespace engine {

void InputState::BeginFrame() {
    // Cleared before the replay, so an edge lasts one frame. A key pressed and released between
    // two frames shows as both down and up, but not as held.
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
                    // Reached only if the key was held; a stray release reports nothing.
                    m_up.insert(e.code);
                }
                break;
            case Event::Kind::Button: {
                // The code indexes the arrays below, so it is checked first.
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
                // The last move wins, whereas scrolls add up: 1 and then 2 give 3.
                m_mousePosition = e.value;
                break;
            case Event::Kind::Scroll:
                m_scroll.x += e.value.x;
                m_scroll.y += e.value.y;
                break;
        }
    }
    m_events.clear();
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

}  // namespace engine
