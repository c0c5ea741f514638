#pragma once

#include "platform/engine/FrameTask.h"

namespace Orvex {

// A unit of work of the load work queue.
class IAssetWorkerItem {
public:
    virtual ~IAssetWorkerItem() = default;
    // The frame task that performs the item's work; the queue hosts it.
    virtual engine::FrameTask Run() = 0;
};

}  // namespace Orvex
