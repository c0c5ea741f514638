#pragma once
// The three singleton bases of the asset subsystem.
//  - TSingleton<T>: a plain object created on the first read of Me() and never destroyed.
//  - TSingletonX<T>: a plain object created and destroyed explicitly.
//  - TMonoSingleton<T>: a behaviour component that registers itself in `instance` when created;
//    Me() creates its hidden host scene object (named T::kHostObjectName) on first use, or anew
//    when the old one was destroyed.
// All of them belong to the main thread.

#include <memory>

#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace Orvex {

template <class T>
class TSingleton {
public:
    // The instance, created on first use; it lives until the process ends.
    static T& Me() {
        T*& slot = Slot();
        if (!slot) slot = new T();
        return *slot;
    }
    // Replaces the instance with a fresh one, so that each test starts from the state of a new
    // process. Nothing may still refer to the old instance.
    static void ResetInstance() {
        T*& slot = Slot();
        delete slot;
        slot = nullptr;
    }

protected:
    TSingleton() = default;
    ~TSingleton() = default;

private:
    static T*& Slot() {
        static T* slot = nullptr;
        return slot;
    }
};

template <class T>
class TSingletonX {
public:
    // The instance, or null before Create / after Destroy.
    static T* Me() { return Slot().get(); }
    // Creates the instance unless it exists; returns it.
    static T& Create() {
        if (!Slot()) Slot().reset(new T());
        return *Slot();
    }
    static void Destroy() { Slot().reset(); }

protected:
    TSingletonX() = default;
    ~TSingletonX() = default;

private:
    friend std::default_delete<T>;
    static std::unique_ptr<T>& Slot() {
        static std::unique_ptr<T> slot;
        return slot;
    }
};

template <class T>
class TMonoSingleton : public engine::Behaviour {
public:
    // The live instance, or null.
    static T* instance() { return s_instance.Get(); }

    // The instance; when none exists (or its object was destroyed) creates a scene object named
    // T::kHostObjectName carrying a T, hidden, never saved, not editable, exempt from unloading
    // and kept across scene loads.
    static T& Me() {
        if (T* live = s_instance.Get()) return *live;
        engine::SceneObject& host = engine::SceneObject::Create(T::kHostObjectName);
        host.SetHideFlags(engine::HideFlags::HideAndDontSave);
        host.GetWorld().DontDestroyOnLoad(host);
        return host.AddComponent<T>();
    }

protected:
    TMonoSingleton() = default;
    // Subclasses that override Awake call this first.
    void Awake() override { s_instance = engine::Handle<T>(static_cast<T*>(this)); }

private:
    static inline engine::Handle<T> s_instance;
};

}  // namespace Orvex
