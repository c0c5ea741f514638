/*
 * Interpolates a rotation in one of two ways, chosen by the kind of end value and the mode.
 * Startup reads the start rotation and fills either m_end, a quaternion that Render reaches
 * through Slerp, or m_change, an Euler change that Render scales by the eased progress. Scaling
 * angles keeps turns beyond 360 degrees, which a quaternion end cannot express. The test in Render
 * must match the cases in Startup, or it would read a value that was not set.
 */
#include "platform/tween/RotationTweener.h"

#include <cmath>

namespace tween {

engine::Quaternion Slerp(const engine::Quaternion& a, const engine::Quaternion& bIn, float t) {
    engine::Quaternion b = bIn;
    float cosTheta = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negation are the same rotation; flipping one makes the blend take the
    // shorter arc.
    if (cosTheta < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    float wa, wb;
    // Nearly equal rotations make sin(theta) approach 0, so plain linear weights replace the
    // division. Otherwise, with cosTheta 0.5 and t 0.5, theta is 60 degrees and both weights are
    // about 0.577.
    if (cosTheta > 0.9995f) {
        wa = 1 - t;
        wb = t;
    } else {
        const float theta = std::acos(cosTheta);
        const float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    engine::Quaternion r{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z,
                         wa * a.w + wb * b.w};
    // Linear weights shorten the result, so it is scaled back to unit length.
    const float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    if (n > 0) r = {r.x / n, r.y / n, r.z / n, r.w / n};
    return r;
}

RotationTweener::RotationTweener(Getter<engine::Quaternion> getter,
                                 Setter<engine::Quaternion> setter, const engine::Vector3& endEuler,
                                 float duration, RotateMode mode)
    : Tweener(duration),
      m_getter(std::move(getter)),
      m_setter(std::move(setter)),
      m_endEuler(endEuler),
      m_mode(mode) {}

RotationTweener::RotationTweener(Getter<engine::Quaternion> getter,
                                 Setter<engine::Quaternion> setter, const engine::Quaternion& end,
                                 float duration)
    : Tweener(duration),
      m_getter(std::move(getter)),
      m_setter(std::move(setter)),
      m_endQuat(end),
      m_endIsQuat(true),
      m_mode(RotateMode::Fast) {}

void RotationTweener::Startup() {
    m_start = m_getter ? m_getter() : engine::Quaternion::Identity();
    m_startEuler = m_start.EulerAngles();
    if (m_endIsQuat) {
        m_end = IsRelative() ? m_start * m_endQuat : m_endQuat;
        return;
    }
    switch (m_mode) {
        case RotateMode::Fast:
            // Relative adds the angles component by component rather than composing the two
            // rotations.
            m_end = IsRelative() ? engine::Quaternion::Euler(m_startEuler + m_endEuler)
                                 : engine::Quaternion::Euler(m_endEuler);
            break;
        case RotateMode::FastBeyond360:
            // From 0 to 720 degrees the change is 720, two full turns.
            m_change = IsRelative() ? m_endEuler : m_endEuler - m_startEuler;
            break;
        case RotateMode::WorldAxisAdd:
        case RotateMode::LocalAxisAdd:
            // These modes add the angles whether or not the tween is relative.
            m_change = m_endEuler;
            break;
    }
}

void RotationTweener::Render(double time, int cycle) {
    float k = Evaluate(GetEase(), LinearProgress(time, cycle));
    const bool incremental = GetLoopType() == LoopType::Incremental;
    engine::Quaternion q;
    if (m_endIsQuat || m_mode == RotateMode::Fast) {
        q = Slerp(m_start, m_end, k);
        // Each cycle adds the whole turn from start to end once more.
        if (incremental && cycle > 0) {
            engine::Quaternion step = m_end * m_start.Inverse();
            // Rounding can push w above 1, where acos gives NaN. Taking its absolute value, with
            // the sign carried into the axis below, selects the shorter turn, as Slerp does. A 90
            // degree step has a half angle of 45, so cycle 2 adds 180 degrees.
            const float w = std::fmin(1.0f, std::fabs(step.w));
            const float half = std::acos(w);
            const float s = std::sin(half);
            if (s > 1e-6f) {
                const float sign = step.w < 0 ? -1.0f : 1.0f;
                const engine::Vector3 axis{sign * step.x / s, sign * step.y / s, sign * step.z / s};
                const float degrees = 2 * half * 57.29577951f * static_cast<float>(cycle);
                q = engine::Quaternion::AngleAxis(degrees, axis) * q;
            }
        }
    } else {
        // Half way through cycle 2, a linear ease gives 2.5 times the change.
        if (incremental) k += static_cast<float>(cycle);
        const engine::Vector3 add = m_change * k;
        switch (m_mode) {
            case RotateMode::FastBeyond360:
                q = engine::Quaternion::Euler(m_startEuler + add);
                break;
            case RotateMode::WorldAxisAdd:
                // Multiplying on the left turns about the outer axes; on the right, as below,
                // about the object's own.
                q = engine::Quaternion::Euler(add) * m_start;
                break;
            default:
                q = m_start * engine::Quaternion::Euler(add);
                break;
        }
    }
    if (m_setter) m_setter(q);
}

}  // namespace tween
