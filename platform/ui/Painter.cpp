#include "platform/ui/Painter.h"

#include <algorithm>

#include "platform/engine/Transform.h"
#include "platform/ui/UIRoot.h"

namespace ui {

void Painter::Begin(const Widget& widget, float alpha) {
    const engine::Transform& t = widget.GetTransform();
    auto toRoot = [&](const engine::Vector3& local) {
        const engine::Vector3 world = t.TransformPoint(local);
        return m_root ? m_root->GetTransform().InverseTransformPoint(world) : world;
    };
    m_origin = toRoot({0, 0, 0});
    m_ax = toRoot({1, 0, 0}) - m_origin;
    m_ay = toRoot({0, 1, 0}) - m_origin;
    m_scaleY = m_ay.Magnitude();
    m_alpha = alpha;
}

engine::Vector2 Painter::PointToScreen(float x, float y) const {
    const engine::Vector3 p = m_origin + m_ax * x + m_ay * y;
    if (m_root) return m_root->ToScreen(p);
    return {p.x + 640, 360 - p.y};
}

display::Rect Painter::ToScreen(const LocalRect& r) const {
    const engine::Vector2 a = PointToScreen(r.xMin, r.yMin), b = PointToScreen(r.xMin, r.yMax),
                          c = PointToScreen(r.xMax, r.yMax), d = PointToScreen(r.xMax, r.yMin);
    const float x0 = std::min({a.x, b.x, c.x, d.x}), x1 = std::max({a.x, b.x, c.x, d.x});
    const float y0 = std::min({a.y, b.y, c.y, d.y}), y1 = std::max({a.y, b.y, c.y, d.y});
    return {x0, y0, x1 - x0, y1 - y0};
}

void Painter::Solid(const LocalRect& r, const engine::Color& c) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    m_list.SolidQuad(ToScreen(r), Tint(c));
}

void Painter::Textured(const LocalRect& r, const std::shared_ptr<const engine::Texture>& texture,
                       const display::Rect& source, const engine::Color& c) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    m_list.TexturedQuad(ToScreen(r), texture, source, Tint(c));
}

void Painter::Triangles(std::span<const LocalVertex> corners,
                        const std::shared_ptr<const engine::Texture>& texture,
                        const engine::Color& c) {
    if (corners.size() < 3) return;
    const engine::Color tint = Tint(c);
    const std::span<display::Vertex> out = m_list.Triangles(texture, corners.size() / 3 * 3);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = {PointToScreen(corners[i].x, corners[i].y), {corners[i].u, corners[i].v}, tint};
}

display::TextRun& Painter::Text(float left, float top) {
    display::TextRun& run = m_list.Text();
    run.origin = PointToScreen(left, top);
    return run;
}

}  // namespace ui
