/*
 * Filters log lines by level, holds back repeats and hands the rest to the attached sinks.
 * Everything shares the one LogState from State(): a mutex guards the sinks and the throttled
 * kinds, while level, frame and time are atomics read without it. A line passes the level check,
 * then takes the mutex and goes to WriteLocked; a throttled one is first looked up by its key and
 * may only be counted. BeginFrame moves the clock and closes intervals that are over. LogCapture
 * plugs in as one more sink.
 */
#include "platform/engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>

namespace engine {

namespace {

// One kind of throttled line during its current interval.
struct Throttle {
    // The highest level among the kind's lines so far; the count line is written at it.
    LogLevel level;
    double intervalStart;
    std::size_t suppressed = 0;
};

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::atomic<LogLevel> minLevel{LogLevel::Info};
    // Atomic because sinks run with the mutex held: StderrLogSink::Write calls Log::Stamp(), which
    // would deadlock if it had to take the mutex again.
    std::atomic<long long> frame{0};
    std::atomic<double> seconds{0};
    // Under the mutex.
    double throttleInterval = Log::kDefaultThrottleInterval;
    std::map<std::string, Throttle, std::less<>> throttles;
};

LogState& State() {
    // Built on first use, so a line logged while other statics are being initialized finds it
    // ready.
    static LogState state;
    return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

// On failure `out` is left as it was. The match is exact, so "Info" fails.
bool ParseLogLevel(std::string_view text, LogLevel& out) {
    for (LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
        if (text == LogLevelName(level)) {
            out = level;
            return true;
        }
    }
    return false;
}

namespace {

// The caller must hold the mutex. It is not recursive, so a sink's Write must not call a Log
// method that takes it.
void WriteLocked(LogState& state, LogLevel level, std::string_view line) {
    for (const auto& sink : state.sinks) sink->Write(level, line);
}

// Ends the interval of `it` at `now`: writes its count and begins the next interval when lines
// were held back, else forgets the kind. Returns the next entry.
auto EndInterval(LogState& state, std::map<std::string, Throttle, std::less<>>::iterator it,
                 double now) {
    Throttle& t = it->second;
    if (t.suppressed == 0) return state.throttles.erase(it);
    char elapsed[32];
    // A time before the interval's start is shown as 0.0, not as a negative number.
    std::snprintf(elapsed, sizeof elapsed, "%.1f", std::max(0.0, now - t.intervalStart));
    WriteLocked(state, t.level,
                std::to_string(t.suppressed) + (t.suppressed == 1 ? " more line" : " more lines") +
                    " like \"" + it->first + "\" in the last " + elapsed + " s");
    t.suppressed = 0;
    t.intervalStart = now;
    return std::next(it);
}

// A time before the interval's start is a new timeline (a new world): the interval is over.
bool IntervalOver(const LogState& state, const Throttle& t, double now) {
    // With an interval of 5 begun at 10, a time of 14.9 is still inside and 15 is over.
    return now < t.intervalStart || now - t.intervalStart >= state.throttleInterval;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    LogState& state = State();
    if (level < state.minLevel.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(state.mutex);
    WriteLocked(state, level, line);
}

void Log::Throttled(LogLevel level, std::string_view key, std::string_view line) {
    LogState& state = State();
    if (level < state.minLevel.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(state.mutex);
    if (state.throttleInterval <= 0) {
        WriteLocked(state, level, line);
        return;
    }
    const double now = state.seconds.load();
    auto it = state.throttles.find(key);
    // BeginFrame publishes the new time before it takes the mutex, so a line from another thread
    // can get here first and must close the interval itself.
    if (it != state.throttles.end() && IntervalOver(state, it->second, now)) {
        // A quiet interval ends the flood; a busy one gives its count and goes on counting.
        if (it->second.suppressed == 0) {
            state.throttles.erase(it);
            it = state.throttles.end();
        } else {
            // The entry survives because its count isn't 0, so `it` stays valid and this line
            // becomes the first one counted in the new interval.
            EndInterval(state, it, now);
        }
    }
    if (it == state.throttles.end()) {
        WriteLocked(state, level, line);
        state.throttles.emplace(std::string(key), Throttle{level, now});
        return;
    }
    it->second.level = std::max(it->second.level, level);
    ++it->second.suppressed;
}

std::string Log::Key(std::string_view kind, std::string_view subject) {
    subject = subject.substr(0, subject.find('\n'));
    // A three-byte character starting at byte 159 has a continuation byte at 160, so the cut steps
    // back and keeps 159 bytes.
    if (subject.size() > kMaxSubject) {
        // Cut on a character's first byte, so that a key stays valid UTF-8.
        std::size_t cut = kMaxSubject;
        while (cut > 0 && (static_cast<unsigned char>(subject[cut]) & 0xC0) == 0x80) --cut;
        subject = subject.substr(0, cut);
    }
    if (subject.empty()) return std::string(kind);
    std::string key;
    key.reserve(kind.size() + 2 + subject.size());
    key.append(kind).append(": ").append(subject);
    return key;
}

void Log::BeginFrame(long long frame, double secondsSinceStartup) {
    LogState& state = State();
    // Stored before the intervals are closed, so the count lines written below carry the new
    // frame's stamp.
    state.frame.store(frame);
    state.seconds.store(secondsSinceStartup);
    std::lock_guard lock(state.mutex);
    for (auto it = state.throttles.begin(); it != state.throttles.end();) {
        if (IntervalOver(state, it->second, secondsSinceStartup))
            it = EndInterval(state, it, secondsSinceStartup);
        else
            ++it;
    }
}

LogStamp Log::Stamp() {
    LogState& state = State();
    return {state.frame.load(), state.seconds.load()};
}

void Log::SetThrottleInterval(double seconds) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.throttleInterval = seconds;
    state.throttles.clear();
}

void Log::ForgetThrottled() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.throttles.clear();
}

double Log::ThrottleInterval() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    return state.throttleInterval;
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.push_back(std::move(sink));
}

// Drops every entry of this sink, even if it was added twice. Writes hold the same mutex, so the
// sink gets no more lines once this returns.
void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase(state.sinks, sink);
}

void Log::SetMinLevel(LogLevel level) {
    State().minLevel.store(level);
}
LogLevel Log::MinLevel() {
    return State().minLevel.load();
}

void StderrLogSink::Write(LogLevel level, std::string_view line) {
    std::string text;
    text.reserve(line.size() + 32);
    text += '[';
    if (m_stamped) {
        const LogStamp stamp = Log::Stamp();
        char prefix[48];
        std::snprintf(prefix, sizeof prefix, "%.3f f%lld ", stamp.seconds, stamp.frame);
        text += prefix;
    }
    text += LogLevelName(level);
    text += "] ";
    text += line;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Has its own mutex because the lines may be read while other threads log; the readers don't take
// the log's mutex.
class LogCapture::Sink : public LogSink {
public:
    void Write(LogLevel level, std::string_view line) override {
        std::lock_guard lock(mutex);
        lines.push_back({level, std::string(line)});
    }
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

LogCapture::LogCapture() : m_sink(std::make_shared<Sink>()), m_previousLevel(Log::MinLevel()) {
    Log::SetMinLevel(LogLevel::Debug);
    Log::ForgetThrottled();
    Log::AddSink(m_sink);
}

// Captures that overlap must end in the reverse of the order they began, or the minimum level left
// behind is the wrong one.
LogCapture::~LogCapture() {
    Log::RemoveSink(m_sink);
    Log::SetMinLevel(m_previousLevel);
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(m_sink->mutex);
    return m_sink->lines;
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> out;
    for (auto& line : Lines()) out.push_back(line.text);
    return out;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::vector<std::string> out;
    for (auto& line : Lines())
        if (line.level == level) out.push_back(line.text);
    return out;
}

// Compares whole lines; a part of a line doesn't match.
bool LogCapture::Contains(std::string_view text) const {
    auto lines = Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.text == text; });
}

// Throttled kinds stay known to the log, so a repeat within its interval is still only counted
// after this.
void LogCapture::Clear() {
    std::lock_guard lock(m_sink->mutex);
    m_sink->lines.clear();
}

}  // namespace engine
