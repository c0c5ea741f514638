#pragma once

#include "src/core/Manager.h"

namespace Orvex {

// The scripts' door to the game server and to HTTP.
class NetworkManager : public Manager {
public:
    const char* TypeName() const override { return "NetworkManager"; }
};

}  // namespace Orvex
