#pragma once
// The library's front: making tweens of any value through a getter and a setter, sequences and
// paths; shortcuts for transforms (those for widgets are in platform/tween/ui); and the
// operations on every tween of a target.
// Every tween made here joins the current world's running list at once and starts counting its
// time from the current frame. Shortcuts take the transform as the tween's target, so
// Tweens::Kill(&transform) stops them. Main thread only; without a current world these throw
// std::logic_error.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Transform.h"
#include "platform/tween/PathTweener.h"
#include "platform/tween/RotationTweener.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweener.h"

namespace tween {

class Tweens {
public:
    static TweenManager& Manager() { return TweenManager::Current(); }

    template <class T>
    static std::shared_ptr<ValueTweener<T>> To(Getter<T> getter, Setter<T> setter, const T& end,
                                               float duration) {
        return Start(std::make_shared<ValueTweener<T>>(
            FunctionAccess<T>{std::move(getter), std::move(setter)}, end, duration));
    }
    static std::shared_ptr<TextTweener> To(Getter<std::string> getter, Setter<std::string> setter,
                                           std::string end, float duration);
    static std::shared_ptr<RotationTweener> To(Getter<engine::Quaternion> getter,
                                               Setter<engine::Quaternion> setter,
                                               const engine::Vector3& endEuler, float duration,
                                               RotateMode mode = RotateMode::Fast);
    static std::shared_ptr<RotationTweener> To(Getter<engine::Quaternion> getter,
                                               Setter<engine::Quaternion> setter,
                                               const engine::Quaternion& end, float duration);
    static std::shared_ptr<PathTweener> Path(Getter<engine::Vector3> getter,
                                             Setter<engine::Vector3> setter,
                                             std::vector<engine::Vector3> points, float duration,
                                             PathType type = PathType::Linear,
                                             PathMode mode = PathMode::Full3D);
    static SequencePtr Sequence();

    // --- Shortcuts; the target is the transform.
    static std::shared_ptr<TransformTweener> LocalMove(engine::Transform& t,
                                                       const engine::Vector3& to, float duration,
                                                       bool snapping = false);
    static std::shared_ptr<TransformTweener> Move(engine::Transform& t, const engine::Vector3& to,
                                                  float duration, bool snapping = false);
    static std::shared_ptr<TransformTweener> Scale(engine::Transform& t, const engine::Vector3& to,
                                                   float duration);
    static std::shared_ptr<RotationTweener> LocalRotate(engine::Transform& t,
                                                        const engine::Vector3& euler,
                                                        float duration,
                                                        RotateMode mode = RotateMode::Fast);
    // Along `points` in world (Path) or local (LocalPath) space; with a path mode other than
    // Ignore the transform turns to face along the path.
    static std::shared_ptr<PathTweener> Path(engine::Transform& t,
                                             std::vector<engine::Vector3> points, float duration,
                                             PathType type = PathType::Linear,
                                             PathMode mode = PathMode::Ignore);
    static std::shared_ptr<PathTweener> LocalPath(engine::Transform& t,
                                                  std::vector<engine::Vector3> points,
                                                  float duration, PathType type = PathType::Linear,
                                                  PathMode mode = PathMode::Ignore);

    // --- Every tween of a target; each returns how many it affected. Kill with `complete`
    // jumps each to its end and calls its completion once.
    static int Kill(const void* target, bool complete = false) {
        return Manager().Kill(target, complete);
    }
    static int Complete(const void* target) { return Manager().Complete(target); }
    static int Pause(const void* target) { return Manager().Pause(target); }
    static int Play(const void* target) { return Manager().Play(target); }
    static int Restart(const void* target) { return Manager().Restart(target); }
    static int PlayingCount(const void* target) { return Manager().PlayingCount(target); }
    static bool IsTweening(const void* target) { return Manager().IsTweening(target); }
    static int TotalPlaying() { return Manager().TotalPlaying(); }
    static int KillAll(bool complete = false) { return Manager().KillAll(complete); }

    template <class P>
    static std::shared_ptr<P> Start(std::shared_ptr<P> tween) {
        Manager().Add(tween, CurrentFrame());
        return tween;
    }

private:
    static long long CurrentFrame();
};

}  // namespace tween
