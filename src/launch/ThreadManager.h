#pragma once

#include "src/core/Manager.h"

namespace Orvex {

// Owns the download worker thread.
class ThreadManager : public Manager {
public:
    const char* TypeName() const override { return "ThreadManager"; }
};

}  // namespace Orvex
