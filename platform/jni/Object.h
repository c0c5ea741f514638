#pragma once
// A handle to a Java object: a global reference plus the type the object is known as, which
// derived signatures use for it. Handles may be copied (each copy holds its own reference),
// kept, and used from any thread; every call checks for a Java exception and throws it as
// Error, and releases all local references it made.

#include <jni.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/jni/Arg.h"
#include "platform/jni/GlobalRef.h"

namespace jni {

class Class;

class Object {
public:
    // A null handle.
    Object() = default;
    // A handle to `local` (left owned by the caller), known as `typeName` ("java/lang/Object"
    // when empty). Throws Error.
    Object(JNIEnv* env, jobject local, std::string typeName);

    bool IsNull() const { return m_ref.IsNull(); }
    // The global reference, owned by this handle.
    jobject Get() const { return m_ref.Get(); }
    // The internal class name this handle stands for in derived signatures.
    const std::string& TypeName() const { return m_typeName; }
    // The same object, known as another type (for a parameter declared as a base class).
    Object As(std::string typeName) const;

    // The object's own class. Throws Error for a null handle.
    Class GetClass() const;
    // True when the object is an instance of the named class. Throws Error.
    bool IsInstanceOf(const std::string& className) const;

    // Instance method calls. Without a Signature the signature is derived from the arguments
    // and the result kind; with one, the arguments and result kind are checked against it
    // before the call. Calling on a null handle, a missing method, a wrong argument list and
    // a Java exception all throw Error. The calling thread is attached when needed.
    void CallVoid(std::string_view method, const std::vector<Arg>& args = {}) const;
    void CallVoid(std::string_view method, const Signature& signature,
                  const std::vector<Arg>& args = {}) const;
    bool CallBool(std::string_view method, const std::vector<Arg>& args = {}) const;
    bool CallBool(std::string_view method, const Signature& signature,
                  const std::vector<Arg>& args = {}) const;
    std::int32_t CallInt(std::string_view method, const std::vector<Arg>& args = {}) const;
    std::int32_t CallInt(std::string_view method, const Signature& signature,
                         const std::vector<Arg>& args = {}) const;
    // Text results: none when Java returned null.
    std::optional<std::string> CallString(std::string_view method,
                                          const std::vector<Arg>& args = {}) const;
    std::optional<std::string> CallString(std::string_view method, const Signature& signature,
                                          const std::vector<Arg>& args = {}) const;
    // Object results, known as `returnType` (an internal class name); a null handle for null.
    Object CallObject(std::string_view method, const std::string& returnType,
                      const std::vector<Arg>& args = {}) const;
    Object CallObject(std::string_view method, const Signature& signature,
                      const std::vector<Arg>& args = {}) const;

private:
    GlobalRef m_ref;
    std::string m_typeName = "java/lang/Object";
};

}  // namespace jni
