#include "platform/display/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>

#include "platform/display/FontLibrary.h"
#include "platform/engine/AppSettings.h"

namespace display {

TextCache::~TextCache() {
    for (Node& node : m_recency)
        if (node.run.texture) SDL_DestroyTexture(node.run.texture);
}

std::size_t TextCache::MaxBytesFrom(const engine::AppSettings* settings) {
    const engine::AppSettings environmentOnly;
    return static_cast<std::size_t>(
        (settings ? settings : &environmentOnly)->GetPositiveOr(kMaxBytesKey, kDefaultMaxBytes));
}

// Key hashes through this overload too; lookup by KeyView works only while both forms hash alike.
std::size_t TextCache::KeyHash::operator()(const KeyView& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.text);
    h = h * 31 + std::hash<std::string_view>{}(k.font);
    h ^= static_cast<std::size_t>(k.pixelSize) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::size_t>(k.style) << 11;
    return h;
}

const TextCache::Run& TextCache::Get(std::string_view utf8, const std::string& font, int pixelSize,
                                     FontStyle style) {
    LoadBound();
    auto it = m_runs.find(KeyView{utf8, font, pixelSize, style});
    if (it == m_runs.end()) {
        Run run;
        const bool shaped = Shape(utf8, font, pixelSize, style, run);
        if (!shaped) run = Rasterise(utf8, font, pixelSize, style);
        it = m_runs.emplace(Key{std::string(utf8), font, pixelSize, style}, m_recency.end()).first;
        m_recency.push_front(Node{&it->first, std::move(run)});
        it->second = m_recency.begin();
        if (shaped) {
            Resolve(it->first, it->second->run);
            // Glyphs blended one over the other cover a shared pixel a little differently from
            // the rasteriser's joint coverage: such a run is set whole, so it looks as it did.
            if (InkOverlaps(it->second->run))
                it->second->run = Rasterise(utf8, font, pixelSize, style);
        }
        if (!utf8.empty()) ++m_rasterised;
        m_bytes += it->second->run.bytes;
        Evict(m_recency.begin());
    } else {
        if (it->second != m_recency.begin())
            m_recency.splice(m_recency.begin(), m_recency, it->second);
        Run& run = it->second->run;
        if (!run.glyphs.empty()) {
            if (run.generation != m_atlas.Generation()) {
                Resolve(it->first, run);
                Evict(m_recency.begin());
            } else {
                // Keeps the pages of glyphs looked up in an earlier frame through this one.
                for (const int page : run.pages) m_atlas.Touch(page);
            }
        }
    }
    Run& run = it->second->run;
    run.lastUsed = m_frame;
    return run;
}

bool TextCache::Shape(std::string_view utf8, const std::string& font, int pixelSize,
                      FontStyle style, Run& run) {
    TTF_Font* f = m_fonts.Get(font, pixelSize, style);
    if (!m_useAtlas || !f || !m_fonts.Shape(utf8, font, pixelSize, style, m_shaped)) return false;
    // Placed as SDL_ttf places a run's glyphs: each at its pen position, its cell starting at
    // its left bearing where that is negative, and the run's left edge at the leftmost ink.
    run.glyphs.reserve(m_shaped.size());
    int left = 0;
    for (const ShapedGlyph& shaped : m_shaped) {
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
        if (TTF_GlyphMetrics32(f, shaped.codepoint, &minX, &maxX, &minY, &maxY, &advance) != 0)
            minX = 0;
        run.glyphs.push_back({nullptr, shaped.codepoint, shaped.x + std::min(0, minX)});
        left = std::min(left, shaped.x + minX);
    }
    for (PlacedGlyph& glyph : run.glyphs) glyph.x -= left;
    run.height = TTF_FontHeight(f);
    run.bytes = run.glyphs.capacity() * sizeof(PlacedGlyph);
    return true;
}

bool TextCache::InkOverlaps(const Run& run) {
    const auto& glyphs = run.glyphs;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphAtlas::Glyph& a = *glyphs[i].glyph;
        // Later glyphs whose cells reach into this one's (pen positions only grow).
        for (std::size_t j = i + 1; j < glyphs.size(); ++j) {
            const GlyphAtlas::Glyph& b = *glyphs[j].glyph;
            if (glyphs[j].x >= glyphs[i].x + a.width) continue;
            const std::size_t rows = std::min(a.ink.size(), b.ink.size());
            for (std::size_t y = 0; y < rows; ++y) {
                const GlyphAtlas::InkSpan& sa = a.ink[y];
                const GlyphAtlas::InkSpan& sb = b.ink[y];
                if (sa.left > sa.right || sb.left > sb.right) continue;
                if (std::max(glyphs[i].x + sa.left, glyphs[j].x + sb.left) <=
                    std::min(glyphs[i].x + sa.right, glyphs[j].x + sb.right))
                    return true;
            }
        }
    }
    return false;
}

void TextCache::Resolve(const Key& key, Run& run) {
    TTF_Font* f = m_fonts.Get(key.font, key.pixelSize, key.style);
    // The atlas may use what the runs leave of the bound.
    m_atlas.SetMaxBytes(m_maxBytes > m_bytes ? m_maxBytes - m_bytes : 0);
    run.pages.clear();
    run.width = 0;
    for (PlacedGlyph& placed : run.glyphs) {
        const GlyphAtlas::Glyph& glyph = m_atlas.Get(f, placed.codepoint);
        placed.glyph = &glyph;
        run.width = std::max(run.width, placed.x + glyph.width);
        if (glyph.page &&
            std::find(run.pages.begin(), run.pages.end(), glyph.pageIndex) == run.pages.end())
            run.pages.push_back(glyph.pageIndex);
    }
    // Pages freed while these were looked up held none of them: they were all drawn this frame.
    run.generation = m_atlas.Generation();
}

void TextCache::Free(Recency::iterator node) {
    // A run drawn earlier in this frame may go: SDL finishes the draws of a texture it destroys.
    if (node->run.texture) SDL_DestroyTexture(node->run.texture);
    m_bytes -= node->run.bytes;
    m_runs.erase(m_runs.find(*node->key));
    m_recency.erase(node);
}

void TextCache::LoadBound() {
    if (m_maxBytes != 0) return;
    // Read once: the start-up has checked the value by now, so a failure keeps the default.
    try {
        m_maxBytes = MaxBytesFrom(engine::AppSettings::Current());
    } catch (const std::exception&) {
        m_maxBytes = kDefaultMaxBytes;
    }
}

void TextCache::Evict(Recency::iterator keep) {
    // Pages first: they are the large part, and the runs on them only look their glyphs up again.
    while (Bytes() > m_maxBytes && m_atlas.FreeOldestPage()) {
    }
    while (Bytes() > m_maxBytes && m_recency.size() > 1) {
        const auto oldest = std::prev(m_recency.end());
        if (oldest == keep) break;  // cannot be: `keep` is the most recent of several
        Free(oldest);
    }
}

TextCache::Run TextCache::Rasterise(std::string_view utf8, const std::string& font, int pixelSize,
                                    FontStyle style) {
    Run run;
    if (utf8.empty()) return run;
    TTF_Font* f = m_fonts.Get(font, pixelSize, style);
    if (!f) return run;
    const std::string text(utf8);
    SDL_Surface* surface = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return run;
    run.texture = SDL_CreateTextureFromSurface(m_renderer, surface);
    run.width = surface->w;
    run.height = surface->h;
    if (run.texture)
        run.bytes = static_cast<std::size_t>(run.width) * static_cast<std::size_t>(run.height) * 4;
    SDL_FreeSurface(surface);
    if (run.texture) SDL_SetTextureBlendMode(run.texture, SDL_BLENDMODE_BLEND);
    return run;
}

void TextCache::EndFrame() {
    if (m_frame % kKeepFrames == 0) {
        // From the least recently drawn: the first still in use ends the walk.
        while (!m_recency.empty() && m_frame - m_recency.back().run.lastUsed >= kKeepFrames)
            Free(std::prev(m_recency.end()));
    }
    m_atlas.EndFrame();
    ++m_frame;
}

}  // namespace display
