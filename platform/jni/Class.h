#pragma once
// A handle to a Java class, for static fields, static calls and construction. Same rules as
// Object: copyable, usable from any thread, every failure thrown as Error.

#include <jni.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/jni/Arg.h"
#include "platform/jni/GlobalRef.h"
#include "platform/jni/Object.h"

namespace jni {

class Class {
public:
    // Looks the class up by internal name ("android/os/Environment") through the VM's class
    // path. Throws Error (carrying the NoClassDefFoundError) when it is missing, or when no VM
    // is running.
    static Class Find(const std::string& internalName);

    // A null handle; calls on it throw Error.
    Class() = default;
    // A handle to `local` (left owned by the caller) named `internalName`. Throws Error.
    Class(JNIEnv* env, jclass local, std::string internalName);

    jclass Get() const { return static_cast<jclass>(m_ref.Get()); }
    const std::string& Name() const { return m_name; }

    // A new instance through the constructor matching the arguments (derived or given).
    Object New(const std::vector<Arg>& args = {}) const;
    Object New(const Signature& signature, const std::vector<Arg>& args) const;

    // Static fields of object type; `typeName` is the field's declared class.
    Object GetStaticObjectField(std::string_view field,
                                const std::string& typeName = "java/lang/Object") const;
    void SetStaticObjectField(std::string_view field, const Object& value,
                              const std::string& typeName = "java/lang/Object") const;
    std::optional<std::string> GetStaticStringField(std::string_view field) const;
    std::int32_t GetStaticIntField(std::string_view field) const;

    // Static method calls; the same rules as Object's instance calls.
    void CallStaticVoid(std::string_view method, const std::vector<Arg>& args = {}) const;
    void CallStaticVoid(std::string_view method, const Signature& signature,
                        const std::vector<Arg>& args = {}) const;
    bool CallStaticBool(std::string_view method, const std::vector<Arg>& args = {}) const;
    bool CallStaticBool(std::string_view method, const Signature& signature,
                        const std::vector<Arg>& args = {}) const;
    std::int32_t CallStaticInt(std::string_view method, const std::vector<Arg>& args = {}) const;
    std::int32_t CallStaticInt(std::string_view method, const Signature& signature,
                               const std::vector<Arg>& args = {}) const;
    std::optional<std::string> CallStaticString(std::string_view method,
                                                const std::vector<Arg>& args = {}) const;
    std::optional<std::string> CallStaticString(std::string_view method, const Signature& signature,
                                                const std::vector<Arg>& args = {}) const;
    Object CallStaticObject(std::string_view method, const std::string& returnType,
                            const std::vector<Arg>& args = {}) const;
    Object CallStaticObject(std::string_view method, const Signature& signature,
                            const std::vector<Arg>& args = {}) const;

private:
    GlobalRef m_ref;
    std::string m_name;
};

}  // namespace jni
