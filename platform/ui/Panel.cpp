/*
 * Keeps a panel's clip settings and answers where its clip region lies. The setters return early
 * on an unchanged value and otherwise bump the revision through Touch. FinalClipRegion is the
 * common source for worldCorners and IsVisible, so what counts as the region is decided in one
 * place.
 */
#include "platform/ui/Panel.h"

#include "platform/engine/Transform.h"
#include "platform/ui/UIRoot.h"

namespace ui {

void Panel::SetDepth(int value) {
    if (value == m_depth) return;
    m_depth = value;
    Touch();
}

void Panel::SetClipping(Clipping value) {
    if (value == m_clipping) return;
    m_clipping = value;
    Touch();
}

void Panel::SetBaseClipRegion(const ClipRegion& value) {
    if (value == m_clipRegion) return;
    m_clipRegion = value;
    Touch();
}

void Panel::SetClipOffset(const engine::Vector2& value) {
    if (value == m_clipOffset) return;
    m_clipOffset = value;
    Touch();
    // Runs after the new offset is stored, so a listener reads the moved region from
    // FinalClipRegion.
    if (onClipMove) {
        // The callback may replace itself.
        auto callback = onClipMove;
        callback(*this);
    }
}

ClipRegion Panel::FinalClipRegion() const {
    if (m_clipping != Clipping::None) {
        return {m_clipRegion.x + m_clipOffset.x, m_clipRegion.y + m_clipOffset.y, m_clipRegion.w,
                m_clipRegion.h};
    }
    // The virtual screen, brought into panel space.
    const engine::Transform& t = GetTransform();
    const UIRoot* root = UIRoot::Above(t);
    const float w = root ? static_cast<float>(root->virtualWidth) : 1280;
    const float h = root ? static_cast<float>(root->virtualHeight) : 720;
    engine::Vector3 lo(-w / 2, -h / 2, 0), hi(w / 2, h / 2, 0);
    if (root) {
        // Root space goes to world space and from there into panel space, so the panel's own
        // position and scale are taken out.
        lo = t.InverseTransformPoint(root->GetTransform().TransformPoint(lo));
        hi = t.InverseTransformPoint(root->GetTransform().TransformPoint(hi));
    } else {
        lo = t.InverseTransformPoint(lo);
        hi = t.InverseTransformPoint(hi);
    }
    // Corners back to centre and size: lo.x -740 and hi.x 540 give x -100 and w 1280.
    return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, hi.x - lo.x, hi.y - lo.y};
}

std::array<engine::Vector3, 4> Panel::worldCorners() const {
    const ClipRegion r = FinalClipRegion();
    const float x0 = r.x - r.w / 2, x1 = r.x + r.w / 2, y0 = r.y - r.h / 2, y1 = r.y + r.h / 2;
    const engine::Transform& t = GetTransform();
    return {t.TransformPoint({x0, y0, 0}), t.TransformPoint({x0, y1, 0}),
            t.TransformPoint({x1, y1, 0}), t.TransformPoint({x1, y0, 0})};
}

bool Panel::IsVisible(const engine::Vector3& worldPoint) const {
    if (m_clipping == Clipping::None) return true;
    const ClipRegion r = FinalClipRegion();
    const engine::Vector3 p = GetTransform().InverseTransformPoint(worldPoint);
    // The borders count as inside, and the softness of a soft clip plays no part.
    return p.x >= r.x - r.w / 2 && p.x <= r.x + r.w / 2 && p.y >= r.y - r.h / 2 &&
           p.y <= r.y + r.h / 2;
}

// Writes the fields directly, so onClipMove is not called. The listener, draw calls and draw
// serial stay this panel's own.
void Panel::CopyFrom(const Panel& other) {
    CopyRectState(other);
    m_depth = other.m_depth;
    m_clipping = other.m_clipping;
    m_clipRegion = other.m_clipRegion;
    m_softness = other.m_softness;
    m_clipOffset = other.m_clipOffset;
    renderQueue = other.renderQueue;
    startingRenderQueue = other.startingRenderQueue;
}

}  // namespace ui
