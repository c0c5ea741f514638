#pragma once
// The Java bridge's one error type. A failure inside Java (a thrown exception, a missing class,
// method or field) carries the Java stack trace as printed by Throwable.printStackTrace; what()
// is then that same text, so logging what() logs the whole trace. A failed lookup of a method or
// field puts the looked-up name and signature in front, since its trace names little else.

#include <stdexcept>
#include <string>
#include <utility>

namespace jni {

class Error : public std::runtime_error {
public:
    // A failure on the native side: no JVM, a bad argument list, a conversion that cannot work.
    explicit Error(const std::string& message) : std::runtime_error(message) {}

    // A Java exception; `context` names the JNI step that raised it ("calling login", ...).
    // what() is the stack trace, or `message` when one is given.
    Error(std::string context, const std::string& javaStackTrace, const std::string& message = {})
        : std::runtime_error(message.empty() ? javaStackTrace : message),
          m_context(std::move(context)),
          m_javaStackTrace(javaStackTrace) {}

    // True when the error came from a Java exception.
    bool IsJavaException() const { return !m_javaStackTrace.empty(); }
    // The printed stack trace ("java.lang.IllegalStateException: boom\n\tat ..."), or empty.
    const std::string& JavaStackTrace() const { return m_javaStackTrace; }
    // The step that raised a Java exception, or empty.
    const std::string& Context() const { return m_context; }

private:
    std::string m_context;
    std::string m_javaStackTrace;
};

}  // namespace jni
