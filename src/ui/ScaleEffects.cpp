// The effects that scale or place their object from fixed settings: the press pulse, the
// window pop-in, the banners and the looping animations.

#include "platform/engine/SceneObject.h"
#include "platform/tween/Tweens.h"
#include "src/ui/Effects.h"

using tween::Tweens;

void ButtonScaleEffect::PlayTween() {
    engine::Transform& t = GetTransform();
    // A second press starts the pulse over from `start`, so the button never stays enlarged.
    Tweens::Kill(&t);
    t.SetLocalScale(start);
    Tweens::Scale(t, end, duration)->SetEase(ease).SetLoops(2, tween::LoopType::Yoyo);
}

void WindowScaleEffect::PlayTween() {
    engine::Transform& t = GetTransform();
    t.SetLocalScale({0.2f, 0.2f, 0.2f});
    Tweens::Scale(t, center, duration1)->SetEase(ease);
    Tweens::Scale(t, end, duration2)->SetEase(ease).SetDelay(duration1);
}

void BannerEffect::PlayTween() {
    engine::Transform& t = GetTransform();
    GetSceneObject().SetActive(true);
    Tweens::Kill(&t);
    if (m_scale) {
        t.SetLocalScale(start);
        Tweens::Scale(t, end, duration)->SetEase(ease);
    } else {
        t.SetLocalPosition(start);
        Tweens::LocalMove(t, end, duration)->SetEase(ease);
    }
    // The hide time is `stay` after the start, whatever the length of the main tween.
    auto hide = m_scale ? Tweens::Scale(t, end, 0) : Tweens::LocalMove(t, end, 0);
    engine::Handle<engine::SceneObject> self(&GetSceneObject());
    hide->SetDelay(stay).OnComplete([self] {
        if (self) self->SetActive(false);
    });
}

void LoopingEffect::PlayTween() {
    engine::Transform& t = GetTransform();
    if (m_scale) {
        t.SetLocalScale(start);
        Tweens::Scale(t, end, duration)->SetEase(ease).SetLoops(loop, type).SetDelay(delay);
    } else {
        t.SetLocalPosition(start);
        Tweens::LocalMove(t, end, duration, false)
            ->SetEase(ease)
            .SetLoops(loop, type)
            .SetDelay(delay);
    }
}

void LoopingEffect::EndTween() {
    if (m_scale)
        GetTransform().SetLocalScale(start);
    else
        GetTransform().SetLocalPosition(start);
}
