// Destruction of scene objects and components: at once, or deferred to the end of the frame.
#include <algorithm>
#include <exception>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldSupport.h"

namespace engine {

using detail::LogCallbackError;

void World::Destroy(Object& object) {
    if (!object.IsAlive()) return;
    if (auto* so = dynamic_cast<SceneObject*>(&object)) {
        if (so->m_destroyPending) return;
        so->m_destroyPending = true;
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        if (c->m_destroyPending) return;
        c->m_destroyPending = true;
    }
    m_pendingDestroy.emplace_back(&object);
}

void World::DestroyImmediate(Object& object) {
    if (!object.IsAlive()) return;
    if (auto* so = dynamic_cast<SceneObject*>(&object))
        DestroyObjectNow(*so);
    else if (auto* c = dynamic_cast<Component*>(&object))
        DestroyComponentNow(*c);
}

void World::RunDeferredDestruction() {
    // Destruction may queue more (an OnDestroy that destroys another object): run to the end.
    while (!m_pendingDestroy.empty()) {
        m_destroyScratch.swap(m_pendingDestroy);
        for (auto& h : m_destroyScratch)
            if (Object* o = h.Get()) DestroyImmediate(*o);
        m_destroyScratch.clear();
    }
}

void World::CallOnDisable(Behaviour& b) {
    if (!b.m_enableCalled) return;
    b.m_enableCalled = false;
    try {
        b.OnDisable();
    } catch (const std::exception& e) {
        LogCallbackError(b, "OnDisable", e);
    }
}

void World::DestroyComponentNow(Component& component) {
    SceneObject& owner = component.GetSceneObject();
    if (&component == &owner.GetTransform()) {
        Log::Error("A transform cannot be destroyed on its own; destroy its scene object instead");
        return;
    }
    if (auto* b = dynamic_cast<Behaviour*>(&component)) {
        CallOnDisable(*b);
        if (b->m_awoken) {
            try {
                b->OnDestroy();
            } catch (const std::exception& e) {
                LogCallbackError(*b, "OnDestroy", e);
            }
        }
        UnregisterBehaviour(*b);
    }
    component.MarkDestroyed();
    auto& list = owner.m_components;
    auto it =
        std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &component; });
    if (it != list.end()) {
        std::unique_ptr<Component> doomed = std::move(*it);
        list.erase(it);
    }
    CompactTasks();
}

void World::DestroyObjectNow(SceneObject& object) {
    RetireObject(object);
    FreeRetiredObjects();
}

void World::RetireObject(SceneObject& object) {
    // The whole subtree, parents before children.
    std::vector<SceneObject*> subtree{&object};
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (Transform* child : subtree[i]->GetTransform().Children())
            subtree.push_back(&child->GetSceneObject());

    for (SceneObject* o : subtree) o->m_destroyPending = true;
    for (SceneObject* o : subtree)
        for (std::size_t i = 0; i < o->m_components.size(); ++i)
            if (auto* b = dynamic_cast<Behaviour*>(o->m_components[i].get())) CallOnDisable(*b);
    for (SceneObject* o : subtree) {
        for (std::size_t i = 0; i < o->m_components.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(o->m_components[i].get());
            if (!b || !b->m_awoken || !b->IsAlive()) continue;
            try {
                b->OnDestroy();
            } catch (const std::exception& e) {
                LogCallbackError(*b, "OnDestroy", e);
            }
        }
    }
    object.GetTransform().DetachFromParent();

    std::vector<const Behaviour*> unregistered;
    for (SceneObject* o : subtree) {
        for (auto& c : o->m_components) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                UnregisterBehaviour(*b, false);
                unregistered.push_back(b);
            }
            c->MarkDestroyed();
        }
        o->MarkDestroyed();
    }
    // After the marks: whoever looks from here on sees the subtree gone.
    ++m_hierarchyGeneration;
    // Tasks and invocations of the whole subtree in one pass each, not one pass per behaviour.
    if (!unregistered.empty()) {
        std::sort(unregistered.begin(), unregistered.end());
        auto gone = [&](const void* host) {
            return std::binary_search(unregistered.begin(), unregistered.end(),
                                      static_cast<const Behaviour*>(host));
        };
        for (TaskEntry& e : m_tasks) {
            if (gone(e.host.Identity())) {
                e.stopped = true;
                m_tasksDirty = true;
            }
        }
        for (InvokeEntry& e : m_invokes)
            if (gone(e.host.Identity())) e.cancelled = true;
    }
    m_retired = true;
}

void World::FreeRetiredObjects() {
    if (!m_retired) return;
    m_retired = false;
    // One pass over the objects, whatever was retired: destroying a subtree stays linear in the
    // number of objects. Freed outside the container, so that destructors never see it
    // half-updated, children before parents (later-created first).
    std::vector<std::unique_ptr<SceneObject>> freed;
    std::size_t kept = 0;
    for (auto& o : m_objects) {
        if (o->IsAlive())
            m_objects[kept++] = std::move(o);
        else
            freed.push_back(std::move(o));
    }
    m_objects.resize(kept);
    for (auto it = freed.rbegin(); it != freed.rend(); ++it) it->reset();
    CompactTasks();
}

}  // namespace engine
