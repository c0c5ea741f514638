/*
 * Connects the client's frame loop to what is seen and typed: it opens the display, plays scripted
 * input, draws the UI and writes screenshots. BeforeFrame feeds input into the queue that
 * AttachToScene gave the UI camera, AfterFrame records the UI into m_list and shows it, and Finish
 * writes the last-frame shots from that same list. With --display none there is no display, and
 * the methods return early or report failure.
 */
#include "apps/orvex/RunnerScreen.h"

#include <unistd.h>

#include <utility>

#include "platform/display/Error.h"
#include "platform/display/Overlay.h"
#include "platform/display/Target.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Draw.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIRoot.h"
#include "src/util/Util.h"

namespace runner {

namespace {

// Returns null for None, which the other methods test for. In Auto a window that fails to open
// falls back to off-screen; with an explicit mode the display's exception reaches the caller.
std::unique_ptr<display::Display> OpenDisplay(DisplayMode mode, int width, int height) {
    display::DisplayConfig config;
    config.title = "Orvex";
    config.virtualWidth = width;
    config.virtualHeight = height;
    if (mode == DisplayMode::None) return nullptr;
    if (mode == DisplayMode::Auto) {
        if (display::Window::Reachable()) {
            config.mode = display::Mode::Window;
            try {
                return std::make_unique<display::Display>(config);
            } catch (const display::Error& e) {
                engine::Log::Info(std::string("orvex: no window (") + e.what() +
                                  "); drawing off-screen");
            }
        }
        // Reuses the same config after a failed window, so title and virtual size carry over.
        config.mode = display::Mode::Offscreen;
        return std::make_unique<display::Display>(config);
    }
    config.mode = mode == DisplayMode::Window ? display::Mode::Window : display::Mode::Offscreen;
    return std::make_unique<display::Display>(config);
}

}  // namespace

RunnerScreen::RunnerScreen(const RunnerOptions& options, int virtualWidth, int virtualHeight)
    : m_display(OpenDisplay(options.display, virtualWidth, virtualHeight)) {
    for (const Screenshot& shot : options.screenshots) m_shots.push_back({shot});
    // Set up before the early return below, so the terminal also serves a run without a display.
    if (!HasWindow()) m_terminal.emplace(::isatty(STDERR_FILENO) == 1);
    if (!m_display) return;
    if (options.input) {
        // Loaded before the global hooks are set: if a constructor throws, its destructor does not
        // run, and nothing would clear them.
        m_input = tools::ScriptedInput::Load(*options.input);
        engine::Log::Info("orvex: playing the input of " + *options.input + " (" +
                          std::to_string(m_input->Actions().size()) + " events to frame " +
                          std::to_string(m_input->LastFrame()) + ")");
    }
    ui::SetTextMetrics(&m_display->Metrics());
    // The callback keeps a raw pointer to the display, so it must be removed before the display
    // goes away.
    Orvex::Util::SetScreenCapture(
        [display = m_display.get()](const std::string& path) { display->RequestScreenshot(path); });
    engine::Log::Info(std::string("orvex: drawing ") +
                      (HasWindow() ? "in a window" : "off-screen") + " at " +
                      std::to_string(virtualWidth) + "x" + std::to_string(virtualHeight));
}

// The body runs before the members are destroyed, so both hooks are cleared while the display
// still exists.
RunnerScreen::~RunnerScreen() {
    if (!m_display) return;
    Orvex::Util::SetScreenCapture(nullptr);
    ui::SetTextMetrics(nullptr);
}

// Needs the scene to be built already; without a "UI Root" object carrying a UIRoot it does
// nothing. The camera receives the address of m_queue, so this object must outlive the camera's
// use of it.
void RunnerScreen::AttachToScene() {
    if (!m_display) return;
    engine::SceneObject* root = engine::SceneObject::Find("UI Root");
    if (!root || !root->GetComponent<ui::UIRoot>()) return;
    ui::UICamera* camera = root->GetComponent<ui::UICamera>();
    if (!camera) camera = &root->AddComponent<ui::UICamera>();
    camera->SetInput(&m_queue);
}

bool RunnerScreen::BeforeFrame(engine::World& world, long long frame) {
    if (!m_display) return false;
    if (m_input && !m_inputDropped) {
        try {
            // Scripted events go into the display before PollEvents runs in the same call.
            m_input->PushFrame(frame, *m_display);
        } catch (const display::Error& e) {
            engine::Log::Error(std::string(e.what()) + "; the rest of the input is dropped");
            m_inputDropped = true;
            // A wait that never ended leaves the rest of the run meaningless.
            m_inputFailed = dynamic_cast<const tools::WaitTimedOut*>(&e) != nullptr;
        }
    }
    return m_display->PollEvents(world, m_queue);
}

// Writes whatever m_list holds now. A failure is logged and leaves written false, which Finish
// later counts as a failed run.
bool RunnerScreen::Write(Shot& shot, long long frame) {
    try {
        m_display->WriteScreenshot(m_list, shot.asked.path);
    } catch (const display::Error& e) {
        engine::Log::Error(e.what());
        return false;
    }
    shot.written = true;
    engine::Log::Info("orvex: wrote frame " + std::to_string(frame) + " to " + shot.asked.path);
    return true;
}

void RunnerScreen::AfterFrame(long long frame, bool compare) {
    if (m_terminal) m_terminal->Update();
    m_nothingNew = !m_display;
    if (!m_display) return;
    // Keeps the last frame's list for the comparison below without copying it.
    std::swap(m_list, m_previous);
    // The root is looked up again only once the one found is gone (looking walks every object).
    if (!m_root) m_root = ui::UIRoot::First();
    if (ui::UIRoot* root = m_root.Get())
        ui::Draw(*root, m_list);
    else
        m_list.Clear();
    // Added before the shots and the comparison, so overlay content appears in screenshots and a
    // change in it counts as something new.
    display::Overlay::AppendTo(m_list);
    const long long at = TimelineFrame(frame);
    // A shot without a frame compares unequal to any number, so it is left for Finish.
    for (Shot& shot : m_shots)
        if (!shot.written && shot.asked.frame == at) Write(shot, frame);
    m_display->ShowFrame(m_list);
    m_nothingNew = compare && m_list.SameAs(m_previous);
}

bool RunnerScreen::Finish(long long frames) {
    // After a timed-out wait the run fails here, before any last-frame screenshot is written.
    if (m_inputFailed) return false;
    if (m_shots.empty()) return true;
    if (!m_display) {
        engine::Log::Error("orvex: no screenshot: nothing is drawn with --display none");
        return false;
    }
    bool ok = true;
    for (Shot& shot : m_shots) {
        if (!shot.asked.frame) {
            // Write stands before ok so that it still runs after an earlier shot has failed.
            ok = Write(shot, frames) && ok;
        } else if (!shot.written) {
            // Reached but not written: the write's error is logged already.
            if (TimelineFrame(frames) < *shot.asked.frame)
                engine::Log::Error("orvex: no screenshot: the client stopped after " +
                                   std::to_string(frames) + " frames, before frame " +
                                   std::to_string(*shot.asked.frame));
            ok = false;
        }
    }
    return ok;
}

}  // namespace runner
