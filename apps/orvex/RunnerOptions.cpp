/*
 * Turns the command line into a RunnerOptions, or into nothing plus a reason, and holds the help
 * text. ParseOptions lets ParseCommand take the command word; api and new have their arguments
 * read there to the end, while run goes on to a loop that handles --help and --fast itself and
 * looks other flags up in kValueOptions. A table entry checks its value and writes it into the
 * options. Conflicts between options are tested after that loop, when their order no longer
 * matters. Paths are stored as text without being opened, so one that does not exist passes here.
 */
#include "apps/orvex/RunnerOptions.h"

#include <charconv>
#include <cmath>

namespace runner {

// Returns a string literal, so the pointer stays valid for the whole run and must not be freed.
// The text is written by hand, not built from kValueOptions: an option added to the table or to
// ParseOptions has to be described here too.
const char* UsageText() {
    return R"(Usage: orvex run [options]
       orvex api [--format markdown|luals|luacheck]
       orvex new DIR
run: runs the game client: builds the start scene and runs the frame loop until the game quits,
the frame or time limit is reached, or the process is interrupted (Ctrl-C).
api: prints the script API generated from the registration the script host makes (modules,
classes, bases, members with their kinds, parameter and result types and overloads):
  --format markdown   the Markdown reference of docs/script-api.md (default)
  --format luals      an annotation file for the Lua language server (---@meta)
  --format luacheck   a luacheck configuration fragment declaring the framework's globals
new: writes a small game into DIR (a new or empty directory; else exit status 2) that packs
and runs as it is: lua/Main.lua with its Main(), a launch panel, a screen with a label, a
button that plays a generated beep and tweens a bar, a list from config/json/Items.json,
orvex.settings with a freshly drawn random cipher_key, a README of the commands to pack, run
and test it, and a scripted input file (`orvex new --help` lists the files)

Options:
  --package DIR       packaged assets directory (the output of orvex-pack)
  --data DIR          writable data directory (default: $XDG_DATA_HOME/orvex, or
                      ~/.local/share/orvex)
  --platform NAME     desktop (default) or android: which platform the client behaves as
  --frames N          stop after N frames
  --seconds S         stop after S seconds of real time (with --fast: of the manual clock)
  --fast              repeatable run: every clock advances by exactly 1/60 s per frame, with
                      no sleeping, and each frame first waits for the background work (bundle
                      opens, HTTP transfers) started before it, so the same package and
                      arguments reach the same state at the same frame (for tests and scripts)
  --log-level LEVEL   debug, info (default), warning or error
  --omit NAME         leave the named object out of the start scene (to check how start-up
                      reports a missing object); may be repeated
  --display MODE      window: draw in a window (resizable; closing it ends the client with
                      status 0); offscreen: draw into memory only, for screenshots; none:
                      draw nothing. Default: window when a display is reachable, else
                      offscreen. Without a window the launch screen shows on the terminal
  --screenshot FILE.png[@FRAME]
                      write frame FRAME (from 1; default: the last frame) as a PNG of the UI's
                      virtual resolution (needs a window or offscreen); may be repeated
  --input FILE        play the input written in FILE into the client as if it came from the
                      mouse and keyboard (needs a window or offscreen). One action a line:
                      WHEN ACTION ARGS, where WHEN is a frame number from 1 or +N (N frames
                      after the line before) and positions are virtual UI coordinates (top
                      left origin, y down):
                        move X Y | down X Y [left|right|middle] | up X Y [BUTTON]
                        click X Y [BUTTON]     (down, and up in the next frame)
                        drag X1 Y1 X2 Y2 N     (down, N frames of moves, up in the next)
                        wheel DY [DX] | key NAME | keydown NAME | keyup NAME
                        text "TEXT"            (typed UTF-8 text)
                        lowmemory              (the system's low-memory warning)
                        background | foreground (a phone's call, and its end)
                        resize W H             (the screen, window-system units)
                        insets L T R B         (the safe area's insets: a notch)
                        touch ID down|move|up|cancel X Y  (a finger)
                        wait "TEXT" [MAX]      (hold the input until a log line contains
                                               TEXT; at most MAX frames, default 600, or the
                                               run fails. Later lines, and the frames of
                                               --screenshot and --frames, come as many frames
                                               later as it held)
                      '#' starts a comment. Key names: one character, or Return, Escape,
                      Backspace, Tab, Space, Delete, Up, Down, Left, Right, Home, End,
                      PageUp, PageDown, KeypadEnter, Insert, F1..F12, LeftShift, RightShift,
                      LeftControl, RightControl, LeftAlt, RightAlt, CapsLock, Menu, Back
  --audio WHERE       device: play through the sound device; none: play nothing; or a file
                      name: write what the client plays to it as a 16-bit WAV (44100 Hz,
                      stereo), finished when the client stops. Default: the device when one
                      opens, else none
  --audio-out FILE    the same as --audio FILE
  --profile FILE      profile the scripts (call counts, total and self time per function; on
                      LuaJIT, samples) and write the report to FILE and folded call stacks
                      for flame graphs to FILE.folded when the script runtime closes
  --watch SRC         development: when a script under SRC/lua changes (SRC is the game's
                      source tree), copy it into the scripts' directory and reload that module
                      in the running client (its OnReload function is called, if it has one);
                      when a template, image or other file under SRC/assets or SRC/config/json
                      changes, pack it again into its bundle of the package and, once no one
                      holds a count on that bundle, unload it and load it again
  --help              show this text

Log lines go to standard error as "[t fN level] text": t the seconds since start-up,
N the frame the line was written in ("[12.345 f740 info] Main: ..."). Repeated lines of
one kind are counted, not repeated (the setting log_repeat_interval).
Exit status: 0 on a normal end, 1 on a start-up error, 2 on bad usage.
)";
}

namespace {

// Succeeds only when the whole text is one decimal number in range. from_chars skips no spaces and
// takes no plus sign, so " 5", "+5" and the empty string fail. A minus sign is accepted, which is
// why callers test the lower bound themselves.
bool ParseInt(const std::string& text, long long& out) {
    auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    // The end pointer catches trailing text: "12x" converts to 12 without an error code but stops
    // at the x, so it is refused. In that case out already holds 12, so use it only after a true
    // result.
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// Looser than ParseInt, because stod skips leading spaces and takes a plus sign and exponents:
// "1e1" gives 10. The sign is left to the caller.
bool ParseSeconds(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        // stod reports how much it read, so "5s" fails with one character used out of two. It also
        // accepts "inf" and "nan", which the isfinite test turns away.
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        // stod throws when the text holds no number, as for an empty string, and when the value
        // does not fit a double. Both become a plain false.
        return false;
    }
}

}  // namespace

namespace {

// Sets the command (and, for "api", the whole of its options); false with `error` on bad usage.
bool ParseCommand(const std::vector<std::string>& args, std::size_t& i, RunnerOptions& o,
                  std::string& error) {
    if (i >= args.size()) {
        error = "missing command (run, api or new)";
        return false;
    }
    // Moves i past the command word. For run it is left at the first option, where the loop in
    // ParseOptions picks up.
    o.command = args[i++];
    if (o.command == "api") {
        for (; i < args.size(); ++i) {
            if (args[i] == "--help" || args[i] == "-h") {
                o.help = true;
            } else if (args[i] == "--format" && i + 1 < args.size()) {
                // Steps onto the value here, and the loop's own increment then steps past it. A
                // repeated --format replaces the earlier one.
                o.apiFormat = args[++i];
                if (o.apiFormat != "markdown" && o.apiFormat != "luals" &&
                    o.apiFormat != "luacheck") {
                    error =
                        "--format takes markdown, luals or luacheck, not \"" + o.apiFormat + "\"";
                    return false;
                }
            } else {
                error = "api takes only --format, not \"" + args[i] + "\"";
                return false;
            }
        }
        return true;
    }
    if (o.command == "new") {
        for (; i < args.size(); ++i) {
            if (args[i] == "--help" || args[i] == "-h") {
                // Reading goes on after --help, so a bad argument later in the line is still
                // reported.
                o.help = true;
            } else if (!args[i].empty() && args[i][0] == '-') {
                // A leading dash marks an option, so a directory with such a name has to be
                // written with a path in front, as in "./-game".
                error = "new takes only DIR, not \"" + args[i] + "\"";
                return false;
            } else if (!o.newDir.empty()) {
                error = "new takes one DIR, not also \"" + args[i] + "\"";
                return false;
            } else {
                o.newDir = args[i];
            }
        }
        // Runs after the loop because --help may come before or after DIR, and makes DIR
        // unnecessary. An empty argument leaves newDir empty and so counts as no directory.
        if (o.newDir.empty() && !o.help) {
            error = "new needs the directory to write the game into";
            return false;
        }
        return true;
    }
    if (o.command != "run") {
        error = "unknown command \"" + o.command + "\"";
        return false;
    }
    return true;
}

// Tests v and, when it is empty, stores what as the whole error message. On success error is left
// untouched, so callers can return or branch on the result directly.
bool NonEmpty(const std::string& v, const char* what, std::string& error) {
    if (v.empty()) error = what;
    return !v.empty();
}

// "FILE.png" or "FILE.png@FRAME".
bool ParseScreenshot(const std::string& v, RunnerOptions& o, std::string& error) {
    Screenshot shot;
    shot.path = v;
    if (const std::size_t at = v.rfind('@'); at != std::string::npos) {
        long long frame = 0;
        if (!ParseInt(v.substr(at + 1), frame) || frame < 1) {
            error = "--screenshot needs FILE.png or FILE.png@FRAME with a frame from 1, not \"" +
                    v + "\"";
            return false;
        }
        shot.path = v.substr(0, at);
        shot.frame = frame;
    }
    // Tests the path after the frame was cut off, so "shot.png@120" is judged as "shot.png".
    // Requiring five characters refuses a bare ".png" and keeps size() - 4 from wrapping around on
    // shorter names. The comparison is case-sensitive.
    if (shot.path.size() < 5 || shot.path.compare(shot.path.size() - 4, 4, ".png") != 0) {
        error = "--screenshot needs a file name ending in .png, not \"" + v + "\"";
        return false;
    }
    o.screenshots.push_back(std::move(shot));
    return true;
}

// The two keywords are matched before file names, so a WAV file called "none" has to be given as
// "./none". Choosing device or none after a file leaves audioFile set; the field has meaning only
// together with AudioMode::File.
bool ParseAudio(const std::string& v, RunnerOptions& o, std::string& error) {
    if (v == "device") {
        o.audio = AudioMode::Device;
    } else if (v == "none") {
        o.audio = AudioMode::None;
    } else if (NonEmpty(v, "--audio needs device, none or a file name", error)) {
        o.audio = AudioMode::File;
        o.audioFile = v;
    } else {
        return false;
    }
    return true;
}

// One option that takes a value: its flag and what the value sets.
struct ValueOption {
    const char* flag;
    // Returns false with error set when the value is refused. It is a plain function pointer, so
    // the lambdas in the table cannot capture anything and reach the options through o.
    bool (*apply)(const std::string& v, RunnerOptions& o, std::string& error);
};

// Flags that are followed by exactly one value; those without one are handled in ParseOptions.
// When a flag is repeated the last value wins, except for --omit and --screenshot, which add to a
// list. --audio and --audio-out set the same fields, so the later of the two decides.
const ValueOption kValueOptions[] = {
    {"--package",
     [](const std::string& v, RunnerOptions& o, std::string&) {
         o.packageDir = v;
         return true;
     }},
    {"--data",
     [](const std::string& v, RunnerOptions& o, std::string&) {
         o.dataDir = v;
         return true;
     }},
    {"--platform",
     [](const std::string& v, RunnerOptions& o, std::string& error) {
         if (v == "desktop") {
             o.platform = engine::Platform::DesktopPlayer;
         } else if (v == "android") {
             o.platform = engine::Platform::Android;
         } else {
             error = "--platform must be desktop or android, not \"" + v + "\"";
             return false;
         }
         return true;
     }},
    {"--frames",
     [](const std::string& v, RunnerOptions& o, std::string& error) {
         long long n = 0;
         // Zero is allowed and differs from leaving the option out, since frames is then set
         // rather than empty. "-1" parses as a number and is refused by the range test.
         if (!ParseInt(v, n) || n < 0) {
             error = "--frames needs a whole number of frames, not \"" + v + "\"";
             return false;
         }
         o.frames = n;
         return true;
     }},
    {"--seconds",
     [](const std::string& v, RunnerOptions& o, std::string& error) {
         double s = 0;
         // Zero and fractions such as "0.5" pass; a negative, infinite or partly numeric value
         // does not.
         if (!ParseSeconds(v, s) || s < 0) {
             error = "--seconds needs a number of seconds, not \"" + v + "\"";
             return false;
         }
         o.seconds = s;
         return true;
     }},
    {"--log-level",
     [](const std::string& v, RunnerOptions& o, std::string& error) {
         if (engine::ParseLogLevel(v, o.logLevel)) return true;
         error = "--log-level must be debug, info, warning or error, not \"" + v + "\"";
         return false;
     }},
    {"--omit",
     [](const std::string& v, RunnerOptions& o, std::string&) {
         o.omit.push_back(v);
         return true;
     }},
    {"--display",
     [](const std::string& v, RunnerOptions& o, std::string& error) {
         // Auto has no spelling here: it remains only when --display is not given.
         if (v == "window") {
             o.display = DisplayMode::Window;
         } else if (v == "offscreen") {
             o.display = DisplayMode::Offscreen;
         } else if (v == "none") {
             o.display = DisplayMode::None;
         } else {
             error = "--display must be window, offscreen or none, not \"" + v + "\"";
             return false;
         }
         return true;
     }},
    {"--screenshot", ParseScreenshot},
    {"--audio", ParseAudio},
    // The older spelling of --audio FILE.
    {"--audio-out",
     [](const std::string& v, RunnerOptions& o, std::string& error) {
         // Unlike --audio, this treats every value as a file name, so "--audio-out none" writes to
         // a file called none.
         if (!NonEmpty(v, "--audio-out needs a file name", error)) return false;
         o.audio = AudioMode::File;
         o.audioFile = v;
         return true;
     }},
    {"--profile",
     [](const std::string& v, RunnerOptions& o, std::string& error) {
         if (!NonEmpty(v, "--profile needs a file name", error)) return false;
         o.profile = v;
         return true;
     }},
    {"--input",
     [](const std::string& v, RunnerOptions& o, std::string& error) {
         if (!NonEmpty(v, "--input needs a file name", error)) return false;
         o.input = v;
         return true;
     }},
    {"--watch",
     [](const std::string& v, RunnerOptions& o, std::string& error) {
         if (!NonEmpty(v, "--watch needs the game's source directory", error)) return false;
         o.watch = v;
         return true;
     }},
};

}  // namespace

// Expects args without the program name, since args[0] is read as the command. The options are
// built in a local and returned only on success, so a caller never sees a half-filled set.
std::optional<RunnerOptions> ParseOptions(const std::vector<std::string>& args,
                                          std::string& error) {
    RunnerOptions o;
    std::size_t i = 0;
    // Help in front of any command ends parsing at once, so command stays empty and later
    // arguments are not looked at.
    if (i < args.size() && (args[i] == "--help" || args[i] == "-h")) {
        o.help = true;
        return o;
    }
    if (!ParseCommand(args, i, o, error)) return std::nullopt;
    // ParseCommand has already read the arguments of these two to the end, and the display checks
    // below concern run alone.
    if (o.command == "api" || o.command == "new") return o;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            // Does not stop the loop: "run --help --bogus" is still refused for the unknown
            // option.
            o.help = true;
            continue;
        }
        if (a == "--fast") {
            o.fast = true;
            continue;
        }
        const ValueOption* option = nullptr;
        // Matches the whole argument, so the "--frames=10" form is unknown. The pointer refers to
        // the static table and stays valid after the loop.
        for (const ValueOption& candidate : kValueOptions)
            if (a == candidate.flag) option = &candidate;
        if (!option) {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
        // Only the end of the line counts as a missing value. The next argument is taken whatever
        // it looks like: "--data --fast" sets the data directory to "--fast" and leaves fast off.
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        // With "run --frames 10 --fast", i is 1 at the flag, becomes 2 here for "10", and the loop
        // moves it to 3.
        if (!option->apply(args[++i], o, error)) return std::nullopt;
    }
    // Checked once everything is read, so "--display none" conflicts whether it comes before or
    // after --screenshot. Auto passes, because it falls back to drawing off-screen and never to
    // None.
    if (!o.screenshots.empty() && o.display == DisplayMode::None) {
        error = "--screenshot needs something drawn: --display window or offscreen";
        return std::nullopt;
    }
    if (o.input && o.display == DisplayMode::None) {
        error = "--input needs something drawn: --display window or offscreen";
        return std::nullopt;
    }
    return o;
}

}  // namespace runner
