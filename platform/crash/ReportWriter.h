#pragma once
// The pieces of a crash report that must work inside a signal handler: no allocation, no stdio,
// no locale, only write(2) on file descriptors the caller opened.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace crash {

// Buffers text and writes it to one or two descriptors (the report file, and standard error
// in debug mode). Async-signal-safe; errors of write(2) are ignored, since nothing can be done
// about them while the process is dying.
class ReportWriter {
public:
    // `second` may be -1 for none.
    ReportWriter(int first, int second) : m_fds{first, second} {}
    ~ReportWriter() { Flush(); }
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    ReportWriter& Text(const char* text);
    ReportWriter& Text(const char* text, std::size_t size);
    ReportWriter& Decimal(std::int64_t value);
    // Zero-padded to `width` digits.
    ReportWriter& Decimal(std::uint64_t value, int width);
    ReportWriter& Hex(std::uintptr_t value);
    void Flush();
    // The descriptors written to, for callers that write directly (backtrace_symbols_fd).
    int First() const { return m_fds[0]; }
    int Second() const { return m_fds[1]; }

private:
    char m_buffer[512];
    std::size_t m_used = 0;
    int m_fds[2];
};

// Writes all of `data` to `fd`, retrying on EINTR and partial writes. Async-signal-safe.
void WriteAll(int fd, const char* data, std::size_t size);

// A UTC calendar time, computed without gmtime (which is not async-signal-safe).
struct CivilTime {
    std::int64_t year;
    int month, day, hour, minute, second;
};
CivilTime ToCivilTime(std::int64_t secondsSinceEpoch);

// "crash-YYYYMMDD-HHMMSS-<pid>.txt", with "-<attempt>" before ".txt" when attempt > 0.
// Writes a NUL-terminated name into `out`; returns its length, or 0 if it does not fit.
std::size_t FormatReportName(char* out, std::size_t capacity, const CivilTime& time, pid_t pid,
                             unsigned attempt);

// "SIGSEGV", ... for the fatal signals the client handles, "signal" otherwise.
const char* SignalName(int signal);

}  // namespace crash
