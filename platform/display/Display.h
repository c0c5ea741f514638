#pragma once
// What the runner shows the game in: a window or an off-screen surface, the renderer that draws
// each frame's DrawList into it, and the pump that brings the window system's input into the
// engine and the UI's event queue. With a window it also serves as the system clipboard.
// Main thread only; one Display at a time.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/EventPump.h"
#include "platform/display/Image.h"
#include "platform/display/Renderer.h"
#include "platform/display/SdlInit.h"
#include "platform/display/Target.h"
#include "platform/display/types/DrawList.h"
#include "platform/display/types/InputEvents.h"

namespace engine {
class World;
}

namespace display {

enum class Mode { Window, Offscreen };

struct DisplayConfig {
    Mode mode = Mode::Offscreen;
    std::string title = "Orvex";
    int virtualWidth = 1280;  // the UI's resolution
    int virtualHeight = 720;
    int width = 0;  // the window (window-system units) or surface; 0: the virtual size
    int height = 0;
};

class Display {
public:
    // Opens the window or makes the surface. Throws display::Error with the reason when it
    // cannot (no display reachable, no memory, SDL_ttf failing).
    explicit Display(const DisplayConfig& config);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    Mode GetMode() const { return m_mode; }
    Target& GetTarget() { return *m_target; }
    Renderer& GetRenderer() { return *m_renderer; }
    TextMetrics& Metrics() { return m_renderer->Metrics(); }

    // Takes the window system's events into `world`'s input and into `queue` (cleared first),
    // and keeps the world's screen size and pointer position on its main camera up to date.
    // Raises the application's low-memory warning when the system sent one, and applies the
    // application's vsync count to a window. Returns true when the window's close button (or
    // the system's quit) was pressed.
    bool PollEvents(engine::World& world, InputQueue& queue);

    // Where the virtual UI point `p` lies in the window system's coordinates (the ones its
    // pointer events carry), with the current fit of the virtual resolution into the target.
    engine::Vector2 ToWindow(engine::Vector2 p);

    // Draws `list`, writes the screenshots asked for since the last frame, and shows it.
    void ShowFrame(const DrawList& list);
    // The next ShowFrame also writes its frame to `path` (PNG of the virtual resolution). A
    // failure to write is logged as an error, not thrown: a script asked for it.
    void RequestScreenshot(std::string path);
    // Draws `list` and writes it to `path` without showing it. Throws display::Error.
    void WriteScreenshot(const DrawList& list, const std::string& path);

private:
    void WritePending();
    void ApplyVSync(int count);

    Mode m_mode;
    SdlSubsystem m_events;
    std::unique_ptr<Target> m_target;
    std::unique_ptr<Renderer> m_renderer;
    EventPump m_pump;
    std::vector<std::string> m_screenshots;
    int m_vSyncCount = 0;  // as last applied to the window
    Image m_image;
    // Texts for the window system's clipboard, set from any thread, applied while polling.
    struct ClipboardBox {
        std::mutex mutex;
        std::optional<std::string> pending;
    };
    std::shared_ptr<ClipboardBox> m_clipboard;
};

}  // namespace display
