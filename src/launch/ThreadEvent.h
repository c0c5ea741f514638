#pragma once
// One piece of work for the download worker: its kind ("UpdateDownload" or "UpdateExtract")
// and its parameters (for a download: the source address, then the full local path).

#include <string>
#include <vector>

#include "src/core/Value.h"

namespace Orvex {

class ThreadEvent {
public:
    std::string Key;
    std::vector<Value> evParams;
};

}  // namespace Orvex
