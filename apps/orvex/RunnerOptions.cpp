#include "apps/orvex/RunnerOptions.h"

#include <charconv>
#include <cmath>

namespace runner {

const char* UsageText() {
    return R"(Usage: orvex run [options]
       orvex api
run: runs the game client: builds the start scene and runs the frame loop until the game quits,
the frame or time limit is reached, or the process is interrupted (Ctrl-C).
api: prints the script API (modules, classes, bases, members and their kinds) as Markdown,
generated from the registration the script host makes; takes no options.

Options:
  --package DIR       packaged assets directory (the output of orvex-pack)
  --data DIR          writable data directory (default: $XDG_DATA_HOME/orvex, or
                      ~/.local/share/orvex)
  --platform NAME     desktop (default) or android: which platform the client behaves as
  --frames N          stop after N frames
  --seconds S         stop after S seconds of real time (with --fast: of the manual clock)
  --fast              manual clock: every clock advances by exactly 1/60 s per frame, with no
                      sleeping (for tests and scripts)
  --log-level LEVEL   debug, info (default), warning or error
  --omit NAME         leave the named object out of the start scene (to check how start-up
                      reports a missing object); may be repeated
  --audio-out FILE    write what the client plays to FILE as a 16-bit WAV (44100 Hz, stereo),
                      finished when the client stops; without it the sound goes nowhere
  --profile FILE      profile the scripts (call counts, total and self time per function; on
                      LuaJIT, samples) and write the report to FILE and folded call stacks
                      for flame graphs to FILE.folded when the script runtime closes
  --watch SRC         development: when a script under SRC/lua changes (SRC is the game's
                      source tree), copy it into the scripts' directory and reload that module
                      in the running client (its OnReload function is called, if it has one)
  --help              show this text

Log lines go to standard error as "[level] text".
Exit status: 0 on a normal end, 1 on a start-up error, 2 on bad usage.
)";
}

namespace {

bool ParseInt(const std::string& text, long long& out) {
    auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

bool ParseSeconds(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::optional<RunnerOptions> ParseOptions(const std::vector<std::string>& args,
                                          std::string& error) {
    RunnerOptions o;
    std::size_t i = 0;
    if (i < args.size() && (args[i] == "--help" || args[i] == "-h")) {
        o.help = true;
        return o;
    }
    if (i >= args.size()) {
        error = "missing command (run or api)";
        return std::nullopt;
    }
    o.command = args[i++];
    if (o.command == "api") {
        for (; i < args.size(); ++i) {
            if (args[i] == "--help" || args[i] == "-h") {
                o.help = true;
            } else {
                error = "api takes no options, not \"" + args[i] + "\"";
                return std::nullopt;
            }
        }
        return o;
    }
    if (o.command != "run") {
        error = "unknown command \"" + o.command + "\"";
        return std::nullopt;
    }
    auto value = [&](const std::string& flag, std::string& out) {
        if (i + 1 >= args.size()) {
            error = flag + " needs a value";
            return false;
        }
        out = args[++i];
        return true;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--fast") {
            o.fast = true;
        } else if (a == "--package") {
            if (!value(a, v)) return std::nullopt;
            o.packageDir = v;
        } else if (a == "--data") {
            if (!value(a, v)) return std::nullopt;
            o.dataDir = v;
        } else if (a == "--platform") {
            if (!value(a, v)) return std::nullopt;
            if (v == "desktop") {
                o.platform = engine::Platform::DesktopPlayer;
            } else if (v == "android") {
                o.platform = engine::Platform::Android;
            } else {
                error = "--platform must be desktop or android, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--frames") {
            long long n = 0;
            if (!value(a, v)) return std::nullopt;
            if (!ParseInt(v, n) || n < 0) {
                error = "--frames needs a whole number of frames, not \"" + v + "\"";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(a, v)) return std::nullopt;
            if (!ParseSeconds(v, s) || s < 0) {
                error = "--seconds needs a number of seconds, not \"" + v + "\"";
                return std::nullopt;
            }
            o.seconds = s;
        } else if (a == "--log-level") {
            if (!value(a, v)) return std::nullopt;
            if (!engine::ParseLogLevel(v, o.logLevel)) {
                error = "--log-level must be debug, info, warning or error, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--omit") {
            if (!value(a, v)) return std::nullopt;
            o.omit.push_back(v);
        } else if (a == "--audio-out") {
            if (!value(a, v)) return std::nullopt;
            if (v.empty()) {
                error = "--audio-out needs a file name";
                return std::nullopt;
            }
            o.audioOut = v;
        } else if (a == "--profile") {
            if (!value(a, v)) return std::nullopt;
            if (v.empty()) {
                error = "--profile needs a file name";
                return std::nullopt;
            }
            o.profile = v;
        } else if (a == "--watch") {
            if (!value(a, v)) return std::nullopt;
            if (v.empty()) {
                error = "--watch needs the game's source directory";
                return std::nullopt;
            }
            o.watch = v;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace runner
