#pragma once
// Base of every visible element of the toolkit: a rectangle of a size around a pivot, a depth
// that orders it among the widgets of its panel, and a colour. Widgets are placed by their
// transforms in the UI root's space (x right, y up, origin at the middle of the screen); the
// pivot is the point of the rectangle that sits at the transform's position.
//
// The first recolouring of a widget remembers the colour it had just before, so that effects that
// tint a widget (a gray-out) can put the original back; a widget never recoloured reports white
// as its original.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Math.h"
#include "platform/ui/Placement.h"
#include "platform/ui/Rect.h"

namespace engine {
class Texture;
}

namespace ui {

class DrawCall;
class Painter;

enum class Pivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Where a pivot sits as fractions of a box: (0, 0) bottom left, (1, 1) top right.
engine::Vector2 PivotFraction(Pivot pivot);

// A rectangle in a widget's local space (y up).
struct LocalRect {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    float Width() const { return xMax - xMin; }
    float Height() const { return yMax - yMin; }
};

class Widget : public Rect {
public:
    Widget() { SetFamily(engine::kFamilyWidget); }
    const engine::Color& color() const { return m_color; }
    // Sets the colour; the first call stores the previous colour in original_color. Main thread.
    void SetColor(const engine::Color& value);

    // The colour before the first SetColor, white until then.
    engine::Color original_color{1, 1, 1, 1};
    bool set_original_color = false;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Sizes below the widget's minimum (2) are raised to it.
    void SetWidth(int value) { SetDimensions(value, m_height); }
    void SetHeight(int value) { SetDimensions(m_width, value); }
    virtual void SetDimensions(int w, int h);

    Pivot pivot() const { return m_pivot; }
    void SetPivot(Pivot value);
    // The pivot as fractions of the size: (0, 0) bottom left, (1, 1) top right.
    engine::Vector2 PivotOffset() const;

    int depth() const { return m_depth; }
    void SetDepth(int value);

    // The rectangle in local space, the pivot at the origin.
    LocalRect LocalBounds() const;
    // Corners in local and world space: bottom left, top left, top right, bottom right.
    std::array<engine::Vector3, 4> LocalCorners() const;
    std::array<engine::Vector3, 4> WorldCorners() const;

    // What the widget draws with; widgets with the same material key and texture that follow
    // one another in a panel's order share a draw call.
    virtual std::shared_ptr<const engine::Texture> mainTexture() const { return nullptr; }
    virtual std::string MaterialKey() const { return {}; }
    // MaterialKey, interned: one string for every widget with the same key, found again only
    // after the widget's state changed (its revision moved), so a draw compares pointers.
    const std::string* InternedMaterialKey() const;

    // Where the last draw placed the widget, with the world versions of its transform and of
    // the UI root it was placed under: the draw places it again only once either has moved.
    struct PlacementCache {
        Placement at;
        std::uint64_t transform = 0;
        std::uint64_t root = 0;
    };
    PlacementCache& DrawPlacement() const { return m_placement; }
    // Called by the draw before Fill: lays out what the widget shows (it may change its size).
    virtual void PrepareDraw() {}
    // Emits the widget's geometry. The base draws nothing (a widget container).
    virtual void Fill(Painter& painter) const {}

    // The draw call the widget was batched into by the last draw, or null.
    const DrawCall* drawCall() const;
    // Recorded by the draw (Draw.cpp).
    void NoteDrawCall(Panel& panel, unsigned long long serial, int index);

    // For copies: geometry and colour state without counting as a recolouring.
    void CopyWidgetState(const Widget& from);

    void CopyFrom(const Widget& other) { CopyWidgetState(other); }

    const char* TypeName() const override { return "Widget"; }

protected:
    void OnDisable() override { m_drawCallSerial = 0; }

private:
    engine::Color m_color{1, 1, 1, 1};
    int m_width = 100;
    int m_height = 100;
    Pivot m_pivot = Pivot::Center;
    int m_depth = 0;
    // Where the last draw put this widget: valid while the panel's serial still matches.
    engine::Handle<Panel> m_drawPanel;
    unsigned long long m_drawCallSerial = 0;
    int m_drawCallIndex = -1;
    mutable const std::string* m_materialKey = nullptr;
    mutable unsigned long long m_materialRevision = 0;
    mutable PlacementCache m_placement;
};

// A widget that draws nothing: it gives a group of widgets a size (for layouts and colliders).
class WidgetContainer : public Widget {
public:
    const char* TypeName() const override { return "WidgetContainer"; }
};

}  // namespace ui
