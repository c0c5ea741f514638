// The effects that move their object to a place given when they are played: rising numbers,
// sliding panels, the wheel, damage numbers and items flying to a target.

#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Label.h"
#include "src/assets/GResources.h"
#include "src/core/Error.h"
#include "src/ui/Effects.h"

using tween::Tweens;

namespace {

// The completion of an effect's main tween: the action once, then let go of it (the tween
// releases its callbacks once it has ended, and with them the action).
tween::Callback Once(EffectAction action) {
    if (!action) return {};
    return [action = std::move(action)] { action(); };
}

void Recycle(const std::string& path, const engine::Handle<engine::SceneObject>& object) {
    if (object) Orvex::GResources::RecycleAsset(path, object.Get(), true, 0);
}

engine::Transform* Below(engine::Transform& own, const std::string& path) {
    return path.empty() ? &own : own.Find(path);
}

}  // namespace

void ResEffect::PlayTween(EffectAction action, float end, float duration) {
    endPos.y = end;
    engine::Transform& t = GetTransform();
    Tweens::Kill(&t);
    auto tw = Tweens::LocalMove(t, endPos, duration, false);
    tw->SetEase(ease);
    if (action) tw->OnComplete(Once(std::move(action)));
}

void SwitchPanelEffect::PlayTween(EffectAction action) {
    engine::Transform& t = GetTransform();
    startPos = t.LocalPosition();
    endPos = {0, 0, 0};
    if (move_dir == -1) {
        if (!visiable)
            endPos.x = -end_x;  // out to the left
        else if (startPos.x <= 0)
            t.SetLocalPosition({end_x, 0, 0});  // in from the right
    } else if (move_dir == 1) {
        if (!visiable)
            endPos.x = end_x;  // out to the right
        else if (startPos.x >= 0)
            t.SetLocalPosition({-end_x, 0, 0});  // in from the left
    }
    startPos = t.LocalPosition();
    // Only the sideways distance counts: a full slide of end_x takes `strength` seconds.
    const float duration = std::fabs(endPos.x - startPos.x) / end_x * strength;
    auto tw = Tweens::LocalMove(t, endPos, duration, false);
    tw->SetEase(ease);
    if (action) tw->OnComplete(Once(std::move(action)));
}

void TurnTableEffect::PlayTween(EffectAction action, float offset, float duration) {
    engine::Transform& t = GetTransform();
    Tweens::Kill(&t);
    const engine::Vector3 target{0, 0, t.LocalEulerAngles().z - offset};
    // The short way to the target angle: whole turns in `offset` are lost.
    auto tw = Tweens::LocalRotate(t, target, duration, tween::RotateMode::Fast);
    tw->SetEase(ease);
    if (action) tw->OnComplete(Once(std::move(action)));
}

void HpWord::PlayTween(const std::string& value, const std::string& path) {
    engine::Transform& t = GetTransform();
    if (!hp) {
        engine::Transform* holder = Below(t, hpPath);
        if (holder)
            hp = engine::Handle<ui::Label>(holder->GetSceneObject().GetComponent<ui::Label>());
    }
    if (!hp) throw Orvex::Error("HpWord has no hp label");
    hp->SetText(value);
    t.SetLocalScale({0, 0, 0});
    Tweens::Scale(t, {1, 1, 1}, duration1)->SetEase(ease);
    engine::Handle<engine::SceneObject> self(&GetSceneObject());
    Tweens::Scale(t, {0, 0, 0}, duration2)
        ->SetEase(ease)
        .SetDelay(duration3)
        .OnComplete([self, path] { Recycle(path, self); });
}

void DropEffect::SetChilds(const std::vector<engine::Transform*>& transforms) {
    childs.clear();
    vectors.clear();
    childPaths.clear();
    for (engine::Transform* c : transforms) {
        childs.emplace_back(c);
        vectors.push_back(c ? c->LocalPosition() : engine::Vector3{});
    }
    m_resolved = true;
}

void DropEffect::Resolve() {
    if (m_resolved) return;
    m_resolved = true;
    for (const std::string& p : childPaths) {
        engine::Transform* c = GetTransform().Find(p);
        if (!c) throw Orvex::Error("DropEffect has no child \"" + p + "\"");
        childs.emplace_back(c);
        vectors.push_back(c->LocalPosition());
    }
}

bool DropEffect::GetChildActive() const {
    for (const auto& c : childs)
        if (c && c->GetSceneObject().ActiveSelf()) return false;
    return true;
}

void DropEffect::PlayTween(engine::Transform& target, const std::string& path) {
    Resolve();
    if (vectors.size() != childs.size())
        throw Orvex::Error("DropEffect's children changed since it was created");
    for (std::size_t i = 0; i < childs.size(); ++i) {
        engine::Transform* c = childs[i].Get();
        if (!c) continue;
        c->GetSceneObject().SetActive(true);
        c->SetLocalPosition(vectors[i]);
    }
    const engine::Vector3 point{target.Position().x, target.Position().y, 0};
    engine::Handle<DropEffect> self(this);
    for (auto& handle : childs) {
        engine::Transform* c = handle.Get();
        if (!c) continue;
        const float duration = engine::Vector3::Distance(c->Position(), point) / speed;
        engine::Handle<engine::Transform> child(c);
        Tweens::Move(*c, point, duration, false)->SetEase(ease).OnComplete([self, child, path] {
            if (child) child->GetSceneObject().SetActive(false);
            if (self && self->GetChildActive()) Recycle(path, &self->GetSceneObject());
        });
    }
}
