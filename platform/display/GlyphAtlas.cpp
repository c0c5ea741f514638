/*
 * Looks up a glyph by open font and character and, on a miss, rasterises it in white, notes its
 * inked columns and uploads it to a cell of a texture page. Get drives this: Place tries the
 * existing pages through Fits, then enlarges a small page through Grow, then turns to AddPage,
 * which may free idle pages. A shared frame counter decides what may go: Get and Touch stamp pages
 * with it and FreeOldestPage spares a page stamped with its current value, so EndFrame has to
 * follow the frame's last draw.
 */
#include "platform/display/GlyphAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

namespace display {

namespace {

// Between cells, so that a glyph sampled at a fractional position never picks up its neighbour.
constexpr int kGap = 1;

// Four bytes a pixel: a page of 256 counts 262,144 bytes and one of 1024 counts 4 MiB, so the
// default bound of 64 MiB holds sixteen of the latter.
std::size_t PageBytes(int size) {
    return static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4;
}

// Where each row of `s` holds ink; true when some row does.
bool FindInk(const SDL_Surface* s, std::vector<GlyphAtlas::InkSpan>& ink) {
    ink.assign(static_cast<std::size_t>(s->h), {});
    bool any = false;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        GlyphAtlas::InkSpan& span = ink[static_cast<std::size_t>(y)];
        for (int x = 0; x < s->w && x < 32767; ++x) {
            // The top byte is alpha only in ARGB8888, which the caller converts to first.
            if (!(row[x] >> 24)) continue;
            // A fresh span is left 1, right 0, so left > right means no ink seen yet. Ink at
            // columns 3 and 7 gives left 3, right 7; the hole between them is not recorded.
            if (span.left > span.right) span.left = static_cast<std::int16_t>(x);
            span.right = static_cast<std::int16_t>(x);
            any = true;
        }
    }
    return any;
}

}  // namespace

GlyphAtlas::~GlyphAtlas() {
    for (auto& page : m_pages)
        if (page) SDL_DestroyTexture(page->texture);
}

std::size_t GlyphAtlas::Pages() const {
    return static_cast<std::size_t>(
        std::count_if(m_pages.begin(), m_pages.end(), [](const auto& p) { return p != nullptr; }));
}

const GlyphAtlas::Glyph& GlyphAtlas::Get(TTF_Font* font, std::uint32_t codepoint) {
    // The new entry has no page yet, so Grow and FreePage, which pick glyphs by their page's
    // texture, pass it over while room is made, and the iterator and reference stay good.
    auto [it, fresh] = m_glyphs.try_emplace(Key{font, codepoint});
    Glyph& glyph = it->second;
    if (!fresh) {
        if (glyph.page) m_pages[static_cast<std::size_t>(glyph.pageIndex)]->lastUsed = m_frame;
        return glyph;
    }
    ++m_rasterised;
    SDL_Surface* raw = TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255});
    // The empty entry stays in the map, so a glyph the font cannot render is not tried again on
    // each use.
    if (!raw) return glyph;
    SDL_Surface* surface = raw->format->format == SDL_PIXELFORMAT_ARGB8888
                               ? raw
                               : SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    glyph.width = surface ? surface->w : 0;
    glyph.height = surface ? surface->h : 0;
    // A space and the like take no room: it has its width and nothing to draw.
    const bool inked = surface && surface->w > 0 && surface->h > 0 && FindInk(surface, glyph.ink);
    if (inked) {
        int x = 0, y = 0;
        if (Page* page = Place(surface->w, surface->h, x, y)) {
            const SDL_Rect cell{x, y, surface->w, surface->h};
            if (SDL_UpdateTexture(page->texture, &cell, surface->pixels, surface->pitch) == 0) {
                const auto size = static_cast<float>(page->size);
                glyph.page = page->texture;
                glyph.pageIndex =
                    static_cast<int>(std::find_if(m_pages.begin(), m_pages.end(),
                                                  [&](const auto& p) { return p.get() == page; }) -
                                     m_pages.begin());
                glyph.u0 = static_cast<float>(x) / size;
                glyph.v0 = static_cast<float>(y) / size;
                glyph.u1 = static_cast<float>(x + surface->w) / size;
                glyph.v1 = static_cast<float>(y + surface->h) / size;
                page->lastUsed = m_frame;
            }
        }
    }
    const bool lost = inked && !glyph.page;
    if (surface != raw) SDL_FreeSurface(surface);
    SDL_FreeSurface(raw);
    if (lost) {
        // No room could be made (no texture): not remembered, so a later frame tries again.
        m_glyphs.erase(it);
        static const Glyph kNone;
        return kNone;
    }
    return glyph;
}

// Reserves the cell it finds, so a true result must be used. A glyph 20 high takes a shelf 20 to
// 30 high; otherwise it opens a shelf of its own height, provided the page has that many rows
// left.
bool GlyphAtlas::Fits(Page& page, int w, int h, int& x, int& y) {
    for (Shelf& shelf : page.shelves) {
        // A shelf much taller than the glyph would waste its height.
        if (shelf.height < h || shelf.height > h + h / 2 || page.size - shelf.used < w) continue;
        x = shelf.used, y = shelf.y;
        shelf.used += w + kGap;
        return true;
    }
    if (w > page.size || page.size - page.top < h) return false;
    page.shelves.push_back({page.top, h, w + kGap});
    x = 0, y = page.top;
    page.top += h + kGap;
    return true;
}

GlyphAtlas::Page* GlyphAtlas::Place(int w, int h, int& x, int& y) {
    for (auto& page : m_pages)
        if (page && Fits(*page, w, h, x, y)) return page.get();
    // A small page grows before another is added, so that text stays on one texture.
    for (auto& page : m_pages) {
        if (!page || page->size >= kPageSize) continue;
        int size = page->size;
        // Doubles until the glyph fits, so 256 goes to 512 and then, if that is still too small or
        // the glyphs do not pack into it, to 1024.
        while (size < kPageSize) {
            size *= 2;
            if (Grow(*page, size) && Fits(*page, w, h, x, y)) return page.get();
        }
    }
    Page* page = AddPage(std::max(w, h));
    if (page && Fits(*page, w, h, x, y)) return page;
    return nullptr;
}

SDL_Texture* GlyphAtlas::MakeTexture(int size) {
    SDL_Texture* texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, size, size);
    if (!texture) return nullptr;
    // The gaps between cells must be transparent; a new texture's content is undefined.
    const std::vector<Uint8> clear(PageBytes(size), 0);
    SDL_UpdateTexture(texture, nullptr, clear.data(), size * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

bool GlyphAtlas::Grow(Page& page, int size) {
    // The page's own bytes are part of the total, so they come off first; going from 256 to 512
    // adds 786,432.
    if (m_bytes - PageBytes(page.size) + PageBytes(size) > m_maxBytes) return false;
    SDL_Texture* texture = MakeTexture(size);
    if (!texture) return false;
    Page grown;
    grown.texture = texture;
    grown.size = size;
    grown.lastUsed = page.lastUsed;
    // Set again rather than copied: a texture's pixels cannot be read back from every renderer.
    struct Moved {
        Glyph* glyph;
        SDL_Surface* surface;
        int x, y;
    };
    std::vector<Moved> moved;
    bool ok = true;
    for (auto& [key, glyph] : m_glyphs) {
        if (glyph.page != page.texture) continue;
        SDL_Surface* raw =
            TTF_RenderGlyph32_Blended(key.font, key.codepoint, SDL_Color{255, 255, 255, 255});
        SDL_Surface* surface = raw && raw->format->format != SDL_PIXELFORMAT_ARGB8888
                                   ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0)
                                   : raw;
        if (surface != raw) SDL_FreeSurface(raw);
        int x = 0, y = 0;
        // The glyphs are packed afresh in map order. One that fails to render or fit abandons the
        // move before any glyph has been altered, and the surfaces made so far are freed below.
        ok = surface && Fits(grown, surface->w, surface->h, x, y);
        if (surface) moved.push_back({&glyph, surface, x, y});
        if (!ok) break;
    }
    if (ok && m_onPageChange) m_onPageChange();
    const auto s = static_cast<float>(size);
    for (const Moved& m : moved) {
        if (ok) {
            // The glyphs change where they are, so pointers held to them stay good.
            const SDL_Rect cell{m.x, m.y, m.surface->w, m.surface->h};
            SDL_UpdateTexture(texture, &cell, m.surface->pixels, m.surface->pitch);
            m.glyph->page = texture;
            m.glyph->u0 = static_cast<float>(m.x) / s, m.glyph->v0 = static_cast<float>(m.y) / s;
            m.glyph->u1 = static_cast<float>(m.x + m.surface->w) / s;
            m.glyph->v1 = static_cast<float>(m.y + m.surface->h) / s;
        }
        SDL_FreeSurface(m.surface);
    }
    if (!ok) {
        SDL_DestroyTexture(texture);
        return false;
    }
    // The Page object stays at its address and index and only its contents are replaced, so stored
    // page indices hold and the generation need not change.
    SDL_DestroyTexture(page.texture);
    m_bytes = m_bytes - PageBytes(page.size) + PageBytes(size);
    page = std::move(grown);
    return true;
}

GlyphAtlas::Page* GlyphAtlas::AddPage(int minSize) {
    int size = Pages() == 0 ? kFirstPageSize : kPageSize;
    size = std::max(size, minSize);
    // Stops when the page fits the bound or no idle page is left; in the second case the page is
    // added over the bound.
    while (m_bytes + PageBytes(size) > m_maxBytes && FreeOldestPage()) {
    }
    SDL_Texture* texture = MakeTexture(size);
    if (!texture) return nullptr;
    auto page = std::make_unique<Page>();
    page->texture = texture;
    page->size = size;
    page->lastUsed = m_frame;
    m_bytes += PageBytes(size);
    // A slot left by a freed page is reused before the list grows.
    auto slot = std::find(m_pages.begin(), m_pages.end(), nullptr);
    if (slot == m_pages.end()) slot = m_pages.insert(slot, nullptr);
    *slot = std::move(page);
    return slot->get();
}

// Glyphs go before the texture they point to, and the slot is emptied rather than removed so that
// the indices kept in other glyphs stay right. The new generation tells holders that their
// pointers may be dead.
void GlyphAtlas::FreePage(std::size_t index) {
    Page& page = *m_pages[index];
    for (auto it = m_glyphs.begin(); it != m_glyphs.end();)
        it = it->second.page == page.texture ? m_glyphs.erase(it) : std::next(it);
    SDL_DestroyTexture(page.texture);
    m_bytes -= PageBytes(page.size);
    m_pages[index].reset();
    ++m_generation;
}

void GlyphAtlas::Touch(int pageIndex) {
    if (pageIndex >= 0 && static_cast<std::size_t>(pageIndex) < m_pages.size() &&
        m_pages[static_cast<std::size_t>(pageIndex)])
        m_pages[static_cast<std::size_t>(pageIndex)]->lastUsed = m_frame;
}

bool GlyphAtlas::FreeOldestPage() {
    std::size_t oldest = m_pages.size();
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const Page* page = m_pages[i].get();
        if (!page || page->lastUsed >= m_frame) continue;
        // The first candidate is taken as it is, and a later one replaces it only when its stamp
        // is older.
        if (oldest == m_pages.size() || page->lastUsed < m_pages[oldest]->lastUsed) oldest = i;
    }
    if (oldest == m_pages.size()) return false;
    FreePage(oldest);
    return true;
}

void GlyphAtlas::EndFrame() {
    // Pages are checked once in 120 frames, so an idle one goes 120 to 239 frames after its last
    // use: last drawn in frame 121, it survives the check at 240 and goes at 360.
    if (m_frame % kKeepFrames == 0) {
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i] && m_frame - m_pages[i]->lastUsed >= kKeepFrames) FreePage(i);
    }
    ++m_frame;
}

}  // namespace display
