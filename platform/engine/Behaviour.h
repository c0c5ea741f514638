#pragma once
// Behaviour components: the engine calls them back over their life and once per frame. The
// callbacks, in the order the frame loop runs them, are documented in World.h. Every callback
// runs on the main thread.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/EnableableComponent.h"
#include "platform/engine/FrameTask.h"

namespace engine {

class Behaviour : public EnableableComponent {
public:
    ~Behaviour() override;

    // A behaviour runs its per-frame callbacks while it is enabled and its object is active in
    // the hierarchy; enabling or disabling calls OnEnable / OnDisable when that changes.

    // Starts a frame task hosted by this behaviour; its first step runs before this returns.
    // The task ends when it returns, when StopAllTasks is called or when this behaviour is
    // destroyed.
    void StartTask(FrameTask task);
    void StopAllTasks();

    // Repeated invocation of a method registered with RegisterMethod: first after `delay`
    // seconds of game time, then every `repeatRate` seconds (0: once). An unknown name logs an
    // error and schedules nothing.
    void InvokeRepeating(const std::string& method, double delay, double repeatRate);
    void Invoke(const std::string& method, double delay) { InvokeRepeating(method, delay, 0); }
    void CancelInvoke(const std::string& method);
    void CancelInvoke();
    bool IsInvoking(const std::string& method) const;

    // Methods reachable by name: for repeated invocation and for messages sent to the object
    // (SceneObject::SendMessage), which pass one text argument.
    using Method = std::function<void()>;
    using MessageMethod = std::function<void(const std::string&)>;
    void RegisterMethod(const std::string& name, Method method);
    void RegisterMessageMethod(const std::string& name, MessageMethod method);
    const Method* FindMethod(const std::string& name) const;
    const MessageMethod* FindMessageMethod(const std::string& name) const;

    const char* TypeName() const override { return "Behaviour"; }

protected:
    Behaviour() = default;
    void EnabledChanged() override;

    // When created, inside SceneObject::AddComponent.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // Before the first Update, in the first frame in which the behaviour is active and enabled.
    virtual void Start() {}
    // The base versions of the three per-frame callbacks tell the frame loop that this class
    // does not use them, so that it stops calling them; an override must not call them.
    virtual void Update() { m_unused |= kNoUpdate; }
    virtual void FixedUpdate() { m_unused |= kNoFixedUpdate; }
    virtual void LateUpdate() { m_unused |= kNoLateUpdate; }
    virtual void OnDestroy() {}
    // While a frame is drawn, just before a renderer on this object is drawn (Renderer.h):
    // the last moment to change what it draws with.
    virtual void OnWillRenderObject() {}

private:
    friend class World;
    friend class SceneObject;
    friend class Renderer;

    static constexpr unsigned char kNoUpdate = 1, kNoFixedUpdate = 2, kNoLateUpdate = 4;

    // Recomputes the cached active state and calls OnEnable / OnDisable when it changed.
    void RefreshActiveState();

    bool m_active = false;  // enabled, alive and the object active in the hierarchy (cached)
    unsigned char m_unused = 0;
    bool m_started = false;
    bool m_enableCalled = false;  // OnEnable ran and OnDisable has not yet
    bool m_awoken = false;
    std::size_t m_slot = static_cast<std::size_t>(-1);  // index in the world's behaviour list
    std::map<std::string, Method, std::less<>> m_methods;
    std::map<std::string, MessageMethod, std::less<>> m_messageMethods;
};

}  // namespace engine
