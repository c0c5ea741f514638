#pragma once

#include "src/assets/IAssetWorkerItem.h"

namespace Orvex {

// A queue that runs work items in arrival order, a bounded number at a time.
class IAssetWorkQuene {
public:
    virtual ~IAssetWorkQuene() = default;
    virtual int MaxCount() const = 0;
    virtual void MaxCount(int value) = 0;
    virtual void Enqueue(IAssetWorkerItem* item) = 0;
    virtual void Dequeue(IAssetWorkerItem* item) = 0;
};

}  // namespace Orvex
