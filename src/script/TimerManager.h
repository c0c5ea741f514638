#pragma once

#include "src/core/Manager.h"

namespace Orvex {

// Runs the registered timer behaviours once per interval.
class TimerManager : public Manager {
public:
    const char* TypeName() const override { return "TimerManager"; }
};

}  // namespace Orvex
