/*
 * Fills a caller's list with a parent's children, optionally filtered and sorted; the parent's own
 * child order stays untouched.
 */
#include "platform/ui/ChildOrder.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"

namespace ui {

void CollectChildren(const engine::Transform& parent, bool activeOnly, Sorting sorting,
                     const ChildComparison& custom, std::vector<engine::Transform*>& out) {
    const std::vector<engine::Transform*>& children = parent.Children();
    // Tests the child's own flag, so children of an inactive parent are still listed. Either
    // branch replaces what the list held.
    if (activeOnly) {
        out.clear();
        for (engine::Transform* child : children)
            if (child->GetSceneObject().ActiveSelf()) out.push_back(child);
    } else {
        out.assign(children.begin(), children.end());
    }
    switch (sorting) {
        case Sorting::None:
            break;
        case Sorting::Alphabetic:
            SortByName(out);
            break;
        case Sorting::Horizontal:
            // Stable sorting keeps children with equal positions in child order, so the layout
            // doesn't shuffle them.
            std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) {
                return a->LocalPosition().x < b->LocalPosition().x;
            });
            break;
        case Sorting::Vertical:
            std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) {
                // Larger y comes first, so heights -20, 10, 0 are listed as 10, 0, -20.
                return a->LocalPosition().y > b->LocalPosition().y;
            });
            break;
        case Sorting::Custom:
            // Without a comparison the child order stays. A supplied one must be a strict
            // ordering, false for equal items.
            if (custom) std::stable_sort(out.begin(), out.end(), custom);
            break;
    }
}

void SortByName(std::vector<engine::Transform*>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const engine::Transform* a, const engine::Transform* b) {
                         return a->GetSceneObject().Name() < b->GetSceneObject().Name();
                     });
}

}  // namespace ui
