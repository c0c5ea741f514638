#pragma once
// A panel draws the widgets below it (down to the next panel) in one go: ordered by depth, batched
// into draw calls, optionally clipped to a region. Panels are drawn in order of their depth.
//
// The clip region is given in the panel's local space as a centre and size (baseClipRegion) and is
// moved by clipOffset: a scroll view moves the panel's transform one way and the clip offset the
// other, so that the region stays put on screen while the content moves.

#include <array>
#include <functional>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/ui/DrawCall.h"
#include "platform/ui/Rect.h"

namespace ui {

enum class Clipping { None, Rect, Soft };
enum class RenderQueueMode { Automatic, StartAt };

// Centre and size of a clip region in panel space.
struct ClipRegion {
    float x = 0, y = 0, w = 300, h = 200;
    bool operator==(const ClipRegion&) const = default;
};

class Panel : public Rect {
public:
    Panel() { SetFamily(engine::kFamilyPanel); }
    int depth() const { return m_depth; }
    void SetDepth(int value);

    Clipping clipping() const { return m_clipping; }
    void SetClipping(Clipping value);
    const ClipRegion& baseClipRegion() const { return m_clipRegion; }
    void SetBaseClipRegion(const ClipRegion& value);
    // Width of the fading edge of a soft clip, per axis, in the panel's units: alpha rises from
    // 0 at the region's border to full this far inside it.
    const engine::Vector2& clipSoftness() const { return m_softness; }
    void SetClipSoftness(const engine::Vector2& value) { m_softness = value; }
    const engine::Vector2& clipOffset() const { return m_clipOffset; }
    // Moves the clip region; calls onClipMove when it changed.
    void SetClipOffset(const engine::Vector2& value);

    // The region in panel space, offset included: x, y centre and w, h size. Without clipping,
    // the whole virtual screen around the UI root expressed in panel space.
    ClipRegion FinalClipRegion() const;
    // Corners of FinalClipRegion in world space: bottom left, top left, top right, bottom right.
    std::array<engine::Vector3, 4> worldCorners() const;
    // Whether a world point lies inside the clip region (always true without clipping).
    bool IsVisible(const engine::Vector3& worldPoint) const;

    // Called after each change of the clip offset (a scroll view moved its content).
    std::function<void(Panel&)> onClipMove;

    RenderQueueMode renderQueue = RenderQueueMode::Automatic;
    int startingRenderQueue = 3000;

    // The draw calls of the last draw, in drawing order.
    const std::vector<DrawCall>& DrawCalls() const { return m_drawCalls; }
    std::vector<DrawCall>& MutableDrawCalls() { return m_drawCalls; }
    // Changes on every draw; widgets remember it with their draw call index.
    unsigned long long DrawSerial() const { return m_drawSerial; }
    unsigned long long NextDrawSerial() { return ++m_drawSerial; }

    void CopyFrom(const Panel& other);

    const char* TypeName() const override { return "Panel"; }

private:
    int m_depth = 0;
    Clipping m_clipping = Clipping::None;
    ClipRegion m_clipRegion;
    engine::Vector2 m_softness{4, 4};
    engine::Vector2 m_clipOffset;
    std::vector<DrawCall> m_drawCalls;
    unsigned long long m_drawSerial = 0;
};

}  // namespace ui
