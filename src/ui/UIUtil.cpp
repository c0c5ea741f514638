// Roots, lookups and transforms of UIUtil.

#include "src/ui/UIUtil.h"

#include "platform/engine/Log.h"
#include "src/assets/GResources.h"
#include "src/core/Error.h"

namespace Orvex {

engine::Vector3 UIUtil::s_vec3Value{0, 0, 0};
engine::Color UIUtil::s_col3Value{1, 0.92156863f, 0.015686275f, 1};

namespace {

// Both caches are handles, which test false once their object is destroyed; a raw pointer would
// dangle and the lookup would never run again.
engine::Handle<engine::SceneObject> g_root;
engine::Handle<engine::Transform> g_pool;

// A type is named by its bare name ("Label"), its component type name ("UI.Label") or, for the
// toolkit's widgets, its script class name ("UILabel").
bool TypeMatches(const engine::Component& c, std::string_view wanted) {
    std::string_view type = c.TypeName();
    if (type == wanted) return true;
    // "UILabel" has 7 characters, the 5 of "Label" plus 2, so the length test rejects most names
    // before any text is compared.
    if (wanted.size() == type.size() + 2 && wanted.substr(0, 2) == "UI" && wanted.substr(2) == type)
        return true;
    // Just the part after the last dot is compared, so the module itself is not checked:
    // "UI.Label" and "Other.Label" both match a "Label".
    auto dot = wanted.rfind('.');
    return dot != std::string_view::npos && wanted.substr(dot + 1) == type;
}

// Walks depth first: an object's own components come before those of its children, and siblings
// follow in child order. Components that are no longer alive are skipped, but their object's
// children are still visited.
void Collect(const engine::SceneObject& o, std::string_view type,
             std::vector<engine::Component*>& out) {
    for (const auto& c : o.Components())
        if (c->IsAlive() && TypeMatches(*c, type)) out.push_back(c.get());
    for (engine::Transform* child : o.GetTransform().Children())
        Collect(child->GetSceneObject(), type, out);
}

}  // namespace

engine::Transform* UIUtil::GetUIRoot() {
    // A failed search leaves the handle empty, so the next call searches again and finds a root
    // that was created later.
    if (!g_root) g_root = engine::Handle<engine::SceneObject>(engine::SceneObject::Find("UI Root"));
    return g_root ? &g_root->GetTransform() : nullptr;
}

engine::Transform* UIUtil::GetGamePool() {
    if (!g_pool) {
        engine::Transform* found = nullptr;
        // Without a root there is nothing to search and the result is null. Deeper descendants
        // named "Gamepool" are not considered, and the first match in child order wins.
        if (engine::Transform* root = GetUIRoot()) {
            for (engine::Transform* child : root->Children())
                if (child->GetSceneObject().Name() == "Gamepool") {
                    found = child;
                    break;
                }
        }
        g_pool = engine::Handle<engine::Transform>(found);
    }
    return g_pool.Get();
}

engine::SceneObject* UIUtil::InstantiateGame(engine::Object* origin, engine::Transform* parent) {
    return GResources::InstantiateGame(origin, parent);
}

engine::SceneObject* UIUtil::AddChild(engine::SceneObject* parent, engine::SceneObject* child) {
    if (!parent || !child) return nullptr;
    // The argument order turns round here: the template goes first and the parent second.
    return GResources::InstantiateGame(child, &parent->GetTransform());
}

// The other two overloads forward here after their own null check, so the rule for an empty name
// lives in one place.
engine::Transform* UIUtil::GetChild(engine::Transform* target, std::string_view name) {
    if (!target) return nullptr;
    return name.empty() ? target : target->Find(name);
}
engine::Transform* UIUtil::GetChild(engine::SceneObject* target, std::string_view name) {
    return target ? GetChild(&target->GetTransform(), name) : nullptr;
}
engine::Transform* UIUtil::GetChild(engine::Component* target, std::string_view name) {
    return target ? GetChild(&target->GetTransform(), name) : nullptr;
}

// Looks at one object, not at its subtree. When several components match, their order on the
// object decides. An empty `name` searches the target itself, because GetChild then returns the
// target.
engine::Component* UIUtil::GetComponent(engine::Transform* target, std::string_view component,
                                        std::string_view name) {
    engine::Transform* child = GetChild(target, name);
    if (!child) return nullptr;
    for (const auto& c : child->GetSceneObject().Components())
        if (c->IsAlive() && TypeMatches(*c, component)) return c.get();
    return nullptr;
}
engine::Component* UIUtil::GetComponent(engine::SceneObject* target, std::string_view component,
                                        std::string_view name) {
    return target ? GetComponent(&target->GetTransform(), component, name) : nullptr;
}
engine::Component* UIUtil::GetComponent(engine::Component* target, std::string_view component,
                                        std::string_view name) {
    return target ? GetComponent(&target->GetTransform(), component, name) : nullptr;
}

std::vector<engine::Component*> UIUtil::GetComponentsInChildren(engine::SceneObject* go,
                                                                std::string_view component) {
    std::vector<engine::Component*> out;
    // A missing object gives an empty list. The pointers are borrowed from the scene objects, so
    // they must not be kept past the life of the components.
    if (go) Collect(*go, component, out);
    return out;
}

engine::Vector3 UIUtil::GetLocalPos(engine::Transform* tran) {
    // A getter has no position to report for a missing transform, so it raises, while the setters
    // that take coordinates just return.
    if (!tran) throw Error("GetLocalPos: the transform is nil");
    return tran->LocalPosition();
}
engine::Vector3 UIUtil::GetLocalPos(engine::SceneObject* go) {
    if (!go) throw Error("GetLocalPos: the scene object is nil");
    return go->GetTransform().LocalPosition();
}
engine::Vector3 UIUtil::GetPos(engine::Transform* tran) {
    if (!tran) throw Error("GetPos: the transform is nil");
    return tran->Position();
}

void UIUtil::SetLocalPos(engine::SceneObject* go, float x, float y, float z) {
    if (go) SetLocalPos(&go->GetTransform(), x, y, z);
}
void UIUtil::SetLocalPos(engine::Transform* tran, float x, float y, float z) {
    if (!tran) return;
    // The shared scratch value is written whole before each use, so nothing carries over from an
    // earlier setter. It holds the last vector set, whether that was a position, a rotation or a
    // scale.
    s_vec3Value = {x, y, z};
    tran->SetLocalPosition(s_vec3Value);
}
void UIUtil::SetPos(engine::Transform* tran, float x, float y, float z) {
    if (!tran) return;
    s_vec3Value = {x, y, z};
    tran->SetPosition(s_vec3Value);
}
void UIUtil::SetPos(engine::SceneObject* go, engine::Transform* to) {
    // The target is checked before `go`, so a missing `go` is ignored just when `to` exists: with
    // both missing this raises.
    if (!to) throw Error("SetPos: the target transform is nil");
    if (go) go->GetTransform().SetPosition(to->Position());
}
void UIUtil::SetPos(engine::Transform* from, engine::Transform* to) {
    if (!from || !to) throw Error("SetPos: a transform is nil");
    from->SetPosition(to->Position());
}
void UIUtil::SetRotation(engine::Transform* tran, float x, float y, float z) {
    if (!tran) return;
    s_vec3Value = {x, y, z};
    // This sets the world rotation, through a quaternion; SetLocalRotation writes its angles
    // relative to the parent.
    tran->SetRotation(engine::Quaternion::Euler(s_vec3Value));
}
void UIUtil::SetLocalRotation(engine::Transform* tran, float x, float y, float z) {
    if (!tran) return;
    s_vec3Value = {x, y, z};
    tran->SetLocalEulerAngles(s_vec3Value);
}
void UIUtil::SetLocalScale(engine::Transform* tran, float x, float y, float z) {
    if (!tran) return;
    s_vec3Value = {x, y, z};
    tran->SetLocalScale(s_vec3Value);
}
void UIUtil::SetLocalScale(engine::Component* comp, float x, float y, float z) {
    if (comp) SetLocalScale(&comp->GetTransform(), x, y, z);
}
void UIUtil::SetParent(engine::Transform* transform, engine::Transform* parent) {
    // A null parent leaves the transform where it is; this cannot be used to detach it.
    if (!transform || !parent) return;
    transform->SetParent(parent);
    // The reset follows the move because local values are relative to the parent: done earlier,
    // they would describe a place under the old one. The rotation is not reset.
    transform->SetLocalPosition({0, 0, 0});
    transform->SetLocalScale({1, 1, 1});
}
void UIUtil::SetParent(engine::SceneObject* go, engine::Transform* parent) {
    if (go) SetParent(&go->GetTransform(), parent);
}

}  // namespace Orvex
