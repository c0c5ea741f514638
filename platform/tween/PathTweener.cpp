/*
 * Turns the path into a table of sample points with the distance travelled at each, then looks
 * positions up by distance. Startup builds the table from the getter's position and the waypoints,
 * using Curve for each segment. Render eases the time into a fraction, asks PointAt for the
 * position, writes it, and derives the facing from two nearby points. PointAt gives a zero vector
 * until Startup has run.
 */
#include "platform/tween/PathTweener.h"

#include <algorithm>
#include <cmath>

namespace tween {

namespace {

// Each curved segment becomes this many straight chords, so the measured length is that of the
// chords.
constexpr int kSamplesPerSegment = 16;
constexpr float kDegrees = 57.29577951f;

// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents.
engine::Vector3 CatmullRom(const engine::Vector3& p0, const engine::Vector3& p1,
                           const engine::Vector3& p2, const engine::Vector3& p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 +
            (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
           0.5f;
}

}  // namespace

PathTweener::PathTweener(Getter<engine::Vector3> getter, Setter<engine::Vector3> setter,
                         std::vector<engine::Vector3> points, float duration, PathType type,
                         PathMode mode)
    : Tweener(duration),
      m_getter(std::move(getter)),
      m_setter(std::move(setter)),
      m_waypoints(std::move(points)),
      m_type(type),
      m_mode(mode) {
    SetEase(Ease::Linear);
}

PathTweener& PathTweener::SetLookSetter(Setter<engine::Quaternion> setter) {
    m_look = std::move(setter);
    return *this;
}

// Needs segment + 1 to be a valid index into m_points, which Startup's loop ensures.
engine::Vector3 PathTweener::Curve(std::size_t segment, float t) const {
    const std::size_t last = m_points.size() - 1;
    const engine::Vector3& p1 = m_points[segment];
    const engine::Vector3& p2 = m_points[segment + 1];
    if (m_type == PathType::Linear) return p1 + (p2 - p1) * t;
    // The ends are continued in a straight line, so the curve starts and ends on its points.
    const engine::Vector3 p0 = segment > 0 ? m_points[segment - 1] : p1 * 2 - p2;
    const engine::Vector3 p3 = segment + 2 <= last ? m_points[segment + 2] : p2 * 2 - p1;
    return CatmullRom(p0, p1, p2, p3, t);
}

void PathTweener::Startup() {
    const engine::Vector3 start = m_getter ? m_getter() : engine::Vector3{};
    m_points.clear();
    m_points.push_back(start);
    // Relative waypoints are offsets from the start, not from each other: start x = 1 with offsets
    // 2 and 3 gives 3 and 4.
    for (const engine::Vector3& p : m_waypoints) m_points.push_back(IsRelative() ? start + p : p);
    m_samples.clear();
    m_lengths.clear();
    m_samples.push_back(start);
    m_lengths.push_back(0);
    const int perSegment = m_type == PathType::Linear ? 1 : kSamplesPerSegment;
    for (std::size_t s = 0; s + 1 < m_points.size(); ++s) {
        // Starts at 1 because the segment's first point is already the last sample. Without
        // waypoints the table keeps one sample and a length of 0.
        for (int i = 1; i <= perSegment; ++i) {
            engine::Vector3 p = Curve(s, static_cast<float>(i) / static_cast<float>(perSegment));
            m_lengths.push_back(m_lengths.back() + engine::Vector3::Distance(m_samples.back(), p));
            m_samples.push_back(p);
        }
    }
    m_total = m_lengths.back();
}

engine::Vector3 PathTweener::PointAt(float fraction) const {
    if (m_samples.empty()) return {};
    if (m_samples.size() == 1 || m_total <= 0) return m_samples.back();
    const float d = std::clamp(fraction, 0.0f, 1.0f) * m_total;
    // Finds the first sample beyond d; as the first length is 0 and d is not negative, i is at
    // least 1. With lengths 0, 4, 10 and fraction 0.5, d is 5, i is 2 and t is 1/6.
    auto it = std::upper_bound(m_lengths.begin(), m_lengths.end(), d);
    if (it == m_lengths.end()) return m_samples.back();
    const auto i = static_cast<std::size_t>(it - m_lengths.begin());
    const float a = m_lengths[i - 1], b = m_lengths[i];
    const float t = b > a ? (d - a) / (b - a) : 0;
    return m_samples[i - 1] + (m_samples[i] - m_samples[i - 1]) * t;
}

void PathTweener::Render(double time, int cycle) {
    const float k = Evaluate(GetEase(), LinearProgress(time, cycle));
    // PointAt clamps, so an overshooting ease stops at the path's ends.
    engine::Vector3 p = PointAt(k);
    // Each finished cycle shifts the path by its start-to-end displacement; a closed path stays in
    // place.
    if (GetLoopType() == LoopType::Incremental && cycle > 0 && !m_samples.empty())
        p += (m_samples.back() - m_samples.front()) * static_cast<float>(cycle);
    if (IsSnapping()) p = {std::round(p.x), std::round(p.y), std::round(p.z)};
    if (m_setter) m_setter(p);
    if (!m_look || m_mode == PathMode::Ignore || m_total <= 0) return;
    // Face along the path: towards a point a little further on (a little back at the end).
    const float step = 0.001f;
    engine::Vector3 dir =
        k + step <= 1 ? PointAt(k + step) - PointAt(k) : PointAt(k) - PointAt(k - step);
    const bool backwards = GetLoopType() == LoopType::Yoyo && (cycle % 2) == 1;
    if (backwards) dir = -dir;
    // No direction, as when an overshooting ease clamps both points to one end: the rotation stays
    // as it was.
    if (dir.Magnitude() <= 0) return;
    engine::Vector3 euler;
    switch (m_mode) {
        case PathMode::TopDown2D:
            euler = {0, std::atan2(dir.x, dir.z) * kDegrees, 0};
            break;
        case PathMode::Sidescroller2D:
            euler = {0, 0, std::atan2(dir.y, dir.x) * kDegrees};
            break;
        default: {
            // Pitch is measured against the horizontal distance and negated: direction (0, 1, 1)
            // gives -45 degrees about x.
            const float flat = std::sqrt(dir.x * dir.x + dir.z * dir.z);
            euler = {-std::atan2(dir.y, flat) * kDegrees, std::atan2(dir.x, dir.z) * kDegrees, 0};
            break;
        }
    }
    m_look(engine::Quaternion::Euler(euler));
}

}  // namespace tween
