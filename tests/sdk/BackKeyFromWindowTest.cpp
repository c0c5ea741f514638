// The Escape key from the window system reaches the back-key path: one "OnWarnExit" per press,
// in the frame after the event was polled.
#include <gtest/gtest.h>

#include <SDL.h>

#include "SdkTestSupport.h"
#include "platform/display/Display.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace {

void PushKey(Uint32 type, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.repeat = repeat ? 1 : 0;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(BackKeyFromWindowTest, EscapeFromTheWindowSystemCallsOnWarnExitOncePerPress) {
    engine::World world;
    auto& recorder =
        engine::SceneObject::Create("sdk_callback").AddComponent<sdktest::RecordingSdkCallback>();
    display::Display shown({display::Mode::Offscreen, "t", 64, 64});
    display::InputQueue queue;
    auto frame = [&] {
        shown.PollEvents(world, queue);
        world.RunFrame();
    };
    frame();
    PushKey(SDL_KEYDOWN);
    frame();
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].func, "OnWarnExit");
    EXPECT_EQ(recorder.calls[0].frame, world.FrameCount());
    PushKey(SDL_KEYDOWN, true);  // held: the key repeats
    frame();
    PushKey(SDL_KEYUP);
    frame();
    EXPECT_EQ(recorder.calls.size(), 1u);
    PushKey(SDL_KEYDOWN);
    frame();
    EXPECT_EQ(recorder.calls.size(), 2u);
}

}  // namespace
