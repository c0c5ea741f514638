/*
 * Turns JNI failures into C++ exceptions, converts strings between UTF-8 and Java's UTF-16, and
 * manages the lifetime of local frames and global references. ThrowIfPending is the common check
 * after a JNI call: it clears the exception, has StackTraceOf print it and throws the text as
 * Error. StackTraceOf makes JNI calls of its own and tests them with ClearIfPending instead, so a
 * failure while printing cannot start another round of printing. GlobalRef asks Vm for the
 * environment when it copies or releases, because that may happen on another thread than the one
 * that created it.
 */
#include "platform/jni/Detail.h"

#include "platform/jni/Error.h"
#include "platform/jni/GlobalRef.h"
#include "platform/jni/Text.h"
#include "platform/jni/Vm.h"

namespace jni {

namespace detail {

// When this constructor throws, the destructor does not run, so a frame that was never pushed is
// never popped.
LocalFrame::LocalFrame(JNIEnv* env, jint capacity) : m_env(env) {
    if (env->PushLocalFrame(capacity) != JNI_OK) {
        // A failed push normally leaves an OutOfMemoryError pending, which is thrown from here
        // with its trace; the plain Error below covers a failure without one.
        ThrowIfPending(env, "reserving local references");
        throw Error("jni: cannot reserve local references");
    }
}

namespace {

// Never empty, because Error::IsJavaException recognises a Java exception by its non-empty trace.
constexpr const char* kUnprintable = "java.lang.Throwable (its stack trace could not be printed)";

// Drops the exception and reports that there was one, where ThrowIfPending would call back into
// StackTraceOf.
bool ClearIfPending(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

}  // namespace

std::string StackTraceOf(JNIEnv* env, jthrowable error) {
    // The steps below create six local references at most, so eight slots are enough. If the push
    // fails there is no frame to pop, hence the early return.
    if (env->PushLocalFrame(8) != JNI_OK) {
        env->ExceptionClear();
        return kUnprintable;
    }
    // Every break below leaves this fallback in place and still reaches PopLocalFrame.
    std::string text = kUnprintable;
    // Each step is checked: printing may itself throw (out of memory, a faulty toString()).
    do {
        jclass writerClass = env->FindClass("java/io/StringWriter");
        if (ClearIfPending(env) || writerClass == nullptr) break;
        jmethodID writerInit = env->GetMethodID(writerClass, "<init>", "()V");
        if (ClearIfPending(env) || writerInit == nullptr) break;
        jobject writer = env->NewObject(writerClass, writerInit);
        if (ClearIfPending(env) || writer == nullptr) break;
        jclass printClass = env->FindClass("java/io/PrintWriter");
        if (ClearIfPending(env) || printClass == nullptr) break;
        jmethodID printInit = env->GetMethodID(printClass, "<init>", "(Ljava/io/Writer;)V");
        if (ClearIfPending(env) || printInit == nullptr) break;
        jobject printer = env->NewObject(printClass, printInit, writer);
        if (ClearIfPending(env) || printer == nullptr) break;
        jclass throwableClass = env->FindClass("java/lang/Throwable");
        if (ClearIfPending(env) || throwableClass == nullptr) break;
        jmethodID print =
            env->GetMethodID(throwableClass, "printStackTrace", "(Ljava/io/PrintWriter;)V");
        if (ClearIfPending(env) || print == nullptr) break;
        env->CallVoidMethod(error, print, printer);
        if (ClearIfPending(env)) break;
        // Flushed before the writer is read, so that no text held back by the printer is missing
        // from the trace.
        jmethodID flush = env->GetMethodID(printClass, "flush", "()V");
        if (ClearIfPending(env) || flush == nullptr) break;
        env->CallVoidMethod(printer, flush);
        if (ClearIfPending(env)) break;
        jmethodID toString = env->GetMethodID(writerClass, "toString", "()Ljava/lang/String;");
        if (ClearIfPending(env) || toString == nullptr) break;
        auto printed = static_cast<jstring>(env->CallObjectMethod(writer, toString));
        if (ClearIfPending(env) || printed == nullptr) break;
        const jsize length = env->GetStringLength(printed);
        std::u16string units(static_cast<std::size_t>(length), u'\0');
        env->GetStringRegion(printed, 0, length, reinterpret_cast<jchar*>(units.data()));
        if (ClearIfPending(env)) break;
        text = Utf16ToUtf8(units);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // A trace made up only of line breaks is empty by now and would no longer count as a Java
        // exception.
        if (text.empty()) text = kUnprintable;
    } while (false);
    env->PopLocalFrame(nullptr);
    return text;
}

void ThrowIfPending(JNIEnv* env, std::string_view context) {
    if (!env->ExceptionCheck()) return;
    jthrowable error = env->ExceptionOccurred();
    // Must come before StackTraceOf, whose lookups and calls are not allowed while an exception is
    // pending.
    env->ExceptionClear();
    std::string trace = StackTraceOf(env, error);
    // The reference lies in the caller's frame, outside the one StackTraceOf popped, so it is
    // released by hand.
    env->DeleteLocalRef(error);
    throw Error(std::string(context), trace);
}

void ThrowIfLookupFailed(JNIEnv* env, std::string_view context) {
    try {
        ThrowIfPending(env, context);
    } catch (const Error& e) {
        // Context and trace are kept as they were; only what() changes, for example to "jni:
        // calling a/B.run()V: java.lang.NoSuchMethodError...".
        throw Error(e.Context(), e.JavaStackTrace(),
                    "jni: " + e.Context() + ": " + e.JavaStackTrace());
    }
}

jstring NewJavaString(JNIEnv* env, std::string_view utf8) {
    // Goes through UTF-16 because NewStringUTF expects modified UTF-8, which encodes NUL and
    // characters beyond U+FFFF differently.
    const std::u16string units = Utf8ToUtf16(utf8);
    jstring text = env->NewString(reinterpret_cast<const jchar*>(units.data()),
                                  static_cast<jsize>(units.size()));
    ThrowIfPending(env, "creating a Java string");
    if (text == nullptr) throw Error("jni: cannot create a Java string");
    return text;
}

std::optional<std::string> ToStdString(JNIEnv* env, jstring text) {
    if (text == nullptr) return std::nullopt;
    // Counted in UTF-16 units, not characters or bytes, which is also what GetStringRegion
    // expects.
    const jsize length = env->GetStringLength(text);
    ThrowIfPending(env, "reading a Java string");
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    ThrowIfPending(env, "reading a Java string");
    return Utf16ToUtf8(units);
}

jclass FindClass(JNIEnv* env, const std::string& internalName) {
    jclass found = env->FindClass(internalName.c_str());
    ThrowIfPending(env, "finding class " + internalName);
    if (found == nullptr) throw Error("jni: class " + internalName + " not found");
    return found;
}

}  // namespace detail

GlobalRef::GlobalRef(JNIEnv* env, jobject local) {
    if (local == nullptr) return;
    m_ref = env->NewGlobalRef(local);
    detail::ThrowIfPending(env, "keeping a Java reference");
    if (m_ref == nullptr) throw Error("jni: no room for another global reference");
}

GlobalRef::~GlobalRef() {
    Reset();
}

GlobalRef::GlobalRef(const GlobalRef& other) {
    // The new reference is made through this thread's environment and moved in; copying a null
    // handle needs no VM.
    if (other.m_ref != nullptr) *this = GlobalRef(Vm::Env(), other.m_ref);
}

GlobalRef& GlobalRef::operator=(const GlobalRef& other) {
    // The copy is complete before the move assignment releases the old reference, so a throw
    // leaves this object unchanged.
    if (this != &other) *this = GlobalRef(other);
    return *this;
}

GlobalRef& GlobalRef::operator=(GlobalRef&& other) noexcept {
    if (this != &other) {
        Reset();
        m_ref = other.m_ref;
        other.m_ref = nullptr;
    }
    return *this;
}

void GlobalRef::Reset() {
    if (m_ref == nullptr) return;
    try {
        Vm::Env()->DeleteGlobalRef(m_ref);
    } catch (...) {
        // Only reachable when this thread cannot attach; the reference is then lost, which is
        // the lesser harm in a destructor.
    }
    // Cleared even when the release failed, so a second Reset or the destructor does nothing.
    m_ref = nullptr;
}

}  // namespace jni
