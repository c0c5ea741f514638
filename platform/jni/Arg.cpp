/*
 * Gives call arguments and class names their JNI descriptors, the pieces of a method signature.
 */
#include "platform/jni/Arg.h"

#include "platform/jni/Object.h"
#include "platform/jni/Vm.h"

namespace jni {

// A null object still passes on its type name, so the argument keeps its declared descriptor.
Arg::Arg(const Object& object)
    : Arg(object.IsNull() ? GlobalRef() : GlobalRef(Vm::Env(), object.Get()), object.TypeName()) {}

Arg Arg::Null(std::string typeName) {
    return Arg(GlobalRef(), std::move(typeName));
}

std::string Arg::Descriptor() const {
    switch (m_kind) {
        case Kind::Bool:
            return "Z";
        case Kind::Int:
            return "I";
        case Kind::Long:
            return "J";
        case Kind::Text:
            return "Ljava/lang/String;";
        case Kind::Object:
            return DescriptorOf(m_text);
    }
    return "V";
}

std::string DescriptorOf(std::string_view typeName) {
    if (typeName.empty()) return "Ljava/lang/Object;";
    // An array name is already a descriptor; wrapping "[I" would give "L[I;", which JNI does not
    // accept.
    if (typeName[0] == '[') return std::string(typeName);
    return "L" + std::string(typeName) + ";";
}

}  // namespace jni
