#pragma once
// Command line of the client runner.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace runner {

enum class DisplayMode {
    Auto,       // a window when a display is reachable, else off-screen
    Window,     // a window, or a start-up error
    Offscreen,  // drawn into memory only (screenshots), the launch screen on the terminal
    None,       // nothing drawn; the launch screen on the terminal
};

enum class AudioMode {
    Auto,    // the sound device when one opens, else none
    Device,  // the sound device, or a start-up error
    None,
    File,  // a WAV file (audioFile)
};

struct Screenshot {
    std::string path;
    std::optional<long long> frame;  // none: the last frame
};

struct RunnerOptions {
    std::string command;                    // "run", "api" or "new"
    std::optional<std::string> packageDir;  // packaged assets directory
    std::optional<std::string> dataDir;     // writable data directory
    engine::Platform platform = engine::Platform::DesktopPlayer;
    std::optional<long long> frames;
    std::optional<double> seconds;
    bool fast = false;
    engine::LogLevel logLevel = engine::LogLevel::Info;
    std::vector<std::string> omit;  // start-scene objects to leave out
    DisplayMode display = DisplayMode::Auto;
    std::vector<Screenshot> screenshots;  // in the order given
    std::optional<std::string> input;     // scripted input file
    AudioMode audio = AudioMode::Auto;
    std::string audioFile;               // for AudioMode::File
    std::optional<std::string> profile;  // script profiler report file (none: no profiling)
    std::optional<std::string> watch;    // game source tree whose scripts are reloaded
    std::string apiFormat = "markdown";  // api: markdown, luals or luacheck
    std::string newDir;                  // new: the directory the game is written into
    bool help = false;
};

// Parses argv; on bad usage returns nothing and sets `error` to a one-line reason.
std::optional<RunnerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

const char* UsageText();

}  // namespace runner
