#pragma once
// A table lays its direct children out in rows of `columns` cells (0: all in one row), each
// column as wide as its widest cell and each row as tall as its tallest, `padding` around every
// cell, rows going down (or up). Cells are measured by the widgets below each child. The first
// cell's top left corner sits at the table's position (pivot top left; another pivot moves the
// block so that that point of it sits there).
//
// autoMove: after each re-layout, when the table sits in a scroll view that can move vertically,
// the table measures the scroll view's content anew, takes its height (plus twice the panel's
// vertical softness when the panel clips softly) and springs the panel's object, with strength
// 50, to the local position (0, y, 0), y being that height minus the panel's height rounded to
// the nearest whole number (halves to even).

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/ui/Callbacks.h"
#include "platform/ui/ChildOrder.h"
#include "platform/ui/Widget.h"

namespace ui {

enum class TableDirection { Down, Up };

class Table : public engine::Behaviour {
public:
    int columns = 0;
    TableDirection direction = TableDirection::Down;
    Sorting sorting = Sorting::None;
    Pivot pivot = Pivot::TopLeft;
    engine::Vector2 padding;
    bool hideInactive = true;
    bool autoMove = false;
    bool repositionNow = false;
    ChildComparison onCustomSort;
    CallbackList<> onReposition;

    std::vector<engine::Transform*> GetChildList() const;
    // Lays the children out now (then autoMove, see above).
    void Reposition();

    void CopyFrom(const Table& other);

    const char* TypeName() const override { return "Table"; }

protected:
    void Start() override;
    void Update() override;

private:
    void AutoMove();
    bool m_started = false;
};

}  // namespace ui
