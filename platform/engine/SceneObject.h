#pragma once
// Scene objects: named nodes of the scene hierarchy carrying a transform and components. They
// belong to the world that created them (World::Current() at creation) and are destroyed
// through it. A scene object is referred to by SceneObject* while it is known to exist and by
// Handle<SceneObject> where it may be destroyed meanwhile.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"

namespace engine {

class World;

class SceneObject final : public Object {
public:
    // Creates a root object, active, with a transform at the origin, in the current world.
    static SceneObject& Create(std::string name);
    // The first object (in creation order) with that name that is active in the hierarchy, or
    // null. Inactive objects are not found, as in the engines game code is written for.
    static SceneObject* Find(std::string_view name);
    // Like Find, but also returns inactive objects.
    static SceneObject* FindIncludingInactive(std::string_view name);

    ~SceneObject() override;

    Transform& GetTransform() const { return *m_transform; }
    World& GetWorld() const { return *m_world; }

    bool ActiveSelf() const { return m_transform->m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    // Changes the own active flag; behaviours whose effective state changes get OnEnable /
    // OnDisable, children included.
    void SetActive(bool active);

    // Adds a component; its Awake (and OnEnable, when active and enabled) runs before this
    // returns. The object owns the component.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::unique_ptr<T>(new T(std::forward<Args>(args)...));
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }

    // The first live component of type T (or derived) on this object, or null.
    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->IsAlive()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->IsAlive()) out.push_back(t);
        return out;
    }
    // Depth first, this object first. Inactive objects are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : m_transform->Children())
            if (T* t = child->GetSceneObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

    // Calls the message method `method` of every behaviour of this object that registered one,
    // with `text`. Returns whether any received it.
    bool SendMessage(const std::string& method, const std::string& text);

    bool KeptAcrossLoads() const { return m_dontDestroyOnLoad; }

private:
    friend class World;
    friend class Transform;
    SceneObject(World& world, std::string name);

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !m_activeInHierarchy) return;
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->IsAlive()) out.push_back(t);
        for (Transform* child : m_transform->Children())
            child->GetSceneObject().CollectInChildren<T>(out, includeInactive);
    }

    void Attach(std::unique_ptr<Component> component);
    void OnParentChanged();
    void UpdateActiveInHierarchy();

    World* m_world;
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
    bool m_activeInHierarchy = true;  // the own flag is the transform's m_activeSelf
    bool m_dontDestroyOnLoad = false;
    bool m_destroyPending = false;
};

}  // namespace engine
