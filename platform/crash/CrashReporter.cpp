#include "platform/crash/CrashReporter.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/crash/ReportWriter.h"

namespace crash {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kSignalCount = std::size(kFatalSignals);
constexpr std::size_t kAppIdLength = 10;
constexpr int kMaxFrames = 128;
// Sanitizer-instrumented frames of backtrace() need far more than the usual minimum.
constexpr std::size_t kAltStackSize = std::size_t{256} * 1024;

// Everything the handlers read is filled in by Start before any handler is installed and left
// alone until Stop has removed them, so the handlers read it without a lock.
struct State {
    char appId[kAppIdLength + 1] = {};
    char directory[PATH_MAX] = {};
    bool debugMode = false;
    bool started = false;
    bool terminateInstalled = false;
    struct sigaction previous[kSignalCount] = {};
    std::terminate_handler previousTerminate = nullptr;
    stack_t previousAltStack = {};
    void* altStack = nullptr;
    bool altStackInstalled = false;
};

State g_state;
std::mutex g_startMutex;
// The thread writing the one report of this process; 0 while none is.
std::atomic<pid_t> g_reporter{0};

pid_t CurrentThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

enum class Claim { Mine, AlreadyMine, Other };

// The first crashing thread writes the report; a thread that crashes again while writing (or
// aborts after an exception report) goes straight to dying.
Claim ClaimReport() {
    const pid_t self = CurrentThreadId();
    pid_t expected = 0;
    if (g_reporter.compare_exchange_strong(expected, self)) return Claim::Mine;
    return expected == self ? Claim::AlreadyMine : Claim::Other;
}

[[noreturn]] void DieWith(int signal) {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// What the report says about the cause: a signal, or std::terminate with the exception (if
// any) that was in flight.
struct Cause {
    int signal = 0;
    const siginfo_t* info = nullptr;
    bool terminate = false;
    const char* exceptionType = nullptr;
    const char* exceptionText = nullptr;
};

// Opens a new report file with an unused name; -1 when none can be created.
int OpenReport(char* path, std::size_t capacity) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime time = ToCivilTime(static_cast<std::int64_t>(now.tv_sec));
    std::size_t dirLength = 0;
    while (g_state.directory[dirLength] != '\0') ++dirLength;
    if (dirLength + 2 >= capacity) return -1;
    for (std::size_t i = 0; i < dirLength; ++i) path[i] = g_state.directory[i];
    path[dirLength] = '/';
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        if (FormatReportName(path + dirLength + 1, capacity - dirLength - 1, time, ::getpid(),
                             attempt) == 0) {
            return -1;
        }
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void WriteCause(ReportWriter& out, const Cause& cause) {
    if (cause.terminate) {
        if (cause.exceptionText == nullptr) {
            out.Text("terminate: no active exception\n");
            return;
        }
        out.Text("terminate: uncaught exception\n");
        if (cause.exceptionType != nullptr) {
            out.Text("exception type: ").Text(cause.exceptionType).Text("\n");
        }
        out.Text("exception: ").Text(cause.exceptionText).Text("\n");
        return;
    }
    out.Text("signal: ").Decimal(std::int64_t{cause.signal});
    out.Text(" (").Text(SignalName(cause.signal)).Text(")\n");
    if (cause.info == nullptr) return;
    out.Text("signal code: ").Decimal(std::int64_t{cause.info->si_code}).Text("\n");
    // Only a fault raised by the kernel has a meaningful address.
    if (cause.info->si_code > 0 && cause.signal != SIGABRT) {
        out.Text("fault address: ")
            .Hex(reinterpret_cast<std::uintptr_t>(cause.info->si_addr))
            .Text("\n");
    }
}

// Async-signal-safe as long as backtrace() was called once before (Start does that, so the
// unwinder library is already loaded and does not allocate here).
void WriteReport(const Cause& cause) {
    char path[PATH_MAX + 64];
    const int fd = OpenReport(path, sizeof path);
    const int console = g_state.debugMode ? STDERR_FILENO : -1;
    if (fd < 0 && console < 0) return;
    {
        ReportWriter out(fd >= 0 ? fd : console, fd >= 0 ? console : -1);
        if (console >= 0 && fd >= 0) {
            // Only the console learns where the report went.
            ReportWriter note(console, -1);
            note.Text("crash report: ").Text(path).Text("\n");
        }
        out.Text("orvex crash report\n");
        out.Text("app id: ").Text(g_state.appId).Text("\n");
        out.Text("pid: ").Decimal(std::int64_t{::getpid()}).Text("\n");
        out.Text("thread: ").Decimal(std::int64_t{CurrentThreadId()}).Text("\n");
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const CivilTime t = ToCivilTime(static_cast<std::int64_t>(now.tv_sec));
        out.Text("time: ").Decimal(static_cast<std::uint64_t>(t.year), 4).Text("-");
        out.Decimal(static_cast<std::uint64_t>(t.month), 2).Text("-");
        out.Decimal(static_cast<std::uint64_t>(t.day), 2).Text(" ");
        out.Decimal(static_cast<std::uint64_t>(t.hour), 2).Text(":");
        out.Decimal(static_cast<std::uint64_t>(t.minute), 2).Text(":");
        out.Decimal(static_cast<std::uint64_t>(t.second), 2).Text(" UTC\n");
        WriteCause(out, cause);
        out.Text("stack trace:\n");
        out.Flush();
        void* frames[kMaxFrames];
        const int count = ::backtrace(frames, kMaxFrames);
        if (out.First() >= 0) ::backtrace_symbols_fd(frames, count, out.First());
        if (out.Second() >= 0) ::backtrace_symbols_fd(frames, count, out.Second());
        out.Text("end of report\n");
    }
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void* /*context*/) {
    switch (ClaimReport()) {
        case Claim::Mine:
            WriteReport(Cause{signal, info, false, nullptr, nullptr});
            break;
        case Claim::AlreadyMine:
            break;
        case Claim::Other:
            // Another thread is writing the report and will end the process when done; give
            // it time, then die anyway rather than hang.
            for (int i = 0; i < 10; ++i) {
                timespec second{1, 0};
                ::nanosleep(&second, nullptr);
            }
            break;
    }
    DieWith(signal);
}

// std::terminate runs this outside any signal context, so it may allocate to find the
// exception's text; the report itself goes through the same safe writer as the signal path.
[[noreturn]] void OnTerminate() {
    if (ClaimReport() == Claim::Mine) {
        std::string type;
        std::string text;
        const std::exception_ptr current = std::current_exception();
        const bool haveException = current != nullptr;
        if (haveException) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                text = e.what();
            } catch (...) {
                text = "(not a std::exception)";
            }
            if (const std::type_info* info = abi::__cxa_current_exception_type()) {
                int status = 0;
                std::unique_ptr<char, decltype(&std::free)> readable(
                    abi::__cxa_demangle(info->name(), nullptr, nullptr, &status), &std::free);
                type = status == 0 && readable ? readable.get() : info->name();
            }
        }
        WriteReport(Cause{SIGABRT, nullptr, true, type.empty() ? nullptr : type.c_str(),
                          haveException ? text.c_str() : nullptr});
    }
    // The SIGABRT that follows finds this thread's claim and writes nothing more.
    std::abort();
}

void InstallAltStack() {
    void* stack =
        ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED) throw Error("crash reporter: cannot allocate the signal stack");
    stack_t ours{};
    ours.ss_sp = stack;
    ours.ss_size = kAltStackSize;
    if (::sigaltstack(&ours, &g_state.previousAltStack) != 0) {
        ::munmap(stack, kAltStackSize);
        throw Error("crash reporter: cannot install the signal stack");
    }
    g_state.altStack = stack;
    g_state.altStackInstalled = true;
}

void RemoveAltStack() {
    if (!g_state.altStackInstalled) return;
    stack_t current{};
    ::sigaltstack(nullptr, &current);
    if (current.ss_sp == g_state.altStack) {
        stack_t previous = g_state.previousAltStack;
        // A previous "disabled" stack is restored as disabled; its size may be stale.
        if ((previous.ss_flags & SS_DISABLE) != 0) {
            previous.ss_sp = nullptr;
            previous.ss_size = 0;
            previous.ss_flags = SS_DISABLE;
        }
        ::sigaltstack(&previous, nullptr);
        ::munmap(g_state.altStack, kAltStackSize);
    }
    // Otherwise someone replaced it since; leaking the mapping beats freeing a live stack.
    g_state.altStack = nullptr;
    g_state.altStackInstalled = false;
}

}  // namespace

bool CrashReporter::IsValidAppId(std::string_view appId) {
    return appId.size() == kAppIdLength && std::all_of(appId.begin(), appId.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

void CrashReporter::Start(std::string_view appId, bool debugMode,
                          const std::filesystem::path& reportDirectory,
                          bool unhandledExceptionHandlerEnabled) {
    std::lock_guard lock(g_startMutex);
    if (g_state.started) throw Error("crash reporter is already started");
    if (!IsValidAppId(appId)) {
        throw Error(
            "crash reporter: the application identifier must be exactly 10 lower-case "
            "hexadecimal characters (0-9, a-f)");
    }
    std::error_code ec;
    std::filesystem::create_directories(reportDirectory, ec);
    const std::filesystem::path directory = std::filesystem::absolute(reportDirectory, ec);
    if (ec || !std::filesystem::is_directory(directory)) {
        throw Error("crash reporter: cannot create the report directory " +
                    reportDirectory.string());
    }
    const std::string& dirText = directory.native();
    // Room is left for "/" and the longest file name.
    if (dirText.size() + 64 >= sizeof g_state.directory) {
        throw Error("crash reporter: the report directory path is too long");
    }

    // The first backtrace() loads the unwinder, which allocates; that must not happen first
    // inside a signal handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    State fresh;
    appId.copy(fresh.appId, kAppIdLength);
    dirText.copy(fresh.directory, dirText.size());
    fresh.debugMode = debugMode;
    g_state = fresh;
    g_reporter.store(0);

    InstallAltStack();
    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kFatalSignals[i], &action, &g_state.previous[i]) != 0) {
            for (std::size_t k = 0; k < i; ++k) {
                ::sigaction(kFatalSignals[k], &g_state.previous[k], nullptr);
            }
            RemoveAltStack();
            throw Error("crash reporter: cannot install the signal handlers");
        }
    }
    if (unhandledExceptionHandlerEnabled) {
        g_state.previousTerminate = std::set_terminate(&OnTerminate);
        g_state.terminateInstalled = true;
    }
    g_state.started = true;
}

void CrashReporter::Stop() {
    std::lock_guard lock(g_startMutex);
    if (!g_state.started) return;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kFatalSignals[i], &g_state.previous[i], nullptr);
    }
    if (g_state.terminateInstalled) std::set_terminate(g_state.previousTerminate);
    RemoveAltStack();
    g_state.started = false;
    g_state.terminateInstalled = false;
}

bool CrashReporter::IsStarted() {
    std::lock_guard lock(g_startMutex);
    return g_state.started;
}

}  // namespace crash
