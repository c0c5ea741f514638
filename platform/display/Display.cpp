/*
 * Ties a window or an off-screen surface to the engine: events come in through one poll, and a
 * finished draw list goes out as a frame or a PNG. The poll first hands over copied text, then
 * settles size, camera and insets, and only then tells listeners, so they read current values.
 * Window points, output pixels and the UI's own units are kept apart and converted through the
 * renderer's viewport. Pixel insets computed during a poll are reused by later frames to black out
 * the unsafe edges.
 */
#include "platform/display/Display.h"

#include <SDL.h>

#include <algorithm>

#include "platform/display/Error.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Clipboard.h"
#include "platform/engine/Log.h"
#include "platform/engine/World.h"

namespace display {

namespace {

// A width or height of zero or less falls back to the virtual size. Off-screen, 1280x720 gets a
// capacity of 1280, so a later turn to 720x1280 still fits.
std::unique_ptr<Target> MakeTarget(const DisplayConfig& c) {
    const int w = c.width > 0 ? c.width : c.virtualWidth;
    const int h = c.height > 0 ? c.height : c.virtualHeight;
    if (c.mode == Mode::Window) return std::make_unique<Window>(c.title, w, h);
    // Room for the screen turned, as a phone's does.
    return std::make_unique<OffscreenSurface>(w, h, std::max(w, h));
}

}  // namespace

Display::Display(const DisplayConfig& config)
    : m_mode(config.mode),
      m_events(SDL_INIT_EVENTS),
      m_target(MakeTarget(config)),
      m_renderer(
          std::make_unique<Renderer>(m_target->Sdl(), config.virtualWidth, config.virtualHeight)) {
    m_screenshots.reserve(4);
    m_screen = m_target->OutputSize();
    // The surface is larger than the screen it stands for, so that the screen can turn.
    if (!m_target->IsWindow()) m_renderer->SetOutputSize(m_screen.width, m_screen.height);
    // Off-screen runs leave m_clipboard null, which keeps them away from the system clipboard; the
    // poll and the destructor both test for it.
    if (m_mode == Mode::Window) {
        m_clipboard = std::make_shared<ClipboardBox>();
        // The callback shares ownership of the box and never touches the Display itself. It only
        // stores the text under the mutex; SDL is called later, from PollEvents. Two copies
        // between polls leave just the second one.
        engine::Clipboard::SetSystemClipboard([box = m_clipboard](const std::string& text) {
            std::lock_guard lock(box->mutex);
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
            // Swapping empties the box, so each text is handed over once, and the lock is released
            // before SDL is called. A copied empty string still counts as a text.
            text.swap(m_clipboard->pending);
        }
        if (text && SDL_SetClipboardText(text->c_str()) != 0)
            engine::Log::Warning(std::string("Display: cannot set the clipboard: ") +
                                 SDL_GetError());
    }
    // Measured before polling, so the pump gets the viewport, point size and pixel size that held
    // before this poll's events.
    const Size output = m_target->OutputSize();
    const Viewport& viewport = m_renderer->UpdateViewport();
    const EventPump::Result r =
        m_pump.Poll(world.GetInput(), queue, viewport, m_target->PointSize(), output);
    if (r.lowMemory) engine::Application::RaiseLowMemory();
    if (r.size) Resize(*r.size);
    ApplyVSync(world.GetApplication().vSyncCount);
    // The lines below dereference the main camera, so a world without one gets it here.
    if (!world.mainCamera) world.mainCamera = std::make_shared<engine::Camera>();
    if (r.pointer) world.mainCamera->SetPointerPosition(*r.pointer);
    // Screen sizes follow the real target (read again after a resize in this poll).
    const Size now = r.resized ? m_target->OutputSize() : output;
    // A zero-sized output is not passed to the camera, which keeps its last usable size; m_screen
    // still records it.
    if (now.width > 0 && now.height > 0) world.mainCamera->SetScreenSize(now.width, now.height);
    const bool insetsChanged = r.insets && !(*r.insets == m_insets);
    if (r.insets) m_insets = *r.insets;
    const bool sizeChanged = !(now == m_screen);
    m_screen = now;
    // Insets equal to the ones held raise nothing, and a change of both insets and size raises one
    // notification. The safe insets are updated first because listeners may read them.
    if (insetsChanged || sizeChanged) {
        UpdateInsets();
        engine::Application::RaiseScreenChanged();
    }
    // After the screen's news: a listener of the background sees the screen as it is.
    for (engine::LifeEvent event : r.life) {
        engine::Application::RaiseLifeEvent(event);
        // Quit follows the raised event, so Terminate listeners are called before it.
        if (event == engine::LifeEvent::Terminate) engine::Application::Quit(0);
    }
    return r.closeRequested;
}

void Display::Resize(Size size) {
    if (auto* surface = dynamic_cast<OffscreenSurface*>(m_target.get())) {
        // Returning early for an unchanged size also spares the renderer a needless update.
        if (surface->OutputSize() == size) return;
        if (!surface->Resize(size.width, size.height)) {
            engine::Log::Warning("Display: the off-screen screen cannot be " +
                                 std::to_string(size.width) + "x" + std::to_string(size.height) +
                                 " (at most " + std::to_string(surface->Capacity()) +
                                 " on each side); it stays as it is");
            return;
        }
        m_renderer->SetOutputSize(size.width, size.height);
        return;
    }
    if (auto* window = dynamic_cast<Window*>(m_target.get())) {
        // The window system's own resizes already happened; one asked for by an event (scripted
        // input) is made here, and its own event follows.
        int w = 0, h = 0;
        SDL_GetWindowSize(window->Handle(), &w, &h);
        // Asking only when the size differs keeps the event that follows a resize from requesting
        // it again.
        if (w != size.width || h != size.height)
            SDL_SetWindowSize(window->Handle(), size.width, size.height);
    }
}

// Example: with 800 points shown on 1600 pixels, a top inset of 40 becomes 80 pixels. If the UI
// area starts at y = 50 with scale 2, the inset reaches (80 - 50) / 2 = 15 units into it. An inset
// that ends inside the border gives a negative reach, clamped to 0.
void Display::UpdateInsets() {
    const Viewport& viewport = m_renderer->UpdateViewport();
    const Size points = m_target->PointSize();
    const Size output = m_target->OutputSize();
    const float sx = points.width > 0 ? float(output.width) / float(points.width) : 1.0f;
    const float sy = points.height > 0 ? float(output.height) / float(points.height) : 1.0f;
    const engine::Insets pixels{m_insets.left * sx, m_insets.top * sy, m_insets.right * sx,
                                m_insets.bottom * sy};
    // How far each unsafe band reaches into the UI's area, in the UI's units.
    const Rect area = viewport.Area();
    auto reach = [&](float into) { return std::max(0.0f, into / viewport.scale); };
    const engine::Insets ui{reach(pixels.left - area.x), reach(pixels.top - area.y),
                            reach(area.x + area.w - (float(output.width) - pixels.right)),
                            reach(area.y + area.h - (float(output.height) - pixels.bottom))};
    m_pixelInsets = pixels;
    engine::Application::SetSafeInsets(pixels, ui);
}

void Display::DrawUnsafeArea() {
    const engine::Insets& p = m_pixelInsets;
    if (p.left <= 0 && p.top <= 0 && p.right <= 0 && p.bottom <= 0) return;
    const Size output = m_target->OutputSize();
    const float w = float(output.width), h = float(output.height);
    SDL_Renderer* sdl = m_target->Sdl();
    // A clip rectangle left from drawing would cut the bands off. They overlap in the corners,
    // which does not show because they are opaque black.
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    const SDL_FRect bands[] = {{0, 0, p.left, h},
                               {0, 0, w, p.top},
                               {w - p.right, 0, p.right, h},
                               {0, h - p.bottom, w, p.bottom}};
    for (const SDL_FRect& band : bands)
        if (band.w > 0 && band.h > 0) SDL_RenderFillRectF(sdl, &band);
}

// Goes from UI units to output pixels, then to window points: pixel x = 300 on an 800-pixel output
// of 400 points gives 150. With a zero output size the pixel value is returned undivided.
engine::Vector2 Display::ToWindow(engine::Vector2 p) {
    const Viewport& viewport = m_renderer->UpdateViewport();
    const Size points = m_target->PointSize();
    const Size output = m_target->OutputSize();
    const auto [x, y] = viewport.ToOutput(p);
    return {output.width > 0 ? x * float(points.width) / float(output.width) : x,
            output.height > 0 ? y * float(points.height) / float(output.height) : y};
}

void Display::ApplyVSync(int count) {
    // An off-screen surface has no screen to wait for.
    if (count == m_vSyncCount || !m_target->IsWindow()) return;
    // Recorded before the call, so a refused setting is logged once instead of at every poll.
    m_vSyncCount = count;
    if (SDL_RenderSetVSync(m_target->Sdl(), count > 0 ? 1 : 0) != 0)
        engine::Log::Warning(std::string("Display: cannot change vsync: ") + SDL_GetError());
}

void Display::ShowFrame(const DrawList& list) {
    m_renderer->Draw(list);
    DrawUnsafeArea();
    // Capture has to come before Present, since SDL treats the back buffer's content as invalid
    // afterwards. Coming after the bands, it includes them.
    if (!m_screenshots.empty()) WritePending();
    m_target->Present();
}

void Display::RequestScreenshot(std::string path) {
    m_screenshots.push_back(std::move(path));
}

// One capture serves all queued paths. If it fails, every request is dropped; if one file fails,
// the others are still written. Nothing is retried on the next frame.
void Display::WritePending() {
    try {
        m_renderer->Capture(m_image);
    } catch (const Error& e) {
        engine::Log::Error(e.what());
        m_screenshots.clear();
        return;
    }
    for (const std::string& path : m_screenshots) {
        try {
            WritePng(path, m_image);
        } catch (const Error& e) {
            engine::Log::Error(e.what());
        }
    }
    m_screenshots.clear();
}

// Draws and captures without presenting and leaves queued requests alone. Unlike WritePending, it
// lets an Error reach the caller.
void Display::WriteScreenshot(const DrawList& list, const std::string& path) {
    m_renderer->Draw(list);
    DrawUnsafeArea();
    m_renderer->Capture(m_image);
    WritePng(path, m_image);
}

}  // namespace display
