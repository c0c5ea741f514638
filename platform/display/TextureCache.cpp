/*
 * Maps texture assets, by address, to their uploaded SDL copies. Get returns the stored copy while
 * the asset lives and uploads otherwise; Sweep and the destructor free copies. Destroying an SDL
 * renderer frees its textures, so the cache must be destroyed before its renderer.
 */
#include "platform/display/TextureCache.h"

#include <SDL.h>

#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/bundle/Texture.h"

namespace display {

TextureCache::~TextureCache() {
    for (auto& [key, entry] : m_entries) Free(entry);
}

void TextureCache::Free(Entry& entry) {
    if (entry.texture) SDL_DestroyTexture(entry.texture);
    entry.texture = nullptr;
}

SDL_Texture* TextureCache::Get(const std::shared_ptr<const engine::Texture>& texture) {
    if (!texture) return nullptr;
    auto it = m_entries.find(texture.get());
    // An entry whose asset died stands for an older texture that happened to live at the same
    // address: it is replaced, never reused.
    if (it != m_entries.end() && !it->second.asset.expired()) return it->second.texture;
    if (it == m_entries.end()) it = m_entries.emplace(texture.get(), Entry{}).first;
    Entry& entry = it->second;
    // Does nothing for a new entry; for a dead one it releases the older asset's copy.
    Free(entry);
    // Set before the upload is tried, so a failure leaves a live entry with a null texture, and
    // later calls return null without another attempt or warning.
    entry.asset = texture;
    const int w = static_cast<int>(texture->Width());
    const int h = static_cast<int>(texture->Height());
    if (w > 0 && h > 0) {
        entry.texture =
            SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        // The pitch is in bytes, four per pixel: a row 64 pixels wide takes 256. Pixels() must
        // hold h such rows.
        if (entry.texture &&
            SDL_UpdateTexture(entry.texture, nullptr, texture->Pixels().data(), w * 4) != 0) {
            SDL_DestroyTexture(entry.texture);
            entry.texture = nullptr;
        }
    }
    if (entry.texture) {
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        ++m_uploads;
    } else {
        engine::Log::Warning("Display: cannot upload the texture \"" + texture->Name() + "\" (" +
                             std::to_string(w) + "x" + std::to_string(h) + "): " + SDL_GetError());
    }
    return entry.texture;
}

void TextureCache::Sweep() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.asset.expired()) {
            Free(it->second);
            // erase returns the next entry, so the iterator advances in only one of the two
            // branches.
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace display
