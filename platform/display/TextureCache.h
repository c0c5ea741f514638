#pragma once
// The renderer's copy of each texture asset: uploaded the first time the asset is drawn and
// freed once the asset itself is gone. The cache holds the assets weakly, so it never keeps one
// alive; Sweep (once per frame) frees the copies of assets that have died. Main thread only.

#include <cstddef>
#include <memory>
#include <unordered_map>

using SDL_Renderer = struct SDL_Renderer;
using SDL_Texture = struct SDL_Texture;

namespace engine {
class Texture;
}

namespace display {

class TextureCache {
public:
    explicit TextureCache(SDL_Renderer* renderer) : m_renderer(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The uploaded copy of `texture`, uploading it on first use; null when the renderer cannot
    // take it (logged once per asset).
    SDL_Texture* Get(const std::shared_ptr<const engine::Texture>& texture);
    // Frees the copies whose assets no longer exist.
    void Sweep();

    std::size_t Size() const { return m_entries.size(); }
    // Uploads made so far (a test's measure of "once per texture").
    std::size_t Uploads() const { return m_uploads; }

private:
    struct Entry {
        std::weak_ptr<const engine::Texture> asset;
        SDL_Texture* texture = nullptr;
    };
    void Free(Entry& entry);

    SDL_Renderer* m_renderer;
    std::unordered_map<const engine::Texture*, Entry> m_entries;
    std::size_t m_uploads = 0;
};

}  // namespace display
