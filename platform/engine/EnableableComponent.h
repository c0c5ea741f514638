#pragma once
// A component that can be switched off without being removed: the part of a behaviour that
// scripts and the UI's hit tests ask about (is it enabled, and is its object active as well),
// apart from the per-frame callbacks that Behaviour adds. Main thread only.

#include "platform/engine/Component.h"

namespace engine {

class EnableableComponent : public Component {
public:
    bool Enabled() const { return m_enabled; }
    // Calls EnabledChanged when the value changes.
    void SetEnabled(bool enabled) {
        if (m_enabled == enabled) return;
        m_enabled = enabled;
        EnabledChanged();
    }
    // Enabled, not destroyed, and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

protected:
    EnableableComponent() = default;
    virtual void EnabledChanged() {}

private:
    bool m_enabled = true;
};

}  // namespace engine
