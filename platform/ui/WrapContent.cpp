/*
 * Reuses a fixed set of children along a scroll view's axis, so that a few items can show a long
 * list. Start sorts and lays them out, then has the panel's clip movement call WrapItems, which
 * shifts children that fall too far behind to the other end and reports their new index through
 * onInitializeItem. The sort caches panel, axis and children, so it must run again after any of
 * these change.
 */
#include "platform/ui/WrapContent.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"

namespace ui {

bool WrapContent::CacheScrollView() {
    m_panel = nullptr;
    for (engine::Transform* t = &GetTransform(); t && !m_panel; t = t->Parent())
        m_panel = t->GetSceneObject().GetComponent<Panel>();
    m_scroll = m_panel ? m_panel->GetSceneObject().GetComponent<ScrollView>() : nullptr;
    if (!m_scroll) return false;
    m_horizontal = m_scroll->movement == Movement::Horizontal;
    return true;
}

void WrapContent::Start() {
    SortBasedOnScrollMovement();
    // Comes after the sort, which is what finds m_panel.
    if (m_panel) m_panel->onClipMove = [this](Panel&) { WrapItems(); };
}

void WrapContent::SortBasedOnScrollMovement() {
    if (!CacheScrollView()) return;
    m_children.clear();
    for (engine::Transform* child : GetTransform().Children()) m_children.push_back(child);
    // Vertical lists sort by falling y, since y points up and the top child comes first; children
    // at equal positions keep their hierarchy order.
    std::stable_sort(m_children.begin(), m_children.end(), [this](auto* a, auto* b) {
        return m_horizontal ? a->LocalPosition().x < b->LocalPosition().x
                            : a->LocalPosition().y > b->LocalPosition().y;
    });
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        engine::Transform* t = m_children[i];
        const float at = static_cast<float>(static_cast<int>(i) * itemSize);
        t->SetLocalPosition(m_horizontal ? engine::Vector3(at, 0, 0) : engine::Vector3(0, -at, 0));
        UpdateItem(*t, static_cast<int>(i));
    }
    WrapItems();
}

void WrapContent::WrapItems() {
    if (!m_panel || m_children.empty()) return;
    // Half the length of all items. With 5 items of 100 it is 250, so a child 260 before the
    // centre moves by 500 and lands 240 after it.
    const float extents =
        static_cast<float>(itemSize) * static_cast<float>(m_children.size()) * 0.5f;
    const auto corners = m_panel->worldCorners();
    const engine::Transform& self = GetTransform();
    const engine::Vector3 c0 = self.InverseTransformPoint(corners[0]);
    const engine::Vector3 c2 = self.InverseTransformPoint(corners[2]);
    const engine::Vector3 center = (c0 + c2) * 0.5f;
    // Equal limits, such as 0 and 0, leave the list endless.
    const bool limited = minIndex < maxIndex;
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        engine::Transform* t = m_children[i];
        engine::Vector3 p = t->LocalPosition();
        float& along = m_horizontal ? p.x : p.y;
        const float centre = m_horizontal ? center.x : center.y;
        const float distance = along - centre;
        float moveBy = 0;
        if (distance < -extents)
            moveBy = extents * 2;
        else if (distance > extents)
            moveBy = -extents * 2;
        if (moveBy != 0) {
            along += moveBy;
            const int real =
                m_horizontal ? static_cast<int>(std::lround(along / static_cast<float>(itemSize)))
                             : static_cast<int>(std::lround(-along / static_cast<float>(itemSize)));
            // `p` is a copy, so a move past the limits is simply dropped and the child stays where
            // it was.
            if (!limited || (real >= minIndex && real <= maxIndex)) {
                t->SetLocalPosition(p);
                UpdateItem(*t, static_cast<int>(i));
            }
        }
        if (cullContent) {
            const engine::Vector3 now = t->LocalPosition();
            const float lo = m_horizontal ? std::min(c0.x, c2.x) : std::min(c0.y, c2.y);
            const float hi = m_horizontal ? std::max(c0.x, c2.x) : std::max(c0.y, c2.y);
            const float a = m_horizontal ? now.x : now.y;
            const float half = static_cast<float>(itemSize) * 0.5f;
            // Active while any part overlaps the panel: for a range of 0 to 300 and itemSize 100,
            // an item at -40 shows and one at -50 does not.
            t->GetSceneObject().SetActive(a + half > lo && a - half < hi);
        }
    }
}

// `index` is the child's fixed slot in m_children, while `real` follows from its position: y =
// -300 with itemSize 100 gives 3.
void WrapContent::UpdateItem(engine::Transform& item, int index) {
    if (!onInitializeItem) return;
    const engine::Vector3 p = item.LocalPosition();
    const int real = m_horizontal
                         ? static_cast<int>(std::lround(p.x / static_cast<float>(itemSize)))
                         : static_cast<int>(std::lround(-p.y / static_cast<float>(itemSize)));
    onInitializeItem(&item.GetSceneObject(), index, real);
}

void WrapContent::CopyFrom(const WrapContent& other) {
    itemSize = other.itemSize;
    cullContent = other.cullContent;
    minIndex = other.minIndex;
    maxIndex = other.maxIndex;
}

}  // namespace ui
