#pragma once

#include "src/core/Manager.h"

namespace Orvex {

// Plays music and voices on the two audio sources.
class SoundManager : public Manager {
public:
    const char* TypeName() const override { return "SoundManager"; }
};

}  // namespace Orvex
