#pragma once
// Where the runner shows the client: a display (a window, or an off-screen surface for
// screenshots) that draws the UI root each frame and feeds its input to the engine and the UI's
// event system, and the terminal's launch line whenever no window is open. Also the screenshots
// of --screenshot, the scripted input of --input and the capture behind Util.CaptureScreen.
// Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/orvex/LaunchScreen.h"
#include "apps/orvex/RunnerOptions.h"
#include "apps/tools/ScriptedInput.h"
#include "platform/display/Display.h"
#include "platform/display/types/DrawList.h"
#include "platform/display/types/InputEvents.h"
#include "platform/engine/Object.h"

namespace engine {
class World;
}

namespace ui {
class UIRoot;
}

namespace runner {

class RunnerScreen {
public:
    // Opens what `options` ask for at the UI's virtual resolution and reads the input script.
    // An explicit window that cannot open, or an input script that cannot be read, throws
    // display::Error; the default falls back to off-screen with an info line.
    RunnerScreen(const RunnerOptions& options, int virtualWidth, int virtualHeight);
    ~RunnerScreen();
    RunnerScreen(const RunnerScreen&) = delete;
    RunnerScreen& operator=(const RunnerScreen&) = delete;

    // Once the start scene stands: the UI root's event system reads this screen's input.
    void AttachToScene();
    // Before frame number `frame` (from 1): plays that frame's scripted input into the window
    // system's queue and takes its events. True when the window was closed.
    bool BeforeFrame(engine::World& world, long long frame);
    // After frame number `frame` (from 1): draws it, writes the screenshots asked for that
    // frame, and updates the terminal line when no window shows. With `compare`, also finds
    // whether it showed anything new (ShowedNothingNew).
    void AfterFrame(long long frame, bool compare = false);
    // At the end, after `frames` frames: writes the screenshots of the last frame (those given
    // no frame). False (logged) when a screenshot asked for was not written or a wait of the
    // input ran out of frames.
    bool Finish(long long frames);

    // The frame of the input's timeline that run frame `frame` played: `frame` less the frames
    // its waits held. Screenshots and --frames count these frames, so that the pictures an input
    // names show the same step however long a server took to answer.
    long long TimelineFrame(long long frame) const {
        return m_input ? m_input->TimelineFrame(frame) : frame;
    }
    // A wait of the input ran out of frames: the run stops and fails.
    bool InputFailed() const { return m_inputFailed; }

    bool HasWindow() const { return m_display && m_display->GetMode() == display::Mode::Window; }

    // Whether the last AfterFrame showed exactly what the frame before it showed (always, with
    // nothing to show). Compared only when AfterFrame was asked to.
    bool ShowedNothingNew() const { return m_nothingNew; }

private:
    struct Shot {
        Screenshot asked;
        bool written = false;
    };
    bool Write(Shot& shot, long long frame);

    std::vector<Shot> m_shots;
    std::optional<tools::ScriptedInput> m_input;
    bool m_inputDropped = false;  // SDL refused an event or a wait ran out
    bool m_inputFailed = false;
    std::unique_ptr<display::Display> m_display;
    engine::Handle<ui::UIRoot> m_root;
    display::DrawList m_list;
    display::DrawList m_previous;  // the frame before m_list's
    bool m_nothingNew = false;
    display::InputQueue m_queue;
    std::optional<LaunchScreen> m_terminal;
};

}  // namespace runner
