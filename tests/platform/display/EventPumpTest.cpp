// Events pushed into SDL's queue, as the window system would deliver them, reach the engine's
// input in the frame after the poll and the UI's queue in virtual coordinates.
#include <gtest/gtest.h>

#include <SDL.h>

#include <stdexcept>
#include <vector>

#include "platform/display/Display.h"
#include "platform/display/EventPump.h"
#include "platform/engine/Application.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace {

using Kind = display::InputEvent::Kind;

// What game code sees of the input in each frame's Update.
class InputProbe final : public engine::Behaviour {
public:
    // A copy of the answers taken during Update, since Down and Up hold for one frame only and
    // could not be asked for later.
    struct Seen {
        long long frame;
        bool escapeDown, escapeHeld, aDown, leftDown, leftHeld, leftUp;
        engine::Vector2 mouse, scroll;
    };
    // One entry for each Update, so the last one belongs to the frame just run.
    std::vector<Seen> seen;

protected:
    void Update() override {
        seen.push_back({engine::Time::frameCount(),
                        engine::Input::GetKeyDown(engine::KeyCode::Escape),
                        engine::Input::GetKey(engine::KeyCode::Escape),
                        engine::Input::GetKeyDown('a'), engine::Input::GetMouseButtonDown(0),
                        engine::Input::GetMouseButton(0), engine::Input::GetMouseButtonUp(0),
                        engine::Input::mousePosition(), engine::Input::mouseScrollDelta()});
    }
};

// SDL copies the event into its queue, so a local one may be passed. The call gives 1 when the
// event was added, 0 when it was filtered out and a negative number on an error.
void Push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Fills only the fields set here and leaves the rest zero. `state` has to agree with `type`, as it
// does in events that SDL makes itself.
SDL_Event Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// `x` and `y` are pixels of the target counted from the top left, not units of the virtual UI.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

class EventPumpTest : public ::testing::Test {
protected:
    // SDL's queue is shared by the whole process. SetUp runs after the members are built, so this
    // drops what earlier tests left as well as anything queued while the display was created.
    void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }
    // One frame of the runner: poll, then run the frame.
    bool Frame() {
        // Polling comes first so that the frame run next already sees the events. The result tells
        // whether this poll met a request to close.
        const bool close = display.PollEvents(world, queue);
        world.RunFrame();
        return close;
    }

    engine::World world;
    // A 640x360 target for the 1280x720 virtual UI: everything is at half scale.
    display::Display display{{display::Mode::Offscreen, "t", 1280, 720, 640, 360}};
    // Filled by each poll, so a test must read it before it calls Frame again.
    display::InputQueue queue;
    // Has to stay below `world`: members are built in the order of their declaration, and the
    // probe's object is created without a world being passed.
    InputProbe& probe = engine::SceneObject::Create("probe").AddComponent<InputProbe>();
};

TEST_F(EventPumpTest, KeysAndButtonsAreDownInTheFrameAfterTheirPollAndOnlyThen) {
    Frame();
    Push(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    Push(Key(SDL_KEYDOWN, SDLK_a));
    Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 160, 90));
    EXPECT_FALSE(Frame());
    const InputProbe::Seen now = probe.seen.back();
    // Makes sure that the entry read is from the frame just run and not left from an earlier one.
    EXPECT_EQ(now.frame, world.FrameCount());
    EXPECT_TRUE(now.escapeDown);
    EXPECT_TRUE(now.aDown);
    EXPECT_TRUE(now.leftDown);
    // Screen pixels from the bottom left: (160, 90) from the top of a 360-pixel target.
    EXPECT_EQ(now.mouse, (engine::Vector2{160, 270}));
    EXPECT_EQ(engine::Camera::main().PointerPosition(), (engine::Vector2{160, 270}));
    // The UI's queue keeps the order in which the events were pushed.
    ASSERT_EQ(queue.Events().size(), 3u);
    EXPECT_EQ(queue.Events()[0].kind, Kind::KeyDown);
    EXPECT_EQ(queue.Events()[0].key, engine::KeyCode::Escape);
    EXPECT_EQ(queue.Events()[1].key, 'a');
    EXPECT_EQ(queue.Events()[2].kind, Kind::PointerDown);
    EXPECT_EQ(queue.Events()[2].button, 0);
    // The same click in the UI's units: 1280 / 640 = 2, so (160, 90) becomes (320, 180), still
    // counted from the top. Game code got 360 - 90 = 270 for y because its axis points up.
    EXPECT_EQ(queue.Events()[2].position, (engine::Vector2{320, 180}));  // virtual

    // Held, with the key's auto-repeat: not a new press, but the UI hears the repeat.
    Push(Key(SDL_KEYDOWN, SDLK_ESCAPE, true));
    // Nothing was released since the last frame, so the button and the key stay held without new
    // events for them.
    Frame();
    EXPECT_FALSE(probe.seen.back().escapeDown);
    EXPECT_TRUE(probe.seen.back().escapeHeld);
    EXPECT_TRUE(probe.seen.back().leftHeld);
    ASSERT_EQ(queue.Events().size(), 1u);
    EXPECT_TRUE(queue.Events()[0].repeat);

    Push(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10));
    Push(Key(SDL_KEYUP, SDLK_ESCAPE));
    Frame();
    // True in this frame alone; the frame after it, below, reads false.
    EXPECT_TRUE(probe.seen.back().leftUp);
    EXPECT_FALSE(probe.seen.back().leftHeld);
    EXPECT_FALSE(probe.seen.back().escapeHeld);

    // The queue holds one frame's events: a frame without events reads an empty queue.
    Frame();
    EXPECT_TRUE(queue.Events().empty());
    EXPECT_FALSE(probe.seen.back().leftUp);
}

TEST_F(EventPumpTest, PointerWheelTouchAndTextReachTheQueueInVirtualCoordinates) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 320;
    move.motion.y = 180;
    Push(move);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Both the precise and the whole step are set, as SDL sets them, so that the event makes sense
    // whichever is read.
    wheel.wheel.preciseY = 2;
    wheel.wheel.y = 2;
    Push(wheel);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 77;
    // SDL gives finger positions as fractions of the target: 0.25 * 640 = 160 and 0.5 * 360 = 180
    // pixels, which are (320, 360) in the UI.
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.5f;
    Push(finger);
    // The same event with another type, so the finger lifts with the same id and at the same
    // place.
    finger.type = SDL_FINGERUP;
    Push(finger);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // One character made of three UTF-8 bytes, which must arrive whole.
    SDL_strlcpy(text.text.text, "\xE4\xB8\xAD", sizeof text.text.text);
    Push(text);
    SDL_Event unknown = Button(SDL_MOUSEBUTTONDOWN, 9, 1, 1);  // a sixth mouse button
    Push(unknown);
    Frame();

    const auto& ev = queue.Events();
    // Six events were pushed; the press of the unknown button is dropped and does not pass as one
    // of the known buttons.
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].kind, Kind::PointerMove);
    EXPECT_EQ(ev[0].position, (engine::Vector2{640, 360}));
    EXPECT_EQ(ev[1].kind, Kind::Wheel);
    EXPECT_EQ(ev[1].wheel, (engine::Vector2{0, 2}));
    // The wheel event was given no position, so this one comes from the move before it.
    EXPECT_EQ(ev[1].position, (engine::Vector2{640, 360}));
    EXPECT_EQ(ev[2].kind, Kind::PointerDown);
    // SDL's id 77 arrives as pointer 1: the queue uses numbers of its own, and the release has to
    // carry the same number as the press.
    EXPECT_EQ(ev[2].pointer, 1);
    EXPECT_EQ(ev[2].position, (engine::Vector2{320, 360}));
    EXPECT_EQ(ev[3].kind, Kind::PointerUp);
    EXPECT_EQ(ev[3].pointer, 1);
    EXPECT_EQ(ev[4].kind, Kind::TextInput);
    EXPECT_EQ(ev[4].text, "\xE4\xB8\xAD");
    EXPECT_EQ(probe.seen.back().scroll, (engine::Vector2{0, 2}));
    // Still where the mouse moved to, with y as 360 - 180 = 180. The finger at x 160 did not move
    // it.
    EXPECT_EQ(probe.seen.back().mouse, (engine::Vector2{320, 180}));
}

TEST_F(EventPumpTest, TheWindowsCloseIsReportedAndTheScreenFollowsTheTarget) {
    EXPECT_FALSE(Frame());
    EXPECT_EQ(engine::Camera::main().PixelWidth(), 640);
    EXPECT_EQ(engine::Camera::main().PixelHeight(), 360);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_TRUE(Frame());
    // The request counts only for the poll that took it from the queue; later polls do not repeat
    // it.
    EXPECT_FALSE(Frame());
}

TEST_F(EventPumpTest, TheSystemsLowMemoryWarningReachesTheApplicationsListenersOncePerWarning) {
    int warnings = 0;
    const int id = engine::Application::AddLowMemoryListener([&] { ++warnings; });
    Frame();
    EXPECT_EQ(warnings, 0);
    SDL_Event low{};
    low.type = SDL_APP_LOWMEMORY;
    Push(low);
    Push(low);
    Frame();
    EXPECT_EQ(warnings, 1) << "two warnings in one poll are one warning";
    Frame();
    EXPECT_EQ(warnings, 1);
    // The listener refers to a local variable, while the fixture's world outlives the test body,
    // so it must not stay registered. The warning pushed next shows that it is no longer called.
    engine::Application::RemoveLowMemoryListener(id);
    Push(low);
    Frame();
    EXPECT_EQ(warnings, 1);
}

TEST_F(EventPumpTest, LifeEventsReachTheListenersInOrderAndTheTimeAwayIsCounted) {
    std::vector<engine::LifeEvent> heard;
    const int id =
        engine::Application::AddLifeListener([&](engine::LifeEvent e) { heard.push_back(e); });
    Frame();
    SDL_Event e{};
    // Both events go out before one poll, so the listener has to hear each of them, in this order;
    // they are not merged as the memory warnings are.
    for (Uint32 type : {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND}) {
        e.type = type;
        Push(e);
    }
    Frame();
    EXPECT_TRUE(engine::Application::isInBackground());
    // This clock moves only when advanced, so the times below come out exact and do not depend on
    // how long the test runs.
    world.GetManualClock().Advance(2.5);
    // Read while still in the background: the stay that has not ended yet counts already.
    EXPECT_DOUBLE_EQ(engine::Application::backgroundTime(), 2.5);
    for (Uint32 type : {SDL_APP_WILLENTERFOREGROUND, SDL_APP_DIDENTERFOREGROUND}) {
        e.type = type;
        Push(e);
    }
    Frame();
    EXPECT_FALSE(engine::Application::isInBackground());
    EXPECT_DOUBLE_EQ(engine::Application::lastBackgroundTime(), 2.5);
    world.GetManualClock().Advance(1);
    // The second just added was spent in the foreground, so the total stays at 2.5, and the
    // foreground gets the rest of the time since the start.
    EXPECT_DOUBLE_EQ(engine::Application::backgroundTime(), 2.5);
    EXPECT_DOUBLE_EQ(engine::Application::foregroundTime(), world.RealtimeSinceStartup() - 2.5);
    EXPECT_FALSE(world.GetApplication().quitRequested);
    // The end of the application comes out twice: as a request to quit and as the last event the
    // listener hears.
    e.type = SDL_APP_TERMINATING;
    Push(e);
    Frame();
    EXPECT_TRUE(world.GetApplication().quitRequested);
    using L = engine::LifeEvent;
    EXPECT_EQ(heard, (std::vector<L>{L::WillEnterBackground, L::DidEnterBackground,
                                     L::WillEnterForeground, L::DidEnterForeground, L::Terminate}));
    engine::Application::RemoveLifeListener(id);
}

TEST_F(EventPumpTest, InsetsAndASizeChangeAreKeptInBothUnitsAndHeardOncePerPoll) {
    int changes = 0;
    engine::Application::AddScreenListener([&] { ++changes; });
    Frame();
    EXPECT_EQ(changes, 0);
    // The second value is the top inset and the third the right one, in pixels of the target.
    // Pushing equal insets twice before one poll must count as a single change.
    ASSERT_TRUE(display::EventPump::PushInsets({0, 30, 10, 0}));
    ASSERT_TRUE(display::EventPump::PushInsets({0, 30, 10, 0}));
    Frame();
    EXPECT_EQ(changes, 1);
    // The half-scale target: 30 pixels of notch are 60 units of the UI.
    EXPECT_EQ(engine::Application::safeInsets(), (engine::Insets{0, 30, 10, 0}));
    EXPECT_EQ(engine::Application::uiSafeInsets(), (engine::Insets{0, 60, 20, 0}));

    // Turned: the UI is a band across the middle of a 360 x 640 screen (at 0.28125 of its
    // size), which the notch misses and the right band still reaches.
    SDL_Event size{};
    size.type = SDL_WINDOWEVENT;
    size.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // For this window event `data1` is the new width and `data2` the new height.
    size.window.data1 = 360;
    size.window.data2 = 640;
    Push(size);
    Frame();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(engine::Camera::main().PixelWidth(), 360);
    EXPECT_EQ(engine::Camera::main().PixelHeight(), 640);
    // The scale is 360 / 1280 = 0.28125, so the UI is 720 * 0.28125 = 202.5 pixels high and leaves
    // 218.75 free above and below it. The 30 pixels at the top end within that free band, hence 0.
    // The UI fills the whole width, so the 10 pixels on the right become about 35.6 units.
    const engine::Insets turned = engine::Application::uiSafeInsets();
    EXPECT_EQ(turned.top, 0);
    EXPECT_NEAR(turned.right, 10 / 0.28125, 1e-3);
    Frame();
    // A frame without events tells the listeners nothing.
    EXPECT_EQ(changes, 2);

    // Larger than the surface has room for: refused, and nothing changes.
    size.window.data1 = 2000;
    // `data2` is still 640, a height accepted just before, so the refusal is due to the width.
    Push(size);
    Frame();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(engine::Camera::main().PixelWidth(), 360);
}

TEST_F(EventPumpTest, FingersAreTouchesACancelEndsOneAndTwoMovingArePinchAndPan) {
    std::vector<engine::Gesture> gestures;
    world.GetInput().AddGestureListener([&](const engine::Gesture& g) { gestures.push_back(g); });
    // Takes positions as fractions of the target, as SDL does, with y counted from the top.
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    };
    // On the 640 x 360 target: fingers at x 160 and 480, y 180.
    finger(SDL_FINGERDOWN, 11, 0.25f, 0.5f);
    // Going down second, it becomes finger 2, and SDL's 11 becomes finger 1.
    finger(SDL_FINGERDOWN, 12, 0.75f, 0.5f);
    Frame();
    ASSERT_EQ(engine::Input::touchCount(), 2);
    EXPECT_EQ(engine::Input::GetTouch(0).fingerId, 1);
    EXPECT_EQ(engine::Input::GetTouch(1).fingerId, 2);
    EXPECT_EQ(engine::Input::GetTouch(1).phase, engine::TouchPhase::Began);
    EXPECT_EQ(engine::Input::GetTouch(1).position, (engine::Vector2{480, 180}));
    // Two fingers that have only just touched have not moved yet, so there is nothing to report.
    EXPECT_TRUE(gestures.empty());

    // Apart by 64 pixels on each side: twice the distance minus nothing moving the middle.
    finger(SDL_FINGERMOTION, 11, 0.15f, 0.5f);
    // The fingers are now at 0.15 * 640 = 96 and 0.85 * 640 = 544. Their distance went from 320 to
    // 448, a scale of 1.4, and the middle is still 320, so no pan goes with the pinch. Both moves
    // fall into one poll and are judged together; one at a time, each would have shifted the
    // middle.
    finger(SDL_FINGERMOTION, 12, 0.85f, 0.5f);
    Frame();
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_EQ(gestures[0].kind, engine::Gesture::Kind::Pinch);
    EXPECT_NEAR(gestures[0].scale, 448.0f / 320.0f, 1e-4);
    EXPECT_NEAR(gestures[0].center.x, 320, 1e-3);
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Moved);
    // From 160 to 96 pixels.
    EXPECT_NEAR(engine::Input::GetTouch(0).deltaPosition.x, -64, 1e-3);

    // Both down the screen by 36 pixels: a pan alone (y up: -36).
    gestures.clear();
    // 0.6 * 360 = 216 from the top, against 180 before. The distance between the fingers stays the
    // same, so there is no pinch.
    finger(SDL_FINGERMOTION, 11, 0.15f, 0.6f);
    finger(SDL_FINGERMOTION, 12, 0.85f, 0.6f);
    Frame();
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_EQ(gestures[0].kind, engine::Gesture::Kind::Pan);
    EXPECT_NEAR(gestures[0].delta.y, -36, 1e-3);
    EXPECT_NEAR(gestures[0].delta.x, 0, 1e-3);

    // The system takes finger 11: its pointer's press ends as a cancel, not a release.
    gestures.clear();
    // Takes SDL's finger id, 11, while the queue and Input go on calling the finger 1.
    ASSERT_TRUE(display::EventPump::PushTouchCancel(11, 0.15f, 0.6f));
    Frame();
    ASSERT_EQ(queue.Events().size(), 1u);
    EXPECT_EQ(queue.Events()[0].kind, Kind::PointerCancel);
    EXPECT_EQ(queue.Events()[0].pointer, 1);
    // A touch that ends is still listed in the frame of its end, so game code can see how it
    // ended; the next frame drops it.
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Canceled);
    Frame();
    ASSERT_EQ(engine::Input::touchCount(), 1);
    // Finger 2 moved up from index 1 to 0 but kept its id. Code that follows a touch over several
    // frames must go by fingerId and not by the index.
    EXPECT_EQ(engine::Input::GetTouch(0).fingerId, 2);
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Stationary);
    EXPECT_THROW(engine::Input::GetTouch(1), std::out_of_range);
    // One finger moving alone is no gesture; its end is.
    finger(SDL_FINGERMOTION, 12, 0.8f, 0.6f);
    // Moved and lifted within one poll: the touch shows the end, not the move.
    finger(SDL_FINGERUP, 12, 0.8f, 0.6f);
    Frame();
    EXPECT_TRUE(gestures.empty());
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Ended);
    Frame();
    EXPECT_EQ(engine::Input::touchCount(), 0);
}

TEST(EventPumpKeys, SdlKeysMapToEngineCodes) {
    struct Case {
        SDL_Keycode sdl;
        int engine;
    };
    // Letters and digits keep their character codes. The system's back key counts as Escape, so
    // code that listens for Escape answers to both. A key without a counterpart, such as F13,
    // gives -1.
    for (const Case& c : {Case{SDLK_ESCAPE, engine::KeyCode::Escape},
                          {SDLK_AC_BACK, engine::KeyCode::Escape},
                          {SDLK_a, 'a'},
                          {SDLK_1, '1'},
                          {SDLK_RETURN, engine::KeyCode::Return},
                          {SDLK_BACKSPACE, engine::KeyCode::Backspace},
                          {SDLK_LEFT, engine::KeyCode::LeftArrow},
                          {SDLK_F1, engine::KeyCode::F1},
                          {SDLK_F12, engine::KeyCode::F12},
                          {SDLK_LSHIFT, engine::KeyCode::LeftShift},
                          {SDLK_RCTRL, engine::KeyCode::RightControl},
                          {SDLK_LALT, engine::KeyCode::LeftAlt},
                          {SDLK_MENU, engine::KeyCode::Menu},
                          {SDLK_F13, -1}})
        EXPECT_EQ(display::EventPump::KeyCode(c.sdl), c.engine) << c.sdl;
}

}  // namespace
