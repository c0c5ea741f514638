#include "platform/display/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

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

std::size_t TextCache::KeyHash::operator()(const KeyView& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.text);
    h = h * 31 + std::hash<std::string_view>{}(k.font);
    h ^= static_cast<std::size_t>(k.pixelSize) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::size_t>(k.style) << 11;
    return h;
}

const TextCache::Run& TextCache::Get(std::string_view utf8, const std::string& font, int pixelSize,
                                     FontStyle style) {
    auto it = m_runs.find(KeyView{utf8, font, pixelSize, style});
    if (it == m_runs.end()) {
        Run run = Rasterise(utf8, font, pixelSize, style);
        it = m_runs.emplace(Key{std::string(utf8), font, pixelSize, style}, m_recency.end()).first;
        m_recency.push_front(Node{&it->first, run});
        it->second = m_recency.begin();
        m_bytes += run.bytes;
        Evict(m_recency.begin());
    } else if (it->second != m_recency.begin()) {
        m_recency.splice(m_recency.begin(), m_recency, it->second);
    }
    Run& run = it->second->run;
    run.lastUsed = m_frame;
    return run;
}

void TextCache::Free(Recency::iterator node) {
    // A run drawn earlier in this frame may go: SDL finishes the draws of a texture it destroys.
    if (node->run.texture) SDL_DestroyTexture(node->run.texture);
    m_bytes -= node->run.bytes;
    m_runs.erase(m_runs.find(*node->key));
    m_recency.erase(node);
}

void TextCache::Evict(Recency::iterator keep) {
    if (m_maxBytes == 0) {
        // Read once: the start-up has checked the value by now, so a failure keeps the default.
        try {
            m_maxBytes = MaxBytesFrom(engine::AppSettings::Current());
        } catch (const std::exception&) {
            m_maxBytes = kDefaultMaxBytes;
        }
    }
    while (m_bytes > m_maxBytes && m_recency.size() > 1) {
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
    ++m_rasterised;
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
    ++m_frame;
}

}  // namespace display
