#pragma once

#include "src/core/Manager.h"

namespace Orvex {

// The last manager to be created: keeps the UI root and its own scene object across scene
// loads and sets the engine up for the game; the launch runs from here.
class GameManager : public Manager {
public:
    const char* TypeName() const override { return "GameManager"; }

protected:
    void Awake() override;
};

}  // namespace Orvex
