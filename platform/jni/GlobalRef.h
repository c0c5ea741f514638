#pragma once
// Owner of one JNI global reference. Global references are valid on every thread, so handles
// built on this may be passed between threads; each copy owns a reference of its own.

#include <jni.h>

namespace jni {

class GlobalRef {
public:
    GlobalRef() = default;
    // Takes a new global reference to `local` (which stays owned by the caller); null stays null.
    // Throws Error when the VM has no room for another reference.
    GlobalRef(JNIEnv* env, jobject local);
    ~GlobalRef();
    GlobalRef(const GlobalRef& other);
    GlobalRef& operator=(const GlobalRef& other);
    GlobalRef(GlobalRef&& other) noexcept : m_ref(other.m_ref) { other.m_ref = nullptr; }
    GlobalRef& operator=(GlobalRef&& other) noexcept;

    // The reference; stays owned by this object and is valid while it lives.
    jobject Get() const { return m_ref; }
    bool IsNull() const { return m_ref == nullptr; }
    void Reset();

private:
    jobject m_ref = nullptr;
};

}  // namespace jni
