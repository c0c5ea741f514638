/*
 * Turns the values of a crash report into text using only fixed-size buffers and write(2). Each
 * ReportWriter formatter ends in the sized Text, which fills the shared buffer and calls Flush
 * when it is full; Flush passes the bytes to WriteAll for both descriptors. Separately,
 * ToCivilTime splits epoch seconds into a date that FormatReportName turns into a file name
 * through NameBuilder, which tracks whether everything fitted.
 */
#include "platform/crash/ReportWriter.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace crash {

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            // An interrupted call wrote nothing, so the same bytes are tried again; any other
            // error drops the rest.
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

ReportWriter& ReportWriter::Text(const char* text) {
    std::size_t size = 0;
    while (text[size] != '\0') ++size;
    return Text(text, size);
}

ReportWriter& ReportWriter::Text(const char* text, std::size_t size) {
    while (size > 0) {
        // Flushing before the chunk is measured keeps it at least one byte, so the loop always
        // advances. With 500 bytes used, a 30-byte text puts 12 in, flushes, then buffers the
        // other 18.
        if (m_used == sizeof m_buffer) Flush();
        std::size_t chunk = sizeof m_buffer - m_used;
        if (chunk > size) chunk = size;
        for (std::size_t i = 0; i < chunk; ++i) m_buffer[m_used + i] = text[i];
        m_used += chunk;
        text += chunk;
        size -= chunk;
    }
    return *this;
}

ReportWriter& ReportWriter::Decimal(std::int64_t value) {
    if (value < 0) {
        Text("-", 1);
        // Negating in unsigned arithmetic keeps INT64_MIN right.
        return Decimal(0 - static_cast<std::uint64_t>(value), 1);
    }
    return Decimal(static_cast<std::uint64_t>(value), 1);
}

ReportWriter& ReportWriter::Decimal(std::uint64_t value, int width) {
    char digits[24];
    int count = 0;
    // Digits come out lowest first and are reversed below: 7 at width 2 gives '7', '0', then "07".
    // The body runs once even for 0, and 20 digits hold the largest 64-bit value; a larger width
    // is cut to 20.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 20);
    while (count < width && count < 20) digits[count++] = '0';
    char ordered[24];
    for (int i = 0; i < count; ++i) ordered[i] = digits[count - 1 - i];
    return Text(ordered, static_cast<std::size_t>(count));
}

ReportWriter& ReportWriter::Hex(std::uintptr_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    char text[2 + 2 * sizeof(std::uintptr_t)];
    std::size_t count = 0;
    text[count++] = '0';
    text[count++] = 'x';
    bool started = false;
    for (int shift = static_cast<int>(8 * sizeof value) - 4; shift >= 0; shift -= 4) {
        const unsigned nibble = (value >> shift) & 0xF;
        // Skips leading zeros, but the last nibble is always written, so 0 becomes "0x0".
        if (nibble != 0 || started || shift == 0) {
            text[count++] = kDigits[nibble];
            started = true;
        }
    }
    return Text(text, count);
}

void ReportWriter::Flush() {
    for (int fd : m_fds) {
        if (fd >= 0 && m_used > 0) WriteAll(fd, m_buffer, m_used);
    }
    // Reset only after the loop, so that both descriptors get the same bytes.
    m_used = 0;
}

CivilTime ToCivilTime(std::int64_t secondsSinceEpoch) {
    std::int64_t days = secondsSinceEpoch / 86400;
    std::int64_t rest = secondsSinceEpoch % 86400;
    // Division truncates towards zero, so times before 1970 need a borrow: -1 gives day 0, rest
    // -1, corrected to day -1, rest 86399 (23:59:59).
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days to a proleptic Gregorian date, counting in 400-year eras that start on 1 March so
    // that the leap day falls at the end of each year.
    days += 719468;
    // An era has 146097 days. Subtracting 146096 first makes negative days round down: day -1
    // falls in era -1 as its day 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365, so the era's last day, 146096, becomes
    // 145999 and stays in year 399.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March, where each run of five has 153 days. For 1970-01-01, dayOfYear is
    // 306, monthIndex 10, and so month 1, day 1.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    CivilTime t{};
    t.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    t.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February belong to the year that began the previous March, hence the extra 1.
    t.year = yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest % 3600 / 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

namespace {

// Appends without overflowing; `ok` turns false once anything did not fit.
struct NameBuilder {
    char* out;
    std::size_t capacity;
    std::size_t used = 0;
    bool ok = true;

    void Put(char c) {
        // Keeps one byte free for the terminator that FormatReportName adds.
        if (used + 1 < capacity) {
            out[used++] = c;
        } else {
            ok = false;
        }
    }
    void Put(const char* text) {
        while (*text != '\0') Put(*text++);
    }
    void Number(std::uint64_t value, int width) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < 20);
        while (count < width && count < 20) digits[count++] = '0';
        while (count > 0) Put(digits[--count]);
    }
};

}  // namespace

std::size_t FormatReportName(char* out, std::size_t capacity, const CivilTime& time, pid_t pid,
                             unsigned attempt) {
    if (capacity == 0) return 0;
    NameBuilder name{out, capacity};
    name.Put("crash-");
    // A negative year would turn into a huge number in the unsigned cast, so it is written as
    // 0000.
    name.Number(static_cast<std::uint64_t>(time.year < 0 ? 0 : time.year), 4);
    name.Number(static_cast<std::uint64_t>(time.month), 2);
    name.Number(static_cast<std::uint64_t>(time.day), 2);
    name.Put('-');
    name.Number(static_cast<std::uint64_t>(time.hour), 2);
    name.Number(static_cast<std::uint64_t>(time.minute), 2);
    name.Number(static_cast<std::uint64_t>(time.second), 2);
    name.Put('-');
    name.Number(static_cast<std::uint64_t>(pid), 1);
    if (attempt > 0) {
        name.Put('-');
        name.Number(attempt, 1);
    }
    name.Put(".txt");
    out[name.used] = '\0';
    // When the name did not fit, `out` still holds a terminated, truncated one; only the 0 tells
    // the caller.
    return name.ok ? name.used : 0;
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

}  // namespace crash
