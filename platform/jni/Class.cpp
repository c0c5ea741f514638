/*
 * Reaches the constructors, static fields and static methods of a Java class. Constructor and
 * method calls are described by DescribeCall and run by Invoke, and each wrapper picks the part of
 * the result that fits the ResultKind it asked for. Field access talks to JNI directly:
 * StaticField finds the id, the value is read or written, and a pending Java exception is checked
 * for before the result is used. The overloads without a Signature pass null in its place.
 */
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

CallDescriptor DescribeCall(const Class& self, std::string_view method, const Signature* signature,
                            ResultKind result, std::string returnType = {}) {
    return detail::DescribeCall(nullptr, self.Get(), self.Name(), method, signature, result,
                                std::move(returnType));
}

// Looks up a static field of the given descriptor; returns its id (no local reference made).
jfieldID StaticField(JNIEnv* env, const Class& self, std::string_view field,
                     const std::string& descriptor) {
    // JNI needs a zero-terminated name, which a string_view does not promise.
    const std::string name(field);
    jfieldID id = env->GetStaticFieldID(self.Get(), name.c_str(), descriptor.c_str());
    // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed until it
    // has been dealt with. The null check after it keeps an unusable id from reaching the callers.
    detail::ThrowIfLookupFailed(env,
                                "finding field " + self.Name() + "." + name + " " + descriptor);
    if (id == nullptr) throw Error("jni: field " + self.Name() + "." + name + " not found");
    return id;
}

}  // namespace

Class Class::Find(const std::string& internalName) {
    JNIEnv* env = Vm::Env();
    detail::LocalFrame frame(env, 4);
    // The returned Class is built before `frame` is destroyed, so the local class reference is
    // still valid while m_ref is made from it.
    return Class(env, detail::FindClass(env, internalName), internalName);
}

Class::Class(JNIEnv* env, jclass local, std::string internalName)
    : m_ref(env, local), m_name(std::move(internalName)) {}

Object Class::New(const std::vector<Arg>& args) const {
    // JNI names every constructor "<init>" and gives it a void return type, yet the caller expects
    // an object back. `construct` tells such a call from an ordinary one with an object result.
    CallDescriptor call = DescribeCall(*this, "<init>", nullptr, ResultKind::Object);
    call.construct = true;
    return Invoke(call, args).object;
}

Object Class::New(const Signature& signature, const std::vector<Arg>& args) const {
    CallDescriptor call = DescribeCall(*this, "<init>", &signature, ResultKind::Object);
    call.construct = true;
    return Invoke(call, args).object;
}

Object Class::GetStaticObjectField(std::string_view field, const std::string& typeName) const {
    JNIEnv* env = Vm::Env();
    detail::LocalFrame frame(env, 4);
    // JNI matches the field's declared type exactly: typeName "java/io/File" looks for
    // "Ljava/io/File;", and naming a superclass finds nothing.
    jfieldID id = StaticField(env, *this, field, DescriptorOf(typeName));
    jobject value = env->GetStaticObjectField(Get(), id);
    detail::ThrowIfPending(env, "reading field " + m_name + "." + std::string(field));
    // The object carries the declared type, which becomes its descriptor when it is later passed
    // as an Arg.
    return Object(env, value, typeName);
}

void Class::SetStaticObjectField(std::string_view field, const Object& value,
                                 const std::string& typeName) const {
    JNIEnv* env = Vm::Env();
    detail::LocalFrame frame(env, 4);
    const std::string descriptor = DescriptorOf(typeName);
    jfieldID id = StaticField(env, *this, field, descriptor);
    // JNI itself does not promise to check the type of a stored reference, so a mismatch is
    // refused here. Null fits any object field and java.lang.Object takes any value, so both skip
    // the test. Comparing the descriptor rather than typeName also covers an empty typeName, which
    // DescriptorOf turns into Object.
    if (!value.IsNull() && descriptor != "Ljava/lang/Object;" && !value.IsInstanceOf(typeName)) {
        throw Error("jni: field " + m_name + "." + std::string(field) + " holds " + typeName +
                    ", which the value is not");
    }
    env->SetStaticObjectField(Get(), id, value.Get());
    detail::ThrowIfPending(env, "writing field " + m_name + "." + std::string(field));
}

std::optional<std::string> Class::GetStaticStringField(std::string_view field) const {
    JNIEnv* env = Vm::Env();
    detail::LocalFrame frame(env, 4);
    jfieldID id = StaticField(env, *this, field, "Ljava/lang/String;");
    // The cast holds because the id was looked up with the String descriptor; a field of another
    // type fails in StaticField.
    auto value = static_cast<jstring>(env->GetStaticObjectField(Get(), id));
    detail::ThrowIfPending(env, "reading field " + m_name + "." + std::string(field));
    // The text is converted while the frame still holds the local reference.
    return detail::ToStdString(env, value);
}

std::int32_t Class::GetStaticIntField(std::string_view field) const {
    JNIEnv* env = Vm::Env();
    // No local frame here: neither the lookup nor reading an int makes a local reference.
    jfieldID id = StaticField(env, *this, field, "I");
    const jint value = env->GetStaticIntField(Get(), id);
    detail::ThrowIfPending(env, "reading field " + m_name + "." + std::string(field));
    return value;
}

void Class::CallStaticVoid(std::string_view method, const std::vector<Arg>& args) const {
    Invoke(DescribeCall(*this, method, nullptr, ResultKind::Void), args);
}
void Class::CallStaticVoid(std::string_view method, const Signature& signature,
                           const std::vector<Arg>& args) const {
    Invoke(DescribeCall(*this, method, &signature, ResultKind::Void), args);
}

bool Class::CallStaticBool(std::string_view method, const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, nullptr, ResultKind::Bool), args).z == JNI_TRUE;
}
bool Class::CallStaticBool(std::string_view method, const Signature& signature,
                           const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, &signature, ResultKind::Bool), args).z == JNI_TRUE;
}

std::int32_t Class::CallStaticInt(std::string_view method, const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, nullptr, ResultKind::Int), args).i;
}
std::int32_t Class::CallStaticInt(std::string_view method, const Signature& signature,
                                  const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, &signature, ResultKind::Int), args).i;
}

std::optional<std::string> Class::CallStaticString(std::string_view method,
                                                   const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, nullptr, ResultKind::Text), args).text;
}
std::optional<std::string> Class::CallStaticString(std::string_view method,
                                                   const Signature& signature,
                                                   const std::vector<Arg>& args) const {
    return Invoke(DescribeCall(*this, method, &signature, ResultKind::Text), args).text;
}

Object Class::CallStaticObject(std::string_view method, const std::string& returnType,
                               const std::vector<Arg>& args) const {
    // The arguments reveal only the parameter half of a signature, so the caller has to name the
    // class returned.
    return Invoke(DescribeCall(*this, method, nullptr, ResultKind::Object, returnType), args)
        .object;
}
Object Class::CallStaticObject(std::string_view method, const Signature& signature,
                               const std::vector<Arg>& args) const {
    // A written signature already contains the return type, so returnType stays empty.
    return Invoke(DescribeCall(*this, method, &signature, ResultKind::Object), args).object;
}

}  // namespace jni
