#pragma once
// The one seam between what is drawn and how: the UI toolkit (and anything else that draws)
// fills a DrawList each frame, in the order the items must appear; a display::Renderer executes
// it into a window or an off-screen surface. The list knows nothing of widgets, and the display
// knows nothing of the toolkit, so either side is tested without the other.
//
// Coordinates are in the virtual UI resolution (pixels of the UI root, origin at the top left,
// y growing downwards); the renderer fits that space into the real target with its aspect kept.
// A DrawList is reused from frame to frame: Clear() keeps its capacity, so a steady screen costs
// no allocation per frame.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {
class Texture;
}

namespace display {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

enum class FontStyle : std::uint8_t { Normal, Bold, Italic, BoldItalic };
enum class TextEffect : std::uint8_t { None, Shadow, Outline, Outline8 };

// A run of UTF-8 text laid out on one line from `origin` (top left of the line box). The font is
// a file path (a packaged font extracted to disk, or a system font found through fontconfig);
// empty means the display's default font, which covers CJK.
struct TextRun {
    std::string text;
    std::string font;
    int size = 16;
    engine::Color color;
    FontStyle style = FontStyle::Normal;
    TextEffect effect = TextEffect::None;
    engine::Color effectColor{0, 0, 0, 1};
    float effectDistance = 1;
    bool gradient = false;
    engine::Color gradientTop{1, 1, 1, 1};
    engine::Color gradientBottom{1, 1, 1, 1};
    engine::Vector2 origin;
};

struct DrawItem {
    enum class Kind : std::uint8_t { SolidQuad, TexturedQuad, Text, PushClip, PopClip };
    Kind kind = Kind::SolidQuad;
    Rect dest;  // the quad, or the clip rectangle (intersected with any enclosing clip)
    // Textured quads: the texture asset (uploaded once per texture, freed with the asset) and the
    // source rectangle in texture pixels (w == 0 means the whole texture).
    std::shared_ptr<const engine::Texture> texture;
    Rect source;
    engine::Color tint;      // multiplies the texture; the colour of a solid quad; alpha in .a
    std::uint32_t text = 0;  // index into DrawList::texts for Kind::Text
};

class DrawList {
public:
    void Clear() {
        m_items.clear();
        m_textCount = 0;
    }

    void SolidQuad(const Rect& dest, const engine::Color& color) {
        DrawItem& item = Next(DrawItem::Kind::SolidQuad);
        item.dest = dest;
        item.tint = color;
    }
    void TexturedQuad(const Rect& dest, std::shared_ptr<const engine::Texture> texture,
                      const Rect& source, const engine::Color& tint) {
        DrawItem& item = Next(DrawItem::Kind::TexturedQuad);
        item.dest = dest;
        item.texture = std::move(texture);
        item.source = source;
        item.tint = tint;
    }
    // Returns the run to fill in; its strings keep their capacity across frames. The reference
    // is valid only until the next Text(): fill the run before asking for another.
    TextRun& Text() {
        DrawItem& item = Next(DrawItem::Kind::Text);
        if (m_textCount == m_texts.size()) m_texts.emplace_back();
        item.text = static_cast<std::uint32_t>(m_textCount);
        return m_texts[m_textCount++];
    }
    void PushClip(const Rect& clip) { Next(DrawItem::Kind::PushClip).dest = clip; }
    void PopClip() { Next(DrawItem::Kind::PopClip); }

    const std::vector<DrawItem>& Items() const { return m_items; }
    const TextRun& TextAt(std::uint32_t index) const { return m_texts[index]; }

private:
    DrawItem& Next(DrawItem::Kind kind) {
        DrawItem& item = m_items.emplace_back();
        item.kind = kind;
        return item;
    }

    std::vector<DrawItem> m_items;
    std::vector<TextRun> m_texts;  // grows only; the first m_textCount are this frame's
    std::size_t m_textCount = 0;
};

// Text measurement for layout (alignment, overflow, wrapping). The display layer implements it
// over its fonts; without a display the toolkit falls back to an estimate.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Width and height in virtual pixels of `utf8` set on one line.
    virtual engine::Vector2 Measure(std::string_view utf8, const std::string& font, int size,
                                    FontStyle style) = 0;
};

}  // namespace display
