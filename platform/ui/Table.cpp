/*
 * Measures a table's children, places them on a grid and shifts the finished block to its pivot.
 * Start and Update are the automatic ways into Reposition, which tells its listeners and then, if
 * asked, springs the enclosing scroll panel.
 */
#include "platform/ui/Table.h"

#include <algorithm>

#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Bounds.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SpringPanel.h"

namespace ui {

std::vector<engine::Transform*> Table::GetChildList() const {
    std::vector<engine::Transform*> list;
    CollectChildren(GetTransform(), hideInactive, sorting, onCustomSort, list);
    return list;
}

void Table::Reposition() {
    // Setting this here lets a call made before Start stand in for the first layout. The request
    // flag is cleared before the callbacks, so a request made in one survives to the next Update.
    m_started = true;
    repositionNow = false;
    const std::vector<engine::Transform*> list = GetChildList();
    const std::size_t n = list.size();
    const std::size_t cols =
        columns > 0 ? static_cast<std::size_t>(columns) : std::max<std::size_t>(n, 1);
    // Rounds up: 5 children in 2 columns give (5 + 1) / 2 = 3 rows. No children give one column
    // and no rows.
    const std::size_t rows = (n + cols - 1) / cols;
    std::vector<Bounds> cells(n);
    std::vector<float> colWidth(cols, 0), rowHeight(rows, 0);
    for (std::size_t i = 0; i < n; ++i) {
        cells[i] = CalculateRelativeWidgetBounds(*list[i], *list[i]);
        if (cells[i].empty) cells[i].Encapsulate({0, 0, 0});
        const engine::Vector3 size = cells[i].Size();
        colWidth[i % cols] = std::max(colWidth[i % cols], size.x);
        rowHeight[i / cols] = std::max(rowHeight[i / cols], size.y);
    }
    float y = 0;
    float totalWidth = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        float x = 0;
        for (std::size_t c = 0; c < cols && r * cols + c < n; ++c) {
            const std::size_t i = r * cols + c;
            const Bounds& b = cells[i];
            engine::Transform* t = list[i];
            // Subtracting the bounds' edge allows for content that is off its origin. A centred
            // child 100 wide (min.x -50) at x 0 with padding 5 goes to 55, so its left edge lands
            // at 5 and the next column starts at 110.
            const float px = x + padding.x - b.min.x;
            const float py = direction == TableDirection::Down ? -(y + padding.y) - b.max.y
                                                               : y + padding.y - b.min.y;
            t->SetLocalPosition({px, py, t->LocalPosition().z});
            x += colWidth[c] + padding.x * 2;
        }
        totalWidth = std::max(totalWidth, x);
        y += rowHeight[r] + padding.y * 2;
    }
    if (pivot != Pivot::TopLeft && n > 0) {
        const auto [fx, fy] = PivotFraction(pivot);
        // The block spans x 0..totalWidth and, going down, y -total..0 (up: 0..total).
        const float dx = fx * totalWidth;
        // Going down with a height of 100 and a fraction of 0.5, dy is -50, and subtracting it
        // raises each child by 50.
        const float dy = direction == TableDirection::Down ? (fy - 1) * y : fy * y;
        for (engine::Transform* t : list) {
            const engine::Vector3 p = t->LocalPosition();
            t->SetLocalPosition({p.x - dx, p.y - dy, p.z});
        }
    }
    onReposition.Invoke();
    if (autoMove) AutoMove();
}

void Table::AutoMove() {
    Panel* panel = nullptr;
    // The search starts at the table's own object and stops at the nearest panel.
    for (engine::Transform* t = &GetTransform(); t && !panel; t = t->Parent())
        panel = t->GetSceneObject().GetComponent<Panel>();
    if (!panel) return;
    ScrollView* view = panel->GetSceneObject().GetComponent<ScrollView>();
    if (!view || !view->canMoveVertically()) return;
    float contentHeight = view->bounds().Size().y;
    if (panel->clipping() == Clipping::Soft) contentHeight += panel->clipSoftness().y * 2;
    const float panelHeight = panel->FinalClipRegion().h;
    // Content 500 high with softness 10 counts as 520; in a panel 400 high y is 120.
    const auto y = static_cast<float>(engine::RoundHalfToEven(contentHeight - panelHeight));
    SpringPanel::Begin(panel->GetSceneObject(), {0, y, 0}, 50);
}

void Table::Start() {
    if (!m_started) Reposition();
}

void Table::Update() {
    if (repositionNow) Reposition();
}

// Callbacks, the custom sort and a pending request are not copied, and no layout is run.
void Table::CopyFrom(const Table& other) {
    columns = other.columns;
    direction = other.direction;
    sorting = other.sorting;
    pivot = other.pivot;
    padding = other.padding;
    hideInactive = other.hideInactive;
    autoMove = other.autoMove;
}

}  // namespace ui
