/*
 * Creates and tears down the SDL renderer that drawing goes through, either on a desktop window or
 * on a 32-bit surface in memory. Both constructors build in the same order, first the window or
 * surface and then its renderer, and throw Error if a step fails, so a constructed object holds
 * both. Window checks the environment and SDL's driver before opening anything; the surface does
 * neither.
 */
#include "platform/display/Target.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/display/Error.h"

namespace display {

namespace {

// SDL's stand-in drivers start without any display; a window there is seen by nobody.
bool RealVideoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && SDL_strcmp(driver, "dummy") != 0 && SDL_strcmp(driver, "offscreen") != 0 &&
           SDL_strcmp(driver, "evdev") != 0;
}

// Whether the environment names a display server at all; asking SDL without one makes some of
// its drivers print complaints of their own.
bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

}  // namespace

// With no display named, m_video gets no flags, so SDL's video drivers are not started just to
// fail; the body then throws.
Window::Window(const std::string& title, int width, int height)
    : m_video(DisplayNamed() ? SDL_INIT_VIDEO : 0) {
    if (!DisplayNamed() || !RealVideoDriver())
        throw Error(
            "Display: cannot open a window: no display is reachable (DISPLAY and "
            "WAYLAND_DISPLAY are not set, or SDL has only a stand-in video driver)");
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) throw Error(std::string("Display: cannot open a window: ") + SDL_GetError());
    // The frame loop paces itself; without vsync a present never waits on the screen.
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
    if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) {
        // Copied first because destroying the window may change SDL's error text. The destructor
        // does not run when a constructor throws, so the window is freed here; m_video, already
        // built, is released by itself.
        const std::string reason = SDL_GetError();
        SDL_DestroyWindow(m_window);
        throw Error("Display: cannot draw into the window: " + reason);
    }
}

Window::~Window() {
    // The renderer goes before the window it draws into; m_video, a member, ends after this body,
    // so video is still up for both calls.
    SDL_DestroyRenderer(m_renderer);
    SDL_DestroyWindow(m_window);
}

Size Window::OutputSize() const {
    Size s;
    SDL_GetRendererOutputSize(m_renderer, &s.width, &s.height);
    return s;
}

Size Window::PointSize() const {
    Size s;
    SDL_GetWindowSize(m_window, &s.width, &s.height);
    return s;
}

void Window::Present() {
    SDL_RenderPresent(m_renderer);
}

std::uint32_t Window::Id() const {
    return SDL_GetWindowID(m_window);
}

bool Window::Reachable() {
    if (!DisplayNamed() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Read before the quit below, which drops only the count added here, so an open Window keeps
    // its video.
    const bool real = RealVideoDriver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

OffscreenSurface::OffscreenSurface(int width, int height, int capacity) : m_size{width, height} {
    if (width < 1 || height < 1)
        throw Error("Display: an off-screen surface needs a positive size, not " +
                    std::to_string(width) + "x" + std::to_string(height));
    // The square must hold the starting size too: 800x600 with capacity 700 gives 800x800 and
    // m_capacity 800. With capacity 0 the surface is exactly 800x600 and m_capacity stays 0.
    const int side = std::max({width, height, capacity});
    m_capacity = capacity > 0 ? side : 0;
    m_surface = SDL_CreateRGBSurfaceWithFormat(
        0, capacity > 0 ? side : width, capacity > 0 ? side : height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!m_surface)
        throw Error(std::string("Display: cannot make an off-screen surface: ") + SDL_GetError());
    m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    if (!m_renderer) {
        const std::string reason = SDL_GetError();
        SDL_FreeSurface(m_surface);
        throw Error("Display: cannot draw into an off-screen surface: " + reason);
    }
}

bool OffscreenSurface::Resize(int width, int height) {
    if (width < 1 || height < 1) return false;
    // Only m_size changes, never the pixels or renderer. With m_capacity 0 the first test fails
    // for every size, leaving just the current one accepted.
    const bool fits = (width <= m_capacity && height <= m_capacity) ||
                      (width == m_size.width && height == m_size.height);
    if (!fits) return false;
    m_size = {width, height};
    return true;
}

OffscreenSurface::~OffscreenSurface() {
    SDL_DestroyRenderer(m_renderer);
    SDL_FreeSurface(m_surface);
}

}  // namespace display
