#pragma once
// Keyboard and mouse state as game code reads it: which keys and pointer buttons are held, and
// which went down or up in this frame, where the pointer is and how far the wheel turned. The
// runner's display (or a test) feeds events; they take effect at the start of the next frame,
// so a press is seen as "down" in exactly one frame. Main thread only.

#include <array>
#include <set>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

// Key codes: ASCII for the keys that type a character (letters lower-case) and for these
// controls; the keys without a character have codes of their own above 255.
namespace KeyCode {
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Escape = 27;  // the back key on Android
inline constexpr int Space = 32;
inline constexpr int Delete = 127;
inline constexpr int KeypadEnter = 271;
inline constexpr int UpArrow = 273;
inline constexpr int DownArrow = 274;
inline constexpr int RightArrow = 275;
inline constexpr int LeftArrow = 276;
inline constexpr int Home = 278;
inline constexpr int End = 279;
inline constexpr int PageUp = 280;
inline constexpr int PageDown = 281;
}  // namespace KeyCode

// Pointer buttons: 0 left (a touch), 1 right, 2 middle.
inline constexpr int kMouseButtons = 3;

class InputState {
public:
    void PressKey(int code) { m_events.push_back({Event::Kind::Key, code, true, {}}); }
    void ReleaseKey(int code) { m_events.push_back({Event::Kind::Key, code, false, {}}); }
    // Buttons outside 0..2 are ignored.
    void PressMouseButton(int button) {
        m_events.push_back({Event::Kind::Button, button, true, {}});
    }
    void ReleaseMouseButton(int button) {
        m_events.push_back({Event::Kind::Button, button, false, {}});
    }
    // The pointer's position in screen pixels from the bottom-left corner.
    void MoveMouse(const Vector2& screenPosition) {
        m_events.push_back({Event::Kind::Move, 0, false, screenPosition});
    }
    // Wheel turns add up within a frame; positive y is away from the user, positive x right.
    void ScrollMouse(const Vector2& delta) {
        m_events.push_back({Event::Kind::Scroll, 0, false, delta});
    }

    bool GetKey(int code) const { return m_held.count(code) > 0; }
    bool GetKeyDown(int code) const { return m_down.count(code) > 0; }
    bool GetKeyUp(int code) const { return m_up.count(code) > 0; }
    bool GetMouseButton(int button) const { return Bit(m_buttonsHeld, button); }
    bool GetMouseButtonDown(int button) const { return Bit(m_buttonsDown, button); }
    bool GetMouseButtonUp(int button) const { return Bit(m_buttonsUp, button); }
    const Vector2& MousePosition() const { return m_mousePosition; }
    const Vector2& MouseScrollDelta() const { return m_scroll; }

    // Called by the frame loop at the start of each frame.
    void BeginFrame();

private:
    struct Event {
        enum class Kind : unsigned char { Key, Button, Move, Scroll };
        Kind kind;
        int code;
        bool pressed;
        Vector2 value;
    };
    using Buttons = std::array<bool, kMouseButtons>;
    static bool Bit(const Buttons& b, int button) {
        return button >= 0 && button < kMouseButtons && b[static_cast<std::size_t>(button)];
    }

    std::vector<Event> m_events;
    std::set<int> m_held, m_down, m_up;
    Buttons m_buttonsHeld{}, m_buttonsDown{}, m_buttonsUp{};
    Vector2 m_mousePosition;
    Vector2 m_scroll;
};

// The current world's keyboard and mouse.
class Input {
public:
    static bool GetKey(int code);
    static bool GetKeyDown(int code);
    static bool GetKeyUp(int code);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mousePosition();
    static Vector2 mouseScrollDelta();
};

}  // namespace engine
