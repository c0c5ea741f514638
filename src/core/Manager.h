#pragma once

#include "src/core/Base.h"

// Base of the managers on the host scene object "GameManager".
class Manager : public Base {
public:
    const char* TypeName() const override { return "Manager"; }
};
