#pragma once
// What a Renderer draws into: a window on the screen, or a software surface in memory that
// needs no display at all. Both hand out an SDL renderer; the drawing code is the same.
// Main thread only.

#include <memory>
#include <string>

#include "platform/display/SdlInit.h"

using SDL_Renderer = struct SDL_Renderer;
using SDL_Surface = struct SDL_Surface;
using SDL_Window = struct SDL_Window;

namespace display {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

class Target {
public:
    virtual ~Target() = default;
    virtual SDL_Renderer* Sdl() const = 0;
    // Real pixels drawn into.
    virtual Size OutputSize() const = 0;
    // The size in the window system's coordinates, which pointer events use; in a high-DPI
    // window smaller than OutputSize.
    virtual Size PointSize() const = 0;
    virtual bool IsWindow() const = 0;
    // Shows what was drawn.
    virtual void Present() = 0;
};

// A resizable, high-DPI aware window with a renderer (accelerated where the system offers one,
// else SDL's software renderer on the window surface).
class Window final : public Target {
public:
    // Opens a window of `width` x `height` window-system units titled `title`. Throws
    // display::Error with SDL's reason when there is no display or the window cannot open.
    Window(const std::string& title, int width, int height);
    ~Window() override;

    SDL_Renderer* Sdl() const override { return m_renderer; }
    Size OutputSize() const override;
    Size PointSize() const override;
    bool IsWindow() const override { return true; }
    void Present() override;
    SDL_Window* Handle() const { return m_window; }
    std::uint32_t Id() const;

    // Whether a window can be opened here: SDL's video subsystem starts (a display is
    // reachable).
    static bool Reachable();

private:
    SdlSubsystem m_video;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
};

// A software surface; nothing is shown, Present does nothing. It can stand for a screen that
// turns: made with room for a larger square, Resize changes the screen's size within it (and
// whoever draws is told to draw into the top-left part; SDL's renderer sees the whole surface).
class OffscreenSurface final : public Target {
public:
    // A surface of `width` x `height`, with room for `capacity` x `capacity` when that is
    // larger. Throws display::Error when the surface cannot be made (sizes below 1, no memory).
    OffscreenSurface(int width, int height, int capacity = 0);
    ~OffscreenSurface() override;

    SDL_Renderer* Sdl() const override { return m_renderer; }
    Size OutputSize() const override { return m_size; }
    Size PointSize() const override { return m_size; }
    bool IsWindow() const override { return false; }
    void Present() override {}
    // The screen's new size; false (nothing changes) below 1 or past the surface's square.
    bool Resize(int width, int height);
    int Capacity() const { return m_capacity; }

private:
    Size m_size;
    int m_capacity = 0;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
};

}  // namespace display
