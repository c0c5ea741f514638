#pragma once
// On a grid inside a scroll view, keeps only the children near the visible area active: those
// within the panel's extent plus 100 units on either side along the scroll axis, checked again
// whenever the panel's clip region moves. A child under a pressed pointer is never hidden.
// Children added later are culled only after InitGrid. Main thread.

#include <cstdint>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace engine {
class Transform;
}
namespace ui {
class Panel;
class ScrollView;
class UICamera;
}  // namespace ui

namespace Orvex {

class WrapGrid : public engine::Behaviour {
public:
    // (Re)collects the children, sorted by name, and culls them. Throws Orvex::Error when no
    // UI panel is at or above the grid.
    void InitGrid();
    // The panel's clipping-moved callback: culls again.
    void OnMove(ui::Panel& panel);

    const char* TypeName() const override { return "WrapGrid"; }

    engine::Transform* mTrans = nullptr;
    ui::Panel* mPanel = nullptr;
    ui::ScrollView* mScroll = nullptr;
    bool mHorizontal = false;
    bool mFirstTime = true;
    // Changed only by InitGrid.
    std::vector<engine::Handle<engine::Transform>> mChildren;

protected:
    void Start() override;

private:
    void WrapContent();
    // Fills m_items from mChildren: null where a child is gone.
    void RefreshItems();

    // mChildren as raw pointers, each entry at the index of its handle, valid while the world's
    // hierarchy generation is still m_itemsGeneration: a scroll step then reads each child's
    // position and active flag without a liveness check per child, and the scene object without
    // a hop through the transform.
    struct Item {
        engine::Transform* transform;
        engine::SceneObject* object;
    };
    std::vector<Item> m_items;
    std::uint64_t m_itemsGeneration = 0;

    // The event system whose presses keep items shown, found once per InitGrid (looking it up
    // walks the scene).
    engine::Handle<ui::UICamera> m_camera;
};

}  // namespace Orvex
