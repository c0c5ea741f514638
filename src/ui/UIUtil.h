#pragma once
// The UI helpers of the framework: roots and lookups over the scene hierarchy. Static; main
// thread only. Every function tolerates none and answers none. Defined inline: src/ui builds
// no library of its own yet.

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
