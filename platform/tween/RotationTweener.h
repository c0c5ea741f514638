#pragma once
// Tweens of a rotation reached through a getter and a setter (a transform's local rotation, or
// any quaternion). The end value is given as Euler angles in degrees and reached as the rotate
// mode says.

#include "platform/tween/Tweener.h"

namespace tween {

class RotationTweener final : public Tweener {
public:
    RotationTweener(Getter<engine::Quaternion> getter, Setter<engine::Quaternion> setter,
                    const engine::Vector3& endEuler, float duration, RotateMode mode);
    // Ends on the quaternion `end` the shortest way.
    RotationTweener(Getter<engine::Quaternion> getter, Setter<engine::Quaternion> setter,
                    const engine::Quaternion& end, float duration);
    RotateMode Mode() const { return m_mode; }

protected:
    void Startup() override;
    void Render(double time, int cycle) override;

private:
    Getter<engine::Quaternion> m_getter;
    Setter<engine::Quaternion> m_setter;
    engine::Vector3 m_endEuler;
    engine::Quaternion m_endQuat;
    bool m_endIsQuat = false;
    RotateMode m_mode;
    engine::Quaternion m_start, m_end;
    engine::Vector3 m_startEuler, m_change;
};

// Spherical interpolation the short way between two unit quaternions.
engine::Quaternion Slerp(const engine::Quaternion& a, const engine::Quaternion& b, float t);

}  // namespace tween
