#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Object.h"

namespace Orvex {

// One timer entry. Entries are compared by identity; the manager holds them shared.
class TimerInfo {
public:
    TimerInfo(std::string className_, engine::Object* target_)
        : target(target_), className(std::move(className_)) {}

    std::int64_t tick = 0;
    bool stop = false;
    bool deleted = false;  // the "delete" mark; a keyword in C++
    engine::Handle<engine::Object> target;
    std::string className;
};

}  // namespace Orvex
