/*
 * Finds, clears, toggles and loads scene objects, and attaches click callbacks to them. The
 * overloads for objects and transforms end in the same transform operations. Lookups throw on a
 * null starting point but return null when the path matches nothing, whereas ClearChild, SetActive
 * and AddClick ignore null.
 */
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/BuiltinResources.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "platform/ui/EventListener.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace Orvex {

namespace {

Util::PrefabLookup& BuiltinPrefabs() {
    static Util::PrefabLookup lookup;
    return lookup;
}

engine::SceneObject* FindBelow(const engine::Transform& t, std::string_view path) {
    engine::Transform* found = t.Find(path);
    return found ? &found->GetSceneObject() : nullptr;
}

}  // namespace

engine::SceneObject* Util::Child(engine::SceneObject* go, std::string_view subnode) {
    if (!go) throw Error("Child: the scene object is nil");
    return FindBelow(go->GetTransform(), subnode);
}

engine::SceneObject* Util::Child(engine::Transform* go, std::string_view subnode) {
    if (!go) throw Error("Child: the transform is nil");
    return FindBelow(*go, subnode);
}

engine::SceneObject* Util::Peer(engine::SceneObject* go, std::string_view subnode) {
    if (!go) throw Error("Peer: the scene object is nil");
    return Peer(&go->GetTransform(), subnode);
}

// Searches from the parent, so subnode is a path among the siblings and can also lead back to go
// itself. A root object has no parent to search from and throws.
engine::SceneObject* Util::Peer(engine::Transform* go, std::string_view subnode) {
    if (!go) throw Error("Peer: the transform is nil");
    engine::Transform* parent = go->Parent();
    if (!parent) throw Error("Peer: \"" + go->GetSceneObject().Name() + "\" has no parent");
    return FindBelow(*parent, subnode);
}

void Util::ClearChild(engine::Transform* go) {
    if (!go) return;
    engine::World& world = go->GetSceneObject().GetWorld();
    const auto& children = go->Children();
    // children refers to the transform's own list, which may shrink as objects are destroyed.
    // Going from the last index down keeps the remaining ones valid: three children are visited as
    // 2, 1, 0.
    for (std::size_t i = children.size(); i-- > 0;) world.Destroy(children[i]->GetSceneObject());
}

void Util::ClearChild(engine::SceneObject* go) {
    if (go) ClearChild(&go->GetTransform());
}

void Util::SetActive(engine::Transform* trans, bool active) {
    if (trans) trans->GetSceneObject().SetActive(active);
}

void Util::SetActive(engine::SceneObject* go, bool active) {
    if (go) go->SetActive(active);
}

void Util::SetActive(engine::Component* co, bool active) {
    if (co) co->GetSceneObject().SetActive(active);
}

// An installed lookup replaces the built-in resources entirely; when it returns null, they are not
// tried as a fallback.
std::shared_ptr<engine::SceneTemplateAsset> Util::LoadPrefab(const std::string& name) {
    const PrefabLookup& lookup = BuiltinPrefabs();
    if (lookup) return lookup(name);
    return engine::BuiltinResources::Load<engine::SceneTemplateAsset>(name);
}

// Installing an empty lookup brings LoadPrefab back to the built-in resources.
void Util::SetBuiltinPrefabs(PrefabLookup lookup) {
    BuiltinPrefabs() = std::move(lookup);
}

}  // namespace Orvex

namespace Orvex {

// The callback is moved into the listener, so whatever it captures must stay valid for as long as
// the listener holds it. The clicked object is not passed on to luafuc.
void Util::AddClick(engine::SceneObject* go, std::function<void()> luafuc) {
    if (!go) return;
    ui::EventListener::Get(*go).onClick.Add(
        [luafuc = std::move(luafuc)](engine::SceneObject*) { luafuc(); });
}

}  // namespace Orvex
