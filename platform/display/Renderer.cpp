/*
 * Plays a draw list back through an SDL renderer, mapping virtual coordinates to output pixels
 * with the viewport. Draw walks the items in order; quads and triangles go out at once, while
 * glyph quads gather in m_text until another kind of item, another texture page or the end of the
 * list calls FlushText. A stack of clips gives both a whole-pixel rectangle for SDL and a
 * fractional area with soft edges, and shapes that touch a soft edge are cut into geometry by
 * m_soft instead of taking the plain path. Capture reads the result back at the virtual size.
 */
#include "platform/display/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/display/Error.h"
#include "platform/engine/bundle/Texture.h"

namespace display {

namespace {

Uint8 Channel(float c) {
    return static_cast<Uint8>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(const engine::Color& c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

engine::Color Multiply(const engine::Color& a, const engine::Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

SDL_FRect ToFRect(const Rect& r) {
    return {r.x, r.y, r.w, r.h};
}

// The pixels whose centres lie inside `r`.
SDL_Rect Pixels(const Rect& r) {
    // Rounds the edges rather than the size, so that neighbours sharing an edge neither overlap
    // nor leave a gap: x 0.4 and width 10.3 give columns 0 to 10, and a rectangle starting at 10.7
    // begins at column 11. A negative size becomes empty.
    const int x0 = static_cast<int>(std::lround(r.x));
    const int y0 = static_cast<int>(std::lround(r.y));
    const int x1 = static_cast<int>(std::lround(r.x + r.w));
    const int y1 = static_cast<int>(std::lround(r.y + r.h));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Where an effect's copies of a run go, relative to the run, in the order both text paths draw
// them (a shadow falls down and to the right), and their colour.
struct EffectCopies {
    int count = 0;
    float dx[8] = {};
    float dy[8] = {};
    engine::Color shade;
};

// The distance is scaled to output pixels and the shade's alpha is multiplied by the run's, so a
// fading text takes its effect along. With distance 2 at scale 1.5, a shadow is one copy at (3, 3)
// and an outline four copies at (-3, -3), (3, -3), (-3, 3) and (3, 3).
EffectCopies CopiesOf(const TextRun& run, float scale) {
    EffectCopies c;
    if (run.effect == TextEffect::None) return c;
    c.shade = run.effectColor;
    c.shade.a *= run.color.a;
    const float d = run.effectDistance * scale;
    // The diagonals come first because an outline uses just the first four entries.
    static constexpr float kAround[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1},
                                            {0, -1},  {0, 1},  {-1, 0}, {1, 0}};
    c.count = run.effect == TextEffect::Shadow ? 1 : (run.effect == TextEffect::Outline ? 4 : 8);
    for (int i = 0; i < c.count; ++i) {
        c.dx[i] = run.effect == TextEffect::Shadow ? d : kAround[i][0] * d;
        c.dy[i] = run.effect == TextEffect::Shadow ? d : kAround[i][1] * d;
    }
    return c;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* sdl, int virtualWidth, int virtualHeight)
    : m_sdl(sdl),
      m_virtualWidth(std::max(1, virtualWidth)),
      m_virtualHeight(std::max(1, virtualHeight)),
      m_textures(sdl),
      m_texts(sdl, m_fonts) {
    if (!sdl) throw Error("Display: no SDL renderer to draw with");
    m_clips.reserve(16);
    m_geometry.reserve(256);
    // Room for 1024 glyph quads at six vertices each before the queue has to reallocate.
    m_text.reserve(6 * 1024);
    // Quads queued for a page go out before the page moves to a larger texture.
    m_texts.Atlas().OnPageChange([this] { FlushText(); });
    UpdateViewport();
}

Renderer::~Renderer() = default;

void Renderer::SetVirtualSize(int width, int height) {
    m_virtualWidth = std::max(1, width);
    m_virtualHeight = std::max(1, height);
    UpdateViewport();
}

void Renderer::SetOutputSize(int width, int height) {
    m_outputWidth = std::max(0, width);
    m_outputHeight = std::max(0, height);
    UpdateViewport();
}

// A size set by SetOutputSize wins when both its sides are positive; otherwise the renderer is
// asked, and 1 x 1 stands in if that fails. Draw calls this each time, so a resized target is
// picked up by the next frame.
const Viewport& Renderer::UpdateViewport() {
    int w = m_outputWidth, h = m_outputHeight;
    if ((w <= 0 || h <= 0) && SDL_GetRendererOutputSize(m_sdl, &w, &h) != 0) w = h = 1;
    m_viewport = Viewport::Fit(m_virtualWidth, m_virtualHeight, w, h);
    return m_viewport;
}

void Renderer::Draw(const DrawList& list) {
    UpdateViewport();
    // A clip left by the previous frame would limit the fill below, so it is lifted first.
    // Blending is off for the fill so that the black replaces what was there.
    SDL_RenderSetClipRect(m_sdl, nullptr);
    SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_sdl, 0, 0, 0, 255);
    if (m_outputWidth > 0 && m_outputHeight > 0) {
        // Only the part that stands for the screen: the rest of a larger surface is never read.
        const SDL_Rect screen{0, 0, m_outputWidth, m_outputHeight};
        SDL_RenderFillRect(m_sdl, &screen);
    } else {
        SDL_RenderClear(m_sdl);
    }
    SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);

    m_clips.clear();
    // The bottom of the stack is the viewport's area, which keeps items from painting outside it
    // and gives PushClip a parent to intersect with.
    m_clips.push_back({Pixels(m_viewport.Area()), ToFRect(m_viewport.Area()), {}});
    ApplyClip();

    m_textBatches = 0;
    for (const DrawItem& item : list.Items()) {
        // Glyph quads gathered from consecutive runs go out before anything drawn after them.
        if (item.kind != DrawItem::Kind::Text) FlushText();
        switch (item.kind) {
            case DrawItem::Kind::SolidQuad: {
                if (m_clippedOut || item.tint.a <= 0) break;
                const SDL_FRect dest = ToFRect(m_viewport.ToOutput(item.dest));
                // SDL's clip rectangle cuts hard, so a quad reaching into a soft edge is drawn as
                // geometry instead.
                if (TouchesSoftBand(dest)) {
                    SoftQuad(nullptr, dest, {0, 0, 1, 1}, item.tint, item.tint);
                    break;
                }
                const SDL_Color c = ToSdl(item.tint);
                SDL_SetRenderDrawColor(m_sdl, c.r, c.g, c.b, c.a);
                SDL_RenderFillRectF(m_sdl, &dest);
                break;
            }
            case DrawItem::Kind::TexturedQuad: {
                if (m_clippedOut || item.tint.a <= 0) break;
                SDL_Texture* texture = m_textures.Get(item.texture);
                if (!texture) break;
                const SDL_FRect dest = ToFRect(m_viewport.ToOutput(item.dest));
                if (TouchesSoftBand(dest)) {
                    SDL_FRect uv{0, 0, 1, 1};
                    const auto tw = static_cast<float>(item.texture->Width());
                    const auto th = static_cast<float>(item.texture->Height());
                    // Geometry takes texture coordinates as fractions: a source at x 32, 64 wide,
                    // in a texture 256 wide becomes 0.125 and 0.25. An empty source means the
                    // whole texture, as in the plain path below.
                    if (item.source.w > 0 && item.source.h > 0 && tw > 0 && th > 0)
                        uv = {item.source.x / tw, item.source.y / th, item.source.w / tw,
                              item.source.h / th};
                    SoftQuad(texture, dest, uv, item.tint, item.tint);
                    break;
                }
                const SDL_Color c = ToSdl(item.tint);
                SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(texture, c.a);
                if (item.source.w > 0 && item.source.h > 0) {
                    const SDL_Rect source = Pixels(item.source);
                    SDL_RenderCopyF(m_sdl, texture, &source, &dest);
                } else {
                    SDL_RenderCopyF(m_sdl, texture, nullptr, &dest);
                }
                break;
            }
            case DrawItem::Kind::Text:
                if (!m_clippedOut) DrawText(list.TextAt(item.text));
                break;
            case DrawItem::Kind::Triangles:
                if (!m_clippedOut) DrawTriangles(list, item);
                break;
            case DrawItem::Kind::PushClip:
                PushClip(item.dest, item.softness);
                break;
            case DrawItem::Kind::PopClip:
                PopClip();
                break;
        }
    }
    // The queue refers to a texture by plain pointer, so it is emptied before the caches end their
    // frame.
    FlushText();
    m_textures.Sweep();
    m_texts.EndFrame();
}

// Text is set at its final pixel size instead of being stretched: size 20 at scale 1.5 asks the
// cache for 30 pixels. A result with glyphs is queued by DrawGlyphs; otherwise the run is one
// texture and is drawn here at once.
void Renderer::DrawText(const TextRun& run) {
    if (run.text.empty() || run.color.a <= 0) return;
    const int pixelSize =
        static_cast<int>(std::lround(static_cast<float>(run.size) * m_viewport.scale));
    if (pixelSize < 1) return;
    const TextCache::Run& r = m_texts.Get(run.text, run.font, pixelSize, run.style);
    if (!r.glyphs.empty()) {
        DrawGlyphs(run, r);
        return;
    }
    if (!r.texture) return;
    // This path draws directly, so glyphs queued by earlier runs must go out first or they would
    // land on top of this one.
    FlushText();
    const engine::Vector2 at = m_viewport.ToOutput(run.origin);
    const auto w = static_cast<float>(r.width);
    const auto h = static_cast<float>(r.height);

    const EffectCopies copies = CopiesOf(run, m_viewport.scale);
    for (int i = 0; i < copies.count; ++i)
        CopyRun(r.texture, {at.x + copies.dx[i], at.y + copies.dy[i], w, h}, copies.shade);

    if (!run.gradient) {
        CopyRun(r.texture, {at.x, at.y, w, h}, run.color);
        return;
    }
    const SDL_FRect dest{at.x, at.y, w, h};
    if (TouchesSoftBand(dest)) {
        SoftQuad(r.texture, dest, {0, 0, 1, 1}, Multiply(run.gradientTop, run.color),
                 Multiply(run.gradientBottom, run.color));
        return;
    }
    // A texture's colour modulation is one flat colour, so a gradient is carried by the vertices:
    // the two upper corners take the top colour and the two lower ones the bottom colour.
    const SDL_Color top = ToSdl(Multiply(run.gradientTop, run.color));
    const SDL_Color bottom = ToSdl(Multiply(run.gradientBottom, run.color));
    SDL_SetTextureColorMod(r.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(r.texture, 255);
    const SDL_Vertex vertices[4] = {
        {{at.x, at.y}, top, {0, 0}},
        {{at.x + w, at.y}, top, {1, 0}},
        {{at.x + w, at.y + h}, bottom, {1, 1}},
        {{at.x, at.y + h}, bottom, {0, 1}},
    };
    // Two triangles share the diagonal from the top left to the bottom right corner.
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    if (SDL_RenderGeometry(m_sdl, r.texture, vertices, 4, kIndices, 6) != 0)
        CopyRun(r.texture, {at.x, at.y, w, h}, run.color);  // a renderer without geometry
}

// Queues the effect copies first so that the run covers them. A gradient needs no extra geometry,
// because QueueGlyphs gives each glyph quad its own top and bottom colours.
void Renderer::DrawGlyphs(const TextRun& run, const TextCache::Run& r) {
    // The copies and the run itself in the order the whole-run path draws them, so that what
    // overlaps blends the same.
    const engine::Vector2 at = m_viewport.ToOutput(run.origin);
    const EffectCopies copies = CopiesOf(run, m_viewport.scale);
    for (int i = 0; i < copies.count; ++i)
        QueueGlyphs(r, at.x + copies.dx[i], at.y + copies.dy[i], copies.shade, copies.shade);
    if (run.gradient)
        QueueGlyphs(r, at.x, at.y, Multiply(run.gradientTop, run.color),
                    Multiply(run.gradientBottom, run.color));
    else
        QueueGlyphs(r, at.x, at.y, run.color, run.color);
}

// Adds two triangles per visible glyph to m_text, with the colours in the vertices, so runs of
// different colours on one page share a draw call.
void Renderer::QueueGlyphs(const TextCache::Run& r, float x, float y, const engine::Color& top,
                           const engine::Color& bottom) {
    const SDL_Color t = ToSdl(top), b = ToSdl(bottom);
    // On whole pixels, as the software renderer places a copied texture (truncating), so each
    // glyph maps texel to pixel and no column of it is doubled or dropped.
    x = static_cast<float>(static_cast<int>(x));
    // The effect offset is already included, so it is the sum that is truncated: 10.4 plus an
    // offset of 1.5 gives 11.
    y = static_cast<float>(static_cast<int>(y));
    for (const TextCache::PlacedGlyph& placed : r.glyphs) {
        const GlyphAtlas::Glyph& g = *placed.glyph;
        // Spaces have a width but no page; the positions of later glyphs are already stored, so
        // nothing needs advancing here.
        if (!g.page) continue;

        // The queue is drawn with m_textPage, so it is flushed before that changes; the other
        // order would draw the old quads from the new page.
        if (g.page != m_textPage) {
            FlushText();
            m_textPage = g.page;
        }
        const float x0 = x + static_cast<float>(placed.x), x1 = x0 + static_cast<float>(g.width);
        const float y1 = y + static_cast<float>(g.height);
        if (m_soft.Touches(x0, y, x1, y1)) {
            const SoftVertex corners[4] = {
                {x0, y, g.u0, g.v0, top.r, top.g, top.b, top.a},
                {x1, y, g.u1, g.v0, top.r, top.g, top.b, top.a},
                {x1, y1, g.u1, g.v1, bottom.r, bottom.g, bottom.b, bottom.a},
                {x0, y1, g.u0, g.v1, bottom.r, bottom.g, bottom.b, bottom.a},
            };
            // The cut pieces join the same queue, so glyphs at a soft edge keep their place in the
            // drawing order and their batch.
            m_soft.Cut(corners, m_text);
            continue;
        }
        const SDL_Vertex tl{{x0, y}, t, {g.u0, g.v0}}, tr{{x1, y}, t, {g.u1, g.v0}},
            br{{x1, y1}, b, {g.u1, g.v1}}, bl{{x0, y1}, b, {g.u0, g.v1}};
        m_text.insert(m_text.end(), {tl, tr, br, tl, br, bl});
    }
}

// Draws the queue as one unindexed triangle list and counts it as a batch. Clearing keeps the
// capacity, and m_textPage stays set, so a following run on the same page goes on without a
// switch. With nothing queued it does nothing, so callers need not check.
void Renderer::FlushText() {
    if (m_text.empty()) return;
    SDL_RenderGeometry(m_sdl, m_textPage, m_text.data(), static_cast<int>(m_text.size()), nullptr,
                       0);
    ++m_textBatches;
    m_text.clear();
}

void Renderer::CopyRun(SDL_Texture* texture, const SDL_FRect& dest, const engine::Color& color) {
    if (TouchesSoftBand(dest)) {
        SoftQuad(texture, dest, {0, 0, 1, 1}, color, color);
        return;
    }
    const SDL_Color c = ToSdl(color);
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    SDL_RenderCopyF(m_sdl, texture, nullptr, &dest);
}

// Draws a quad whose edge fades at the current clip; a null texture gives a plain coloured quad.
// It draws at once, so queued text has to be flushed beforehand, as Draw and DrawText do. An empty
// result from the cut means nothing is left to draw.
void Renderer::SoftQuad(SDL_Texture* texture, const SDL_FRect& dest, const SDL_FRect& uv,
                        const engine::Color& top, const engine::Color& bottom) {
    const float x1 = dest.x + dest.w, y1 = dest.y + dest.h;
    const float u1 = uv.x + uv.w, v1 = uv.y + uv.h;
    const SoftVertex corners[4] = {
        {dest.x, dest.y, uv.x, uv.y, top.r, top.g, top.b, top.a},
        {x1, dest.y, u1, uv.y, top.r, top.g, top.b, top.a},
        {x1, y1, u1, v1, bottom.r, bottom.g, bottom.b, bottom.a},
        {dest.x, y1, uv.x, v1, bottom.r, bottom.g, bottom.b, bottom.a},
    };
    m_geometry.clear();
    m_soft.Cut(corners, m_geometry);
    if (m_geometry.empty()) return;
    if (texture) {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    SDL_RenderGeometry(m_sdl, texture, m_geometry.data(), static_cast<int>(m_geometry.size()),
                       nullptr, 0);
}

// Turns a range of the list's vertices into one draw call. An item without a texture is drawn in
// its vertex colours alone, while one whose texture cannot be had is skipped.
void Renderer::DrawTriangles(const DrawList& list, const DrawItem& item) {
    SDL_Texture* texture = nullptr;
    if (item.texture) {
        texture = m_textures.Get(item.texture);
        if (!texture) return;
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    const std::vector<Vertex>& all = list.Vertices();
    // Limits the range to the vertices present, and the loop then takes whole triangles only: a
    // count of 8 gives two and leaves the last two vertices out.
    const std::size_t end = std::min<std::size_t>(all.size(), std::size_t{item.first} + item.count);
    m_geometry.clear();
    for (std::size_t i = item.first; i + 3 <= end; i += 3) {
        SoftVertex corners[3];
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const Vertex& v = all[i + k];
            const auto [x, y] = m_viewport.ToOutput(v.position);
            corners[k] = {x, y, v.uv.x, v.uv.y, v.color.r, v.color.g, v.color.b, v.color.a};
            // The first corner starts the bounding box and the others widen it; the box decides
            // whether this triangle meets a soft edge. Cut and uncut triangles go into the same
            // list, which keeps their order.
            x0 = k ? std::min(x0, x) : x, x1 = k ? std::max(x1, x) : x;
            y0 = k ? std::min(y0, y) : y, y1 = k ? std::max(y1, y) : y;
        }
        if (m_soft.Touches(x0, y0, x1, y1)) {
            m_soft.Cut(corners, m_geometry);
            continue;
        }
        for (const SoftVertex& c : corners)
            m_geometry.push_back({{c.x, c.y}, ToSdl({c.r, c.g, c.b, c.a}), {c.u, c.v}});
    }
    if (m_geometry.empty()) return;
    SDL_RenderGeometry(m_sdl, texture, m_geometry.data(), static_cast<int>(m_geometry.size()),
                       nullptr, 0);
}

// Narrows the current clip by a new one, given in virtual units, with the softness scaled to
// output pixels as well. The fractional area serves the soft edges and the rounded one SDL's clip
// rectangle, and each is intersected with its counterpart in the parent, so a child cannot reach
// outside it.
void Renderer::PushClip(const Rect& clip, const Softness& softness) {
    const Clip& up = m_clips.back();
    const Rect wanted = m_viewport.ToOutput(clip);
    const float s = m_viewport.scale;
    Clip next;
    next.softness = {softness.left * s, softness.top * s, softness.right * s, softness.bottom * s};
    Rect area = wanted;
    IntersectClip(area, next.softness, {up.area.x, up.area.y, up.area.w, up.area.h}, up.softness);
    next.area = ToFRect(area);
    const SDL_Rect pixels = Pixels(wanted);
    if (!SDL_IntersectRect(&pixels, &up.pixels, &next.pixels)) next.pixels = {0, 0, 0, 0};
    // This may move the stack's storage, so `up` must not be used after it.
    m_clips.push_back(next);
    ApplyClip();
}

void Renderer::PopClip() {
    // The virtual area itself is never popped: an unmatched pop changes nothing.
    if (m_clips.size() > 1) m_clips.pop_back();
    ApplyClip();
}

void Renderer::ApplyClip() {
    const Clip& clip = m_clips.back();
    const SDL_Rect& top = clip.pixels;
    // SDL reads an empty clip rectangle as "no clipping", so an empty clip draws nothing instead.
    m_clippedOut = top.w <= 0 || top.h <= 0;
    m_soft.Set(clip.area, clip.softness);
    // SDL keeps its earlier rectangle here; Draw skips quads, text and triangles while
    // m_clippedOut is set, and the next push or pop sets the rectangle anew.
    if (m_clippedOut) return;
    // A clip covering the whole target is no clip: the renderer's unclipped path is faster.
    if (top.x <= 0 && top.y <= 0 && top.x + top.w >= m_viewport.outputWidth &&
        top.y + top.h >= m_viewport.outputHeight)
        SDL_RenderSetClipRect(m_sdl, nullptr);
    else
        SDL_RenderSetClipRect(m_sdl, &top);
}

namespace {

// The frame is opaque whatever a window's back buffer holds in its alpha channel.
void MakeOpaque(Image& image) {
    // Alpha is the fourth byte of each pixel, hence the start at 3.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
}

}  // namespace

// Gives the viewport's part of the target at the virtual size, whatever the output size. It reads
// what is in the render target now, so it belongs after Draw and before the frame is presented. An
// empty area leaves the image zeroed.
void Renderer::Capture(Image& out) {
    const SDL_Rect area = Pixels(m_viewport.Area());
    out.width = m_virtualWidth;
    out.height = m_virtualHeight;
    out.rgba.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4,
                    0);
    if (area.w <= 0 || area.h <= 0) return;
    // At equal sizes the pixels go straight into the image. RGBA32 means the bytes lie in the
    // order R, G, B, A on either endianness, as the image holds them.
    if (area.w == out.width && area.h == out.height) {
        if (SDL_RenderReadPixels(m_sdl, &area, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                                 out.width * 4) != 0)
            throw Error(std::string("Display: cannot read the frame back: ") + SDL_GetError());
        MakeOpaque(out);
        return;
    }
    std::vector<std::uint8_t> real(static_cast<std::size_t>(area.w) *
                                   static_cast<std::size_t>(area.h) * 4);
    if (SDL_RenderReadPixels(m_sdl, &area, SDL_PIXELFORMAT_RGBA32, real.data(), area.w * 4) != 0)
        throw Error(std::string("Display: cannot read the frame back: ") + SDL_GetError());
    // Both surfaces wrap the vectors' memory without copying it, so the stretch writes directly
    // into the image, and freeing the surfaces leaves the pixels in place.
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(real.data(), area.w, area.h, 32,
                                                           area.w * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(out.rgba.data(), out.width, out.height, 32,
                                                         out.width * 4, SDL_PIXELFORMAT_RGBA32);
    const bool ok = from && to && SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0;
    // The message is copied before the surfaces are freed, so that later SDL calls cannot replace
    // it.
    const std::string reason = ok ? std::string() : SDL_GetError();
    SDL_FreeSurface(from);
    SDL_FreeSurface(to);
    if (!ok) throw Error("Display: cannot scale the frame to the virtual size: " + reason);
    MakeOpaque(out);
}

}  // namespace display
