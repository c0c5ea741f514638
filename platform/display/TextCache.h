#pragma once
// Rasterised text runs, one white texture per run of text, font, pixel size and style; the
// renderer tints it to the run's colours. A run drawn again with the same text costs a hash
// lookup and no rasterising; colour, effects and position are applied when drawing, so changing
// them costs nothing either. Runs not drawn for a while are freed, and the runs together never
// hold more than a bound of texture bytes: past it the least recently drawn go first, so text
// that changes every frame (a typewriter, a counter) cannot grow the cache without end. Main
// thread only.

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/display/types/DrawList.h"

using SDL_Renderer = struct SDL_Renderer;
using SDL_Texture = struct SDL_Texture;

namespace display {}  // namespace display

namespace engine {
class AppSettings;
}

namespace display {

class FontLibrary;

class TextCache {
public:
    // Runs not drawn in this many frames are freed.
    static constexpr long long kKeepFrames = 120;
    // The bound of the runs' texture bytes (4 per pixel), an application setting.
    static constexpr std::string_view kMaxBytesKey = "text_cache_max_bytes";
    static constexpr std::size_t kDefaultMaxBytes = std::size_t{64} << 20;
    // The bound `settings` give (with none: the environment alone). Throws
    // engine::AppSettingsError naming the key for a value that is not a positive integer.
    static std::size_t MaxBytesFrom(const engine::AppSettings* settings);

    TextCache(SDL_Renderer* renderer, FontLibrary& fonts) : m_renderer(renderer), m_fonts(fonts) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    struct Run {
        SDL_Texture* texture = nullptr;  // null for an empty text or one that cannot be set
        int width = 0;                   // in real pixels
        int height = 0;
        long long lastUsed = 0;
        std::size_t bytes = 0;  // of the texture
    };

    // The rasterised run for `utf8` in `font` (empty: the default) at `pixelSize` real pixels.
    const Run& Get(std::string_view utf8, const std::string& font, int pixelSize, FontStyle style);
    // Called once per frame after drawing: ages the runs and frees the ones out of use.
    void EndFrame();

    std::size_t Size() const { return m_runs.size(); }
    // Runs rasterised so far.
    std::size_t Rasterised() const { return m_rasterised; }
    // Texture bytes the runs hold now.
    std::size_t Bytes() const { return m_bytes; }
    // Replaces the bound (read from the current application settings on first use otherwise);
    // runs over it are freed at the next Get. A run larger than the bound alone is kept while it
    // is the only one.
    void SetMaxBytes(std::size_t bytes) { m_maxBytes = bytes; }
    std::size_t MaxBytes() const { return m_maxBytes; }

private:
    struct Key {
        std::string text;
        std::string font;
        int pixelSize;
        FontStyle style;
    };
    struct KeyView {
        std::string_view text;
        std::string_view font;
        int pixelSize;
        FontStyle style;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const KeyView& k) const;
        std::size_t operator()(const Key& k) const {
            return (*this)(KeyView{k.text, k.font, k.pixelSize, k.style});
        }
    };
    struct KeyEqual {
        using is_transparent = void;
        static bool Same(const KeyView& a, const KeyView& b) {
            return a.pixelSize == b.pixelSize && a.style == b.style && a.text == b.text &&
                   a.font == b.font;
        }
        static KeyView View(const Key& k) { return {k.text, k.font, k.pixelSize, k.style}; }
        bool operator()(const Key& a, const Key& b) const { return Same(View(a), View(b)); }
        bool operator()(const KeyView& a, const Key& b) const { return Same(a, View(b)); }
        bool operator()(const Key& a, const KeyView& b) const { return Same(View(a), b); }
    };

    // The runs live in a list, most recently drawn first (a hit moves its node to the front in
    // O(1), and a node stays put while others go); the map finds a run's node by its key.
    struct Node {
        const Key* key;  // the map's own key of this run
        Run run;
    };
    using Recency = std::list<Node>;
    using Map = std::unordered_map<Key, Recency::iterator, KeyHash, KeyEqual>;

    Run Rasterise(std::string_view utf8, const std::string& font, int pixelSize, FontStyle style);
    void Free(Recency::iterator node);
    // Frees the least recently drawn runs until the bound holds, never `keep`.
    void Evict(Recency::iterator keep);

    SDL_Renderer* m_renderer;
    FontLibrary& m_fonts;
    Map m_runs;
    Recency m_recency;
    std::size_t m_bytes = 0;
    std::size_t m_maxBytes = 0;  // 0: not read yet
    long long m_frame = 1;
    std::size_t m_rasterised = 0;
};

}  // namespace display
