#pragma once
// One draw call of a panel: a run of widgets that follow one another in the panel's drawing order
// and draw with the same material and texture. Render queues number the draw calls of the whole
// UI in the order they are drawn.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace engine {
class Texture;
}

namespace ui {

class Widget;

class DrawCall {
public:
    int renderQueue = 0;
    std::string materialKey;
    // The widgets' interned key (Widget::InternedMaterialKey), which the draw compares.
    const std::string* internedKey = nullptr;
    std::shared_ptr<const engine::Texture> texture;
    // The widgets in drawing order (valid until the next draw).
    std::vector<engine::Handle<Widget>> widgets;
    // Where its items start in the draw list it was emitted into, and how many there are.
    std::size_t firstItem = 0;
    std::size_t itemCount = 0;
};

}  // namespace ui
