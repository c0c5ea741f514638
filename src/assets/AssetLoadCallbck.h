#pragma once

#include <functional>
#include <string>

#include "platform/engine/Object.h"
#include "src/core/Value.h"

namespace Orvex {

// The load callback: (asset key of the request, the asset or the pooled instance or null, the
// caller's user data, true when the answer is a pooled instance). The asset is borrowed for the
// call; a holder that keeps it counts itself in (GResources::AddReferenceCount).
using AssetLoadCallbck = std::function<void(const std::string& path, engine::Object* asset,
                                            const Value& userData, bool pool)>;

}  // namespace Orvex
