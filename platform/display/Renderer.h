#pragma once
// Executes a DrawList into an SDL renderer (a window's or an off-screen surface's: the same code
// either way). The virtual resolution is fitted into the target with its aspect kept, centred,
// with black bars; nothing is drawn outside the virtual area. Items are drawn in list order:
// solid quads, textured quads (tint and alpha), triangles, text runs (colour, style, shadow or
// outline effects, a top-to-bottom gradient) and clip rectangles, which nest by intersection
// (each edge of the intersection keeps the softness of the rectangle it came from). What crosses
// the fading band of a soft clip is drawn as geometry (see SoftClip).
//
// Text is set at the real pixel size (the run's size times the fit's scale), so it stays sharp
// in a large or high-DPI window. Runs are drawn as quads of glyph atlas pages, and the quads of
// consecutive runs on one page (their effects included) go out as one geometry call, so a
// screen of labels costs a few calls instead of one or more per label. Textures and text runs
// are cached (see TextureCache and TextCache); a frame that draws what the last one drew
// allocates nothing. Main thread only.

#include <vector>

#include <SDL_rect.h>

#include "platform/display/FontLibrary.h"
#include "platform/display/Image.h"
#include "platform/display/SoftClip.h"
#include "platform/display/TextCache.h"
#include "platform/display/TextureCache.h"
#include "platform/display/Viewport.h"
#include "platform/display/types/DrawList.h"

namespace display {

class Renderer {
public:
    // `sdl` is not owned and must outlive the renderer. Throws display::Error when SDL_ttf
    // cannot start.
    Renderer(SDL_Renderer* sdl, int virtualWidth, int virtualHeight);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Sizes below 1 count as 1.
    void SetVirtualSize(int width, int height);
    int VirtualWidth() const { return m_virtualWidth; }
    int VirtualHeight() const { return m_virtualHeight; }
    // The fit of the last Draw (or of the target's size now, before the first).
    const Viewport& GetViewport() const { return m_viewport; }
    // Fits the virtual size into the target's current size; Draw does this itself.
    const Viewport& UpdateViewport();

    // Clears the target and draws `list`; the result is shown by the target's present.
    void Draw(const DrawList& list);
    // What the last Draw drew, as an image of the virtual resolution (scaled down or up from the
    // target's pixels when the two differ). Call it before the target presents.
    void Capture(Image& out);

    FontLibrary& Fonts() { return m_fonts; }
    TextMetrics& Metrics() { return m_fonts; }
    const TextureCache& Textures() const { return m_textures; }
    const TextCache& Texts() const { return m_texts; }
    TextCache& Texts() { return m_texts; }
    // Geometry calls that drew atlas glyphs in the last Draw.
    std::size_t TextBatches() const { return m_textBatches; }

private:
    void DrawText(const TextRun& run);
    void DrawGlyphs(const TextRun& run, const TextCache::Run& r);
    // Adds the glyph quads of `r` at (x, y) (real pixels) to the pending text geometry, shaded
    // from `top` to `bottom`.
    void QueueGlyphs(const TextCache::Run& r, float x, float y, const engine::Color& top,
                     const engine::Color& bottom);
    void FlushText();
    void CopyRun(SDL_Texture* texture, const SDL_FRect& dest, const engine::Color& color);
    void DrawTriangles(const DrawList& list, const DrawItem& item);
    // A quad (real pixels) through the soft clip: `uv` is the part of the texture (0..1) it shows,
    // `top` and `bottom` the colours of its two edges.
    void SoftQuad(SDL_Texture* texture, const SDL_FRect& dest, const SDL_FRect& uv,
                  const engine::Color& top, const engine::Color& bottom);
    bool TouchesSoftBand(const SDL_FRect& d) const {
        return m_soft.Touches(d.x, d.y, d.x + d.w, d.y + d.h);
    }
    void PushClip(const Rect& clip, const Softness& softness);
    void PopClip();
    void ApplyClip();

    struct Clip {
        SDL_Rect pixels;  // what SDL clips to
        SDL_FRect area;   // the same, unrounded
        Softness softness;
    };

    SDL_Renderer* m_sdl;
    int m_virtualWidth;
    int m_virtualHeight;
    Viewport m_viewport;
    FontLibrary m_fonts;
    TextureCache m_textures;
    TextCache m_texts;
    std::vector<Clip> m_clips;  // real pixels; the first is the virtual area
    bool m_clippedOut = false;  // the current clip is empty: draw nothing until it is popped
    SoftClip m_soft;            // the current clip's fading band
    std::vector<SDL_Vertex> m_geometry;  // kept across frames
    std::vector<SDL_Vertex> m_text;      // glyph quads not yet drawn, all of m_textPage
    SDL_Texture* m_textPage = nullptr;
    std::size_t m_textBatches = 0;
};

}  // namespace display
