#pragma once
// Which direct children a grid or a table lays out, and in which order.

#include <functional>
#include <vector>

namespace engine {
class Transform;
}

namespace ui {

enum class Sorting { None, Alphabetic, Horizontal, Vertical, Custom };

// With Sorting::Custom: true when a goes before b.
using ChildComparison = std::function<bool(const engine::Transform*, const engine::Transform*)>;

// Replaces the contents of `out` (keeping its capacity) with `parent`'s direct children, only the
// active ones when `activeOnly`, ordered by `sorting`: None keeps child order, Alphabetic orders
// by name (the default string comparison), Horizontal by local x rising, Vertical by local y
// falling, Custom by `custom` (child order when it is empty). Every sort is stable.
void CollectChildren(const engine::Transform& parent, bool activeOnly, Sorting sorting,
                     const ChildComparison& custom, std::vector<engine::Transform*>& out);

// Orders transforms by name (the default string comparison), stable.
void SortByName(std::vector<engine::Transform*>& list);

}  // namespace ui
