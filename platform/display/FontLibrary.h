#pragma once
// The fonts text is set in: opened on first use per file, pixel size and style, and kept open
// (SDL_ttf keeps a glyph cache per open font, which a style change would flush, so each style
// is a font of its own). A run naming no font, or a font that cannot be opened, uses the
// default font: the system's sans-serif font for Chinese found through fontconfig, which covers
// Latin text as well. Also the measurement the UI toolkit lays text out with, and the shaping
// (kerning and the like) that places glyphs drawn one by one where SDL_ttf's own run rendering
// puts them. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/display/SdlInit.h"
#include "platform/display/types/DrawList.h"

using TTF_Font = struct _TTF_Font;
using FT_Library = struct FT_LibraryRec_*;
using hb_font_t = struct hb_font_t;

namespace display {

struct FontFile {
    std::string path;
    long index = 0;  // face within a collection (.ttc)
};

// A glyph of a shaped run: its character and where its pen position falls, in whole pixels from
// the start of the run.
struct ShapedGlyph {
    std::uint32_t codepoint = 0;
    int x = 0;
};

class FontLibrary final : public TextMetrics {
public:
    // Starts SDL_ttf; throws display::Error when it cannot.
    FontLibrary();
    ~FontLibrary() override;
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The system font for Chinese text (fontconfig's best match for sans-serif in zh-cn),
    // looked up once per process; empty path when fontconfig knows none.
    static const FontFile& DefaultFont();

    // The open font for `file` (empty: the default font) at `pixelSize` and `style`; null only
    // when not even the default font opens (logged once). Owned by the library.
    TTF_Font* Get(const std::string& file, int pixelSize, FontStyle style);

    engine::Vector2 Measure(std::string_view utf8, const std::string& font, int size,
                            FontStyle style) override;

    // Shapes `utf8` as SDL_ttf's run rendering does (the same face, size, hinting and shaper), so
    // glyphs drawn one by one at these positions land where the run would put them. False when
    // the run does not map one glyph to each character (ligatures, marks, invalid UTF-8,
    // control characters) or the font cannot be shaped: such text is set as a whole run.
    bool Shape(std::string_view utf8, const std::string& file, int pixelSize, FontStyle style,
               std::vector<ShapedGlyph>& out);

private:
    struct Key {
        std::string file;
        int pixelSize;
        FontStyle style;
        bool operator==(const Key&) const = default;
    };
    struct KeyView {
        std::string_view file;
        int pixelSize;
        FontStyle style;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const KeyView& k) const;
        std::size_t operator()(const Key& k) const {
            return (*this)(KeyView{k.file, k.pixelSize, k.style});
        }
    };
    struct KeyEqual {
        using is_transparent = void;
        bool operator()(const Key& a, const Key& b) const { return a == b; }
        bool operator()(const KeyView& a, const Key& b) const {
            return a.file == b.file && a.pixelSize == b.pixelSize && a.style == b.style;
        }
        bool operator()(const Key& a, const KeyView& b) const { return (*this)(b, a); }
    };
    struct Closer {
        void operator()(TTF_Font* font) const;
    };
    struct ShaperCloser {
        void operator()(hb_font_t* font) const;
    };

    TTF_Font* Open(const std::string& file, int pixelSize, FontStyle style);

    TtfLibrary m_ttf;
    struct Entry {
        std::unique_ptr<TTF_Font, Closer> owned;  // null where the key falls back to another font
        TTF_Font* font = nullptr;
        FontFile file;                                    // the file `font` was opened from
        std::unique_ptr<hb_font_t, ShaperCloser> shaper;  // made on first Shape
        bool unshapable = false;
    };
    Entry* Find(const std::string& file, int pixelSize, FontStyle style);
    hb_font_t* Shaper(Entry& entry, int pixelSize);

    std::unordered_map<Key, Entry, KeyHash, KeyEqual> m_fonts;
    std::unordered_set<std::string> m_failed;  // files already reported as unusable
    FT_Library m_freetype = nullptr;           // for the shapers' faces, started on first use
    void* m_shapeBuffer = nullptr;             // an hb_buffer_t reused by every Shape
};

}  // namespace display
