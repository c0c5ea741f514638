#include "platform/engine/Input.h"

#include "platform/engine/World.h"

namespace engine {

void InputState::BeginFrame() {
    m_down.clear();
    m_up.clear();
    for (const Event& e : m_events) {
        if (e.pressed) {
            // Auto-repeat of a held key is not a new press.
            if (m_held.insert(e.code).second) m_down.insert(e.code);
        } else if (m_held.erase(e.code)) {
            m_up.insert(e.code);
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

}  // namespace engine
