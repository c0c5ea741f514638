#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/Camera.h"
#include "platform/engine/World.h"

using engine::Camera;
using engine::Vector3;

namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
    EXPECT_NEAR(actual.z, expected.z, 1e-3);
}

struct Case {
    Vector3 world, screen;
};

// 90 degrees of vertical view on a 200 x 100 screen: at depth d the view is 2d high and 4d wide.
class CameraTest : public ::testing::Test {
protected:
    CameraTest() : camera(Camera::main()) {
        camera.SetScreenSize(200, 100);
        camera.SetFieldOfView(90);
    }
    engine::World world;
    Camera& camera;
};

TEST_F(CameraTest, EveryWorldHasOneMainCameraWithDefaults) {
    EXPECT_EQ(&Camera::main(), &camera);
    engine::World other;
    Camera& second = Camera::main();
    EXPECT_NE(&second, &camera);
    EXPECT_EQ(second.Position(), (Vector3{0, 0, -10}));
    EXPECT_EQ(second.PixelWidth(), 1280);
    EXPECT_EQ(second.GetProjection(), engine::Projection::Perspective);
    EXPECT_THROW(second.SetScreenSize(0, 10), std::invalid_argument);
}

TEST_F(CameraTest, PerspectiveProjectsHandComputedPoints) {
    // Camera at (0, 0, -10) looking along +Z.
    const Case cases[] = {
        {{0, 0, 0}, {100, 50, 10}},    // the view's centre
        {{5, 2, 0}, {125, 60, 10}},    // x: (1 + 5/20) * 100, y: (1 + 2/10) * 50
        {{-20, -10, 0}, {0, 0, 10}},   // the bottom-left corner at depth 10
        {{2, 1, -9}, {200, 100, 1}},   // the top-right corner at depth 1
        {{10, 0, 10}, {125, 50, 20}},  // farther points move less
    };
    for (const auto& c : cases) {
        ExpectNear(camera.WorldToScreenPoint(c.world), c.screen);
        ExpectNear(camera.ScreenToWorldPoint(c.screen), c.world);
    }
}

TEST_F(CameraTest, OrthographicIgnoresDepthForPlacement) {
    camera.SetProjection(engine::Projection::Orthographic);
    camera.SetOrthographicSize(5);  // 10 high, 20 wide at any depth
    const Case cases[] = {
        {{5, -2.5f, 3}, {150, 25, 13}},
        {{5, -2.5f, 90}, {150, 25, 100}},
        {{-10, 5, -9}, {0, 100, 1}},
    };
    for (const auto& c : cases) {
        ExpectNear(camera.WorldToScreenPoint(c.world), c.screen);
        ExpectNear(camera.ScreenToWorldPoint(c.screen), c.world);
    }
}

TEST_F(CameraTest, MovedAndTurnedCameraProjectsInItsOwnFrame) {
    // Turned 90 degrees about Y, a camera's forward is world +X and its right is world -Z.
    camera.SetPosition({1, 2, 3});
    camera.SetRotation(engine::Quaternion::Euler({0, 90, 0}));
    const Case cases[] = {
        {{11, 2, 3}, {100, 50, 10}},
        {{11, 4, -2}, {125, 60, 10}},  // 5 to the right (-Z) and 2 up at depth 10
    };
    for (const auto& c : cases) {
        ExpectNear(camera.WorldToScreenPoint(c.world), c.screen);
        ExpectNear(camera.ScreenToWorldPoint(c.screen), c.world);
    }
    // Behind the camera the depth is negative.
    EXPECT_NEAR(camera.WorldToScreenPoint({-4, 2, 3}).z, -5, 1e-4);
}

}  // namespace
