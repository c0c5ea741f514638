/*
 * Tests the crash reporter by letting forked children crash for real and then reading, in the
 * parent, what they left behind: the wait status, the captured standard error and the report
 * directory. RunChild does the forking, the fixture gives each test a temporary directory, and
 * OnlyReport ties a report to its child by process id. Signal and terminate handlers belong to the
 * whole process, so tests that start the reporter without forking have to stop it again before
 * they end. The writer's time and name formatting is tested apart, as plain function calls without
 * a crash.
 */
#include "platform/crash/CrashReporter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/crash/ReportWriter.h"
#include "tests/Emulator.h"

// Outside the anonymous namespace so that the exported name shows in a report's stack trace.
namespace crash_test {

// The crash comes in as a function pointer so that different kinds of crash run below one frame
// name, which the tests then look for in the report. Inlined, the function would have no frame of
// its own and the name could be missing from the trace.
__attribute__((noinline)) void CrashInsideTestFrame(void (*crash)()) {
    crash();
    // Keeps the call from becoming a tail call, so this frame stays on the stack.
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Only the alternate signal stack leaves room to report this one. The flag keeps the
// recursion formally finite.
volatile bool g_keepRecursing = true;
// Each level takes more than 1 KiB, so a stack of 8 MiB is used up before 8192 calls. The volatile
// array has to stay in the frame, and reading it after the inner call keeps the recursion from
// being turned into a loop.
int OverflowTheStack(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (!g_keepRecursing) return frame[0];
    return OverflowTheStack(depth + 1) + frame[0];
}

}  // namespace crash_test

namespace {

using crash::CrashReporter;
using ::testing::HasSubstr;
using ::testing::Not;

// Has to keep the form that ApplicationIdentifierCheck accepts, ten lower-case hexadecimal
// characters, or Start throws in the tests that use it.
constexpr const char* kAppId = "0a1b2c3d4e";

struct ChildResult {
    // The raw value from waitpid, to be read with WIFSIGNALED and WTERMSIG and not compared with a
    // signal number directly.
    int status = 0;
    // Kept after the child is gone, because the report's file name and its pid line are compared
    // with it.
    pid_t pid = 0;
    std::string errorOutput;
};

// Runs `body` in a forked child whose standard error is captured; the child leaves with exit
// code 0 if `body` returns.
ChildResult RunChild(const std::function<void()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    // The child works on a copy of the parent's memory. What `body` changes there is lost to the
    // parent, apart from files, the captured output and the exit status.
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    // After these calls standard error is the child's one descriptor for the write end, so the
    // pipe reaches its end when the child dies.
    if (child == 0) {
        ::close(pipeFds[0]);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[1]);
        // If `body` returns, _exit leaves without running exit handlers or flushing stdio buffers,
        // both of which the child inherited as copies from the parent.
        body();
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent's write end has to be closed before reading starts. Otherwise the pipe would stay
    // open after the child's death and each run would wait out the full minute.
    ChildResult result;
    result.pid = child;
    // Read until the child closes its end, for a minute at most: a child that hangs (a crash
    // handler that deadlocks) is killed and fails the test instead of hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    for (;;) {
        // Worked out anew in each round, so neither interruptions nor a trickle of output can
        // stretch the total beyond the minute.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{pipeFds[0], POLLIN, 0};
        // Once the time is up poll is not called at all, because a negative timeout would make it
        // wait without limit. The 0 used instead counts as a timeout below.
        const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            ADD_FAILURE() << "the child did not end within a minute; killed. It wrote: "
                          << result.errorOutput;
            ::kill(child, SIGKILL);
            // Leaves for the shared clean-up below: the killed child must still be collected by
            // waitpid, and its status then shows SIGKILL.
            break;
        }
        // poll also returns when the other end hangs up. read then gives 0, the normal way out of
        // this loop.
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        result.errorOutput.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    ::waitpid(child, &result.status, 0);
    // Filtered here, before any comparison, because one test demands that the output be exactly
    // empty.
    result.errorOutput = orvex_test::WithoutEmulatorSignalLine(result.errorOutput);
    return result;
}

// Reads in binary so that the text can be compared byte for byte with captured output. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A missing directory counts as an empty one, where the iterator would throw. The order of the
// entries is unspecified, so callers check that there is exactly one before they use the first.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::exists(dir)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry);
    return files;
}

class CrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and
        // `pattern` holds the final name afterwards.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-crash-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        // Only a path: the fixture does not create this directory, and the tests expect reports to
        // appear in it all the same.
        m_reports = m_dir / "reports";
    }
    void TearDown() override {
        // Also reached after tests that started the reporter only in a child, so Stop has to
        // accept that nothing is running here. It comes before the removal so that a running
        // reporter does not lose its directory.
        CrashReporter::Stop();
        std::filesystem::remove_all(m_dir);
    }

    // The one report the child left; fails the test unless there is exactly one.
    std::string OnlyReport(pid_t pid) {
        const auto files = FilesIn(m_reports);
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // string, hence the check and the explicit return.
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) return {};
        // The process id must be the last part of the name, so another process's report fails
        // here, and so does one with a further number after the id.
        const std::regex name("crash-[0-9]{8}-[0-9]{6}-" + std::to_string(pid) + "\\.txt");
        EXPECT_TRUE(std::regex_match(files[0].filename().string(), name)) << files[0];
        return ReadFile(files[0]);
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_reports;
};

// A raised signal comes with no faulting memory access, so the table asks for a fault address only
// in the case that touches the protected page.
void RaiseSegv() {
    ::raise(SIGSEGV);
}
void RaiseBus() {
    ::raise(SIGBUS);
}
void RaiseFpe() {
    ::raise(SIGFPE);
}
void RaiseIll() {
    ::raise(SIGILL);
}
void CallAbort() {
    std::abort();
}
// A real access fault, on a page the process owns but may not touch, so no sanitizer sees
// undefined behaviour before the kernel does.
void WriteToProtectedPage() {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}
void OverflowStack() {
    crash_test::OverflowTheStack(0);
}
// The message holds non-ASCII characters, which the report has to repeat unchanged.
void ThrowUncaught() {
    throw std::runtime_error("boom: 配置 missing");
}
// The test framework catches whatever a test body throws, so the exception is thrown on a bare
// thread with no handler above it, the way an escaping exception reaches std::terminate.
void ThrowUncaughtOnBareThread() {
    pthread_t thread;
    ::pthread_create(
        &thread, nullptr,
        [](void*) -> void* {
            // The caller's frames are on the thread that waits in pthread_join, so the throwing
            // thread puts the named frame on its own stack. As no handler is found, the usual GCC
            // and Clang runtimes call std::terminate without unwinding, and the frame is still
            // there.
            crash_test::CrashInsideTestFrame(ThrowUncaught);
            return nullptr;
        },
        nullptr);
    ::pthread_join(thread, nullptr);
}

struct CrashCase {
    const char* name;
    void (*crash)();
    int signal;
    // Each text must occur somewhere in the report; their order is not checked.
    std::vector<std::string> expected;
    // A function the stack trace must name.
    const char* frame = "CrashInsideTestFrame";
};

TEST_F(CrashReporterTest, CrashInChildWritesOneReportAndDiesWithTheSignal) {
    // The numbers in the texts are those of Linux on x86 and ARM. SIGBUS, for one, is 7 there but
    // 10 on macOS.
    const CrashCase cases[] = {
        {"raised SIGSEGV", RaiseSegv, SIGSEGV, {"signal: 11 (SIGSEGV)\n"}},
        {"access fault",
         WriteToProtectedPage,
         SIGSEGV,
         {"signal: 11 (SIGSEGV)\n", "fault address: 0x"}},
        // The trace holds only the innermost frames, all of them the recursion.
        {"stack overflow", OverflowStack, SIGSEGV, {"signal: 11 (SIGSEGV)\n"}, "OverflowTheStack"},
        {"SIGBUS", RaiseBus, SIGBUS, {"signal: 7 (SIGBUS)\n"}},
        {"SIGFPE", RaiseFpe, SIGFPE, {"signal: 8 (SIGFPE)\n"}},
        {"SIGILL", RaiseIll, SIGILL, {"signal: 4 (SIGILL)\n"}},
        {"abort", CallAbort, SIGABRT, {"signal: 6 (SIGABRT)\n"}},
        {"uncaught exception",
         ThrowUncaughtOnBareThread,
         SIGABRT,
         {"terminate: uncaught exception\n", "exception type: std::runtime_error\n",
          "exception: boom: 配置 missing\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would find the first case's report as well, and OnlyReport
        // would fail.
        std::filesystem::remove_all(m_reports);
        const ChildResult child = RunChild([&] {
            CrashReporter::Start(kAppId, false, m_reports, true);
            crash_test::CrashInsideTestFrame(c.crash);
        });
        // A handler that ended the process with an exit code would fail here: the child has to die
        // from the signal itself, so that its parent sees the true cause.
        ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status;
        EXPECT_EQ(WTERMSIG(child.status), c.signal);
        EXPECT_EQ(child.errorOutput, "") << "debug mode off prints nothing";

        const std::string report = OnlyReport(child.pid);
        EXPECT_THAT(report, HasSubstr(std::string("app id: ") + kAppId + "\n"));
        EXPECT_THAT(report, HasSubstr("pid: " + std::to_string(child.pid) + "\n"));
        EXPECT_THAT(report,
                    testing::ContainsRegex(
                        "\ntime: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC\n"));
        for (const auto& text : c.expected) EXPECT_THAT(report, HasSubstr(text));
        // A real trace: the frame that crashed is named, and the report was written to the end.
        EXPECT_THAT(report, HasSubstr("stack trace:\n"));
        EXPECT_THAT(report, HasSubstr(c.frame));
        EXPECT_THAT(report, testing::EndsWith("end of report\n"));
    }
}

TEST_F(CrashReporterTest, DebugModeCopiesTheReportToStandardError) {
    const ChildResult child = RunChild([&] {
        CrashReporter::Start(kAppId, true, m_reports, true);
        crash_test::CrashInsideTestFrame(RaiseSegv);
    });
    ASSERT_TRUE(WIFSIGNALED(child.status));
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    const auto files = FilesIn(m_reports);
    // Does not go through OnlyReport because the path itself is needed for the next check.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(child.errorOutput, HasSubstr("crash report: " + files[0].string() + "\n"));
    EXPECT_THAT(child.errorOutput, HasSubstr(ReadFile(files[0])));
}

TEST_F(CrashReporterTest, WithoutTheExceptionHandlerAnUncaughtExceptionIsASigabrt) {
    const ChildResult child = RunChild([&] {
        // The last argument leaves out the terminate handler. std::terminate then does its
        // default, abort, and the reporter sees a plain SIGABRT.
        CrashReporter::Start(kAppId, false, m_reports, false);
        ThrowUncaughtOnBareThread();
    });
    ASSERT_TRUE(WIFSIGNALED(child.status));
    EXPECT_EQ(WTERMSIG(child.status), SIGABRT);
    const std::string report = OnlyReport(child.pid);
    EXPECT_THAT(report, HasSubstr("signal: 6 (SIGABRT)\n"));
    // With the colon this matches the line that would carry the exception's message.
    EXPECT_THAT(report, Not(HasSubstr("exception:")));
}

// Several threads crashing at once still leave exactly one report.
TEST_F(CrashReporterTest, CrashesOnSeveralThreadsWriteOneReport) {
    const ChildResult child = RunChild([&] {
        CrashReporter::Start(kAppId, false, m_reports, true);
        // Holds the threads back until all four exist. Without it the first could bring the
        // process down before the others were even created.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&go] {
                while (!go.load()) std::this_thread::yield();
                crash_test::CrashInsideTestFrame(RaiseSegv);
            });
        }
        go.store(true);
        for (auto& t : threads) t.join();
    });
    ASSERT_TRUE(WIFSIGNALED(child.status));
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    const std::string report = OnlyReport(child.pid);
    EXPECT_THAT(report, HasSubstr("signal: 11 (SIGSEGV)\n"));
    EXPECT_THAT(report, HasSubstr("CrashInsideTestFrame"));
}

TEST_F(CrashReporterTest, ApplicationIdentifierCheck) {
    // The handling of SIGSEGV before any Start, which has to be found unchanged after each refused
    // one.
    struct sigaction before {};
    ::sigaction(SIGSEGV, nullptr, &before);
    for (const char* good : {"0123456789", "abcdef0123", "ffffffffff", "0a1b2c3d4e"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(CrashReporter::IsValidAppId(good));
        EXPECT_NO_THROW(CrashReporter::Start(good, false, m_reports, true));
        EXPECT_TRUE(CrashReporter::IsStarted());
        // Needed in each round, since a second Start while the reporter runs throws.
        CrashReporter::Stop();
    }
    // Nine and eleven characters, upper case, a letter past f, blanks and a newline are all
    // refused. The entry with the zero byte gives its length, 10, because a string built from the
    // bare literal would end after five characters; its length is right, so only a check of each
    // character rejects it. The literal is split because \0 followed by a 6 would be read as one
    // octal escape.
    const std::string bad[] = {"",
                               "012345678",
                               "01234567890",
                               "ABCDEF0123",
                               "abcdeF0123",
                               "0123456g89",
                               " 123456789",
                               "012345678 ",
                               "0123456789\n",
                               std::string("01234\0"
                                           "6789",
                                           10),
                               "一二三四五六"};
    for (const auto& id : bad) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(CrashReporter::IsValidAppId(id));
        // Written out instead of EXPECT_THROW because the message matters too: it must state the
        // rule without repeating the rejected identifier.
        try {
            CrashReporter::Start(id, false, m_reports, true);
            ADD_FAILURE() << "accepted";
        } catch (const crash::Error& e) {
            const std::string message = e.what();
            EXPECT_THAT(message, HasSubstr("exactly 10 lower-case hexadecimal characters"));
            // An empty string is contained in every text, so the check could not hold for it.
            if (!id.empty()) {
                EXPECT_THAT(message, Not(HasSubstr(id)));
            }
        }
        EXPECT_FALSE(CrashReporter::IsStarted());
        struct sigaction now {};
        ::sigaction(SIGSEGV, nullptr, &now);
        EXPECT_EQ(now.sa_sigaction, before.sa_sigaction) << "a failed start installed a handler";
    }
}

// Only its address matters, as a mark to recognise; the test never raises the signal.
void CustomSegvHandler(int) {}
// A terminate handler must not return, hence the abort.
void CustomTerminate() {
    std::abort();
}

TEST_F(CrashReporterTest, StopRestoresThePreviousHandlers) {
    struct sigaction custom {};
    custom.sa_handler = &CustomSegvHandler;
    sigemptyset(&custom.sa_mask);
    struct sigaction original {};
    // Set before Start so that what Stop puts back can be told from the default handling.
    // `original` is kept for the end of the test.
    ASSERT_EQ(::sigaction(SIGSEGV, &custom, &original), 0);
    const std::terminate_handler originalTerminate = std::set_terminate(&CustomTerminate);
    stack_t stackBefore{};
    ::sigaltstack(nullptr, &stackBefore);

    CrashReporter::Start(kAppId, false, m_reports, true);
    struct sigaction during {};
    ::sigaction(SIGSEGV, nullptr, &during);
    EXPECT_NE(during.sa_handler, &CustomSegvHandler);
    // Without this flag the handler would run on the overflowed stack, and a stack overflow could
    // not be reported.
    EXPECT_NE(during.sa_flags & SA_ONSTACK, 0);
    EXPECT_NE(std::get_terminate(), &CustomTerminate);
    // The refused second Start must not save handlers again: it would save the reporter's own, and
    // the Stop below would restore those instead of the custom ones.
    EXPECT_THROW(CrashReporter::Start(kAppId, false, m_reports, true), crash::Error);

    CrashReporter::Stop();
    EXPECT_FALSE(CrashReporter::IsStarted());
    struct sigaction after {};
    ::sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_handler, &CustomSegvHandler);
    EXPECT_EQ(std::get_terminate(), &CustomTerminate);
    stack_t stackAfter{};
    ::sigaltstack(nullptr, &stackAfter);
    EXPECT_EQ(stackAfter.ss_sp, stackBefore.ss_sp);
    // Only the disabled bit is compared; the address is checked separately above.
    EXPECT_EQ(stackAfter.ss_flags & SS_DISABLE, stackBefore.ss_flags & SS_DISABLE);

    ::sigaction(SIGSEGV, &original, nullptr);
    std::set_terminate(originalTerminate);
    CrashReporter::Stop();  // a second Stop is harmless
}

TEST_F(CrashReporterTest, ReportDirectoryThatCannotBeCreatedIsAnError) {
    // A plain file where a parent directory is needed makes the creation fail even for root, which
    // missing permissions would not.
    std::ofstream(m_dir / "file") << "x";
    EXPECT_THROW(CrashReporter::Start(kAppId, false, m_dir / "file" / "reports", true),
                 crash::Error);
    EXPECT_FALSE(CrashReporter::IsStarted());
}

TEST(CrashReportWriterTest, CalendarTimeAndReportNames) {
    struct Case {
        std::int64_t seconds;
        const char* name;
    };
    // 951782400 is 11016 days of 86400 seconds: 10957 up to the year 2000, 31 for January and 28
    // more to reach 29 February. The -1 row needs rounding downwards, to day -1 and second 86399,
    // which is 23:59:59; rounding towards zero would give day 0 and second -1.
    const Case cases[] = {
        {0, "crash-19700101-000000-42.txt"},
        {951782400, "crash-20000229-000000-42.txt"},  // leap day of a 400-year leap year
        {1709251199, "crash-20240229-235959-42.txt"},
        {4102444800, "crash-21000101-000000-42.txt"},
        {-1, "crash-19691231-235959-42.txt"},
    };
    for (const auto& c : cases) {
        char name[64];
        // A result of 0 means the name did not fit, so the buffer is compared only after this
        // check.
        ASSERT_GT(crash::FormatReportName(name, sizeof name, crash::ToCivilTime(c.seconds), 42, 0),
                  0u);
        EXPECT_STREQ(name, c.name) << c.seconds;
    }
    char name[64];
    // The last argument is a number added after the process id; the cases above pass 0, which
    // leaves it out.
    crash::FormatReportName(name, sizeof name, crash::ToCivilTime(0), 7, 3);
    EXPECT_STREQ(name, "crash-19700101-000000-7-3.txt");
    char small[10];
    // The full name has 27 characters. For a buffer of 10 the result is 0 and not the length of a
    // shortened name.
    EXPECT_EQ(crash::FormatReportName(small, sizeof small, crash::ToCivilTime(0), 7, 0), 0u);
}

}  // namespace
