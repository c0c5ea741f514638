/*
 * Keeps a texture for each distinct text run and frees those that fall idle. Get looks the run up
 * through a KeyView, without copying strings, calls Rasterise on a miss and stamps the run with
 * the current frame; EndFrame advances that frame and sweeps. Destroying an SDL renderer frees its
 * textures, so the cache must go before its renderer.
 */
#include "platform/display/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <functional>

#include "platform/display/FontLibrary.h"

namespace display {

TextCache::~TextCache() {
    for (auto& [key, run] : m_runs)
        if (run.texture) SDL_DestroyTexture(run.texture);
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
    auto it = m_runs.find(KeyView{utf8, font, pixelSize, style});
    if (it == m_runs.end())
        it = m_runs
                 .emplace(Key{std::string(utf8), font, pixelSize, style},
                          Rasterise(utf8, font, pixelSize, style))
                 .first;
    it->second.lastUsed = m_frame;
    // The reference survives later insertions, since unordered_map does not move its elements, but
    // EndFrame may erase the run.
    return it->second;
}

TextCache::Run TextCache::Rasterise(std::string_view utf8, const std::string& font, int pixelSize,
                                    FontStyle style) {
    Run run;
    // Runs without a texture are cached as well, so a text that fails is not tried again on every
    // draw.
    if (utf8.empty()) return run;
    TTF_Font* f = m_fonts.Get(font, pixelSize, style);
    if (!f) return run;
    ++m_rasterised;
    // SDL_ttf needs a terminating null, which a string_view does not promise.
    const std::string text(utf8);
    SDL_Surface* surface = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return run;
    run.texture = SDL_CreateTextureFromSurface(m_renderer, surface);
    run.width = surface->w;
    run.height = surface->h;
    SDL_FreeSurface(surface);
    if (run.texture) SDL_SetTextureBlendMode(run.texture, SDL_BLENDMODE_BLEND);
    return run;
}

void TextCache::EndFrame() {
    // Sweeps every 120th frame, so an idle run is freed at an age of 120 to 239 frames: one last
    // drawn in frame 121 is 119 old at frame 240 and goes at 360.
    if (m_frame % kKeepFrames == 0) {
        for (auto it = m_runs.begin(); it != m_runs.end();) {
            if (m_frame - it->second.lastUsed >= kKeepFrames) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = m_runs.erase(it);
            } else {
                ++it;
            }
        }
    }
    ++m_frame;
}

}  // namespace display
