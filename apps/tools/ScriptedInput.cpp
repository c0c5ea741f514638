/*
 * Turns a text script of timed input into SDL events. Parse takes it line by line: a LineReader
 * splits the line and raises errors that name its place, a LineParser turns the verb into one or
 * more actions, and these are then sorted by frame. PushFrame, called with a rising frame number,
 * pushes the actions that are due and stops at a wait until the log has had the awaited line. The
 * log sink that looks for those lines is registered by the first PushFrame and belongs to one
 * ScriptedInput at a time.
 */
#include "apps/tools/ScriptedInput.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/display/Display.h"
#include "platform/display/Error.h"
#include "platform/engine/Log.h"
#include "platform/engine/WholeFile.h"

namespace tools {

using display::Display;
using display::Error;

namespace {

using Kind = ScriptedInput::Action::Kind;

struct KeyName {
    std::string_view name;
    SDL_Keycode code;
};

// Matched exactly, case included: "Return" is a key, "return" is not. Single characters are
// handled in KeyNamed.
constexpr KeyName kKeyNames[] = {
    {"Return", SDLK_RETURN}, {"Escape", SDLK_ESCAPE},     {"Backspace", SDLK_BACKSPACE},
    {"Tab", SDLK_TAB},       {"Space", SDLK_SPACE},       {"Delete", SDLK_DELETE},
    {"Up", SDLK_UP},         {"Down", SDLK_DOWN},         {"Left", SDLK_LEFT},
    {"Right", SDLK_RIGHT},   {"Home", SDLK_HOME},         {"End", SDLK_END},
    {"PageUp", SDLK_PAGEUP}, {"PageDown", SDLK_PAGEDOWN}, {"KeypadEnter", SDLK_KP_ENTER},
};

// SDL's text events carry at most this many bytes of UTF-8 (without the terminating zero).
constexpr std::size_t kTextBytes = SDL_TEXTINPUTEVENT_TEXT_SIZE - 1;

// A cursor over one line that is consumed from the front. It borrows both the line and the place
// prefix for errors, so both must outlive it, and the words it returns are views into the line.
class LineReader {
public:
    LineReader(std::string_view line, const std::string& where) : m_rest(line), m_where(where) {}

    // Being noreturn, it can end a function that returns a value, as in KeyNamed and Button.
    [[noreturn]] void Fail(const std::string& reason) const { throw Error(m_where + reason); }

    // A '#' where a word would start makes the rest of the line a comment; within a word it is an
    // ordinary character.
    bool AtEnd() {
        SkipSpace();
        return m_rest.empty() || m_rest.front() == '#';
    }

    std::string_view Word(const char* what) {
        SkipSpace();
        std::size_t n = 0;
        while (n < m_rest.size() && m_rest[n] != ' ' && m_rest[n] != '\t') ++n;
        if (n == 0 || m_rest.front() == '#') Fail(std::string("missing ") + what);
        std::string_view w = m_rest.substr(0, n);
        m_rest.remove_prefix(n);
        return w;
    }

    // The whole word must be a number: "12px" fails because parsing stops before its end.
    // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
    float Number(const char* what) {
        const std::string_view w = Word(what);
        float v = 0;
        auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(v))
            Fail(std::string(what) + " must be a number, not \"" + std::string(w) + "\"");
        return v;
    }

    std::string Quoted(const char* verb) {
        SkipSpace();
        if (m_rest.empty() || m_rest.front() != '"')
            Fail(std::string(verb) + " needs its text in double quotes");
        std::string out;
        std::size_t i = 1;
        for (; i < m_rest.size() && m_rest[i] != '"'; ++i) {
            if (m_rest[i] == '\\' && i + 1 < m_rest.size() &&
                (m_rest[i + 1] == '"' || m_rest[i + 1] == '\\'))
                ++i;
            out.push_back(m_rest[i]);
        }
        if (i >= m_rest.size()) Fail("the text's closing double quote is missing");
        // Drops the closing quote too, so what follows, such as the frame limit of a wait, can be
        // read next.
        m_rest.remove_prefix(i + 1);
        return out;
    }

    void End() {
        // Word cannot fail here, since AtEnd has just ruled out an empty rest and a comment; its
        // empty description is never shown.
        if (!AtEnd()) Fail("unexpected \"" + std::string(Word("")) + "\" at the end of the line");
    }

private:
    void SkipSpace() {
        while (!m_rest.empty() &&
               (m_rest.front() == ' ' || m_rest.front() == '\t' || m_rest.front() == '\r'))
            m_rest.remove_prefix(1);
    }

    std::string_view m_rest;
    const std::string& m_where;
};

// These are the script's own button numbers; SdlButton maps them to SDL's, where middle is 2 and
// right is 3.
std::optional<int> ButtonNamed(std::string_view name) {
    if (name == "left") return 0;
    if (name == "right") return 1;
    if (name == "middle") return 2;
    return std::nullopt;
}

// A single printable character is its own SDL key code, so "key A" and "key a" press the same key
// and no shift is added. The space character is outside this range and is written "Space".
SDL_Keycode KeyNamed(std::string_view name, const LineReader& reader) {
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name.front());
        // One key for both cases: SDL's letter keys are the lower-case letters.
        if (c > 32 && c < 127) return static_cast<SDL_Keycode>(std::tolower(c));
    }
    for (const KeyName& k : kKeyNames)
        if (k.name == name) return k.code;
    reader.Fail("unknown key \"" + std::string(name) + "\"");
}

// Cuts UTF-8 text into pieces that fit one SDL text event, never inside a character.
std::vector<std::string> TextPieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.size(), start + kTextBytes);
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to that
        // character's first byte. With 31 bytes to a piece, 40 ASCII bytes give 31 and 9; a
        // two-byte character at bytes 30 and 31 makes the first piece 30 long.
        while (end < text.size() && end > start &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

Uint8 SdlButton(int button) {
    switch (button) {
        case 1:
            return SDL_BUTTON_RIGHT;
        case 2:
            return SDL_BUTTON_MIDDLE;
        default:
            return SDL_BUTTON_LEFT;
    }
}

// What one line adds, with the mouse as the lines before left it.
class LineParser {
public:
    // Both references belong to ScriptedInput::Parse and last for the whole script, so the mouse
    // position carries over from line to line.
    LineParser(std::vector<ScriptedInput::Action>& out, std::optional<engine::Vector2>& mouse)
        : m_out(out), m_mouse(mouse) {}

    void Parse(LineReader& in, long long frame, int line) {
        m_frame = frame;
        m_line = line;
        const std::string_view verb = in.Word("action");
        if (verb == "move") {
            Move(Point(in), frame);
        } else if (verb == "down" || verb == "up") {
            const engine::Vector2 p = Point(in);
            const int button = Button(in);
            Press(verb == "down" ? Kind::Down : Kind::Up, p, button, frame);
        } else if (verb == "click") {
            const engine::Vector2 p = Point(in);
            const int button = Button(in);
            Press(Kind::Down, p, button, frame);
            // The release comes one frame later, so the frame between sees the button held: a
            // click at frame 10 is down in 10 and up in 11.
            Press(Kind::Up, p, button, frame + 1);
        } else if (verb == "drag") {
            const engine::Vector2 from = Point(in), to = Point(in);
            const float steps = in.Number("the number of frames");
            // Checked before the cast to int, as converting a float outside int's range is
            // undefined.
            if (steps < 1 || steps > 100000 || steps != std::floor(steps))
                in.Fail("drag needs a whole number of frames from 1");
            const int n = static_cast<int>(steps);
            Press(Kind::Down, from, 0, frame);
            // A drag from (0,0) to (10,0) over 2 frames at frame 5 is down in 5, at (5,0) in 6, at
            // (10,0) in 7 and up in 8. Should rounding leave the last step beside the target, the
            // closing Press adds a move to it.
            for (int k = 1; k <= n; ++k) {
                const float t = float(k) / float(n);
                Move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, frame + k);
            }
            Press(Kind::Up, to, 0, frame + n + 1);
        } else if (verb == "wheel") {
            ScriptedInput::Action a = Make(Kind::Wheel, frame);
            a.wheel.y = in.Number("the wheel's amount");
            // The vertical amount comes first and the sideways one is optional. Asking AtEnd keeps
            // a trailing comment from being read as a number.
            if (!in.AtEnd()) a.wheel.x = in.Number("the wheel's sideways amount");
            m_out.push_back(std::move(a));
        } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
            const SDL_Keycode code = KeyNamed(in.Word("key name"), in);
            // "key" does both, with the release one frame later; "keydown" and "keyup" do one each
            // in the line's own frame, so a key can be held across lines.
            if (verb != "keyup") Key(Kind::KeyDown, code, frame);
            if (verb != "keydown") Key(Kind::KeyUp, code, verb == "key" ? frame + 1 : frame);
        } else if (verb == "text") {
            const std::string text = in.Quoted("text");
            if (text.empty()) in.Fail("text needs something to type");
            // The pieces share one frame and rely on the stable sort in ScriptedInput::Parse to
            // stay in order.
            for (std::string& piece : TextPieces(text)) {
                ScriptedInput::Action a = Make(Kind::Text, frame);
                a.text = std::move(piece);
                m_out.push_back(std::move(a));
            }
        } else if (verb == "lowmemory") {
            m_out.push_back(Make(Kind::LowMemory, frame));
        } else if (verb == "wait") {
            ScriptedInput::Action a = Make(Kind::Wait, frame);
            a.text = in.Quoted("wait");
            if (a.text.empty()) in.Fail("wait needs a text to wait for");
            // Stands unless a number follows the text.
            a.maxFrames = ScriptedInput::kDefaultWaitFrames;
            if (!in.AtEnd()) {
                const float most = in.Number("the most frames to wait");
                if (most < 1 || most > 100000000 || most != std::floor(most))
                    in.Fail("wait's most frames is a whole number from 1");
                a.maxFrames = static_cast<long long>(most);
            }
            m_out.push_back(std::move(a));
        } else {
            in.Fail("unknown action \"" + std::string(verb) + "\"");
        }
        // Leftover words are found only after the actions were added, but the throw discards the
        // whole script with them.
        in.End();
    }

private:
    ScriptedInput::Action Make(Kind kind, long long frame) const {
        ScriptedInput::Action a;
        a.kind = kind;
        a.frame = frame;
        a.line = m_line;
        return a;
    }
    static engine::Vector2 Point(LineReader& in) {
        const float x = in.Number("x");
        const float y = in.Number("y");
        return {x, y};
    }
    static int Button(LineReader& in) {
        // The button may be left out and is then the left one.
        if (in.AtEnd()) return 0;
        const std::string_view name = in.Word("button");
        if (auto b = ButtonNamed(name)) return *b;
        in.Fail("the button is left, right or middle, not \"" + std::string(name) + "\"");
    }
    void Move(engine::Vector2 p, long long frame) {
        ScriptedInput::Action a = Make(Kind::Move, frame);
        a.position = p;
        m_out.push_back(std::move(a));
        // Remembered so that a later Press at this place adds no second move.
        m_mouse = p;
    }
    // A real mouse is over the place it presses: it moves there first.
    void Press(Kind kind, engine::Vector2 p, int button, long long frame) {
        // The position is unset at the start, so the first press always brings a move. Two clicks
        // on one point give one move in all.
        if (!m_mouse || m_mouse->x != p.x || m_mouse->y != p.y) Move(p, frame);
        ScriptedInput::Action a = Make(kind, frame);
        a.position = p;
        a.button = button;
        m_out.push_back(std::move(a));
    }
    void Key(Kind kind, SDL_Keycode code, long long frame) {
        ScriptedInput::Action a = Make(kind, frame);
        a.key = code;
        m_out.push_back(std::move(a));
    }

    std::vector<ScriptedInput::Action>& m_out;
    std::optional<engine::Vector2>& m_mouse;
    long long m_frame = 0;
    int m_line = 0;
};

}  // namespace

// Sees every line of the engine log, on whatever thread writes it, and matches the waits' texts
// in their order: once a line has answered one wait, the next line may answer the next, so a
// wait is not blind to what came between its predecessor's line and the frame that predecessor
// went on in. One line answers one wait.
class ScriptedInput::WaitWatch final : public engine::LogSink {
public:
    explicit WaitWatch(std::vector<std::string> texts) : m_texts(std::move(texts)) {}

    void Write(engine::LogLevel, std::string_view line) override {
        std::lock_guard lock(m_mutex);
        // Only the muting thread is ignored; lines from other threads still count meanwhile.
        if (m_muted && m_muter == std::this_thread::get_id()) return;
        // Any line containing the text matches, and it advances the count by one at most: with
        // waits for "a" and then "b", the line "a b" answers only "a".
        if (m_matched < m_texts.size() && line.find(m_texts[m_matched]) != std::string_view::npos)
            ++m_matched;
    }
    // Whether the wait with this ordinal (from 0, in the input's order) has had its line.
    bool Seen(std::size_t wait) const {
        std::lock_guard lock(m_mutex);
        // Waits are answered strictly in order, so a count is enough: once two are matched,
        // ordinals 0 and 1 are seen.
        return wait < m_matched;
    }
    // While muted, lines written by the calling thread are not looked at: the input's own notes
    // name the texts they waited for.
    void Mute(bool muted) {
        std::lock_guard lock(m_mutex);
        m_muted = muted;
        m_muter = std::this_thread::get_id();
    }

private:
    mutable std::mutex m_mutex;
    const std::vector<std::string> m_texts;
    std::size_t m_matched = 0;
    bool m_muted = false;
    std::thread::id m_muter;
};

ScriptedInput::~ScriptedInput() {
    // There is no sink if PushFrame never ran or if this object was moved from.
    if (m_watch) engine::Log::RemoveSink(m_watch);
}

ScriptedInput::ScriptedInput(ScriptedInput&& other) noexcept
    : m_actions(std::move(other.m_actions)),
      m_source(std::move(other.m_source)),
      m_next(other.m_next),
      m_watch(std::move(other.m_watch)),
      m_held(other.m_held),
      m_waitStarted(other.m_waitStarted),
      m_waitsPassed(other.m_waitsPassed),
      m_buttons(other.m_buttons),
      m_lastX(other.m_lastX),
      m_lastY(other.m_lastY) {
    // The source must let go of the sink, or its destructor would take it out of the log while the
    // new owner still waits on it.
    other.m_watch.reset();
}

ScriptedInput& ScriptedInput::operator=(ScriptedInput&& other) noexcept {
    if (this == &other) return *this;
    // Only this object's own sink leaves the log, as its script is being replaced; the other's
    // stays registered and changes owner.
    if (m_watch) engine::Log::RemoveSink(m_watch);
    m_actions = std::move(other.m_actions);
    m_source = std::move(other.m_source);
    m_next = other.m_next;
    m_watch = std::move(other.m_watch);
    other.m_watch.reset();
    m_held = other.m_held;
    m_waitStarted = other.m_waitStarted;
    m_waitsPassed = other.m_waitsPassed;
    m_buttons = other.m_buttons;
    m_lastX = other.m_lastX;
    m_lastY = other.m_lastY;
    return *this;
}

ScriptedInput ScriptedInput::Parse(std::string_view text, const std::string& source) {
    ScriptedInput script;
    script.m_source = source;
    std::optional<engine::Vector2> mouse;
    LineParser parser(script.m_actions, mouse);
    long long previous = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a CRLF line end
        // The last line may lack a newline; the rest of the text is then used up and the loop
        // ends.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        ++lineNumber;
        const std::string where = source + ":" + std::to_string(lineNumber) + ": ";
        LineReader in(line, where);
        if (in.AtEnd()) continue;
        const std::string_view when = in.Word("frame");
        // from_chars takes no plus sign, so it is cut off first; a lone "+" leaves no digits and
        // is refused below. A minus sign does parse, and the frame < 0 test catches it.
        const bool relative = when.front() == '+';
        const std::string_view digits = relative ? when.substr(1) : when;
        long long frame = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), frame);
        if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() ||
            frame < 0 || frame > 100000000)
            in.Fail("a line starts with a frame number (from 1) or +N, not \"" + std::string(when) +
                    "\"");
        if (relative) frame += previous;
        // Catches "0" as well as "+0" before any earlier line. PushFrame relies on this, as it
        // uses 0 for "no wait running".
        if (frame < 1) in.Fail("frames count from 1");
        if (frame < previous)
            in.Fail("frame " + std::to_string(frame) + " comes after frame " +
                    std::to_string(previous) + ": frames never go back");
        // This is the line's own frame, not that of its last action: after a drag at frame 10 over
        // 20 frames, "+1" is frame 11, in the middle of the drag.
        previous = frame;
        parser.Parse(in, frame, lineNumber);
    }
    // Clicks, drags and keys reach into later frames than lines written after them.
    std::stable_sort(script.m_actions.begin(), script.m_actions.end(),
                     [](const Action& a, const Action& b) { return a.frame < b.frame; });
    return script;
}

ScriptedInput ScriptedInput::Load(const std::string& path) {
    std::string text;
    try {
        text = engine::ReadWholeFile(path);
    } catch (const engine::FileReadError& e) {
        // Rethrown as the Error that a bad line also gives, so callers handle one type for both.
        throw Error("Input script " + path + ": cannot be read (" + e.reason() + ")");
    }
    return Parse(text, path);
}

// Pushes what is due in this frame and returns the number of events, waits not counted. It should
// be called once for each frame, in order, because every call during a wait counts as one held
// frame.
int ScriptedInput::PushFrame(long long frame, Display& display) {
    // Registered on the first call, so earlier log lines answer no wait. The texts are collected
    // in action order, which makes m_waitsPassed the ordinal of the wait at hand.
    if (!m_watch) {
        std::vector<std::string> texts;
        for (std::size_t i = m_next; i < m_actions.size(); ++i)
            if (m_actions[i].kind == Kind::Wait) texts.push_back(m_actions[i].text);
        m_watch = std::make_shared<WaitWatch>(std::move(texts));
        engine::Log::AddSink(m_watch);
    }
    // A frame run while a wait holds plays the wait's frame of the timeline again.
    if (m_waitStarted) ++m_held;
    int pushed = 0;
    // m_held is how far the script lags behind the real frames. Say a wait at frame 10 gets its
    // line before the call for frame 12: the calls for 11 and 12 raise m_held to 2, the rest of
    // frame 10 plays in 12, and an action at 20 plays in 22.
    for (; m_next < m_actions.size() && m_actions[m_next].frame <= frame - m_held; ++m_next) {
        const Action& a = m_actions[m_next];
        if (a.kind == Kind::Wait) {
            if (!m_waitStarted) m_waitStarted = frame;
            if (!m_watch->Seen(m_waitsPassed)) {
                // A line that has come is honoured before the limit is tested. With a limit of 3
                // and a start at frame 10, the calls for 10, 11 and 12 return here and the one for
                // 13 throws.
                if (frame - m_waitStarted < a.maxFrames) return pushed;
                const std::string where = m_source + ":" + std::to_string(a.line) + ": ";
                m_waitStarted = 0;
                // Ends the script before throwing, so a caller that carries on gets no further
                // input.
                m_next = m_actions.size();
                throw WaitTimedOut(where + "no log line containing \"" + a.text + "\" came in " +
                                   std::to_string(a.maxFrames) + " frames");
            }
            const long long waited = frame - m_waitStarted;
            // The note quotes the awaited text; if the next wait had the same text, the note would
            // answer it.
            m_watch->Mute(true);
            engine::Log::Info("orvex: the input waited " + std::to_string(waited) +
                              (waited == 1 ? " frame" : " frames") + " for \"" + a.text + "\" (" +
                              m_source + ":" + std::to_string(a.line) + "); it goes on at frame " +
                              std::to_string(frame));
            m_watch->Mute(false);
            m_waitStarted = 0;
            ++m_waitsPassed;
            // Goes on within the same frame, so later actions that are due, and even a further
            // wait already answered, are handled in this call.
            continue;
        }
        // Zeroed, so that the fields not set below are 0 and the text buffer ends in a zero.
        SDL_Event e{};
        switch (a.kind) {
            case Kind::Move: {
                // Converted when pushed rather than when parsed, so it follows the display as it
                // is in this frame.
                const engine::Vector2 w = display.ToWindow(a.position);
                e.type = SDL_MOUSEMOTION;
                e.motion.x = static_cast<Sint32>(std::lround(w.x));
                e.motion.y = static_cast<Sint32>(std::lround(w.y));
                // Carries the buttons held now, so the moves of a drag are seen as made with the
                // button down.
                e.motion.state = m_buttons;
                // Measured from the last pushed move. Presses do not update that position; the
                // parser puts a move before any press at a new place.
                e.motion.xrel = e.motion.x - m_lastX;
                e.motion.yrel = e.motion.y - m_lastY;
                m_lastX = e.motion.x;
                m_lastY = e.motion.y;
                break;
            }
            case Kind::Down:
            case Kind::Up: {
                const engine::Vector2 w = display.ToWindow(a.position);
                const bool down = a.kind == Kind::Down;
                e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.button = SdlButton(a.button);
                e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                e.button.x = static_cast<Sint32>(std::lround(w.x));
                e.button.y = static_cast<Sint32>(std::lround(w.y));
                // SDL_BUTTON gives one bit per button: left (1) is 1, middle (2) is 2, right (3)
                // is 4.
                const Uint32 mask = SDL_BUTTON(e.button.button);
                m_buttons = down ? (m_buttons | mask) : (m_buttons & ~mask);
                break;
            }
            case Kind::Wheel:
                e.type = SDL_MOUSEWHEEL;
                e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
                e.wheel.x = static_cast<Sint32>(std::lround(a.wheel.x));
                e.wheel.y = static_cast<Sint32>(std::lround(a.wheel.y));
                // The whole-number fields lose fractions, and these keep them: an amount of 0.4
                // gives y = 0 and preciseY = 0.4.
                e.wheel.preciseX = a.wheel.x;
                e.wheel.preciseY = a.wheel.y;
                break;
            case Kind::KeyDown:
            case Kind::KeyUp:
                e.type = a.kind == Kind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.state = a.kind == Kind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.sym = a.key;
                e.key.keysym.scancode = SDL_GetScancodeFromKey(a.key);
                break;
            case Kind::Text:
                e.type = SDL_TEXTINPUT;
                // copy writes no terminator; the limit of one byte less than the buffer leaves the
                // final zero in place.
                a.text.copy(e.text.text, kTextBytes);
                break;
            case Kind::LowMemory:
                e.type = SDL_APP_LOWMEMORY;
                break;
            // Not reached, since waits are dealt with before the switch.
            case Kind::Wait:
                break;
        }
        // SDL returns 1 only when the event was queued; 0 means an event filter dropped it and a
        // negative value an error such as a full queue.
        if (SDL_PushEvent(&e) != 1)
            throw Error("Input script: SDL refused an event of line " + std::to_string(a.line) +
                        ": " + SDL_GetError());
        ++pushed;
    }
    return pushed;
}

}  // namespace tools
