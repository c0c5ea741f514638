#pragma once
// Glyphs rasterised once per open font (file, pixel size and style) and character, packed into
// shared white texture pages that the renderer tints, so that text of one font draws as quads
// of one texture and batches like sprites. The first page starts small and doubles as it fills
// (its glyphs are set again into the larger texture, where they keep their identity), further
// pages are added at full size, and the least recently drawn page goes, with all its glyphs,
// when the atlas would pass its byte bound or a page has not been drawn from for a while. A page
// drawn from in the current frame is never freed before the frame ends, so quads queued for it stay
// valid; the bound can therefore be passed by what a single frame draws. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

using SDL_Renderer = struct SDL_Renderer;
using SDL_Texture = struct SDL_Texture;
using TTF_Font = struct _TTF_Font;

namespace display {

class GlyphAtlas {
public:
    static constexpr int kFirstPageSize = 256;
    static constexpr int kPageSize = 1024;
    // Pages not drawn from in this many frames are freed.
    static constexpr long long kKeepFrames = 120;

    // The columns of a row of a glyph's cell that hold ink; left > right for a row without.
    struct InkSpan {
        std::int16_t left = 1, right = 0;
    };
    struct Glyph {
        SDL_Texture* page = nullptr;  // null for a glyph that cannot be rasterised
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        int width = 0;  // in pixels; the height is the font's line height
        int height = 0;
        int pageIndex = 0;
        std::vector<InkSpan> ink;  // one a row
    };

    explicit GlyphAtlas(SDL_Renderer* renderer) : m_renderer(renderer) {}
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph of `codepoint` in `font`, rasterised on first use and marked as drawn in this
    // frame. The pointer stays valid until the generation changes.
    const Glyph& Get(TTF_Font* font, std::uint32_t codepoint);
    // Called before a page's texture is replaced, while quads queued for it can still be drawn.
    void OnPageChange(std::function<void()> hook) { m_onPageChange = std::move(hook); }
    // Marks a page as drawn from in this frame (for holders of glyphs looked up earlier).
    void Touch(int pageIndex);
    // Changes whenever glyphs are freed: holders of glyph pointers look them up again.
    std::uint64_t Generation() const { return m_generation; }

    // The most the pages may hold (4 bytes a pixel); takes effect when a page is next added.
    void SetMaxBytes(std::size_t bytes) { m_maxBytes = bytes; }
    std::size_t Bytes() const { return m_bytes; }
    std::size_t Pages() const;
    std::size_t Glyphs() const { return m_glyphs.size(); }
    // Glyphs rasterised so far.
    std::size_t Rasterised() const { return m_rasterised; }

    // Frees the least recently drawn page not drawn from in this frame; false when there is none.
    bool FreeOldestPage();
    // Called once per frame after drawing: ages the pages and frees the ones out of use.
    void EndFrame();

private:
    struct Key {
        TTF_Font* font;
        std::uint32_t codepoint;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>{}(k.font) ^
                   (std::size_t{k.codepoint} * 0x9E3779B97F4A7C15ull);
        }
    };
    // Rows of glyphs ("shelves") filled left to right; a glyph goes on the first shelf of its
    // height or taller that has room, else on a new shelf below.
    struct Shelf {
        int y, height, used;
    };
    struct Page {
        SDL_Texture* texture = nullptr;
        int size = 0;
        std::vector<Shelf> shelves;
        int top = 0;  // first row below the shelves
        long long lastUsed = 0;
    };

    // Finds room for a w x h cell, adding a page when none has it; null page when none can be made.
    Page* Place(int w, int h, int& x, int& y);
    bool Fits(Page& page, int w, int h, int& x, int& y);
    Page* AddPage(int minSize);
    // Moves a page's glyphs into a texture of `size`; false (the page unchanged) when it cannot.
    bool Grow(Page& page, int size);
    SDL_Texture* MakeTexture(int size);
    void FreePage(std::size_t index);

    SDL_Renderer* m_renderer;
    std::function<void()> m_onPageChange;
    std::unordered_map<Key, Glyph, KeyHash> m_glyphs;
    std::vector<std::unique_ptr<Page>> m_pages;  // null where a page was freed
    std::size_t m_maxBytes = std::size_t{64} << 20;
    std::size_t m_bytes = 0;
    std::uint64_t m_generation = 0;
    long long m_frame = 1;
    std::size_t m_rasterised = 0;
};

}  // namespace display
