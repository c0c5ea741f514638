/*
 * Sets up a flat quad and an empty texture in Awake; Fill then reduces the quad to its bounding
 * rectangle and hands that to the painter with the texture and the first corner's colour.
 */
#include "src/ui/UIInvisibleWidget.h"

#include <algorithm>
#include <vector>

#include "platform/engine/bundle/Texture.h"
#include "platform/ui/Painter.h"

namespace Orvex {

void UIInvisibleWidget::Awake() {
    ui::Widget::Awake();
    mTex =
        std::make_shared<engine::Texture>("UIInvisibleWidget", 0, 0, std::vector<std::uint8_t>{});
    // All corners have y = 0 and x runs from 1 to 4, so Fill gets a rectangle 3 wide and 0 high.
    verts = {engine::Vector3(1, 0, 0), engine::Vector3(2, 0, 0), engine::Vector3(3, 0, 0),
             engine::Vector3(4, 0, 0)};
    uvs = {engine::Vector2{0, 0}, engine::Vector2{0, 1}, engine::Vector2{1, 1},
           engine::Vector2{1, 0}};
    cols.fill(engine::Color{1, 1, 1, 1});
}

void UIInvisibleWidget::Fill(ui::Painter& painter) const {
    // The quad's extent: the painter draws nothing of no area, which this one has.
    ui::LocalRect r{verts[0].x, verts[0].y, verts[0].x, verts[0].y};
    for (const auto& v : verts) {
        r.xMin = std::min(r.xMin, v.x);
        r.xMax = std::max(r.xMax, v.x);
        r.yMin = std::min(r.yMin, v.y);
        r.yMax = std::max(r.yMax, v.y);
    }
    painter.Textured(r, mTex, {}, cols[0]);
}

}  // namespace Orvex
