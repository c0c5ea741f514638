#pragma once
// Rasterised text runs, one white texture per run of text, font, pixel size and style; the
// renderer tints it to the run's colours. A run drawn again with the same text costs a hash
// lookup and no rasterising; colour, effects and position are applied when drawing, so changing
// them costs nothing either. Runs not drawn for a while are freed. Main thread only.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/display/types/DrawList.h"

using SDL_Renderer = struct SDL_Renderer;
using SDL_Texture = struct SDL_Texture;

namespace display {

class FontLibrary;

class TextCache {
public:
    // Runs not drawn in this many frames are freed.
    static constexpr long long kKeepFrames = 120;

    TextCache(SDL_Renderer* renderer, FontLibrary& fonts) : m_renderer(renderer), m_fonts(fonts) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    struct Run {
        SDL_Texture* texture = nullptr;  // null for an empty text or one that cannot be set
        int width = 0;                   // in real pixels
        int height = 0;
        long long lastUsed = 0;
    };

    // The rasterised run for `utf8` in `font` (empty: the default) at `pixelSize` real pixels.
    const Run& Get(std::string_view utf8, const std::string& font, int pixelSize, FontStyle style);
    // Called once per frame after drawing: ages the runs and frees the ones out of use.
    void EndFrame();

    std::size_t Size() const { return m_runs.size(); }
    // Runs rasterised so far.
    std::size_t Rasterised() const { return m_rasterised; }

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

    Run Rasterise(std::string_view utf8, const std::string& font, int pixelSize, FontStyle style);

    SDL_Renderer* m_renderer;
    FontLibrary& m_fonts;
    std::unordered_map<Key, Run, KeyHash, KeyEqual> m_runs;
    long long m_frame = 1;
    std::size_t m_rasterised = 0;
};

}  // namespace display
