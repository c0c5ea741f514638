/*
 * Builds scene objects, attaches their components and keeps each object's effective active state
 * in step with its own flag and its parent's. Create hands the new object to the current world and
 * then attaches the transform. Attach runs a behaviour's Awake before its first state refresh.
 * SetActive and a change of parent both end in UpdateActiveInHierarchy, which walks down the
 * subtree.
 */
#include "platform/engine/SceneObject.h"

#include "platform/engine/World.h"

namespace engine {

SceneObject::SceneObject(World& world, std::string name)
    : Object(std::move(name)), m_world(&world) {}

SceneObject::~SceneObject() {
    // Components go in reverse order of addition; the transform, added first, goes last.
    while (!m_components.empty()) m_components.pop_back();
}

SceneObject& SceneObject::Create(std::string name) {
    World& world = World::Current();
    auto owned = std::unique_ptr<SceneObject>(new SceneObject(world, std::move(name)));
    SceneObject& object = *owned;
    // The object has no transform yet at this point, so AddObject must not ask for it.
    world.AddObject(std::move(owned));
    auto transform = std::unique_ptr<Transform>(new Transform());
    object.m_transform = transform.get();
    object.Attach(std::move(transform));
    return object;
}

SceneObject* SceneObject::Find(std::string_view name) {
    return World::Current().FindObject(name, false);
}

SceneObject* SceneObject::FindIncludingInactive(std::string_view name) {
    return World::Current().FindObject(name, true);
}

// The component is linked and stored before Awake, so Awake can already reach its object and look
// up its components. The reference c stays valid if Awake adds more, since only the unique_ptrs
// move. Awake may also destroy the component, hence the IsAlive check before the refresh.
void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.m_sceneObject = this;
    m_components.push_back(std::move(component));
    auto* b = dynamic_cast<Behaviour*>(&c);
    if (!b) return;
    m_world->RegisterBehaviour(*b);
    b->m_awoken = true;
    b->Awake();
    if (b->IsAlive()) b->RefreshActiveState();
}

void SceneObject::SetActive(bool active) {
    if (m_transform->m_activeSelf == active) return;
    m_transform->m_activeSelf = active;
    UpdateActiveInHierarchy();
}

void SceneObject::OnParentChanged() {
    UpdateActiveInHierarchy();
}

void SceneObject::UpdateActiveInHierarchy() {
    Transform* parent = m_transform->Parent();
    bool now =
        m_transform->m_activeSelf && (!parent || parent->GetSceneObject().m_activeInHierarchy);
    if (now != m_activeInHierarchy) {
        m_activeInHierarchy = now;
        // Walks by index because a callback may add a component and reallocate the vector.
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(m_components[i].get());
            if (!b || !b->IsAlive() || !b->m_awoken) continue;
            b->RefreshActiveState();
        }
    }
    for (Transform* child : m_transform->Children())
        child->GetSceneObject().UpdateActiveInHierarchy();
}

bool SceneObject::SendMessage(const std::string& method, const std::string& text) {
    bool delivered = false;
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(m_components[i].get());
        if (!b || !b->IsAlive()) continue;
        if (const Behaviour::MessageMethod* m = b->FindMessageMethod(method)) {
            // Copied first, so the call does not depend on the registered entry if the handler
            // changes the registrations.
            Behaviour::MessageMethod call = *m;
            delivered = true;
            call(text);
        }
    }
    return delivered;
}

}  // namespace engine
