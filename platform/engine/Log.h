#pragma once
// The engine log: every line of the framework goes through here, at one of four levels, to
// whatever sinks are attached. Safe to call from any thread; sinks are called under the log's
// lock, one line at a time, in the order the lines were written.
//
// The log also knows which frame is running: the world publishes the frame number and its
// engine::Time seconds since start-up when each frame begins. A sink for people (the runner's
// standard error) stamps lines with them; that same time drives the throttling of repeated
// lines, so a run on the manual clock logs the same way every time.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// "debug", "info", "warning", "error".
std::string_view LogLevelName(LogLevel level);
// Parses one of the names above; returns false for anything else.
bool ParseLogLevel(std::string_view text, LogLevel& out);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view line) = 0;
};

// The frame a line was written in and the seconds since start-up at that frame's start.
struct LogStamp {
    long long frame = 0;
    double seconds = 0;
};

class Log {
public:
    static void Debug(std::string_view line) { Write(LogLevel::Debug, line); }
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, std::string_view line);

    // Sinks are shared with the log while attached; detaching waits for no running write.
    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);

    // Lines below this level are dropped before they reach any sink (default: Info).
    static void SetMinLevel(LogLevel level);
    static LogLevel MinLevel();

    // Called by the world when a frame begins (main thread); also writes the counts of
    // throttled lines whose interval is over. Stamp() may be read from any thread.
    static void BeginFrame(long long frame, double secondsSinceStartup);
    static LogStamp Stamp();

    // A line that may repeat in floods (one per packet, per file, per frame). `key` names its
    // kind: the template, whatever values the line carries. The first line of a kind is written
    // as it is; further ones within the throttle interval are only counted, and when the
    // interval is over one line gives the count ("12 more lines like \"key\" in the last
    // 5.0 s") and a new interval begins. An interval with none ends the flood: the next line
    // of that kind is written again. Time is the frames' (BeginFrame), never the wall clock.
    static void Throttled(LogLevel level, std::string_view key, std::string_view line);
    static void WarningThrottled(std::string_view key, std::string_view line) {
        Throttled(LogLevel::Warning, key, line);
    }
    static void ErrorThrottled(std::string_view key, std::string_view line) {
        Throttled(LogLevel::Error, key, line);
    }
    // The key of a throttled line. `kind` names one kind of message in words, the same for
    // every line of its template and different from every other template's ("a packet with an
    // undefined id", "a packet that cannot be decoded"): two templates under one kind would let
    // the first of a flood hide the other for good. Never put a value that changes from line to
    // line (an id, a size, an instance's name) in a kind, or nothing is ever counted.
    // `subject`, when not empty, splits a kind by what its lines are about where each deserves
    // a first line of its own: the kind and the subject's first line (at most kMaxSubject
    // bytes), "kind: subject". A script error keys on its first line (where it was raised and
    // what it said), so one raised every frame is counted while a new one is still written; an
    // error of a scene template keys on the template and the field, so 50 instances of one
    // template make one line and a count, and a second template gets its own first line.
    static std::string Key(std::string_view kind, std::string_view subject = {});
    static constexpr std::size_t kMaxSubject = 160;
    // Seconds of one throttle interval (default kDefaultThrottleInterval); 0 or less writes
    // every line. Forgets the kinds seen so far.
    static void SetThrottleInterval(double seconds);
    static double ThrottleInterval();
    static constexpr double kDefaultThrottleInterval = 5.0;
    // Forgets the kinds seen so far (their held-back counts are dropped): the next line of
    // every kind is written.
    static void ForgetThrottled();
};

// Writes "[level] line" to standard error, or, stamped, "[12.345 f740 level] line": the seconds
// since start-up and the frame number of Log::Stamp().
class StderrLogSink : public LogSink {
public:
    explicit StderrLogSink(bool stamped = false) : m_stamped(stamped) {}
    void Write(LogLevel level, std::string_view line) override;

private:
    bool m_stamped;
};

// Keeps every line it receives; for tests that assert on exact log text (bare, unstamped).
// Attaches itself for its lifetime and lowers the minimum level to Debug meanwhile; it starts
// with no throttled kinds seen, so the first line of each kind during it is kept.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
        bool operator==(const Line&) const = default;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    // Only the texts, optionally only those of one level.
    std::vector<std::string> Texts() const;
    std::vector<std::string> Texts(LogLevel level) const;
    bool Contains(std::string_view text) const;
    void Clear();

private:
    class Sink;
    std::shared_ptr<Sink> m_sink;
    LogLevel m_previousLevel;
};

}  // namespace engine
