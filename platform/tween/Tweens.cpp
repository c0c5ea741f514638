/*
 * Builds text, rotation, path, transform and sequence tweens and sets them running before handing
 * them back. The factories make a tweener from a getter and setter, or from a transform whose
 * address they pass on, and give it to Start, which adds it to the manager together with
 * CurrentFrame. The transform shortcuts first set the target and the other options, so the tween
 * is fully described when it joins the running list. The caller gets a pointer to the same tween
 * that the manager was given.
 */
#include "platform/tween/Tweens.h"

#include "platform/engine/World.h"

namespace tween {

// Gives the frame number that Start passes to the manager with a new tween. Without a current
// world it returns -1 and does not touch the null pointer.
long long Tweens::CurrentFrame() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->FrameCount() : -1;
}

std::shared_ptr<TextTweener> Tweens::To(Getter<std::string> getter, Setter<std::string> setter,
                                        std::string end, float duration) {
    return Start(std::make_shared<TextTweener>(std::move(getter), std::move(setter), std::move(end),
                                               duration));
}

std::shared_ptr<RotationTweener> Tweens::To(Getter<engine::Quaternion> getter,
                                            Setter<engine::Quaternion> setter,
                                            const engine::Vector3& endEuler, float duration,
                                            RotateMode mode) {
    return Start(std::make_shared<RotationTweener>(std::move(getter), std::move(setter), endEuler,
                                                   duration, mode));
}

// Takes no RotateMode, because a quaternion holds an orientation and not a number of turns: 720
// degrees about an axis and 0 degrees are the same orientation.
std::shared_ptr<RotationTweener> Tweens::To(Getter<engine::Quaternion> getter,
                                            Setter<engine::Quaternion> setter,
                                            const engine::Quaternion& end, float duration) {
    return Start(
        std::make_shared<RotationTweener>(std::move(getter), std::move(setter), end, duration));
}

std::shared_ptr<PathTweener> Tweens::Path(Getter<engine::Vector3> getter,
                                          Setter<engine::Vector3> setter,
                                          std::vector<engine::Vector3> points, float duration,
                                          PathType type, PathMode mode) {
    return Start(std::make_shared<PathTweener>(std::move(getter), std::move(setter),
                                               std::move(points), duration, type, mode));
}

SequencePtr Tweens::Sequence() {
    // The tween:: prefix is needed, since a plain Sequence here would name this member function
    // and hide the class. The sequence is started while it is still empty.
    return Start(std::make_shared<tween::Sequence>());
}

void TransformAccess::SetWorldPosition(engine::Transform& transform, engine::Vector3 v) {
    transform.SetPosition(v);
}

std::shared_ptr<TransformTweener> Tweens::LocalMove(engine::Transform& t, const engine::Vector3& to,
                                                    float duration, bool snapping) {
    auto tw = std::make_shared<TransformTweener>(
        TransformAccess{&t, TransformAccess::Property::LocalPosition}, to, duration);
    // Set before Start, so that the tween already carries its target when the manager receives it.
    tw->SetSnapping(snapping).SetTarget(t);
    return Start(std::move(tw));
}

std::shared_ptr<TransformTweener> Tweens::Move(engine::Transform& t, const engine::Vector3& to,
                                               float duration, bool snapping) {
    // Differs from LocalMove only in the property it selects, so `to` is read as a world position
    // and not as one relative to the parent.
    auto tw = std::make_shared<TransformTweener>(
        TransformAccess{&t, TransformAccess::Property::Position}, to, duration);
    tw->SetSnapping(snapping).SetTarget(t);
    return Start(std::move(tw));
}

std::shared_ptr<TransformTweener> Tweens::Scale(engine::Transform& t, const engine::Vector3& to,
                                                float duration) {
    auto tw = std::make_shared<TransformTweener>(
        TransformAccess{&t, TransformAccess::Property::LocalScale}, to, duration);
    tw->SetTarget(t);
    return Start(std::move(tw));
}

std::shared_ptr<RotationTweener> Tweens::LocalRotate(engine::Transform& t,
                                                     const engine::Vector3& euler, float duration,
                                                     RotateMode mode) {
    // The lambdas outlive this call and copy this plain pointer. They do not keep the transform
    // alive, so it has to exist for as long as the tween may call them.
    engine::Transform* p = &t;
    auto tw = std::make_shared<RotationTweener>(
        [p] { return p->LocalRotation(); },
        [p](const engine::Quaternion& q) { p->SetLocalRotation(q); }, euler, duration, mode);
    tw->SetTarget(t);
    return Start(std::move(tw));
}

std::shared_ptr<PathTweener> Tweens::Path(engine::Transform& t, std::vector<engine::Vector3> points,
                                          float duration, PathType type, PathMode mode) {
    engine::Transform* p = &t;
    auto tw = std::make_shared<PathTweener>([p] { return p->Position(); },
                                            [p](const engine::Vector3& v) { p->SetPosition(v); },
                                            std::move(points), duration, type, mode);
    // The path's own setter writes positions only, so turning needs this second one. It writes the
    // world rotation to match the world positions above; the getter and setter overload of Path
    // installs none.
    tw->SetLookSetter([p](const engine::Quaternion& q) { p->SetRotation(q); });
    tw->SetTarget(t);
    return Start(std::move(tw));
}

std::shared_ptr<PathTweener> Tweens::LocalPath(engine::Transform& t,
                                               std::vector<engine::Vector3> points, float duration,
                                               PathType type, PathMode mode) {
    engine::Transform* p = &t;
    auto tw =
        std::make_shared<PathTweener>([p] { return p->LocalPosition(); },
                                      [p](const engine::Vector3& v) { p->SetLocalPosition(v); },
                                      std::move(points), duration, type, mode);
    // Local rotation goes with local positions. Mixing the two spaces would turn the object
    // wrongly under a rotated parent.
    tw->SetLookSetter([p](const engine::Quaternion& q) { p->SetLocalRotation(q); });
    tw->SetTarget(t);
    return Start(std::move(tw));
}

}  // namespace tween
