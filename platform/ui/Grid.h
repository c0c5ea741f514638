#pragma once
// A grid lays its direct children out in cells of one size: along x first (horizontal
// arrangement) or along y first (vertical), maxPerLine cells to a line (0: one line). The first
// cell's centre sits at the grid's position, lines going right and down; a pivot other than
// top-left moves the whole block so that that point of it sits at the grid's position.
// Children can be sorted first by name or by position. Reposition lays out now; setting
// repositionNow (or Reposition... on the next update) lays out in the grid's next update.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/ui/Callbacks.h"
#include "platform/ui/ChildOrder.h"
#include "platform/ui/Widget.h"

namespace engine {
class Transform;
}

namespace ui {

enum class Arrangement { Horizontal, Vertical };

class Grid : public engine::Behaviour {
public:
    Arrangement arrangement = Arrangement::Horizontal;
    Sorting sorting = Sorting::None;
    Pivot pivot = Pivot::TopLeft;
    int maxPerLine = 0;
    float cellWidth = 200;
    float cellHeight = 200;
    bool hideInactive = true;
    // Lay out in the next update (then cleared).
    bool repositionNow = false;
    // With Sorting::Custom: true when a goes before b.
    ChildComparison onCustomSort;
    CallbackList<> onReposition;

    // The children in layout order (active ones only when hideInactive).
    std::vector<engine::Transform*> GetChildList() const;
    // Lays the children out now.
    void Reposition();

    void CopyFrom(const Grid& other);

    const char* TypeName() const override { return "Grid"; }

protected:
    void Start() override;
    void Update() override;

private:
    bool m_started = false;
    std::vector<engine::Transform*> m_layout;  // kept to spare an allocation per layout
};

}  // namespace ui
