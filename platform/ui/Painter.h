#pragma once
// What a widget draws with: turns rectangles of the widget's local space into draw-list items in
// the virtual screen (top left origin, y down), applying the widget's placement relative to the
// UI root and the alpha of the widget and its panels. A widget placed upright with positive
// scales draws axis-aligned quads; a turned or mirrored one draws its rectangles as pairs of
// triangles, so that they turn (and their textures with them). Text runs stay upright.

#include <memory>
#include <span>

#include "platform/display/types/DrawList.h"
#include "platform/engine/Math.h"
#include "platform/ui/Placement.h"
#include "platform/ui/Widget.h"

namespace ui {

class UIRoot;

class Painter {
public:
    Painter(display::DrawList& list, const UIRoot* root) : m_list(list), m_root(root) {}

    // Where a transform puts local space in root space. Found from the transform's kept world
    // frame, but through the root's transform: a caller drawing the same thing twice keeps it.
    using Placement = ui::Placement;
    Placement Place(const engine::Transform& transform) const;

    // Prepares for one widget; `alpha` is the product of the alphas above the widget's colour.
    void Begin(const Widget& widget, float alpha) { Begin(widget.GetTransform(), alpha); }
    // The same for anything else placed by a transform below the root (a renderer).
    void Begin(const engine::Transform& transform, float alpha) { Begin(Place(transform), alpha); }
    // The same with a placement found before.
    void Begin(const Placement& placement, float alpha) {
        m_at = placement;
        m_alpha = alpha;
    }

    // The colour with the alpha of the widget and its panels applied.
    engine::Color Tint(const engine::Color& c) const { return {c.r, c.g, c.b, c.a * m_alpha}; }
    // How many screen pixels one local unit is, vertically (text sizes scale with it).
    float Scale() const { return m_at.scaleY; }

    display::Rect ToScreen(const LocalRect& r) const;
    engine::Vector2 PointToScreen(float x, float y) const;

    // Colours are tinted here.
    void Solid(const LocalRect& r, const engine::Color& c);
    void Textured(const LocalRect& r, const std::shared_ptr<const engine::Texture>& texture,
                  const display::Rect& source, const engine::Color& c);
    // A point of the widget's local space with its texture coordinate (0..1, v from the top).
    struct LocalVertex {
        float x = 0, y = 0, u = 0, v = 0;
    };
    // Triangles (three corners each) of one texture, tinted with `c`.
    void Triangles(std::span<const LocalVertex> corners,
                   const std::shared_ptr<const engine::Texture>& texture, const engine::Color& c);
    // A text run whose line box starts at the local point (left, top); the caller fills in text,
    // font and the rest, and tints its colours with Tint.
    display::TextRun& Text(float left, float top);

    display::DrawList& List() { return m_list; }

private:
    // A rectangle as two triangles; `source` in texture pixels (w == 0: the whole texture).
    void TurnedQuad(const LocalRect& r, const std::shared_ptr<const engine::Texture>& texture,
                    const display::Rect& source, const engine::Color& tint);

    display::DrawList& m_list;
    const UIRoot* m_root;
    Placement m_at;
    float m_alpha = 1;
};

}  // namespace ui
