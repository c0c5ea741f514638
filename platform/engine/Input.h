#pragma once
// Keyboard and mouse state as game code reads it: which keys and pointer buttons are held, and
// which went down or up in this frame, where the pointer is and how far the wheel turned. The
// runner's display (or a test) feeds events; they take effect at the start of the next frame,
// so a press is seen as "down" in exactly one frame. Main thread only.

#include <array>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

// Key codes: ASCII for the keys that type a character (letters lower-case) and for these
// controls; the keys without a character have codes of their own above 255. A phone's back key
// arrives as Escape: on a phone it means "go back" (close the top panel, or leave the game at
// its first screen), so a game that offers no way back should still answer it.
namespace KeyCode {
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Escape = 27;  // the back key on a phone
inline constexpr int Space = 32;
inline constexpr int Delete = 127;
inline constexpr int KeypadEnter = 271;
inline constexpr int UpArrow = 273;
inline constexpr int DownArrow = 274;
inline constexpr int RightArrow = 275;
inline constexpr int LeftArrow = 276;
inline constexpr int Insert = 277;
inline constexpr int Home = 278;
inline constexpr int End = 279;
inline constexpr int PageUp = 280;
inline constexpr int PageDown = 281;
inline constexpr int F1 = 282;  // F1 to F12 follow one another
inline constexpr int F12 = 293;
inline constexpr int CapsLock = 301;
inline constexpr int RightShift = 303;
inline constexpr int LeftShift = 304;
inline constexpr int RightControl = 305;
inline constexpr int LeftControl = 306;
inline constexpr int RightAlt = 307;
inline constexpr int LeftAlt = 308;
inline constexpr int RightCommand = 309;  // the system key (Windows, Command, Super)
inline constexpr int LeftCommand = 310;
inline constexpr int Menu = 319;  // a phone's menu key

struct Named {
    const char* name;
    int code;
};
// Every code above by its name, with A..Z (the lower-case letters' codes), Alpha0..Alpha9 (the
// digits' codes) and the printable punctuation keys: the table scripts see as Engine.KeyCode.
inline constexpr Named kNames[] = {
    {"Backspace", Backspace},
    {"Tab", Tab},
    {"Return", Return},
    {"Escape", Escape},
    {"Space", Space},
    {"Delete", Delete},
    {"KeypadEnter", KeypadEnter},
    {"UpArrow", UpArrow},
    {"DownArrow", DownArrow},
    {"RightArrow", RightArrow},
    {"LeftArrow", LeftArrow},
    {"Insert", Insert},
    {"Home", Home},
    {"End", End},
    {"PageUp", PageUp},
    {"PageDown", PageDown},
    {"F1", F1},
    {"F2", F1 + 1},
    {"F3", F1 + 2},
    {"F4", F1 + 3},
    {"F5", F1 + 4},
    {"F6", F1 + 5},
    {"F7", F1 + 6},
    {"F8", F1 + 7},
    {"F9", F1 + 8},
    {"F10", F1 + 9},
    {"F11", F1 + 10},
    {"F12", F12},
    {"CapsLock", CapsLock},
    {"RightShift", RightShift},
    {"LeftShift", LeftShift},
    {"RightControl", RightControl},
    {"LeftControl", LeftControl},
    {"RightAlt", RightAlt},
    {"LeftAlt", LeftAlt},
    {"RightCommand", RightCommand},
    {"LeftCommand", LeftCommand},
    {"Menu", Menu},
    {"A", 'a'},
    {"B", 'b'},
    {"C", 'c'},
    {"D", 'd'},
    {"E", 'e'},
    {"F", 'f'},
    {"G", 'g'},
    {"H", 'h'},
    {"I", 'i'},
    {"J", 'j'},
    {"K", 'k'},
    {"L", 'l'},
    {"M", 'm'},
    {"N", 'n'},
    {"O", 'o'},
    {"P", 'p'},
    {"Q", 'q'},
    {"R", 'r'},
    {"S", 's'},
    {"T", 't'},
    {"U", 'u'},
    {"V", 'v'},
    {"W", 'w'},
    {"X", 'x'},
    {"Y", 'y'},
    {"Z", 'z'},
    {"Alpha0", '0'},
    {"Alpha1", '1'},
    {"Alpha2", '2'},
    {"Alpha3", '3'},
    {"Alpha4", '4'},
    {"Alpha5", '5'},
    {"Alpha6", '6'},
    {"Alpha7", '7'},
    {"Alpha8", '8'},
    {"Alpha9", '9'},
    {"Quote", '\''},
    {"Comma", ','},
    {"Minus", '-'},
    {"Period", '.'},
    {"Slash", '/'},
    {"Semicolon", ';'},
    {"Equals", '='},
    {"LeftBracket", '['},
    {"Backslash", '\\'},
    {"RightBracket", ']'},
    {"BackQuote", '`'},
};
}  // namespace KeyCode

// Where a finger is in its touch: down in this frame, moved, held still, lifted, or taken away
// by the system (a call, a gesture of the system's own) without being lifted.
enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;       // the pointer number the UI uses for this finger, from 1
    Vector2 position;       // screen pixels from the bottom-left corner
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// Two fingers moving together, as the frame saw them: a pinch (their distance changed) or a pan
// (their midpoint moved); both can come in one frame.
struct Gesture {
    enum class Kind : int { Pinch = 0, Pan = 1 };
    Kind kind = Kind::Pinch;
    float scale = 1;  // Pinch: this frame's distance over the last frame's
    Vector2 delta;    // Pan: the midpoint's move, screen pixels
    Vector2 center;   // the midpoint now, screen pixels from the bottom left
};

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
    // Fingers, by the UI's pointer number (from 1), positions as for MoveMouse. A move or an end
    // of a finger that is not down is ignored; a second down of a finger that is down moves it.
    void TouchDown(int finger, const Vector2& screenPosition) {
        m_events.push_back({Event::Kind::Touch, finger, true, screenPosition, TouchPhase::Began});
    }
    void TouchMove(int finger, const Vector2& screenPosition) {
        m_events.push_back({Event::Kind::Touch, finger, true, screenPosition, TouchPhase::Moved});
    }
    void TouchUp(int finger, const Vector2& screenPosition) {
        m_events.push_back({Event::Kind::Touch, finger, false, screenPosition, TouchPhase::Ended});
    }
    void TouchCancel(int finger, const Vector2& screenPosition) {
        m_events.push_back(
            {Event::Kind::Touch, finger, false, screenPosition, TouchPhase::Canceled});
    }

    bool GetKey(int code) const { return m_held.count(code) > 0; }
    bool GetKeyDown(int code) const { return m_down.count(code) > 0; }
    bool GetKeyUp(int code) const { return m_up.count(code) > 0; }
    bool GetMouseButton(int button) const { return Bit(m_buttonsHeld, button); }
    bool GetMouseButtonDown(int button) const { return Bit(m_buttonsDown, button); }
    bool GetMouseButtonUp(int button) const { return Bit(m_buttonsUp, button); }
    const Vector2& MousePosition() const { return m_mousePosition; }
    const Vector2& MouseScrollDelta() const { return m_scroll; }
    // The fingers of this frame, in the order they went down: those down, and those lifted or
    // cancelled in this frame (gone in the next).
    const std::vector<Touch>& Touches() const { return m_touches; }

    // Gesture listeners run inside BeginFrame, once per gesture the frame saw, in the order
    // added; returns the id RemoveGestureListener takes.
    int AddGestureListener(std::function<void(const Gesture&)> listener);
    void RemoveGestureListener(int id);

    // Called by the frame loop at the start of each frame.
    void BeginFrame();

private:
    struct Event {
        enum class Kind : unsigned char { Key, Button, Move, Scroll, Touch };
        Kind kind;
        int code;
        bool pressed;
        Vector2 value;
        TouchPhase phase = TouchPhase::Began;
    };
    void ApplyTouch(const Event& e);
    void RaiseGestures(const std::vector<Touch>& before);
    using Buttons = std::array<bool, kMouseButtons>;
    static bool Bit(const Buttons& b, int button) {
        return button >= 0 && button < kMouseButtons && b[static_cast<std::size_t>(button)];
    }

    std::vector<Event> m_events;
    std::set<int> m_held, m_down, m_up;
    Buttons m_buttonsHeld{}, m_buttonsDown{}, m_buttonsUp{};
    Vector2 m_mousePosition;
    Vector2 m_scroll;
    std::vector<Touch> m_touches;
    std::map<int, std::function<void(const Gesture&)>> m_gestureListeners;
    int m_nextGestureListener = 0;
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
    static int touchCount();
    // The touch at `index` (0 to touchCount() - 1). Throws std::out_of_range outside.
    static Touch GetTouch(int index);
    static int AddGestureListener(std::function<void(const Gesture&)> listener);
    static void RemoveGestureListener(int id);
};

}  // namespace engine
