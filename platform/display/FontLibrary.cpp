/*
 * Turns a request for a file, size and style into an open SDL_ttf font and remembers the answer,
 * failures included. Get looks in the cache, calls Open on a miss, and falls back by calling
 * itself with an empty file name, which stands for the default font. Measure goes through Get as
 * well, so it shares the cached fonts. The default font comes from a fontconfig search that runs
 * once.
 */
#include "platform/display/FontLibrary.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <functional>

#include "platform/engine/Log.h"

namespace display {

namespace {

constexpr FcChar32 kChineseProbe = 0x4E2D;  // 中

FontFile FindDefaultFont() {
    FontFile found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
    // Fontconfig requires both substitutions before a match; they apply the system's rules and
    // fill in unset properties.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        FcCharSet* chars = nullptr;
        // The match is the closest font, not necessarily one with Chinese glyphs, so one common
        // character is tested. A font without it is still used, with a warning.
        const bool coversChinese =
            FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
            FcCharSetHasChar(chars, kChineseProbe);
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            // Copied at once, because the string belongs to the pattern destroyed below.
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

}  // namespace

FontLibrary::FontLibrary() = default;
// Members are destroyed in reverse order of declaration, so the fonts in m_fonts close before
// m_ttf goes.
FontLibrary::~FontLibrary() = default;

void FontLibrary::Closer::operator()(TTF_Font* font) const {
    TTF_CloseFont(font);
}

// Both key types hash through KeyView, so a lookup builds no string. A collision costs just a
// comparison, as KeyEqual decides.
std::size_t FontLibrary::KeyHash::operator()(const KeyView& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.file);
    h ^= static_cast<std::size_t>(k.pixelSize) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::size_t>(k.style) << 7;
    return h;
}

const FontFile& FontLibrary::DefaultFont() {
    static const FontFile font = FindDefaultFont();
    return font;
}

TTF_Font* FontLibrary::Get(const std::string& file, int pixelSize, FontStyle style) {
    // Clamping before the lookup makes sizes 0 and -5 share the entry for size 1.
    pixelSize = std::clamp(pixelSize, 1, 4096);
    if (auto it = m_fonts.find(KeyView{file, pixelSize, style}); it != m_fonts.end())
        return it->second.font;
    Entry entry;
    entry.owned.reset(Open(file, pixelSize, style));
    entry.font = entry.owned.get();
    if (!entry.font && !file.empty()) {
        // One warning per file, although every size and style of it gets its own entry.
        if (m_failed.insert(file).second)
            engine::Log::Warning("Display: cannot open the font " + file + " (" + TTF_GetError() +
                                 "); using the default font");
        // The recursion ends there, since the file is now empty. This entry borrows the pointer;
        // the default font's own entry owns it.
        entry.font = Get(std::string(), pixelSize, style);
    }
    // Read before the entry is moved into the map. A null is stored too, so a failed key is not
    // tried again.
    TTF_Font* font = entry.font;
    m_fonts.emplace(Key{file, pixelSize, style}, std::move(entry));
    return font;
}

TTF_Font* FontLibrary::Open(const std::string& file, int pixelSize, FontStyle style) {
    const FontFile& chosen = file.empty() ? DefaultFont() : FontFile{file, 0};
    if (chosen.path.empty()) return nullptr;
    TTF_Font* font = TTF_OpenFontIndex(chosen.path.c_str(), pixelSize, chosen.index);
    if (!font) {
        // A named file's failure is left for Get to report; the empty string in m_failed marks the
        // default font as reported.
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
    // The font's height is used, not the text's, so empty text still takes up a line: width 0,
    // full height.
    return {static_cast<float>(w), static_cast<float>(TTF_FontHeight(f))};
}

}  // namespace display
