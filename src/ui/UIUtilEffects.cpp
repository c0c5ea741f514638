// UIUtil's effect launchers and its two tween shortcuts.

#include "platform/engine/SceneObject.h"
#include "platform/tween/Tweens.h"
#include "src/core/Error.h"
#include "src/ui/Effects.h"
#include "src/ui/UIUtil.h"

namespace Orvex {

namespace {

// Returns a reference, so a launcher can use the result without a check. The error text tells the
// two failures apart: "the object has no WarnEffect" when the component is missing, "no object for
// WarnEffect" when there was no object at all.
template <class E>
E& EffectOn(engine::SceneObject* go, const char* name) {
    E* e = go ? go->GetComponent<E>() : nullptr;
    if (!e) throw Error(std::string(go ? "the object has no " : "no object for ") + name);
    return *e;
}

template <class E>
E& EffectOn(engine::Transform* tran, const char* name) {
    // A null transform is passed on as a null object, so both overloads raise the same error.
    return EffectOn<E>(tran ? &tran->GetSceneObject() : nullptr, name);
}

}  // namespace

void UIUtil::SwitchPanel(engine::Transform* tran, int move_dir, bool visiable,
                         std::function<void()> action) {
    auto& e = EffectOn<::SwitchPanelEffect>(tran, "SwitchPanelEffect");
    // PlayTween receives just the action, so the direction and the visibility have to be in the
    // fields before it is called.
    e.move_dir = move_dir;
    e.visiable = visiable;
    e.PlayTween(std::move(action));
}

void UIUtil::WarnEffect(engine::Transform* tran) {
    // The leading :: is needed: inside UIUtil the plain name means this static function and hides
    // the component class of the same name.
    EffectOn<::WarnEffect>(tran, "WarnEffect").PlayTween();
}

void UIUtil::PowerEffect(engine::Transform* tran) {
    EffectOn<::PowerEffect>(tran, "PowerEffect").PlayTween();
}

void UIUtil::ResEffect(engine::Transform* tran, std::function<void()> action, float end,
                       float duration) {
    EffectOn<::ResEffect>(tran, "ResEffect").PlayTween(std::move(action), end, duration);
}

void UIUtil::ButtonScale(engine::Transform* tran) {
    EffectOn<::ButtonScaleEffect>(tran, "ButtonScaleEffect").PlayTween();
}

void UIUtil::ButtonScale(engine::Component* com) {
    EffectOn<::ButtonScaleEffect>(com ? &com->GetSceneObject() : nullptr, "ButtonScaleEffect")
        .PlayTween();
}

void UIUtil::HpWord(engine::SceneObject* go, const std::string& value, const std::string& path) {
    EffectOn<::HpWord>(go, "HpWord").PlayTween(value, path);
}

void UIUtil::TurnTableEffect(engine::Transform* tran, float offset, float duration,
                             std::function<void()> action) {
    // The effect takes the action first.
    EffectOn<::TurnTableEffect>(tran, "TurnTableEffect")
        .PlayTween(std::move(action), offset, duration);
}

void UIUtil::DropEffect(engine::SceneObject* go, engine::Transform* target,
                        const std::string& path) {
    // The effect is looked up before the target is checked, so with both missing the error names
    // the effect.
    auto& e = EffectOn<::DropEffect>(go, "DropEffect");
    if (!target) throw Error("DropEffect needs a target");
    e.PlayTween(*target, path);
}

void UIUtil::FightMove(engine::Transform* tran, float x, float y, float stay) {
    if (!tran) throw Error("FightMove needs a transform");
    // The z goal is 0, so an object at another depth is brought to 0 over the same time.
    tween::Tweens::LocalMove(*tran, {x, y, 0}, stay, false)->SetEase(tween::Ease::Linear);
}

void UIUtil::TweenPlay(engine::Transform* tran, bool enabled) {
    if (!tran) return;
    // The kill has to come before the effects run: placed later it would cancel the tweens just
    // started, and without it a running tween could overwrite what EndTween sets.
    tween::Tweens::Kill(tran);
    engine::SceneObject& go = tran->GetSceneObject();
    // Scale first, then position, when both are there.
    if (auto* scale = go.GetComponent<TweenScaleEffect>())
        enabled ? scale->PlayTween() : scale->EndTween();
    if (auto* position = go.GetComponent<TweenPositionEffect>())
        enabled ? position->PlayTween() : position->EndTween();
}

void UIUtil::TweenPlay(engine::Transform* tran, float duration, bool enabled) {
    if (!tran) return;
    engine::SceneObject& go = tran->GetSceneObject();
    // The durations are written before the other overload starts the effects. They are also stored
    // when `enabled` is false: TweenPlay(tran, 0.5f, false) ends the effects and leaves 0.5 in
    // their fields for a later play.
    if (auto* scale = go.GetComponent<TweenScaleEffect>()) scale->duration = duration;
    if (auto* position = go.GetComponent<TweenPositionEffect>()) position->duration = duration;
    TweenPlay(tran, enabled);
}

}  // namespace Orvex
