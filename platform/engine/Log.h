#pragma once
// The engine log: every line of the framework goes through here, at one of four levels, to
// whatever sinks are attached. Safe to call from any thread; sinks are called under the log's
// lock, one line at a time, in the order the lines were written.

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
};

// Writes "[level] line" to standard error.
class StderrLogSink : public LogSink {
public:
    void Write(LogLevel level, std::string_view line) override;
};

// Keeps every line it receives; for tests that assert on exact log text. Attaches itself for
// its lifetime and lowers the minimum level to Debug meanwhile.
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
