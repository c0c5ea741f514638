#pragma once
// Input written down in advance: a text of timed pointer, wheel, key and text actions that is
// played into SDL's event queue, frame by frame, as the window system would deliver it, so that
// the event pump, the engine's input state and the UI's event system see nothing different from
// a person at the keyboard. Frames, not seconds, time the actions: a run with a manual clock is
// repeated exactly. Main thread only.
//
// What a run waits on outside the process (a server's answer) takes real time, so an input can
// hold its timeline until the client has logged that it arrived: while a wait holds, frames go
// on running but the input's frames do not advance, and every later line, absolute or relative,
// comes that many frames later.
//
// The text, one action a line ('#' starts a comment, blank lines are skipped, CRLF ends a line
// as LF does):
//   WHEN ACTION ARGUMENTS
// WHEN is a frame number from 1, or +N for N frames after the previous line's frame (+0: the
// same frame). Frames never go back. Positions are in the UI's virtual coordinates (top left
// origin, y down); a button is left (default), right or middle.
//   move X Y             the mouse moves to (X, Y)
//   down X Y [BUTTON]    the button goes down at (X, Y); the mouse moves there first
//   up X Y [BUTTON]      the button comes up at (X, Y); the mouse moves there first
//   click X Y [BUTTON]   down in this frame, up in the next
//   drag X1 Y1 X2 Y2 N   down at (X1, Y1) in this frame, N equal moves in the N frames after,
//                        the last at (X2, Y2), and up there in the frame after that (N from 1)
//   wheel DY [DX]        the wheel turns by DY (positive away from the user) and DX (right)
//   key NAME             the key goes down in this frame and up in the next
//   keydown NAME, keyup NAME
//   text "TEXT"          typed text, UTF-8 (\" and \\ inside the quotes)
//   lowmemory            the system warns that memory runs low, as a phone's would
//   wait "TEXT" [MAX]    the timeline holds (after the actions written before it in its frame)
//                        until a log line containing TEXT has been written after the line of the
//                        previous wait (or since the first frame was played), even in that
//                        line's frame; the rest of its frame's actions go in in the frame after
//                        that line. When MAX frames (default 600) have run without it, playing
//                        fails naming the line.
// Key names: a single letter, digit or punctuation character, or one of Return, Escape,
// Backspace, Tab, Space, Delete, Up, Down, Left, Right, Home, End, PageUp, PageDown, KeypadEnter.
// As from a keyboard, key events type nothing: typed characters are `text`.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/Error.h"
#include "platform/engine/Math.h"

namespace display {
class Display;
}

namespace tools {

// A wait of an input ran out of frames before its log line came.
class WaitTimedOut : public display::Error {
public:
    using display::Error::Error;
};

class ScriptedInput {
public:
    // One event for SDL's queue, at its frame.
    struct Action {
        enum class Kind : std::uint8_t {
            Move,
            Down,
            Up,
            Wheel,
            KeyDown,
            KeyUp,
            Text,
            LowMemory,
            Wait
        };
        long long frame = 1;  // on the input's timeline
        Kind kind = Kind::Move;
        engine::Vector2 position;  // Move, Down, Up: virtual coordinates
        engine::Vector2 wheel;     // Wheel
        int button = 0;            // Down, Up: 0 left, 1 right, 2 middle
        std::int32_t key = 0;      // KeyDown, KeyUp: SDL key code
        std::string text;          // Text; Wait: the text awaited
        long long maxFrames = 0;   // Wait
        int line = 0;              // where in the text it was written
    };

    static constexpr long long kDefaultWaitFrames = 600;

    ScriptedInput() = default;
    ~ScriptedInput();
    ScriptedInput(ScriptedInput&& other) noexcept;
    ScriptedInput& operator=(ScriptedInput&& other) noexcept;

    // Reads the text. Throws display::Error "SOURCE:LINE: reason" at the first bad line.
    static ScriptedInput Parse(std::string_view text, const std::string& source);
    // Reads the file `path`. Throws display::Error when it cannot be read or a line is bad.
    static ScriptedInput Load(const std::string& path);

    // In frame order, a frame's actions in the order written.
    const std::vector<Action>& Actions() const { return m_actions; }
    // The timeline's frame of the last action; 0 when there is none.
    long long LastFrame() const { return m_actions.empty() ? 0 : m_actions.back().frame; }

    // Pushes the actions due in run frame `frame` into SDL's event queue, positions mapped into
    // `display`'s window coordinates; call before that frame's event poll. Frames are expected
    // in rising order: actions of earlier frames not yet pushed go first. The first call starts
    // watching the engine log for the waits' texts. Returns how many events went in. Throws
    // display::Error when SDL refuses an event, or WaitTimedOut "SOURCE:LINE: ..." when a wait
    // has held for its most frames; the actions after the failed one stay unplayed.
    int PushFrame(long long frame, display::Display& display);

    // The timeline's frame that run frame `frame` plays, once PushFrame(frame) has been called:
    // `frame` less the frames that waits have held so far.
    long long TimelineFrame(long long frame) const { return frame - m_held; }
    // Run frames that waits have held the timeline so far.
    long long HeldFrames() const { return m_held; }

private:
    class WaitWatch;

    std::vector<Action> m_actions;
    std::string m_source;
    std::size_t m_next = 0;              // the first action not pushed yet
    std::shared_ptr<WaitWatch> m_watch;  // attached to the log from the first PushFrame
    long long m_held = 0;
    long long m_waitStarted = 0;    // the run frame the current wait was reached; 0: none
    std::size_t m_waitsPassed = 0;  // waits that have gone on, so the ordinal of the next
    std::uint32_t m_buttons = 0;    // SDL's mask of the buttons held, for motion events
    int m_lastX = 0, m_lastY = 0;   // the last motion, window coordinates
};

}  // namespace tools
