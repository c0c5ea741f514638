#include "platform/ui/Grid.h"

#include <algorithm>

#include "platform/engine/Transform.h"

namespace ui {

std::vector<engine::Transform*> Grid::GetChildList() const {
    std::vector<engine::Transform*> list;
    CollectChildren(GetTransform(), hideInactive, sorting, onCustomSort, list);
    return list;
}

void Grid::Reposition() {
    m_started = true;
    repositionNow = false;
    CollectChildren(GetTransform(), hideInactive, sorting, onCustomSort, m_layout);
    // Read once: the stores below are floats, which the compiler must assume may alias them.
    const float cw = cellWidth, ch = cellHeight;
    const bool horizontal = arrangement == Arrangement::Horizontal;
    const int perLine = maxPerLine;
    int x = 0, y = 0;
    for (engine::Transform* t : m_layout) {
        const float z = t->LocalPosition().z;
        t->SetLocalPosition(horizontal ? engine::Vector3(cw * x, -ch * y, z)
                                       : engine::Vector3(cw * y, -ch * x, z));
        if (++x >= perLine && perLine > 0) {
            x = 0;
            ++y;
        }
    }
    const int n = static_cast<int>(m_layout.size());
    if (pivot != Pivot::TopLeft && n > 0) {
        // The block spans from the first cell's centre to the last's; the pivot picks a point of
        // that span to sit at the grid's position.
        const int maxX = perLine > 0 ? std::min(n, perLine) - 1 : n - 1;
        const int maxY = perLine > 0 ? (n - 1) / perLine : 0;
        const auto [px, py] = PivotFraction(pivot);
        const int cols = horizontal ? maxX : maxY;
        const int rows = horizontal ? maxY : maxX;
        const float dx = px * cw * static_cast<float>(cols);
        const float dy = (1 - py) * -ch * static_cast<float>(rows);
        for (engine::Transform* t : m_layout) {
            const engine::Vector3 p = t->LocalPosition();
            t->SetLocalPosition({p.x - dx, p.y - dy, p.z});
        }
    }
    onReposition.Invoke();
}

void Grid::Start() {
    if (!m_started) Reposition();
}

void Grid::Update() {
    if (repositionNow) Reposition();
}

void Grid::CopyFrom(const Grid& other) {
    arrangement = other.arrangement;
    sorting = other.sorting;
    pivot = other.pivot;
    maxPerLine = other.maxPerLine;
    cellWidth = other.cellWidth;
    cellHeight = other.cellHeight;
    hideInactive = other.hideInactive;
}

}  // namespace ui
