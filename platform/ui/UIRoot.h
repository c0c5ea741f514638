#pragma once
// Marks the root of the UI: screens are placed below the scene object carrying it.

#include "platform/engine/Behaviour.h"

namespace ui {

class UIRoot : public engine::Behaviour {
public:
    const char* TypeName() const override { return "UIRoot"; }
};

}  // namespace ui
