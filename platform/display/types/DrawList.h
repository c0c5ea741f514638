#pragma once
// The one seam between what is drawn and how: the UI toolkit (and anything else that draws)
// fills a DrawList each frame, in the order the items must appear; a display::Renderer executes
// it into a window or an off-screen surface. The list knows nothing of widgets, and the display
// knows nothing of the toolkit, so either side is tested without the other.
//
// Coordinates are in the virtual UI resolution (pixels of the UI root, origin at the top left,
// y growing downwards); the renderer fits that space into the real target with its aspect kept.
// Clip rectangles may be soft: their content fades out towards their edges (see Softness).
// A DrawList is reused from frame to frame: Clear() keeps its capacity, so a steady screen costs
// no allocation per frame.

#include <cstdint>
#include <memory>
#include <span>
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

// How far in from each edge of a clip rectangle its content fades in, in virtual pixels: nothing
// shows outside the rectangle, and alpha rises linearly from 0 at an edge to full at that
// distance inside it. 0 is a hard edge.
struct Softness {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool Any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
    bool operator==(const Softness&) const = default;
};

// Cuts the clip rectangle `rect` with softness `soft` down to its intersection with `other`;
// each edge keeps the softness of the rectangle it comes from (the larger where both edges
// coincide). An empty intersection has zero width or height.
inline void IntersectClip(Rect& rect, Softness& soft, const Rect& other,
                          const Softness& otherSoft) {
    auto lower = [](float a, float softA, float b, float softB, float& edge, float& s) {
        edge = a > b ? a : b;
        s = a > b ? softA : (b > a ? softB : (softA > softB ? softA : softB));
    };
    auto upper = [](float a, float softA, float b, float softB, float& edge, float& s) {
        edge = a < b ? a : b;
        s = a < b ? softA : (b < a ? softB : (softA > softB ? softA : softB));
    };
    float x0, y0, x1, y1;
    Softness out;
    lower(rect.x, soft.left, other.x, otherSoft.left, x0, out.left);
    lower(rect.y, soft.top, other.y, otherSoft.top, y0, out.top);
    upper(rect.x + rect.w, soft.right, other.x + other.w, otherSoft.right, x1, out.right);
    upper(rect.y + rect.h, soft.bottom, other.y + other.h, otherSoft.bottom, y1, out.bottom);
    rect = {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
    soft = out;
}

// A corner of a triangle: a point in virtual pixels, a texture coordinate (0..1 across the
// texture, v from the top) and a colour that multiplies the texture.
struct Vertex {
    engine::Vector2 position;
    engine::Vector2 uv;
    engine::Color color;
    bool operator==(const Vertex&) const = default;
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
    bool operator==(const TextRun&) const = default;
};

struct DrawItem {
    enum class Kind : std::uint8_t { SolidQuad, TexturedQuad, Text, PushClip, PopClip, Triangles };
    Kind kind = Kind::SolidQuad;
    Rect dest;          // the quad, or the clip rectangle (intersected with any enclosing clip)
    Softness softness;  // of a clip rectangle
    // Textured quads: the texture asset (uploaded once per texture, freed with the asset) and the
    // source rectangle in texture pixels (w == 0 means the whole texture).
    std::shared_ptr<const engine::Texture> texture;
    Rect source;
    engine::Color tint;      // multiplies the texture; the colour of a solid quad; alpha in .a
    std::uint32_t text = 0;  // index into DrawList::texts for Kind::Text
    // Kind::Triangles: vertices [first, first + count) of DrawList::Vertices, three a triangle,
    // drawn with `texture` (untextured when null).
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    // Textures compare by identity: the same asset is the same picture.
    bool operator==(const DrawItem&) const = default;
};

class DrawList {
public:
    void Clear() {
        m_items.clear();
        m_vertices.clear();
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
    // Returns `count` vertices (a multiple of 3) to fill in; valid only until the next call.
    std::span<Vertex> Triangles(std::shared_ptr<const engine::Texture> texture, std::size_t count) {
        DrawItem& item = Next(DrawItem::Kind::Triangles);
        item.texture = std::move(texture);
        item.first = static_cast<std::uint32_t>(m_vertices.size());
        item.count = static_cast<std::uint32_t>(count);
        m_vertices.resize(m_vertices.size() + count);
        return {m_vertices.data() + item.first, count};
    }
    void PushClip(const Rect& clip, const Softness& softness = {}) {
        DrawItem& item = Next(DrawItem::Kind::PushClip);
        item.dest = clip;
        item.softness = softness;
    }
    void PopClip() { Next(DrawItem::Kind::PopClip); }

    const std::vector<DrawItem>& Items() const { return m_items; }
    const TextRun& TextAt(std::uint32_t index) const { return m_texts[index]; }
    const std::vector<Vertex>& Vertices() const { return m_vertices; }

    // Whether drawing `other` would draw exactly this (the same items, vertices and texts).
    bool SameAs(const DrawList& other) const {
        if (m_items != other.m_items || m_vertices != other.m_vertices ||
            m_textCount != other.m_textCount)
            return false;
        for (std::size_t i = 0; i < m_textCount; ++i)
            if (!(m_texts[i] == other.m_texts[i])) return false;
        return true;
    }

private:
    DrawItem& Next(DrawItem::Kind kind) {
        DrawItem& item = m_items.emplace_back();
        item.kind = kind;
        return item;
    }

    std::vector<DrawItem> m_items;
    std::vector<Vertex> m_vertices;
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
