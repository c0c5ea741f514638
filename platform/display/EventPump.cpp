/*
 * Drains SDL's queue in one loop and routes each event to up to three places: the engine's input
 * state, the UI queue and the Result of the poll. Poll works out the scale from window units to
 * pixels once and passes it to Handle with every event. Positions then split two ways: flipped to
 * bottom-left pixels for the engine, mapped through the viewport to virtual coordinates for the
 * UI. The last UI mouse position and the finger slots live on between polls, so a wheel turn or a
 * finger's release can refer to something seen frames earlier.
 */
#include "platform/display/EventPump.h"

#include <SDL.h>

namespace display {

namespace {

// SDL's buttons 1 left, 2 middle, 3 right; the engine's 0 left, 1 right, 2 middle.
int Button(Uint8 sdlButton) {
    // SDL's 3 (right) becomes 1 and its 2 (middle) stays 2. Extra buttons give -1, which makes
    // Handle drop the event before it touches any state.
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

}  // namespace

// Zero, SDL's code for an unknown key, fails the range test and ends as -1, as do keys not listed
// here such as the function keys.
int EventPump::KeyCode(std::int32_t sdlKey) {
    // SDL's codes of the character keys are their (lower-case) ASCII codes, as are the engine's.
    if (sdlKey > 0 && sdlKey < 128) return sdlKey;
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
        default:
            return -1;
    }
}

EventPump::Result EventPump::Poll(engine::InputState& input, InputQueue& queue,
                                  const Viewport& viewport, Size points, Size output) {
    // Events not read since the last poll are lost here, so the UI must consume the queue within
    // its frame.
    queue.Clear();
    Result result;
    // With 800 points over 1600 pixels the factor is 2. A window reported with no size gets factor
    // 1 instead of a division by zero. The mapping holds the viewport by reference and lives no
    // longer than this call.
    const Mapping map{viewport, points.width > 0 ? float(output.width) / float(points.width) : 1.0f,
                      points.height > 0 ? float(output.height) / float(points.height) : 1.0f,
                      output.height};
    SDL_Event e;
    while (SDL_PollEvent(&e) == 1) Handle(e, input, queue, map, result);
    return result;
}

// Gives a finger a stable pointer number for as long as it is down. If slot 0 is taken, a new
// finger gets slot 1 and is pointer 2 until it lifts; the lift frees the slot but still returns 2,
// so that the release can be queued.
int EventPump::FingerPointer(std::int64_t finger, bool down, bool up) {
    for (std::size_t k = 0; k < kFingers; ++k) {
        // Ids stay in m_fingers after a release, so the down flag must be tested too, or a stale
        // id would match.
        if (m_fingerDown[k] && m_fingers[k] == finger) {
            if (up) m_fingerDown[k] = false;
            return static_cast<int>(k) + 1;
        }
    }
    if (!down) return -1;  // a finger this pump never saw go down
    // The lowest free slot wins, so numbers are reused: if pointer 1 lifts while 2 stays down, the
    // next finger is 1 again.
    for (std::size_t k = 0; k < kFingers; ++k) {
        if (!m_fingerDown[k]) {
            m_fingerDown[k] = true;
            m_fingers[k] = finger;
            return static_cast<int>(k) + 1;
        }
    }
    return -1;  // more fingers than slots
}

void EventPump::Handle(const SDL_Event& e, engine::InputState& input, InputQueue& queue,
                       const Mapping& map, Result& result) {
    auto pixels = [&](float x, float y) {
        return engine::Vector2{x * map.toPixelsX, y * map.toPixelsY};
    };
    // At an output height of 1080, a y of 100 from the top becomes 980 from the bottom.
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
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) result.closeRequested = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) result.resized = true;
            break;
        case SDL_MOUSEMOTION: {
            const engine::Vector2 p = pixels(float(e.motion.x), float(e.motion.y));
            // The engine state follows mouse events made from touches as well; the check below
            // keeps them from the UI queue alone.
            input.MoveMouse(screen(p));
            result.pointer = screen(p);
            // A touch also arrives as a finger event: the UI hears it once, as that.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Kept for wheel events, which are queued at this position.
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
            // The position goes in before the button change, so a click is recorded where it
            // happened even if no motion event came first.
            input.MoveMouse(screen(p));
            result.pointer = screen(p);
            if (down)
                input.PressMouseButton(button);
            else
                input.ReleaseMouseButton(button);
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            m_pointer = map.viewport.ToVirtual(p.x, p.y);
            InputEvent ev = pointerEvent(
                down ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp, 0, m_pointer);
            ev.button = button;
            queue.Push(std::move(ev));
            break;
        }
        case SDL_MOUSEWHEEL: {
            // Unlike motion and buttons, a wheel event made from touch reaches neither the engine
            // nor the UI.
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // SDL negates the amounts when the system's scroll direction is reversed; a flipped -1
            // becomes 1 again here.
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
        case SDL_FINGERMOTION: {
            const bool down = e.type == SDL_FINGERDOWN;
            const bool up = e.type == SDL_FINGERUP;
            // Must run for all three event types, since it claims and frees the slots. A finger
            // that found no slot when it went down is ignored until it lifts.
            const int pointer = FingerPointer(e.tfinger.fingerId, down, up);
            if (pointer < 0) break;
            // Finger positions are fractions of the window.
            const float px = e.tfinger.x * map.viewport.outputWidth;
            // A fraction goes straight to output pixels, without the window-unit factor: 0.5 of
            // 1080 is 540.
            const float py = e.tfinger.y * map.viewport.outputHeight;
            InputEvent ev = pointerEvent(
                down ? InputEvent::Kind::PointerDown
                     : (up ? InputEvent::Kind::PointerUp : InputEvent::Kind::PointerMove),
                pointer, map.viewport.ToVirtual(px, py));
            queue.Push(std::move(ev));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = KeyCode(e.key.keysym.sym);
            if (code < 0) break;
            const bool down = e.type == SDL_KEYDOWN;
            // Auto-repeats reach PressKey like first presses; the queued event's repeat flag is
            // what tells them apart.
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
            // Copies the text out of SDL's event, so the queued event stays valid when the next
            // one overwrites it.
            ev.text = e.text.text;
            queue.Push(std::move(ev));
            break;
        }
        default:
            break;
    }
}

}  // namespace display
