#pragma once
// Turns the window system's events (SDL's queue) into the engine's input state and the UI's
// event queue, once per frame before the frame runs, so that what happened since the last frame
// is seen in this one. Mouse and touch become pointer events (the mouse is pointer 0, fingers
// 1 and up); keys become engine key codes (see engine::KeyCode); typed text arrives as UTF-8.
// The engine state gets screen pixels from the bottom-left corner; the UI queue gets virtual UI
// coordinates from the top left. Main thread only.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/display/Target.h"
#include "platform/display/Viewport.h"
#include "platform/display/types/InputEvents.h"
#include "platform/engine/Input.h"

union SDL_Event;

namespace display {

class EventPump {
public:
    struct Result {
        bool closeRequested = false;  // the window's close button (or the system's quit)
        bool resized = false;
        bool lowMemory = false;  // the system warned that memory runs low
        // The mouse's last position in this poll, in screen pixels from the bottom left.
        std::optional<engine::Vector2> pointer;
    };

    // Clears `queue`, then takes every event waiting in SDL's queue. `points` and `output` are
    // the target's sizes in window-system units and real pixels, `viewport` the fit of the
    // virtual resolution into `output`.
    Result Poll(engine::InputState& input, InputQueue& queue, const Viewport& viewport, Size points,
                Size output);

    // The engine key code of an SDL key code, or -1 for a key the engine has no code for.
    static int KeyCode(std::int32_t sdlKey);

private:
    struct Mapping {
        const Viewport& viewport;
        float toPixelsX, toPixelsY;
        int outputHeight;
    };
    void Handle(const SDL_Event& e, engine::InputState& input, InputQueue& queue,
                const Mapping& map, Result& result);
    int FingerPointer(std::int64_t finger, bool down, bool up);

    engine::Vector2 m_pointer;  // the mouse's last position, virtual coordinates
    static constexpr std::size_t kFingers = 10;
    std::array<std::int64_t, kFingers> m_fingers{};  // pointer k+1 is finger m_fingers[k]
    std::array<bool, kFingers> m_fingerDown{};
};

}  // namespace display
