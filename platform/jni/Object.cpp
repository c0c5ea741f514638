/*
 * Turns typed calls on a Java object handle into descriptors that the shared Invoke carries out.
 * Each call passes the handle's reference and type name, the method name, an optional Signature
 * and the expected result kind through DescribeCall, then picks the matching field of what Invoke
 * returns. GetClass and IsInstanceOf use JNI directly, each inside a local frame and each checking
 * for a pending Java exception before returning.
 */
#include "platform/jni/Object.h"

#include "platform/jni/Class.h"
#include "platform/jni/Detail.h"
#include "platform/jni/Error.h"
#include "platform/jni/Invoke.h"
#include "platform/jni/Vm.h"

namespace jni {

using detail::CallDescriptor;
using detail::Invoke;
using detail::ResultKind;

namespace {

// A null signature marks the overloads that derive it from the arguments. Callers use the
// descriptor within the same expression, so the method name and the Signature only have to live as
// long as the call.
CallDescriptor DescribeCall(const Object& self, std::string_view method, const Signature* signature,
                            ResultKind result, std::string returnType = {}) {
    return detail::DescribeCall(self.Get(), nullptr, self.TypeName(), method, signature, result,
                                std::move(returnType));
}

}  // namespace

// Both env and local must belong to the calling thread, since JNI environments and local
// references are valid on one thread only.
Object::Object(JNIEnv* env, jobject local, std::string typeName)
    : m_ref(env, local), m_typeName(typeName.empty() ? "java/lang/Object" : std::move(typeName)) {}

// Only the name changes; it is not checked against the object's real class. A java/lang/Integer
// can thus be passed where a method declares java/lang/Number, which matters because JNI finds
// methods by their exact signature.
Object Object::As(std::string typeName) const {
    Object copy(*this);
    copy.m_typeName = typeName.empty() ? "java/lang/Object" : std::move(typeName);
    return copy;
}

Class Object::GetClass() const {
    // GetObjectClass must not be given null, so this check has to come before the JNI call.
    if (IsNull()) throw Error("jni: asking a null object for its class");
    JNIEnv* env = Vm::Env();
    detail::LocalFrame frame(env, 4);
    jclass cls = env->GetObjectClass(Get());
    detail::ThrowIfPending(env, "getting the class of " + m_typeName);
    // The frame is still open while the Class is built, so cls is a valid local reference here.
    // The name handed on is the one this handle is known by, which after As may differ from the
    // runtime class.
    return Class(env, cls, m_typeName);
}

bool Object::IsInstanceOf(const std::string& className) const {
    JNIEnv* env = Vm::Env();
    detail::LocalFrame frame(env, 4);
    jclass cls = detail::FindClass(env, className);
    const bool result = env->IsInstanceOf(Get(), cls) == JNI_TRUE;
    detail::ThrowIfPending(env, "checking for " + className);
    return result;
}

void Object::CallVoid(std::string_view method, const std::vector<Arg>& args) const {
    Invoke(DescribeCall(*this, method, nullptr, ResultKind::Void), args);
}
void Object::CallVoid(std::string_view method, const Signature& signature,
                      const std::vector<Arg>& args) const {
    Invoke(DescribeCall(*this, method, &signature, ResultKind::Void), args);
}

bool Object::CallBool(std::string_view method, const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, nullptr, ResultKind::Bool), args).z == JNI_TRUE;
}
bool Object::CallBool(std::string_view method, const Signature& signature,
                      const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, &signature, ResultKind::Bool), args).z == JNI_TRUE;
}

std::int32_t Object::CallInt(std::string_view method, const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, nullptr, ResultKind::Int), args).i;
}
std::int32_t Object::CallInt(std::string_view method, const Signature& signature,
                             const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, &signature, ResultKind::Int), args).i;
}

std::optional<std::string> Object::CallString(std::string_view method,
                                              const std::vector<Arg>& args) const {
    // The optional is passed on as it is, so a Java null stays distinct from an empty string.
    return Invoke(DescribeCall(*this, method, nullptr, ResultKind::Text), args).text;
}
std::optional<std::string> Object::CallString(std::string_view method, const Signature& signature,
                                              const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, &signature, ResultKind::Text), args).text;
}

Object Object::CallObject(std::string_view method, const std::string& returnType,
                          const std::vector<Arg>& args) const {
    // Arguments alone cannot tell which class comes back, so the caller names it for the derived
    // signature.
    return Invoke(DescribeCall(*this, method, nullptr, ResultKind::Object, returnType), args)
        .object;
}
Object Object::CallObject(std::string_view method, const Signature& signature,
                          const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, &signature, ResultKind::Object), args).object;
}

}  // namespace jni
