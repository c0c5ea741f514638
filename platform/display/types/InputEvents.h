#pragma once
// Pointer and key events as the UI toolkit's event system reads them, once per frame. The display
// layer turns the window system's events into these (mouse and touch alike become pointer
// events); tests push them directly. Positions are in the virtual UI resolution (origin at the top
// left, y down), the same space as DrawList. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace display {

struct InputEvent {
    enum class Kind : std::uint8_t {
        PointerDown,
        PointerUp,
        PointerMove,
        Wheel,
        KeyDown,
        KeyUp,
        TextInput,
    };
    Kind kind = Kind::PointerMove;
    int pointer = 0;  // 0 for the mouse; touch fingers from 1
    int button = 0;   // 0 left, 1 right, 2 middle (pointer down and up)
    engine::Vector2 position;
    engine::Vector2 wheel;  // scroll amount, positive up and right
    int key = 0;            // engine key code (the engine's KeyCode values; ASCII where printable)
    std::string text;       // UTF-8, for TextInput
    bool repeat = false;    // KeyDown: the key's auto-repeat while it is held
};

// Events of the frame being processed. The producer appends during event polling; the consumer
// reads Events() during the frame; the frame loop calls Clear() at the start of the next poll.
class InputQueue {
public:
    void Push(InputEvent event) { m_events.push_back(std::move(event)); }
    const std::vector<InputEvent>& Events() const { return m_events; }
    void Clear() { m_events.clear(); }

private:
    std::vector<InputEvent> m_events;
};

}  // namespace display
