#pragma once
// Base of every engine object (scene objects and components). An object owns a small shared
// life record; handles share it, so a handle to a destroyed object reads as absent instead of
// dangling. Objects are created, used and destroyed on the main thread only.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace engine {

// Read `alive` freely; end a life only through End, which counts it: a holder of many life
// records that saw the same count of ended lives knows none of its records has ended since,
// without reading each one.
struct ObjectLife {
    bool alive = true;

    void End() {
        if (!alive) return;
        alive = false;
        s_ended.fetch_add(1, std::memory_order_relaxed);
    }
    // Lives ended so far in the process (assets may end theirs on other threads).
    static std::uint64_t Ended() { return s_ended.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<std::uint64_t> s_ended{0};
};

enum class HideFlags : std::uint32_t {
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSave = 4,
    NotEditable = 8,
    HideAndDontSave = 13,
};

class Object {
public:
    explicit Object(std::string name = {}) : m_name(std::move(name)) {}
    virtual ~Object() { m_life->End(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    HideFlags GetHideFlags() const { return m_hideFlags; }
    void SetHideFlags(HideFlags flags) { m_hideFlags = flags; }

    // False once the object has been destroyed (immediately, or at the end of the frame for a
    // deferred destruction), even while its memory still exists.
    bool IsAlive() const { return m_life->alive; }
    const std::shared_ptr<ObjectLife>& Life() const { return m_life; }

    // A stable identity for the object's lifetime, unique within the process.
    std::uint64_t InstanceId() const { return m_instanceId; }

protected:
    void MarkDestroyed() { m_life->End(); }

private:
    static std::uint64_t NextInstanceId() {
        static std::uint64_t next = 0;
        return ++next;
    }

    std::string m_name;
    HideFlags m_hideFlags = HideFlags::None;
    std::shared_ptr<ObjectLife> m_life = std::make_shared<ObjectLife>();
    std::uint64_t m_instanceId = NextInstanceId();
};

// A non-owning reference to an engine object that reads as null once the object is destroyed.
// Copyable; comparing two handles compares the objects they refer to.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object)
        : m_object(object), m_life(object ? object->Life() : std::shared_ptr<ObjectLife>{}) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other)
        : m_object(other.m_object), m_life(other.m_life) {}

    T* Get() const { return m_life && m_life->alive ? m_object : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when the handle was set to an object, whether or not that object still exists.
    bool WasSet() const { return m_object != nullptr; }
    void Reset() {
        m_object = nullptr;
        m_life.reset();
    }

    // Identity of the referenced object, valid even after its destruction.
    const void* Identity() const { return m_object; }
    bool operator==(const Handle& other) const { return m_object == other.m_object; }

private:
    template <class U>
    friend class Handle;
    T* m_object = nullptr;
    std::shared_ptr<ObjectLife> m_life;
};

}  // namespace engine
