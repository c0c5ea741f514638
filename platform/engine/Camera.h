#pragma once
// The main camera of the current world: where the view is, which way it looks, how it projects
// and how large the screen is, plus the pointer's last screen position. Every world has one,
// made with the defaults below the first time Camera::main() is read.
//
// Conventions: the camera looks along its local +Z with +Y up (left-handed, as the transforms
// are); screen coordinates are pixels from the bottom-left corner, and a screen point's z is
// the distance in front of the camera along its view direction.

#include "platform/engine/Math.h"

namespace engine {

enum class Projection { Perspective, Orthographic };

class Camera {
public:
    // The current world's main camera (see World::Current); the reference stays valid while
    // that world lives. Main thread.
    static Camera& main();

    const Vector3& Position() const { return m_position; }
    void SetPosition(const Vector3& p) { m_position = p; }
    const Quaternion& Rotation() const { return m_rotation; }
    void SetRotation(const Quaternion& q) { m_rotation = q; }

    Projection GetProjection() const { return m_projection; }
    void SetProjection(Projection p) { m_projection = p; }
    // Vertical field of view in degrees (perspective).
    float FieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
    // Half the view's height in world units (orthographic).
    float OrthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float size) { m_orthographicSize = size; }

    int PixelWidth() const { return m_pixelWidth; }
    int PixelHeight() const { return m_pixelHeight; }
    // Throws std::invalid_argument unless both are positive.
    void SetScreenSize(int width, int height);
    float Aspect() const {
        return static_cast<float>(m_pixelWidth) / static_cast<float>(m_pixelHeight);
    }

    // The pointer's position in screen pixels as the runner (or a test) last reported it.
    const Vector2& PointerPosition() const { return m_pointer; }
    void SetPointerPosition(const Vector2& p) { m_pointer = p; }

    // A world point in screen coordinates (x, y pixels; z its depth in front of the camera).
    // A perspective point in the camera's own plane (depth 0) has no screen position: its x and
    // y come out infinite or NaN.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // The inverse: a screen point (x, y pixels, z depth) in world coordinates.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;

private:
    Vector3 m_position{0, 0, -10};
    Quaternion m_rotation = Quaternion::Identity();
    Projection m_projection = Projection::Perspective;
    float m_fieldOfView = 60;
    float m_orthographicSize = 5;
    int m_pixelWidth = 1280;
    int m_pixelHeight = 720;
    Vector2 m_pointer;
};

}  // namespace engine
