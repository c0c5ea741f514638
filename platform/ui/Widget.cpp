/*
 * Holds a widget's visual state and derives its geometry from it. The setters for colour, size,
 * pivot and depth return early when nothing changes and otherwise call Touch, so caches tied to
 * the revision, such as the interned material key, are looked up again. Corners build on the local
 * bounds, which build on the pivot fraction. The draw stores a panel, serial and index through
 * NoteDrawCall, and drawCall later resolves them.
 */
#include "platform/ui/Widget.h"

#include <unordered_set>

#include "platform/engine/Transform.h"
#include "platform/ui/Panel.h"

namespace ui {

const std::string* Widget::InternedMaterialKey() const {
    if (m_materialKey && m_materialRevision == Revision()) return m_materialKey;
    // Node-based: an interned key never moves. The keys are few (one per font, and a handful
    // of kinds), so the set is never emptied. Main thread, as every draw.
    static std::unordered_set<std::string> keys;
    // insert returns the existing element for a duplicate key, so equal keys yield the same
    // address.
    m_materialKey = &*keys.insert(MaterialKey()).first;
    m_materialRevision = Revision();
    return m_materialKey;
}

void Widget::SetColor(const engine::Color& value) {
    // Read before original_color is written: the caller may hand us original_color itself.
    const engine::Color wanted = value;
    // Runs before the equality test, so a first call with the current colour still records the
    // original.
    if (!set_original_color) {
        original_color = m_color;
        set_original_color = true;
    }
    if (m_color == wanted) return;
    m_color = wanted;
    Touch();
}

void Widget::SetDimensions(int w, int h) {
    // Clamped before comparing: asking for 0 x 1 on a 2 x 2 widget changes nothing.
    w = w < 2 ? 2 : w;
    h = h < 2 ? 2 : h;
    if (w == m_width && h == m_height) return;
    m_width = w;
    m_height = h;
    Touch();
}

void Widget::SetPivot(Pivot value) {
    if (value == m_pivot) return;
    m_pivot = value;
    Touch();
}

engine::Vector2 PivotFraction(Pivot pivot) {
    const int i = static_cast<int>(pivot);
    // Relies on the enum's row-by-row order: Right is 5, so column 2, row 1, giving (1, 0.5).
    const int column = i % 3, row = i / 3;
    return {static_cast<float>(column) * 0.5f, 1.0f - static_cast<float>(row) * 0.5f};
}

engine::Vector2 Widget::PivotOffset() const {
    return PivotFraction(m_pivot);
}

void Widget::SetDepth(int value) {
    if (value == m_depth) return;
    m_depth = value;
    Touch();
}

LocalRect Widget::LocalBounds() const {
    const engine::Vector2 p = PivotOffset();
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    // A 100 x 100 widget with pivot Top (0.5, 1) spans x -50 to 50 and y -100 to 0.
    return {-p.x * w, -p.y * h, (1 - p.x) * w, (1 - p.y) * h};
}

std::array<engine::Vector3, 4> Widget::LocalCorners() const {
    const LocalRect r = LocalBounds();
    return {engine::Vector3(r.xMin, r.yMin, 0), engine::Vector3(r.xMin, r.yMax, 0),
            engine::Vector3(r.xMax, r.yMax, 0), engine::Vector3(r.xMax, r.yMin, 0)};
}

std::array<engine::Vector3, 4> Widget::WorldCorners() const {
    auto corners = LocalCorners();
    const engine::Transform& t = GetTransform();
    for (auto& c : corners) c = t.TransformPoint(c);
    return corners;
}

const DrawCall* Widget::drawCall() const {
    Panel* panel = m_drawPanel.Get();
    // Serial 0 means not drawn, as OnDisable sets it; a differing serial means the index belongs
    // to an older draw list.
    if (!panel || m_drawCallSerial == 0 || panel->DrawSerial() != m_drawCallSerial) return nullptr;
    const auto& calls = panel->DrawCalls();
    if (m_drawCallIndex < 0 || m_drawCallIndex >= static_cast<int>(calls.size())) return nullptr;
    return &calls[static_cast<std::size_t>(m_drawCallIndex)];
}

void Widget::NoteDrawCall(Panel& panel, unsigned long long serial, int index) {
    // Kept when it is the same panel: a new handle costs its shared count, every widget, every
    // frame.
    if (m_drawPanel.Get() != &panel) m_drawPanel = engine::Handle<Panel>(&panel);
    m_drawCallSerial = serial;
    m_drawCallIndex = index;
}

void Widget::CopyWidgetState(const Widget& from) {
    CopyRectState(from);
    // Fields are assigned directly because SetColor would overwrite the remembered original. The
    // draw call record is not copied.
    m_color = from.m_color;
    original_color = from.original_color;
    set_original_color = from.set_original_color;
    m_width = from.m_width;
    m_height = from.m_height;
    m_pivot = from.m_pivot;
    m_depth = from.m_depth;
    Touch();
}

}  // namespace ui
