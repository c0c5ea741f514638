#pragma once
// The root of the UI: screens are placed below the scene object carrying it ("UI Root", with its
// pool child "Gamepool"). Its virtual resolution is the size of the UI space in UI pixels; the
// display fits that space into the real window with its aspect kept.
//
// Coordinates: widgets sit in the root's local space, x right and y up with the origin at the
// middle of the virtual screen. The draw list and the input queue use the virtual screen with the
// origin at the top left and y down. So a point (x, y) of root space is the draw-list point
// (x + width / 2, height / 2 - y), and back.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace ui {

class UIRoot : public engine::Behaviour {
public:
    int virtualWidth = 1280;
    int virtualHeight = 720;

    // The UI root at or above `t` (nearest first), or null.
    static UIRoot* Above(const engine::Transform& t);
    // The first UI root of the current world, or null.
    static UIRoot* First();

    // Root space to draw-list space and back (see above).
    engine::Vector2 ToScreen(const engine::Vector3& rootLocal) const {
        return {rootLocal.x + static_cast<float>(virtualWidth) * 0.5f,
                static_cast<float>(virtualHeight) * 0.5f - rootLocal.y};
    }
    engine::Vector3 FromScreen(const engine::Vector2& screen) const {
        return {screen.x - static_cast<float>(virtualWidth) * 0.5f,
                static_cast<float>(virtualHeight) * 0.5f - screen.y, 0};
    }
    // World point to draw-list space and back, through the root's transform.
    engine::Vector2 WorldToScreen(const engine::Vector3& world) const;
    engine::Vector3 ScreenToWorld(const engine::Vector2& screen) const;

    void CopyFrom(const UIRoot& other) {
        virtualWidth = other.virtualWidth;
        virtualHeight = other.virtualHeight;
    }

    const char* TypeName() const override { return "Root"; }
};

}  // namespace ui
