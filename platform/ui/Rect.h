#pragma once
// Base of everything the toolkit places on screen, panels and widgets alike: a behaviour with an
// alpha that multiplies down the hierarchy (a panel's alpha fades every widget it draws).

#include "platform/engine/Behaviour.h"

namespace ui {

class Panel;

class Rect : public engine::Behaviour {
public:
    // Own alpha, 0..1 (clamped). Cheap: tweens call it every frame.
    float alpha() const { return m_alpha; }
    virtual void SetAlpha(float value);

    // The nearest panel at or above this object (the own one for a panel's parent lookups starts
    // at the parent), or null when none is above it. Walks the hierarchy on each call.
    Panel* FindPanel() const;

    const char* TypeName() const override { return "Rect"; }

protected:
    void CopyRectState(const Rect& from) { m_alpha = from.m_alpha; }
    // Bumped on every visible change, so that a display can tell cheaply whether to redraw.
    void Touch() { ++m_revision; }

public:
    unsigned long long Revision() const { return m_revision; }

private:
    float m_alpha = 1;
    unsigned long long m_revision = 0;
};

}  // namespace ui
