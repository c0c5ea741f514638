#pragma once
// The crash-report client. Once started, a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) on any thread, or an uncaught C++ exception, leaves one report file in the report
// directory, named "crash-YYYYMMDD-HHMMSS-<pid>.txt" (UTC), holding the application
// identifier, the signal or the exception's text, and a stack trace. The process then still
// dies with the signal (SIGABRT for an uncaught exception), so the platform sees the crash too.
//
// The signal path runs with async-signal-safe calls only (open, write, backtrace_symbols_fd,
// fsync), on an alternate signal stack so that a stack overflow of the thread that called
// Start can still be reported. Other threads report on their own stack.
//
// The handlers are process-wide, so the client is a static class.

#include <filesystem>
#include <string_view>

#include "platform/crash/Error.h"

namespace crash {

class CrashReporter {
public:
    CrashReporter() = delete;

    // Whether `appId` is a valid application identifier: exactly 10 characters 0-9 or a-f.
    static bool IsValidAppId(std::string_view appId);

    // Installs the handlers. `debugMode` on also copies each report to standard error; off,
    // nothing is printed on the console. `reportDirectory` is created if missing. With
    // `unhandledExceptionHandlerEnabled`, an uncaught exception is reported with its what()
    // text (std::terminate's own handler is replaced); without it, it shows as SIGABRT.
    // Throws Error for an invalid identifier (the message states the rule, not the value), a
    // directory that cannot be created or whose path is too long, or a second Start without
    // Stop; nothing is installed then. Call from the main thread during start-up.
    static void Start(std::string_view appId, bool debugMode,
                      const std::filesystem::path& reportDirectory,
                      bool unhandledExceptionHandlerEnabled);

    // Puts back the signal handlers, terminate handler and alternate stack that were in place
    // before Start; a no-op when not started. Call from the thread that called Start.
    static void Stop();

    static bool IsStarted();
};

}  // namespace crash
