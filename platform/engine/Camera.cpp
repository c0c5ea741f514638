/*
 * Converts points between world space and screen pixels. Both directions share HalfExtents, which
 * gives the size of the view at a depth, so a change to one must be mirrored in the other.
 */
#include "platform/engine/Camera.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "platform/engine/World.h"

namespace engine {

namespace {

// Half extents of the view at depth `depth`, in world units.
void HalfExtents(const Camera& c, double depth, double& halfWidth, double& halfHeight) {
    if (c.GetProjection() == Projection::Perspective) {
        // Dividing by 360 halves the angle and converts it to radians: 60 degrees at depth 10
        // gives 10 * tan(30°), about 5.77.
        halfHeight = depth * std::tan(c.FieldOfView() * std::numbers::pi / 360.0);
    } else {
        halfHeight = c.OrthographicSize();
    }
    halfWidth = halfHeight * c.PixelWidth() / c.PixelHeight();
}

}  // namespace

Camera& Camera::main() {
    World& world = World::Current();
    if (!world.mainCamera) world.mainCamera = std::make_shared<Camera>();
    return *world.mainCamera;
}

void Camera::SetScreenSize(int width, int height) {
    // The height is a divisor in HalfExtents, and both sizes are divisors in ScreenToWorldPoint.
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("Camera screen size must be positive");
    m_pixelWidth = width;
    m_pixelHeight = height;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 local = m_rotation.Inverse() * (world - m_position);
    double hw = 0, hh = 0;
    HalfExtents(*this, local.z, hw, hh);
    // The view spans -1 to 1, so its centre lands on half the pixel width. Depth is returned as z,
    // which ScreenToWorldPoint needs to undo this.
    const double ndcX = local.x / hw, ndcY = local.y / hh;
    return {static_cast<float>((ndcX + 1) * 0.5 * m_pixelWidth),
            static_cast<float>((ndcY + 1) * 0.5 * m_pixelHeight), local.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    double hw = 0, hh = 0;
    HalfExtents(*this, screen.z, hw, hh);
    const double ndcX = 2.0 * screen.x / m_pixelWidth - 1,
                 ndcY = 2.0 * screen.y / m_pixelHeight - 1;
    const Vector3 local{static_cast<float>(ndcX * hw), static_cast<float>(ndcY * hh), screen.z};
    return m_position + m_rotation * local;
}

}  // namespace engine
