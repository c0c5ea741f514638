#pragma once

#include <memory>
#include <string>

#include "platform/engine/bundle/SceneTemplate.h"

namespace Orvex {

// The description of a template pool; a plain record that no operation reads.
struct PoolInfo {
    std::string poolName;
    std::shared_ptr<engine::SceneTemplateAsset> prefab;
    int poolSize = 0;
    bool fixedSize = false;
};

}  // namespace Orvex
