/*
 * Queues mouse events on a world's input and reads them back through the static Input queries,
 * which change only when a frame runs. Presses, releases and wheel turns show for one frame, while
 * the position and held buttons carry over.
 */
#include <gtest/gtest.h>

#include "platform/engine/Input.h"
#include "platform/engine/World.h"

namespace {

TEST(MouseInputTest, ButtonsPositionAndWheelTakeEffectInTheNextFrame) {
    engine::World world;
    auto& input = world.GetInput();
    input.MoveMouse({10, 20});
    input.PressMouseButton(1);
    input.ScrollMouse({0, 1});
    input.ScrollMouse({0.5f, 2});
    input.PressMouseButton(7);  // no such button: ignored
    EXPECT_FALSE(engine::Input::GetMouseButton(1));
    world.RunFrames(1);
    EXPECT_TRUE(engine::Input::GetMouseButtonDown(1));
    EXPECT_TRUE(engine::Input::GetMouseButton(1));
    EXPECT_FALSE(engine::Input::GetMouseButton(0));
    EXPECT_FALSE(engine::Input::GetMouseButton(7));
    EXPECT_EQ(engine::Input::mousePosition(), (engine::Vector2{10, 20}));
    // Wheel turns queued between frames add up: 0 + 0.5 and 1 + 2.
    EXPECT_EQ(engine::Input::mouseScrollDelta(), (engine::Vector2{0.5f, 3}));

    world.RunFrames(1);  // held; the wheel's turn was the last frame's
    EXPECT_FALSE(engine::Input::GetMouseButtonDown(1));
    EXPECT_TRUE(engine::Input::GetMouseButton(1));
    EXPECT_EQ(engine::Input::mouseScrollDelta(), (engine::Vector2{0, 0}));
    EXPECT_EQ(engine::Input::mousePosition(), (engine::Vector2{10, 20}));

    input.ReleaseMouseButton(1);
    input.PressMouseButton(0);
    input.ReleaseMouseButton(0);  // a click between two frames is seen down and up
    world.RunFrames(1);
    EXPECT_TRUE(engine::Input::GetMouseButtonUp(1));
    EXPECT_FALSE(engine::Input::GetMouseButton(1));
    EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
    EXPECT_TRUE(engine::Input::GetMouseButtonUp(0));
    // Down and up both report the click, but the held state is what remains after the last event,
    // so it reads false.
    EXPECT_FALSE(engine::Input::GetMouseButton(0));
}

}  // namespace
