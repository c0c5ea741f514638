#pragma once
// Internals shared by the bridge's sources; not for use outside platform/jni.

#include <jni.h>

#include <optional>
#include <string>
#include <string_view>

namespace jni::detail {

// A JNI local frame for the length of one bridge call: every local reference made inside it is
// released when it closes, so a long run of calls from a native thread (which never returns to
// Java to have its locals freed) does not accumulate them.
class LocalFrame {
public:
    // Throws Error when the VM cannot reserve `capacity` local references.
    LocalFrame(JNIEnv* env, jint capacity);
    ~LocalFrame() { m_env->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* m_env;
};

// Called after every JNI call: a pending Java exception is cleared (another JNI call with one
// pending would abort the VM) and thrown as Error with its printed stack trace.
void ThrowIfPending(JNIEnv* env, std::string_view context);

// As ThrowIfPending, for method and field lookups: what() reads "jni: <context>: <trace>".
void ThrowIfLookupFailed(JNIEnv* env, std::string_view context);

// The text Throwable.printStackTrace writes for `error`, without its final line break. Never
// leaves an exception pending; falls back to a fixed text when printing itself fails.
std::string StackTraceOf(JNIEnv* env, jthrowable error);

// A new local java.lang.String holding the UTF-8 text. Throws Error.
jstring NewJavaString(JNIEnv* env, std::string_view utf8);

// The UTF-8 form of a Java string; none for null. Throws Error.
std::optional<std::string> ToStdString(JNIEnv* env, jstring text);

// A new local reference to the class with the internal name ("java/io/File"). Throws Error
// carrying the NoClassDefFoundError when it is not found.
jclass FindClass(JNIEnv* env, const std::string& internalName);

// Registers the engine player class's native methods, if that class is on the class path.
void BindPlayerNatives(JNIEnv* env);

}  // namespace jni::detail
