#pragma once
// Keyboard state as game code reads it: which keys are held, and which went down or up in this
// frame. The runner (or a test) feeds key events; they take effect at the start of the next
// frame, so a press is seen as "down" in exactly one frame. Main thread only.

#include <set>
#include <vector>

namespace engine {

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
}  // namespace KeyCode

class InputState {
public:
    void PressKey(int code) { m_events.push_back({code, true}); }
    void ReleaseKey(int code) { m_events.push_back({code, false}); }

    bool GetKey(int code) const { return m_held.count(code) > 0; }
    bool GetKeyDown(int code) const { return m_down.count(code) > 0; }
    bool GetKeyUp(int code) const { return m_up.count(code) > 0; }

    // Called by the frame loop at the start of each frame.
    void BeginFrame();

private:
    struct Event {
        int code;
        bool pressed;
    };
    std::vector<Event> m_events;
    std::set<int> m_held, m_down, m_up;
};

// The current world's keyboard.
class Input {
public:
    static bool GetKey(int code);
    static bool GetKeyDown(int code);
    static bool GetKeyUp(int code);
};

}  // namespace engine
