#pragma once
// Command line of the client runner.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace runner {

struct RunnerOptions {
    std::string command;                    // "run" or "api"
    std::optional<std::string> packageDir;  // packaged assets directory
    std::optional<std::string> dataDir;     // writable data directory
    engine::Platform platform = engine::Platform::DesktopPlayer;
    std::optional<long long> frames;
    std::optional<double> seconds;
    bool fast = false;
    engine::LogLevel logLevel = engine::LogLevel::Info;
    std::vector<std::string> omit;        // start-scene objects to leave out
    std::optional<std::string> audioOut;  // WAV file the mixer writes to (none: no output)
    std::optional<std::string> profile;   // script profiler report file (none: no profiling)
    std::optional<std::string> watch;     // game source tree whose scripts are reloaded
    bool help = false;
};

// Parses argv; on bad usage returns nothing and sets `error` to a one-line reason.
std::optional<RunnerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

const char* UsageText();

}  // namespace runner
