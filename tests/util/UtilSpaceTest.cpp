#include <gtest/gtest.h>

#include "platform/engine/Camera.h"
#include "platform/engine/World.h"
#include "src/util/Util.h"

using Orvex::Util;

namespace {

TEST(UtilSpace, ProjectionsUseTheMainCameraAndThePointer) {
    engine::World world;
    engine::Camera& camera = engine::Camera::main();
    camera.SetScreenSize(200, 100);
    camera.SetFieldOfView(90);
    EXPECT_TRUE(engine::NearlyEqual(Util::WorldToScreenPoint({5, 2, 0}), {125, 60, 10}, 1e-3f));
    EXPECT_TRUE(engine::NearlyEqual(Util::ScreenToWorldPoint({125, 60, 10}), {5, 2, 0}, 1e-3f));
    // The pointer has no depth: on an orthographic camera it lands in the camera's plane.
    camera.SetProjection(engine::Projection::Orthographic);
    camera.SetOrthographicSize(5);
    camera.SetPointerPosition({150, 25});
    EXPECT_TRUE(engine::NearlyEqual(Util::MousePosToWorldPoint(), {5, -2.5f, -10}, 1e-3f));
}

}  // namespace
