/*
 * Joins the SDL target, renderer, event pump and clipboard into a frame cycle. PollEvents hands
 * waiting clipboard text to SDL, pumps input through the current viewport, then updates vsync and
 * the main camera. ShowFrame draws, saves any requested screenshots and presents. The clipboard
 * box is the one state other threads may touch, so it has its own mutex.
 */
#include "platform/display/Display.h"

#include <SDL.h>

#include "platform/display/Error.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Clipboard.h"
#include "platform/engine/Log.h"
#include "platform/engine/World.h"

namespace display {

namespace {

std::unique_ptr<Target> MakeTarget(const DisplayConfig& c) {
    // Each dimension falls back by itself: 1920 x 0 with a virtual 1280 x 720 gives 1920 x 720.
    const int w = c.width > 0 ? c.width : c.virtualWidth;
    const int h = c.height > 0 ? c.height : c.virtualHeight;
    if (c.mode == Mode::Window) return std::make_unique<Window>(c.title, w, h);
    return std::make_unique<OffscreenSurface>(w, h);
}

}  // namespace

Display::Display(const DisplayConfig& config)
    : m_mode(config.mode),
      m_events(SDL_INIT_EVENTS),
      m_target(MakeTarget(config)),
      m_renderer(
          std::make_unique<Renderer>(m_target->Sdl(), config.virtualWidth, config.virtualHeight)) {
    m_screenshots.reserve(4);
    if (m_mode == Mode::Window) {
        m_clipboard = std::make_shared<ClipboardBox>();
        // The callback shares ownership of the box and does not capture `this`, so a call still
        // running on another thread never reaches a destroyed Display.
        engine::Clipboard::SetSystemClipboard([box = m_clipboard](const std::string& text) {
            std::lock_guard lock(box->mutex);
            // A newer text replaces one not yet polled; only the last reaches SDL.
            box->pending = text;
        });
    }
}

Display::~Display() {
    if (m_clipboard) engine::Clipboard::SetSystemClipboard(nullptr);
}

bool Display::PollEvents(engine::World& world, InputQueue& queue) {
    if (m_clipboard) {
        std::optional<std::string> text;
        {
            std::lock_guard lock(m_clipboard->mutex);
            // Swapping empties the box, so each text is applied once, and the SDL call below runs
            // without the lock.
            text.swap(m_clipboard->pending);
        }
        if (text && SDL_SetClipboardText(text->c_str()) != 0)
            engine::Log::Warning(std::string("Display: cannot set the clipboard: ") +
                                 SDL_GetError());
    }
    const Size output = m_target->OutputSize();
    const Viewport& viewport = m_renderer->UpdateViewport();
    const EventPump::Result r =
        m_pump.Poll(world.GetInput(), queue, viewport, m_target->PointSize(), output);
    if (r.lowMemory) engine::Application::RaiseLowMemory();
    ApplyVSync(world.GetApplication().vSyncCount);
    if (!world.mainCamera) world.mainCamera = std::make_shared<engine::Camera>();
    if (r.pointer) world.mainCamera->SetPointerPosition(*r.pointer);
    // Screen sizes follow the real target (read again after a resize in this poll).
    const Size now = r.resized ? m_target->OutputSize() : output;
    // An empty target leaves the camera's last screen size in place.
    if (now.width > 0 && now.height > 0) world.mainCamera->SetScreenSize(now.width, now.height);
    return r.closeRequested;
}

engine::Vector2 Display::ToWindow(engine::Vector2 p) {
    const Viewport& viewport = m_renderer->UpdateViewport();
    const Size points = m_target->PointSize();
    const Size output = m_target->OutputSize();
    const auto [x, y] = viewport.ToOutput(p);
    // The viewport gives output pixels, which are scaled to window units: with 2560 pixels across
    // 1280 units, x 1000 becomes 500. An empty output skips the division.
    return {output.width > 0 ? x * float(points.width) / float(output.width) : x,
            output.height > 0 ? y * float(points.height) / float(output.height) : y};
}

void Display::ApplyVSync(int count) {
    // An off-screen surface has no screen to wait for.
    if (count == m_vSyncCount || !m_target->IsWindow()) return;
    // Stored before the call, so a refused count warns once and not on every poll.
    m_vSyncCount = count;
    if (SDL_RenderSetVSync(m_target->Sdl(), count > 0 ? 1 : 0) != 0)
        engine::Log::Warning(std::string("Display: cannot change vsync: ") + SDL_GetError());
}

void Display::ShowFrame(const DrawList& list) {
    m_renderer->Draw(list);
    // Must come between drawing and presenting, so that the files show this frame.
    if (!m_screenshots.empty()) WritePending();
    m_target->Present();
}

void Display::RequestScreenshot(std::string path) {
    m_screenshots.push_back(std::move(path));
}

void Display::WritePending() {
    try {
        m_renderer->Capture(m_image);
    } catch (const Error& e) {
        engine::Log::Error(e.what());
        // Drops the requests, or the next frame would try them again.
        m_screenshots.clear();
        return;
    }
    for (const std::string& path : m_screenshots) {
        // Caught per path, so one failed file does not stop the others; all share a single
        // capture.
        try {
            WritePng(path, m_image);
        } catch (const Error& e) {
            engine::Log::Error(e.what());
        }
    }
    m_screenshots.clear();
}

void Display::WriteScreenshot(const DrawList& list, const std::string& path) {
    // Unlike WritePending, errors go to the caller here, and queued screenshots stay queued.
    m_renderer->Draw(list);
    m_renderer->Capture(m_image);
    WritePng(path, m_image);
}

}  // namespace display
