#pragma once
// The UI helpers of the framework: roots and lookups over the scene hierarchy. Static; main
// thread only. The lookups tolerate none and answer none; they are defined inline below. The
// effect launchers and tween shortcuts are in UIUtilEffects.cpp.

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace Orvex {

class UIUtil {
public:
    // The transform of the scene object "UI Root" (cached; looked up again once destroyed), or
    // none when there is no such object.
    static engine::Transform* GetUIRoot();
    // The direct child "Gamepool" of the UI root, where pooled instances are parked (cached
    // until destroyed), or none.
    static engine::Transform* GetGamePool();
    // The first component whose type name is `component` (with or without its module) on the
    // child `name` of `target` (a "/"-separated path; empty: the target itself); none when the
    // target, the child or the component is missing.
    static engine::Component* GetComponent(engine::SceneObject* target, std::string_view component,
                                           std::string_view name);
    static engine::Component* GetComponent(engine::Transform* target, std::string_view component,
                                           std::string_view name);
    static engine::Component* GetComponent(engine::Component* target, std::string_view component,
                                           std::string_view name);

    // --- Effect launchers (UIUtilEffects.cpp): each takes the named effect component from the
    // object and starts it; Orvex::Error when the object is none or lacks the effect. An
    // `action` is called once when the effect's main tween completes, then released.
    static void SwitchPanel(engine::Transform* tran, int move_dir, bool visiable,
                            std::function<void()> action = {});
    static void WarnEffect(engine::Transform* tran);
    static void PowerEffect(engine::Transform* tran);
    static void ResEffect(engine::Transform* tran, std::function<void()> action, float end,
                          float duration);
    static void ButtonScale(engine::Transform* tran);
    static void ButtonScale(engine::Component* com);
    static void HpWord(engine::SceneObject* go, const std::string& value, const std::string& path);
    static void TurnTableEffect(engine::Transform* tran, float offset, float duration,
                                std::function<void()> action);
    static void DropEffect(engine::SceneObject* go, engine::Transform* target,
                           const std::string& path);
    // Tweens the local position to (x, y, 0) over `stay` seconds, linear, without snapping;
    // Orvex::Error for a missing transform.
    static void FightMove(engine::Transform* tran, float x, float y, float stay);
    // Nothing for none. Otherwise kills every tween of `tran` without completing it, then plays
    // (`enabled`) or ends its TweenScaleEffect, then its TweenPositionEffect, where present; the
    // second form first writes `duration` into each present effect.
    static void TweenPlay(engine::Transform* tran, bool enabled);
    static void TweenPlay(engine::Transform* tran, float duration, bool enabled);
};

namespace uiutil_detail {

inline engine::Handle<engine::SceneObject> g_root;
inline engine::Handle<engine::Transform> g_pool;

inline bool TypeMatches(const engine::Component& c, std::string_view wanted) {
    std::string_view type = c.TypeName();
    if (type == wanted) return true;
    auto dot = wanted.rfind('.');
    return dot != std::string_view::npos && wanted.substr(dot + 1) == type;
}

}  // namespace uiutil_detail

inline engine::Transform* UIUtil::GetUIRoot() {
    if (!uiutil_detail::g_root)
        uiutil_detail::g_root =
            engine::Handle<engine::SceneObject>(engine::SceneObject::Find("UI Root"));
    return uiutil_detail::g_root ? &uiutil_detail::g_root->GetTransform() : nullptr;
}

inline engine::Transform* UIUtil::GetGamePool() {
    if (!uiutil_detail::g_pool) {
        engine::Transform* root = GetUIRoot();
        engine::Transform* found = nullptr;
        if (root) {
            for (engine::Transform* child : root->Children())
                if (child->GetSceneObject().Name() == "Gamepool") {
                    found = child;
                    break;
                }
        }
        uiutil_detail::g_pool = engine::Handle<engine::Transform>(found);
    }
    return uiutil_detail::g_pool.Get();
}

inline engine::Component* UIUtil::GetComponent(engine::Transform* target,
                                               std::string_view component, std::string_view name) {
    if (!target) return nullptr;
    engine::Transform* child = name.empty() ? target : target->Find(name);
    if (!child) return nullptr;
    for (const auto& c : child->GetSceneObject().Components())
        if (c->IsAlive() && uiutil_detail::TypeMatches(*c, component)) return c.get();
    return nullptr;
}

inline engine::Component* UIUtil::GetComponent(engine::SceneObject* target,
                                               std::string_view component, std::string_view name) {
    return GetComponent(target ? &target->GetTransform() : nullptr, component, name);
}

inline engine::Component* UIUtil::GetComponent(engine::Component* target,
                                               std::string_view component, std::string_view name) {
    return GetComponent(target ? &target->GetTransform() : nullptr, component, name);
}

}  // namespace Orvex
