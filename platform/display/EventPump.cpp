/*
 * Drains SDL's queue once per Poll and routes each event through Handle, which updates the
 * engine's input state, pushes UI events and notes window and application news in the Result.
 * Mouse positions arrive in window units and touches as fractions of the window; both become
 * output pixels first, then a bottom-left position for the engine and a virtual one for the UI.
 * Touches go through Finger, which asks FingerPointer for a small pointer number that stays the
 * same across polls. PushInsets and PushTouchCancel put the pump's own events into the same queue,
 * so they take their turn among SDL's.
 */
#include "platform/display/EventPump.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace display {

namespace {

// SDL's buttons 1 left, 2 middle, 3 right; the engine's 0 left, 1 right, 2 middle.
int Button(Uint8 sdlButton) {
    // Buttons beyond these three give -1, on which Handle drops the event before it moves the
    // mouse or changes a button.
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// The pump's own event type, registered with SDL once; its codes say what an event carries.
enum PumpCode : Sint32 { kInsets = 1, kTouchCancel = 2 };

// The static is set on the first call, whether a push function or Handle makes it, so sender and
// receiver compare against one and the same event number.
Uint32 PumpEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

// Two 16-bit values in one of a user event's pointers.
void* Pack(unsigned a, unsigned b) {
    // The result is a number carried as a pointer and must not be dereferenced. The first value
    // takes the upper half: 10 and 44 give 10 * 65536 + 44 = 655404, which Unpack splits into 10
    // and 44 again.
    return reinterpret_cast<void*>(
        static_cast<std::uintptr_t>((a & 0xFFFFu) << 16 | (b & 0xFFFFu)));
}
std::pair<unsigned, unsigned> Unpack(const void* p) {
    const auto v = reinterpret_cast<std::uintptr_t>(p);
    return {static_cast<unsigned>(v >> 16 & 0xFFFFu), static_cast<unsigned>(v & 0xFFFFu)};
}
// Copies the float's bit pattern, not its value: converting 0.5 to an integer would give 0,
// whereas its bits travel as 0x3F000000 and FromBits restores them exactly.
void* FloatBits(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits));
}
float FromBits(const void* p) {
    const auto bits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
// Rounds, then limits the value to what one half of Pack can hold: 43.5 becomes 44, -3 becomes 0
// and 70000 becomes 65535. Without the limit, Pack's mask would turn 70000 into 4464.
unsigned Whole(float v) {
    return static_cast<unsigned>(std::clamp(std::lround(v), 0L, 65535L));
}

}  // namespace

// Fractions of a pixel are lost on the way. False means that SDL did not queue the event, because
// a filter dropped it or the push failed.
bool EventPump::PushInsets(const engine::Insets& insets) {
    SDL_Event e{};
    e.type = PumpEventType();
    e.user.code = kInsets;
    e.user.data1 = Pack(Whole(insets.left), Whole(insets.top));
    e.user.data2 = Pack(Whole(insets.right), Whole(insets.bottom));
    return SDL_PushEvent(&e) == 1;
}

// `x` and `y` are fractions of the window, as in SDL's own finger events, because Handle hands
// them to Finger unchanged.
bool EventPump::PushTouchCancel(std::int64_t finger, float x, float y) {
    SDL_Event e{};
    e.type = PumpEventType();
    e.user.code = kTouchCancel;
    // The finger's number in the window-ID field, its place (the two floats' bits) in the two
    // pointers.
    e.user.windowID = static_cast<Uint32>(finger);
    e.user.data1 = FloatBits(x);
    e.user.data2 = FloatBits(y);
    return SDL_PushEvent(&e) == 1;
}

int EventPump::KeyCode(std::int32_t sdlKey) {
    // SDL's codes of the character keys are their (lower-case) ASCII codes, as are the engine's.
    if (sdlKey > 0 && sdlKey < 128) return sdlKey;
    // SDL's codes for these keys lie far above 127, outside the range returned unchanged above, so
    // each one needs its own case.
    switch (sdlKey) {
        case SDLK_UP:
            return engine::KeyCode::UpArrow;
        case SDLK_DOWN:
            return engine::KeyCode::DownArrow;
        case SDLK_RIGHT:
            return engine::KeyCode::RightArrow;
        case SDLK_LEFT:
            return engine::KeyCode::LeftArrow;
        case SDLK_HOME:
            return engine::KeyCode::Home;
        case SDLK_END:
            return engine::KeyCode::End;
        case SDLK_PAGEUP:
            return engine::KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return engine::KeyCode::PageDown;
        case SDLK_AC_BACK:  // a device's back key is the Escape key
            return engine::KeyCode::Escape;
        case SDLK_KP_ENTER:
            return engine::KeyCode::KeypadEnter;
        case SDLK_INSERT:
            return engine::KeyCode::Insert;
        case SDLK_CAPSLOCK:
            return engine::KeyCode::CapsLock;
        case SDLK_RSHIFT:
            return engine::KeyCode::RightShift;
        case SDLK_LSHIFT:
            return engine::KeyCode::LeftShift;
        case SDLK_RCTRL:
            return engine::KeyCode::RightControl;
        case SDLK_LCTRL:
            return engine::KeyCode::LeftControl;
        case SDLK_RALT:
            return engine::KeyCode::RightAlt;
        case SDLK_LALT:
            return engine::KeyCode::LeftAlt;
        case SDLK_RGUI:
            return engine::KeyCode::RightCommand;
        case SDLK_LGUI:
            return engine::KeyCode::LeftCommand;
        case SDLK_MENU:
            return engine::KeyCode::Menu;
        default:
            break;
    }
    // SDL's F1 to F12 follow one another, as the engine's do.
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) return engine::KeyCode::F1 + (sdlKey - SDLK_F1);
    return -1;
}

EventPump::Result EventPump::Poll(engine::InputState& input, InputQueue& queue,
                                  const Viewport& viewport, Size points, Size output) {
    queue.Clear();
    Result result;
    // Output pixels per window unit: 1280 units shown on 2560 pixels give 2. A size of 0 gives 1
    // instead of a division by zero. The mapping holds for the whole poll, so events that follow a
    // resize in the same poll still use the fit passed in.
    const Mapping map{viewport, points.width > 0 ? float(output.width) / float(points.width) : 1.0f,
                      points.height > 0 ? float(output.height) / float(points.height) : 1.0f,
                      output.height};
    SDL_Event e;
    while (SDL_PollEvent(&e) == 1) Handle(e, input, queue, map, result);
    return result;
}

// Gives a finger the lowest free slot and returns the slot plus one, as 0 is the mouse. If finger
// 7 goes down and then finger 9, they are pointers 1 and 2; when 7 lifts, the next new finger
// becomes 1 while 9 stays 2.
int EventPump::FingerPointer(std::int64_t finger, bool down, bool up) {
    for (std::size_t k = 0; k < kFingers; ++k) {
        // A freed slot keeps its old finger number, so the number counts only while the slot is
        // marked down. On an up the slot is freed but its pointer is still returned, because the
        // caller has yet to deliver the event.
        if (m_fingerDown[k] && m_fingers[k] == finger) {
            if (up) m_fingerDown[k] = false;
            return static_cast<int>(k) + 1;
        }
    }
    if (!down) return -1;  // a finger this pump never saw go down
    for (std::size_t k = 0; k < kFingers; ++k) {
        if (!m_fingerDown[k]) {
            m_fingerDown[k] = true;
            m_fingers[k] = finger;
            return static_cast<int>(k) + 1;
        }
    }
    // Such a finger stays unheard until it goes down again, even if a slot becomes free while it
    // moves.
    return -1;  // more fingers than slots
}

void EventPump::Handle(const SDL_Event& e, engine::InputState& input, InputQueue& queue,
                       const Mapping& map, Result& result) {
    // Window units to output pixels, still measured from the top left, which is the form ToVirtual
    // is given.
    auto pixels = [&](float x, float y) {
        return engine::Vector2{x * map.toPixelsX, y * map.toPixelsY};
    };
    // Turns the y axis over for the engine: in an output 720 high, a point 20 below the top has y
    // = 700.
    auto screen = [&](engine::Vector2 p) {
        return engine::Vector2{p.x, static_cast<float>(map.outputHeight) - p.y};
    };
    auto pointerEvent = [&](InputEvent::Kind kind, int pointer, engine::Vector2 virt) {
        InputEvent ev;
        ev.kind = kind;
        ev.pointer = pointer;
        ev.position = virt;
        return ev;
    };

    switch (e.type) {
        case SDL_QUIT:
            result.closeRequested = true;
            break;
        case SDL_APP_LOWMEMORY:
            result.lowMemory = true;
            break;
        // These go into a list in order of arrival, not into flags: one poll may take both a
        // background and a foreground event, and their order matters.
        case SDL_APP_WILLENTERBACKGROUND:
            result.life.push_back(engine::LifeEvent::WillEnterBackground);
            break;
        case SDL_APP_DIDENTERBACKGROUND:
            result.life.push_back(engine::LifeEvent::DidEnterBackground);
            break;
        case SDL_APP_WILLENTERFOREGROUND:
            result.life.push_back(engine::LifeEvent::WillEnterForeground);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            result.life.push_back(engine::LifeEvent::DidEnterForeground);
            break;
        case SDL_APP_TERMINATING:
            result.life.push_back(engine::LifeEvent::Terminate);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) result.closeRequested = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                result.resized = true;
                // The new size is in window units. An empty size still counts as a resize but
                // leaves the size in the result as it was.
                if (e.window.data1 > 0 && e.window.data2 > 0)
                    result.size = Size{e.window.data1, e.window.data2};
            }
            break;
        case SDL_MOUSEMOTION: {
            const engine::Vector2 p = pixels(float(e.motion.x), float(e.motion.y));
            input.MoveMouse(screen(p));
            result.pointer = screen(p);
            // A touch also arrives as a finger event: the UI hears it once, as that.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Remembered across polls as well, since the wheel case below places its event here.
            m_pointer = map.viewport.ToVirtual(p.x, p.y);
            queue.Push(pointerEvent(InputEvent::Kind::PointerMove, 0, m_pointer));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = Button(e.button.button);
            if (button < 0) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const engine::Vector2 p = pixels(float(e.button.x), float(e.button.y));
            // The position is set before the button changes, so the engine has the press at the
            // place where it happened.
            input.MoveMouse(screen(p));
            result.pointer = screen(p);
            if (down)
                input.PressMouseButton(button);
            else
                input.ReleaseMouseButton(button);
            // The engine has already taken this touch as a mouse button; only the UI's copy is
            // left out, as it gets the finger event.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            m_pointer = map.viewport.ToVirtual(p.x, p.y);
            InputEvent ev = pointerEvent(
                down ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp, 0, m_pointer);
            ev.button = button;
            queue.Push(std::move(ev));
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // With a flipped direction SDL reports the opposite sign, so -1 turns into 1 and both
            // settings scroll alike from here on.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            const engine::Vector2 delta{e.wheel.preciseX * flip, e.wheel.preciseY * flip};
            input.ScrollMouse(delta);
            InputEvent ev = pointerEvent(InputEvent::Kind::Wheel, 0, m_pointer);
            ev.wheel = delta;
            queue.Push(std::move(ev));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            Finger(e.type == SDL_FINGERDOWN
                       ? InputEvent::Kind::PointerDown
                       : (e.type == SDL_FINGERUP ? InputEvent::Kind::PointerUp
                                                 : InputEvent::Kind::PointerMove),
                   e.tfinger.fingerId, e.tfinger.x, e.tfinger.y, input, queue, map);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = KeyCode(e.key.keysym.sym);
            if (code < 0) break;
            const bool down = e.type == SDL_KEYDOWN;
            // Auto-repeat sends further key-downs without an up between them, and each calls
            // PressKey again; only the UI event tells them apart, by its repeat flag.
            if (down)
                input.PressKey(code);
            else
                input.ReleaseKey(code);
            InputEvent ev;
            ev.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            ev.key = code;
            ev.repeat = down && e.key.repeat != 0;
            queue.Push(std::move(ev));
            break;
        }
        case SDL_TEXTINPUT: {
            InputEvent ev;
            ev.kind = InputEvent::Kind::TextInput;
            ev.text = e.text.text;
            queue.Push(std::move(ev));
            break;
        }
        default:
            // The type's number is known only at run time, so it cannot be a case label of its
            // own.
            if (e.type == PumpEventType()) {
                if (e.user.code == kInsets) {
                    // The pairs must be read in the order PushInsets packs them. If several inset
                    // events wait, the last one stands.
                    const auto [left, top] = Unpack(e.user.data1);
                    const auto [right, bottom] = Unpack(e.user.data2);
                    result.insets =
                        engine::Insets{float(left), float(top), float(right), float(bottom)};
                } else if (e.user.code == kTouchCancel) {
                    // Takes the same path as a real finger event, so the slot is freed too; for a
                    // finger that holds no slot it does nothing.
                    Finger(InputEvent::Kind::PointerCancel, e.user.windowID, FromBits(e.user.data1),
                           FromBits(e.user.data2), input, queue, map);
                }
            }
            break;
    }
}

void EventPump::Finger(InputEvent::Kind kind, std::int64_t finger, float x, float y,
                       engine::InputState& input, InputQueue& queue, const Mapping& map) {
    const bool down = kind == InputEvent::Kind::PointerDown;
    const bool end = kind == InputEvent::Kind::PointerUp || kind == InputEvent::Kind::PointerCancel;
    // Called once per event and before anything else, because it changes the slots: a down claims
    // one, an up or cancel releases it.
    const int pointer = FingerPointer(finger, down, end);
    if (pointer < 0) return;
    // Finger positions are fractions of the window.
    const float px = x * float(map.viewport.outputWidth);
    // Fractions become pixels in one step, without the mouse's unit scale: 0.25 of an output 1440
    // high is 360 from the top, so the engine gets y = 1080.
    const float py = y * float(map.viewport.outputHeight);
    const engine::Vector2 screen{px, float(map.outputHeight) - py};
    switch (kind) {
        case InputEvent::Kind::PointerDown:
            input.TouchDown(pointer, screen);
            break;
        case InputEvent::Kind::PointerUp:
            input.TouchUp(pointer, screen);
            break;
        case InputEvent::Kind::PointerCancel:
            input.TouchCancel(pointer, screen);
            break;
        // Only PointerMove gets here, as Handle passes no kind beyond the four.
        default:
            input.TouchMove(pointer, screen);
            break;
    }
    InputEvent ev;
    ev.kind = kind;
    ev.pointer = pointer;
    ev.position = map.viewport.ToVirtual(px, py);
    queue.Push(std::move(ev));
}

}  // namespace display
