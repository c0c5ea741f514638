#pragma once

#include "src/core/Manager.h"

namespace Orvex {

// Keeps pools of reusable objects.
class ObjectPoolManager : public Manager {
public:
    const char* TypeName() const override { return "ObjectPoolManager"; }
};

}  // namespace Orvex
