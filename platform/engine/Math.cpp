/*
 * Converts between Euler angles, axis-angle pairs and quaternions, rotates vectors and rounds
 * numbers. Euler multiplies three AngleAxis turns and EulerAngles reads the angles back out of
 * that product, so a change of order or sign in one must be made in the other.
 */
#include "platform/engine/Math.h"

#include <numbers>

namespace engine {

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

// fmod keeps the sign, so -90 needs the added turn to become 270. Results within 1e-4 of 360
// become 0, so -0.00001 does not come back as 360.
float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f - 1e-4f) r = 0;
    return r;
}
}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    float len = axis.Magnitude();
    if (len == 0) return Identity();
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half) / len;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(const Vector3& d) {
    // Applied to a vector: Z, then X, then Y.
    return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}

// Gives q * v * inverse(q) without building the products; this holds for unit quaternions only.
Vector3 Quaternion::operator*(const Vector3& v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of Euler() for the Y-X-Z composition.
    float sinX = 2.0f * (w * x - y * z);
    // Rounding can push the sine just past 1, where asin would return NaN.
    sinX = std::fmax(-1.0f, std::fmin(1.0f, sinX));
    float ex, ey, ez;
    // Near X = 90 or -90 the Y and Z turns share one axis and only their combination is defined,
    // so all of it goes to Y: Euler angles (90, 30, 10) read back as (90, 20, 0).
    if (std::fabs(sinX) > 0.9999f) {
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
        ey = -ey;
        ez = 0;
    } else {
        ex = std::asin(sinX) * kRadToDeg;
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
    }
    return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

double RoundHalfToEven(double value) {
    if (!std::isfinite(value)) return value;
    const double below = std::floor(value);
    // Exact: a double with a fraction is below 2^52, so below and value lie within one unit.
    const double fraction = value - below;
    if (fraction > 0.5) return below + 1;
    if (fraction < 0.5) return below;
    // 3.5 has 3 below it, which is odd, so it gives 4; -2.5 has -3 below it and gives -2.
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

}  // namespace engine
