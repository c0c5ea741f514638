#pragma once
// Text runs set for drawing, one per run of text, font, pixel size and style. A run is shaped
// once into glyphs of the shared atlas (white glyphs the renderer tints, so runs of one font draw
// as quads of one texture); a run the atlas cannot place glyph by glyph (ligatures, marks) is
// rasterised whole into a white texture of its own, as all text once was. A run drawn again with
// the same text costs a hash lookup; colour, effects and position are applied when drawing, so
// changing them costs nothing either. Runs not drawn for a while are freed, and the runs and the
// atlas pages together hold no more than a bound of bytes: past it the least recently drawn go
// first, so text that changes every frame (a typewriter, a counter) cannot grow the cache
// without end. Main thread only.

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/display/FontLibrary.h"
#include "platform/display/GlyphAtlas.h"
#include "platform/display/types/DrawList.h"

using SDL_Renderer = struct SDL_Renderer;
using SDL_Texture = struct SDL_Texture;

namespace engine {
class AppSettings;
}

namespace display {

class TextCache {
public:
    // Runs not drawn in this many frames are freed.
    static constexpr long long kKeepFrames = 120;
    // The bound of the bytes of the runs and the atlas pages (textures: 4 per pixel), an
    // application setting.
    static constexpr std::string_view kMaxBytesKey = "text_cache_max_bytes";
    static constexpr std::size_t kDefaultMaxBytes = std::size_t{64} << 20;
    // The bound `settings` give (with none: the environment alone). Throws
    // engine::AppSettingsError naming the key for a value that is not a positive integer.
    static std::size_t MaxBytesFrom(const engine::AppSettings* settings);

    TextCache(SDL_Renderer* renderer, FontLibrary& fonts)
        : m_renderer(renderer), m_fonts(fonts), m_atlas(renderer) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // A glyph of a run set from the atlas: its cell's left edge is `x` real pixels right of the
    // run's left edge, its top the run's top.
    struct PlacedGlyph {
        const GlyphAtlas::Glyph* glyph = nullptr;
        std::uint32_t codepoint = 0;
        int x = 0;
    };
    struct Run {
        // A run rasterised whole; null for one set from the atlas, an empty text or one that
        // cannot be set.
        SDL_Texture* texture = nullptr;
        std::vector<PlacedGlyph> glyphs;  // a run set from the atlas, in drawing order
        int width = 0;                    // in real pixels
        int height = 0;
        long long lastUsed = 0;
        std::size_t bytes = 0;  // of the texture, or of the glyph list
        // Set from the atlas: the glyphs' pages, and the atlas generation they were looked up in.
        std::vector<int> pages;
        std::uint64_t generation = 0;
    };

    // The run for `utf8` in `font` (empty: the default) at `pixelSize` real pixels. Its glyphs
    // stay valid until the end of the frame.
    const Run& Get(std::string_view utf8, const std::string& font, int pixelSize, FontStyle style);
    // Called once per frame after drawing: ages the runs and frees the ones out of use.
    void EndFrame();

    std::size_t Size() const { return m_runs.size(); }
    // Runs set so far (shaped into atlas glyphs or rasterised whole).
    std::size_t Rasterised() const { return m_rasterised; }
    // Bytes the runs and the atlas pages hold now.
    std::size_t Bytes() const { return m_bytes + m_atlas.Bytes(); }
    const GlyphAtlas& Atlas() const { return m_atlas; }
    GlyphAtlas& Atlas() { return m_atlas; }
    // Off: new runs are rasterised whole (to compare the two ways; on by default).
    void UseAtlas(bool on) { m_useAtlas = on; }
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
    // Shapes the run into atlas glyphs; false when it must be rasterised whole.
    bool Shape(std::string_view utf8, const std::string& font, int pixelSize, FontStyle style,
               Run& run);
    // Whether two glyphs of the run put ink on one pixel.
    static bool InkOverlaps(const Run& run);
    // Looks the run's glyphs up in the atlas (rasterising the missing ones).
    void Resolve(const Key& key, Run& run);
    void Free(Recency::iterator node);
    void LoadBound();
    // Frees the least recently drawn pages and runs until the bound holds, never `keep` nor a
    // page drawn from in this frame.
    void Evict(Recency::iterator keep);

    SDL_Renderer* m_renderer;
    FontLibrary& m_fonts;
    Map m_runs;
    Recency m_recency;
    GlyphAtlas m_atlas;
    std::vector<ShapedGlyph> m_shaped;  // kept across runs
    bool m_useAtlas = true;
    std::size_t m_bytes = 0;     // of the runs; the atlas counts its own
    std::size_t m_maxBytes = 0;  // 0: not read yet
    long long m_frame = 1;
    std::size_t m_rasterised = 0;
};

}  // namespace display
