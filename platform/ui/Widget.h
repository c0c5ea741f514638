#pragma once
// Base of every visible element of the toolkit: a behaviour with a colour. The first recolouring
// of a widget remembers the colour it had just before, so that effects that tint a widget (a
// gray-out) can put the original back; a widget never recoloured reports white as its original.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace ui {

class Widget : public engine::Behaviour {
public:
    const engine::Color& color() const { return m_color; }
    // Sets the colour; the first call stores the previous colour in original_color. Main thread.
    void SetColor(const engine::Color& value);

    // The colour before the first SetColor, white until then.
    engine::Color original_color{1, 1, 1, 1};
    bool set_original_color = false;

    // Bumped on every visible change, so that a display can tell cheaply whether to redraw.
    unsigned long long Revision() const { return m_revision; }

    const char* TypeName() const override { return "Widget"; }

protected:
    void Touch() { ++m_revision; }
    // For copies: the colour state without counting as a recolouring.
    void CopyWidgetState(const Widget& from);

private:
    engine::Color m_color{1, 1, 1, 1};
    unsigned long long m_revision = 0;
};

}  // namespace ui
