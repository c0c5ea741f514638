/*
 * Converts points through the main camera and does small vector arithmetic for moving, measuring
 * and comparing directions. The functions keep no state of their own, and the camera ones look up
 * the main camera on each call.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/Camera.h"
#include "platform/engine/Transform.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace Orvex {

engine::Vector3 Util::WorldToScreenPoint(const engine::Vector3& pos) {
    return engine::Camera::main().WorldToScreenPoint(pos);
}

engine::Vector3 Util::ScreenToWorldPoint(const engine::Vector3& pos) {
    return engine::Camera::main().ScreenToWorldPoint(pos);
}

engine::Vector3 Util::MousePosToWorldPoint() {
    const engine::Camera& camera = engine::Camera::main();
    const engine::Vector2 p = camera.PointerPosition();
    return camera.ScreenToWorldPoint({p.x, p.y, 0});
}

float Util::Distance(const engine::Vector3& start, const engine::Vector3& end) {
    return engine::Vector3::Distance(start, end);
}

void Util::Translate(engine::Transform* tran, const engine::Vector3& vec, float speed) {
    if (!tran) throw Error("Translate: the transform is nil");
    tran->SetPosition(tran->Position() + vec * speed);
}

float Util::GetAngle(const engine::Vector3& from, const engine::Vector3& to) {
    const double a2 = engine::Vector3::Dot(from, from), b2 = engine::Vector3::Dot(to, to);
    const double denominator = std::sqrt(a2 * b2);
    // A zero-length vector has no direction and would make the division below 0 / 0.
    if (denominator < 1e-15) return 0;
    // Rounding can push the quotient just past 1 for parallel vectors, where acos gives NaN.
    // (1,0,0) and (0,2,0) give 0 / sqrt(1 * 4) = 0, hence 90 degrees.
    const double cosine = std::clamp(engine::Vector3::Dot(from, to) / denominator, -1.0, 1.0);
    return static_cast<float>(std::acos(cosine) * 180.0 / std::numbers::pi);
}

}  // namespace Orvex
