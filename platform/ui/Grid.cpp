#include "platform/ui/Grid.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"

namespace ui {

void SortByName(std::vector<engine::Transform*>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const engine::Transform* a, const engine::Transform* b) {
                         return a->GetSceneObject().Name() < b->GetSceneObject().Name();
                     });
}

std::vector<engine::Transform*> Grid::GetChildList() const {
    std::vector<engine::Transform*> list;
    list.reserve(GetTransform().Children().size());
    for (engine::Transform* child : GetTransform().Children())
        if (!hideInactive || child->GetSceneObject().ActiveSelf()) list.push_back(child);
    switch (sorting) {
        case Sorting::None:
            break;
        case Sorting::Alphabetic:
            SortByName(list);
            break;
        case Sorting::Horizontal:
            std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) {
                return a->LocalPosition().x < b->LocalPosition().x;
            });
            break;
        case Sorting::Vertical:
            std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) {
                return a->LocalPosition().y > b->LocalPosition().y;
            });
            break;
        case Sorting::Custom:
            if (onCustomSort) std::stable_sort(list.begin(), list.end(), onCustomSort);
            break;
    }
    return list;
}

void Grid::Reposition() {
    m_started = true;
    repositionNow = false;
    // Without sorting the children are laid out in place, in child order.
    std::vector<engine::Transform*> sorted;
    if (sorting != Sorting::None) sorted = GetChildList();
    const std::vector<engine::Transform*>& list =
        sorting != Sorting::None ? sorted : GetTransform().Children();
    int x = 0, y = 0, maxX = 0, maxY = 0;
    for (engine::Transform* t : list) {
        if (sorting == Sorting::None && hideInactive && !t->GetSceneObject().ActiveSelf()) continue;
        const float z = t->LocalPosition().z;
        t->SetLocalPosition(arrangement == Arrangement::Horizontal
                                ? engine::Vector3(cellWidth * x, -cellHeight * y, z)
                                : engine::Vector3(cellWidth * y, -cellHeight * x, z));
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        if (++x >= maxPerLine && maxPerLine > 0) {
            x = 0;
            ++y;
        }
    }
    if (pivot != Pivot::TopLeft && !list.empty()) {
        // The block spans from the first cell's centre to the last's; the pivot picks a point of
        // that span to sit at the grid's position.
        const int i = static_cast<int>(pivot);
        const float px = static_cast<float>(i % 3) * 0.5f,
                    py = 1.0f - static_cast<float>(i / 3) * 0.5f;
        const int cols = arrangement == Arrangement::Horizontal ? maxX : maxY;
        const int rows = arrangement == Arrangement::Horizontal ? maxY : maxX;
        const float dx = px * cellWidth * static_cast<float>(cols);
        const float dy = (1 - py) * -cellHeight * static_cast<float>(rows);
        for (engine::Transform* t : list) {
            if (sorting == Sorting::None && hideInactive && !t->GetSceneObject().ActiveSelf())
                continue;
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
