#include "platform/engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::atomic<LogLevel> minLevel{LogLevel::Info};
};

LogState& State() {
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

bool ParseLogLevel(std::string_view text, LogLevel& out) {
    for (LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
        if (text == LogLevelName(level)) {
            out = level;
            return true;
        }
    }
    return false;
}

void Log::Write(LogLevel level, std::string_view line) {
    LogState& state = State();
    if (level < state.minLevel.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(state.mutex);
    for (const auto& sink : state.sinks) sink->Write(level, line);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.push_back(std::move(sink));
}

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
    text.reserve(line.size() + 12);
    text += '[';
    text += LogLevelName(level);
    text += "] ";
    text += line;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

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
    Log::AddSink(m_sink);
}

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

bool LogCapture::Contains(std::string_view text) const {
    auto lines = Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.text == text; });
}

void LogCapture::Clear() {
    std::lock_guard lock(m_sink->mutex);
    m_sink->lines.clear();
}

}  // namespace engine
