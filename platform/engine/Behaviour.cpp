/*
 * Tracks when a behaviour becomes active or inactive and turns each change into one OnEnable or
 * OnDisable. Tasks and timed invocations are passed on to the object's World, while the methods
 * callable by name stay in maps here.
 */
#include "platform/engine/Behaviour.h"

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace engine {

Behaviour::~Behaviour() = default;

bool EnableableComponent::IsActiveAndEnabled() const {
    return m_enabled && IsAlive() && GetSceneObject().ActiveInHierarchy();
}

void Behaviour::EnabledChanged() {
    // Before awakening, a change of the enabled flag triggers no callback.
    if (!m_awoken || !IsAlive()) return;
    RefreshActiveState();
}

void Behaviour::RefreshActiveState() {
    m_active = IsActiveAndEnabled();
    if (m_active && !m_enableCalled) {
        // Set before the call, so that an OnEnable which disables its own behaviour re-enters here
        // and takes the branch below.
        m_enableCalled = true;
        OnEnable();
    } else if (!m_active && m_enableCalled) {
        GetSceneObject().GetWorld().CallOnDisable(*this);
    }
}

void Behaviour::StartTask(FrameTask task) {
    if (!IsAlive()) return;
    GetSceneObject().GetWorld().StartTask(*this, std::move(task));
}

void Behaviour::StopAllTasks() {
    World& world = GetSceneObject().GetWorld();
    world.StopTasks(*this);
    world.CompactTasks();
}

void Behaviour::InvokeRepeating(const std::string& method, double delay, double repeatRate) {
    // Checked when scheduling, so a method must be registered before it is invoked by name.
    if (!FindMethod(method)) {
        Log::Error(std::string("Trying to invoke method ") + TypeName() + "." + method +
                   " that is not registered");
        return;
    }
    GetSceneObject().GetWorld().AddInvoke(*this, method, delay, repeatRate);
}

void Behaviour::CancelInvoke(const std::string& method) {
    // The name limits the cancelling to one method; the overload below passes null for all of
    // them.
    GetSceneObject().GetWorld().CancelInvokes(*this, &method);
}

void Behaviour::CancelInvoke() {
    GetSceneObject().GetWorld().CancelInvokes(*this, nullptr);
}

bool Behaviour::IsInvoking(const std::string& method) const {
    return GetSceneObject().GetWorld().IsInvoking(*this, method);
}

void Behaviour::RegisterMethod(const std::string& name, Method method) {
    // Registering a name again replaces the earlier function.
    m_methods[name] = std::move(method);
}

void Behaviour::RegisterMessageMethod(const std::string& name, MessageMethod method) {
    m_messageMethods[name] = std::move(method);
}

const Behaviour::Method* Behaviour::FindMethod(const std::string& name) const {
    auto it = m_methods.find(name);
    // Points into the map, so it stays valid while the entry exists, even as others are added.
    return it == m_methods.end() ? nullptr : &it->second;
}

const Behaviour::MessageMethod* Behaviour::FindMessageMethod(const std::string& name) const {
    auto it = m_messageMethods.find(name);
    return it == m_messageMethods.end() ? nullptr : &it->second;
}

}  // namespace engine
