#pragma once
// A slider: a progress bar that the user sets by pressing or dragging on it (the value follows
// the pointer along the fill direction). The launch screen uses one as its progress bar.

#include "platform/ui/EventHandler.h"
#include "platform/ui/ProgressBar.h"

namespace ui {

class Slider : public ProgressBar, public EventHandler {
public:
    void OnPress(bool pressed) override;
    void OnDrag(const engine::Vector2& delta) override;
    // Arrow keys step the value by a tenth (or one step) while selected.
    void OnKey(int key) override;

    void CopyFrom(const Slider& other) { ProgressBar::CopyFrom(other); }

    const char* TypeName() const override { return "Slider"; }

private:
    void FollowPointer();
};

}  // namespace ui
