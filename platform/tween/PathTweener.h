#pragma once
// A tween that moves a position along a path through points: straight segments or a smooth
// Catmull-Rom curve, at constant speed along the path (the easing applies to the distance
// travelled). The path starts at the position the getter gives when the tween starts. With a
// rotation setter and a path mode other than Ignore, the object also turns to face along the
// path.

#include <vector>

#include "platform/tween/Tweener.h"

namespace tween {

class PathTweener final : public Tweener {
public:
    PathTweener(Getter<engine::Vector3> getter, Setter<engine::Vector3> setter,
                std::vector<engine::Vector3> points, float duration,
                PathType type = PathType::Linear, PathMode mode = PathMode::Full3D);
    // Where the orientation goes; without one the path mode has no effect.
    PathTweener& SetLookSetter(Setter<engine::Quaternion> setter);

    PathType Type() const { return m_type; }
    PathMode Mode() const { return m_mode; }
    // The path's length in world units, known once the tween has started.
    float Length() const { return m_total; }
    // The point at `fraction` (0 to 1) of the path's length, once started.
    engine::Vector3 PointAt(float fraction) const;

protected:
    void Startup() override;
    void Render(double time, int cycle) override;

private:
    engine::Vector3 Curve(std::size_t segment, float t) const;

    Getter<engine::Vector3> m_getter;
    Setter<engine::Vector3> m_setter;
    Setter<engine::Quaternion> m_look;
    std::vector<engine::Vector3> m_waypoints;
    PathType m_type;
    PathMode m_mode;
    std::vector<engine::Vector3> m_points;  // the start, then the waypoints
    std::vector<engine::Vector3> m_samples;
    std::vector<float> m_lengths;  // path length at each sample
    float m_total = 0;
};

}  // namespace tween
