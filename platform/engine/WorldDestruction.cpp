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
    if (m_pendingDestroy.empty()) return;
    BeginRetireBatch();
    // Destruction may queue more (an OnDestroy that destroys another object): run to the end.
    while (!m_pendingDestroy.empty()) {
        m_destroyScratch.swap(m_pendingDestroy);
        for (auto& h : m_destroyScratch) {
            Object* o = h.Get();
            if (!o) continue;
            if (auto* so = dynamic_cast<SceneObject*>(o))
                RetireObject(*so);
            else
                DestroyImmediate(*o);
        }
        m_destroyScratch.clear();
    }
    EndRetireBatch();
}

void World::EndRetireBatch() {
    if (--m_retireBatch > 0) return;
    // Each parent's list loses its destroyed children in one pass, the order of the rest kept.
    std::sort(m_batchParents.begin(), m_batchParents.end());
    m_batchParents.erase(std::unique(m_batchParents.begin(), m_batchParents.end()),
                         m_batchParents.end());
    for (Transform* parent : m_batchParents) {
        std::erase_if(parent->m_children, [](Transform* child) {
            if (child->GetSceneObject().IsAlive()) return false;
            child->m_parent = nullptr;
            return true;
        });
    }
    m_batchParents.clear();
    ++m_hierarchyGeneration;
    CancelWorkOf(m_batchUnregistered);
    m_batchUnregistered.clear();
    FreeRetiredObjects();
}

void World::CancelWorkOf(std::vector<const Behaviour*>& behaviours) {
    if (behaviours.empty()) return;
    std::sort(behaviours.begin(), behaviours.end());
    auto gone = [&](const void* host) {
        return std::binary_search(behaviours.begin(), behaviours.end(),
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
    // A child retired earlier in the same batch is still listed, but done with.
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (Transform* child : subtree[i]->GetTransform().Children())
            if (child->GetSceneObject().IsAlive()) subtree.push_back(&child->GetSceneObject());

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
    const bool batched = m_retireBatch > 0;
    if (!batched)
        object.GetTransform().DetachFromParent();
    else if (Transform* parent = object.GetTransform().Parent())
        m_batchParents.push_back(parent);

    std::vector<const Behaviour*> local;
    std::vector<const Behaviour*>& unregistered = batched ? m_batchUnregistered : local;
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
    if (!batched) CancelWorkOf(unregistered);
    m_retired = true;
}

void World::FreeRetiredObjects() {
    // A batch still refers to what it retired (its parents' lists): it frees at its end.
    if (!m_retired || m_retireBatch > 0) return;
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
