#pragma once
// A list that reuses a few items for many: the children of the wrap-content object sit itemSize
// apart along the scroll view's axis; as the panel scrolls, an item that leaves one end of the
// span they cover goes round to the other end and is initialised anew (onInitializeItem, with the
// item, its index among the children and the index of the row it now shows). With minIndex <
// maxIndex the rows are limited to that range. cullContent hides items outside the clip region.

#include <functional>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace ui {

class Panel;
class ScrollView;

class WrapContent : public engine::Behaviour {
public:
    int itemSize = 100;
    bool cullContent = true;
    int minIndex = 0;
    int maxIndex = 0;
    std::function<void(engine::SceneObject* item, int wrapIndex, int realIndex)> onInitializeItem;

    // Collects the children anew, places them itemSize apart from the first position, and wraps.
    void SortBasedOnScrollMovement();
    // Moves items that left the covered span round to the other end.
    void WrapItems();

    bool horizontal() const { return m_horizontal; }

    void CopyFrom(const WrapContent& other);

    const char* TypeName() const override { return "WrapContent"; }

protected:
    void Start() override;

private:
    bool CacheScrollView();
    void UpdateItem(engine::Transform& item, int index);
    Panel* m_panel = nullptr;
    ScrollView* m_scroll = nullptr;
    bool m_horizontal = false;
    std::vector<engine::Transform*> m_children;
};

}  // namespace ui
