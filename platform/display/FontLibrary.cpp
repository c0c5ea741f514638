/*
 * Opens SDL_ttf fonts on demand and caches them by file, pixel size and style, falling back to a
 * default font that fontconfig picks. Get, Measure and Shape all go through Find, which also
 * remembers failures, so a missing font is not opened again for the same key. Shape adds a
 * HarfBuzz shaper to the cached entry on first use and returns positions only for text that maps
 * one character to one glyph. For other text it returns false, and the caller has to set the run
 * as a whole.
 */
#include "platform/display/FontLibrary.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "platform/engine/Log.h"

namespace display {

namespace {

// A font with this one character counts as covering Chinese in FindDefaultFont.
constexpr FcChar32 kChineseProbe = 0x4E2D;  // 中

FontFile FindDefaultFont() {
    FontFile found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        FcCharSet* chars = nullptr;
        const bool coversChinese =
            FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
            FcCharSetHasChar(chars, kChineseProbe);
        // The file name and character set still belong to `match`, so the path is copied and the
        // coverage tested before the pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            found.path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                found.index = index;
        }
        if (!coversChinese)
            engine::Log::Warning("Display: no installed font covers Chinese text; using " +
                                 (found.path.empty() ? std::string("none") : found.path));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

int TtfStyle(FontStyle style) {
    switch (style) {
        case FontStyle::Bold:
            return TTF_STYLE_BOLD;
        case FontStyle::Italic:
            return TTF_STYLE_ITALIC;
        case FontStyle::BoldItalic:
            return TTF_STYLE_BOLD | TTF_STYLE_ITALIC;
        case FontStyle::Normal:
            break;
    }
    return TTF_STYLE_NORMAL;
}

// The next character of `utf8` from `at`, moving `at` past it; false for a malformed sequence.
bool NextCodepoint(std::string_view utf8, std::size_t& at, std::uint32_t& cp) {
    // Needs `at` inside the text. For the bytes E4 B8 AD the lead gives 4 with two more to come; 4
    // becomes 0x138, then 0x4E2D.
    const auto lead = static_cast<unsigned char>(utf8[at]);
    int extra = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
        cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        cp = lead & 0x1Fu, extra = 1, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        cp = lead & 0x0Fu, extra = 2, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        cp = lead & 0x07u, extra = 3, least = 0x10000;
    } else {
        return false;
    }
    if (utf8.size() - at <= static_cast<std::size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    at += static_cast<std::size_t>(extra) + 1;
    // Refuses overlong forms (C0 80 would decode to 0, below its least value of 0x80), surrogates
    // and values past Unicode's end.
    return cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

}  // namespace

FontLibrary::FontLibrary() = default;

FontLibrary::~FontLibrary() {
    // The shapers hold faces of the FreeType library: they go first.
    m_fonts.clear();
    if (m_shapeBuffer) hb_buffer_destroy(static_cast<hb_buffer_t*>(m_shapeBuffer));
    if (m_freetype) FT_Done_FreeType(m_freetype);
}

// SDL_ttf must still be running here, so the library has to go before it is shut down.
void FontLibrary::Closer::operator()(TTF_Font* font) const {
    TTF_CloseFont(font);
}

void FontLibrary::ShaperCloser::operator()(hb_font_t* font) const {
    hb_font_destroy(font);
}

// Find searches with a KeyView but stores a Key, so the same three values must hash alike in both
// forms.
std::size_t FontLibrary::KeyHash::operator()(const KeyView& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.file);
    h ^= static_cast<std::size_t>(k.pixelSize) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::size_t>(k.style) << 7;
    return h;
}

// Fontconfig is asked once per process, and all libraries share the answer; fonts installed later
// are not noticed.
const FontFile& FontLibrary::DefaultFont() {
    static const FontFile font = FindDefaultFont();
    return font;
}

TTF_Font* FontLibrary::Get(const std::string& file, int pixelSize, FontStyle style) {
    return Find(file, pixelSize, style)->font;
}

// Never returns null, but the entry's font is null when neither the file nor the default font
// opens. The recursion ends after one step, since an empty name takes no fallback.
FontLibrary::Entry* FontLibrary::Find(const std::string& file, int pixelSize, FontStyle style) {
    pixelSize = std::clamp(pixelSize, 1, 4096);
    if (auto it = m_fonts.find(KeyView{file, pixelSize, style}); it != m_fonts.end())
        return &it->second;
    Entry entry;
    entry.owned.reset(Open(file, pixelSize, style));
    entry.font = entry.owned.get();
    entry.file = file.empty() ? DefaultFont() : FontFile{file, 0};
    if (!entry.font && !file.empty()) {
        // The cache is per size and style, but the warning comes once per file.
        if (m_failed.insert(file).second)
            engine::Log::Warning("Display: cannot open the font " + file + " (" + TTF_GetError() +
                                 "); using the default font");
        const Entry* fallback = Find(std::string(), pixelSize, style);
        // Borrowed: the default font's entry owns it, so that entry must live as long as this one.
        // The file is copied along so that Shaper loads the face actually in use.
        entry.font = fallback->font;
        entry.file = fallback->file;
    }
    return &m_fonts.emplace(Key{file, pixelSize, style}, std::move(entry)).first->second;
}

hb_font_t* FontLibrary::Shaper(Entry& entry, int pixelSize) {
    if (entry.shaper || entry.unshapable) return entry.shaper.get();
    // Set before the attempts, so every early return below leaves the mark and the next call gives
    // up at once.
    entry.unshapable = true;  // until it is made
    if (!m_freetype && FT_Init_FreeType(&m_freetype) != 0) {
        m_freetype = nullptr;
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(m_freetype, entry.file.path.c_str(), entry.file.index, &face) != 0)
        return nullptr;
    // The size and hinting SDL_ttf opens its face with: the same advances to the pixel.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixelSize) * 64, 0, 0) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    hb_font_t* shaper = hb_ft_font_create_referenced(face);
    FT_Done_Face(face);  // the shaper holds its own reference
    hb_ft_font_set_load_flags(shaper, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
    entry.shaper.reset(shaper);
    entry.unshapable = false;
    return shaper;
}

bool FontLibrary::Shape(std::string_view utf8, const std::string& file, int pixelSize,
                        FontStyle style, std::vector<ShapedGlyph>& out) {
    out.clear();
    // Find limits its own copy only; Shaper needs the same limited size, or its advances would not
    // match the font's.
    pixelSize = std::clamp(pixelSize, 1, 4096);
    Entry* entry = Find(file, pixelSize, style);
    if (!entry->font || utf8.empty() ||
        utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    hb_font_t* shaper = Shaper(*entry, pixelSize);
    if (!shaper) return false;
    if (!m_shapeBuffer) m_shapeBuffer = hb_buffer_create();
    auto* buffer = static_cast<hb_buffer_t*>(m_shapeBuffer);
    hb_buffer_clear_contents(buffer);
    const int length = static_cast<int>(utf8.size());
    hb_buffer_add_utf8(buffer, utf8.data(), length, 0, length);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_UNKNOWN);
    hb_buffer_set_language(buffer, hb_language_get_default());
    hb_shape(shaper, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // Clusters are byte offsets into the text, so they must keep step with `at`: a three-byte
    // character followed by a letter gives 0 and 3.
    std::size_t at = 0;
    hb_position_t pen = 0;  // 26.6 fixed point
    for (unsigned i = 0; i < count; ++i) {
        // One glyph per character, in order: anything else is set as a whole run.
        if (at >= utf8.size() || infos[i].cluster != at || positions[i].y_offset != 0) return false;
        std::uint32_t cp = 0;
        if (!NextCodepoint(utf8, at, cp) || cp < 0x20 || cp == 0x7F) return false;
        // The pen keeps its 64ths and only the result is cut to pixels, so errors do not add up:
        // advances of 672 (10.5 pixels) put glyphs at 0, 10 and 21.
        out.push_back({cp, (pen + positions[i].x_offset) >> 6});
        pen += positions[i].x_advance;
    }
    // Catches a ligature at the end: "fi" drawn as one glyph leaves `at` at 1 of 2. After any
    // false, `out` may hold part of the run and must not be used.
    return at == utf8.size();
}

TTF_Font* FontLibrary::Open(const std::string& file, int pixelSize, FontStyle style) {
    // Choosing between the two makes a temporary, which this reference keeps alive until the
    // function returns.
    const FontFile& chosen = file.empty() ? DefaultFont() : FontFile{file, 0};
    if (chosen.path.empty()) return nullptr;
    TTF_Font* font = TTF_OpenFontIndex(chosen.path.c_str(), pixelSize, chosen.index);
    if (!font) {
        if (file.empty() && m_failed.insert(std::string()).second)
            engine::Log::Error("Display: cannot open the default font " + chosen.path + " (" +
                               TTF_GetError() + "); text is not drawn");
        return nullptr;
    }
    TTF_SetFontStyle(font, TtfStyle(style));
    return font;
}

engine::Vector2 FontLibrary::Measure(std::string_view utf8, const std::string& font, int size,
                                     FontStyle style) {
    TTF_Font* f = Get(font, size, style);
    if (!f) return {0, 0};
    int w = 0, h = 0;
    // SDL_ttf wants a terminated string; layout measures short texts, so one copy is cheap.
    if (!utf8.empty() && TTF_SizeUTF8(f, std::string(utf8).c_str(), &w, &h) != 0) w = 0;
    // Empty text, or text that cannot be measured, has no width but keeps the line's height; only
    // a missing font gives zero for both.
    return {static_cast<float>(w), static_cast<float>(TTF_FontHeight(f))};
}

}  // namespace display
