/*
 * Converts rectangles, triangles and text origins from local space to the virtual screen and
 * appends them to the draw list. Begin must set the placement and alpha first, since every drawing
 * call reads both. Place derives that placement, PointToScreen applies it, and its upright flag
 * decides between an axis-aligned quad and two triangles.
 */
#include "platform/ui/Painter.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Transform.h"
#include "platform/engine/bundle/Texture.h"
#include "platform/ui/UIRoot.h"

namespace ui {

Painter::Placement Painter::Place(const engine::Transform& t) const {
    auto toRoot = [&](const engine::Vector3& world) {
        return m_root ? m_root->GetTransform().InverseTransformPoint(world) : world;
    };
    const engine::Transform::Frame& world = t.WorldFrame();
    Placement p;
    p.origin = toRoot(world.origin);
    // unitX and unitY are mapped as points, so subtracting the mapped origin cancels the
    // translation and leaves the axes.
    p.ax = toRoot(world.unitX) - p.origin;
    p.ay = toRoot(world.unitY) - p.origin;
    p.scaleY = p.ay.Magnitude();
    // Well under a thousandth of a unit of turn per unit draws upright: sub-pixel over any
    // widget size a screen holds.
    constexpr float kTurn = 1e-4f;
    // Mirrored axes fail the sign tests and take the triangle path. With ax.x = 2, ax.y may reach
    // 0.0002.
    p.upright = p.ax.x > 0 && p.ay.y > 0 && std::fabs(p.ax.y) <= kTurn * p.ax.x &&
                std::fabs(p.ay.x) <= kTurn * p.ay.y;
    return p;
}

engine::Vector2 Painter::PointToScreen(float x, float y) const {
    const engine::Vector3 p = m_at.origin + m_at.ax * x + m_at.ay * y;
    if (m_root) return m_root->ToScreen(p);
    // Without a root, (0, 0) lands at (640, 360) and y flips to point down.
    return {p.x + 640, 360 - p.y};
}

display::Rect Painter::ToScreen(const LocalRect& r) const {
    const engine::Vector2 a = PointToScreen(r.xMin, r.yMin), b = PointToScreen(r.xMin, r.yMax),
                          c = PointToScreen(r.xMax, r.yMax), d = PointToScreen(r.xMax, r.yMin);
    // Takes the bounding box of all four corners, so a turned rectangle yields a box larger than
    // itself.
    const float x0 = std::min({a.x, b.x, c.x, d.x}), x1 = std::max({a.x, b.x, c.x, d.x});
    const float y0 = std::min({a.y, b.y, c.y, d.y}), y1 = std::max({a.y, b.y, c.y, d.y});
    return {x0, y0, x1 - x0, y1 - y0};
}

void Painter::Solid(const LocalRect& r, const engine::Color& c) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    // The colour is tinted here and TurnedQuad uses it as given; tinting there too would apply the
    // alpha twice.
    if (!m_at.upright) return TurnedQuad(r, nullptr, {}, Tint(c));
    m_list.SolidQuad(ToScreen(r), Tint(c));
}

void Painter::Textured(const LocalRect& r, const std::shared_ptr<const engine::Texture>& texture,
                       const display::Rect& source, const engine::Color& c) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    if (!m_at.upright) return TurnedQuad(r, texture, source, Tint(c));
    m_list.TexturedQuad(ToScreen(r), texture, source, Tint(c));
}

void Painter::TurnedQuad(const LocalRect& r, const std::shared_ptr<const engine::Texture>& texture,
                         const display::Rect& source, const engine::Color& tint) {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // An empty source or a missing texture keeps the full 0..1 range. For a 128 wide texture, x =
    // 32 and w = 64 give u from 0.25 to 0.75.
    if (texture && source.w > 0 && source.h > 0 && texture->Width() > 0 && texture->Height() > 0) {
        const auto w = static_cast<float>(texture->Width()),
                   h = static_cast<float>(texture->Height());
        u0 = source.x / w, u1 = (source.x + source.w) / w;
        v0 = source.y / h, v1 = (source.y + source.h) / h;
    }
    // Local y points up and texture rows run down: the top edge takes v0.
    const display::Vertex tl{PointToScreen(r.xMin, r.yMax), {u0, v0}, tint},
        tr{PointToScreen(r.xMax, r.yMax), {u1, v0}, tint},
        br{PointToScreen(r.xMax, r.yMin), {u1, v1}, tint},
        bl{PointToScreen(r.xMin, r.yMin), {u0, v1}, tint};
    const std::span<display::Vertex> out = m_list.Triangles(texture, 6);
    out[0] = tl, out[1] = tr, out[2] = br;
    out[3] = tl, out[4] = br, out[5] = bl;
}

void Painter::Triangles(std::span<const LocalVertex> corners,
                        const std::shared_ptr<const engine::Texture>& texture,
                        const engine::Color& c) {
    if (corners.size() < 3) return;
    const engine::Color tint = Tint(c);
    // Rounds down to whole triangles: 8 corners reserve 6 vertices, and the loop over out ignores
    // the last two.
    const std::span<display::Vertex> out = m_list.Triangles(texture, corners.size() / 3 * 3);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = {PointToScreen(corners[i].x, corners[i].y), {corners[i].u, corners[i].v}, tint};
}

display::TextRun& Painter::Text(float left, float top) {
    display::TextRun& run = m_list.Text();
    // Only the origin is set here, on the run already in the list.
    run.origin = PointToScreen(left, top);
    return run;
}

}  // namespace ui
