#pragma once
// One argument of a Java call: a text, an integer, a boolean or an object. Each argument knows
// its JNI type, so a call's signature can be derived from its arguments; an object argument
// uses its handle's declared type (Object::TypeName, Object::As).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/jni/GlobalRef.h"

namespace jni {

class Object;

// A JNI method signature written out: Signature::Of("(Landroid/app/Activity;Ljava/lang/String;)V").
// Made only through Of, so that a braced argument list such as {text} can never be read as a
// signature.
class Signature {
public:
    static Signature Of(std::string text) { return Signature(Key(), std::move(text)); }
    const std::string& Text() const { return m_text; }

private:
    struct Key {
        explicit Key() = default;
    };
    Signature(Key, std::string text) : m_text(std::move(text)) {}
    std::string m_text;
};

class Arg {
public:
    enum class Kind { Bool, Int, Long, Text, Object };

    Arg(bool value) : m_kind(Kind::Bool), m_bool(value) {}
    Arg(std::int32_t value) : m_kind(Kind::Int), m_int(value) {}
    Arg(std::int64_t value) : m_kind(Kind::Long), m_long(value) {}
    Arg(const char* text) : Arg(std::string_view(text)) {}
    Arg(std::string_view text) : m_kind(Kind::Text), m_text(text) {}
    Arg(const std::string& text) : m_kind(Kind::Text), m_text(text) {}
    // Copies the handle (a new global reference); a null handle passes Java null.
    Arg(const Object& object);

    // A null object argument of the given class ("android/app/Activity").
    static Arg Null(std::string typeName);

    Kind GetKind() const { return m_kind; }
    // The JNI type descriptor: "Z", "I", "J", "Ljava/lang/String;" or "L<type>;" / "[...".
    std::string Descriptor() const;

    bool BoolValue() const { return m_bool; }
    std::int32_t IntValue() const { return m_int; }
    std::int64_t LongValue() const { return m_long; }
    const std::string& Text() const { return m_text; }  // text; for objects, the type name
    jobject ObjectValue() const { return m_object.Get(); }

private:
    Arg(GlobalRef object, std::string typeName)
        : m_kind(Kind::Object), m_text(std::move(typeName)), m_object(std::move(object)) {}

    Kind m_kind;
    bool m_bool = false;
    std::int32_t m_int = 0;
    std::int64_t m_long = 0;
    std::string m_text;
    GlobalRef m_object;
};

// The descriptor of an internal class name ("java/io/File" -> "Ljava/io/File;"); array
// descriptors ("[I") stay as they are.
std::string DescriptorOf(std::string_view typeName);

}  // namespace jni
