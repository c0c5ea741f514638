#pragma once
// The release sweeps the load work queue drives after each frame's updates. The queue sits
// below the asset bundle manager that performs them, so the manager hands itself to the queue
// through this view. Main thread only.

namespace Orvex {

class IAssetReleaseSweeper {
public:
    virtual ~IAssetReleaseSweeper() = default;
    // One sweep of the released records.
    virtual void Tick() = 0;
    // Releases never-used records loaded long ago; at most every 10 s unless forced.
    virtual void CheckNeverUsedAssets(bool forced) = 0;
    // When true, released records are swept after every frame.
    virtual bool unloadNotDelayCache() const = 0;

protected:
    IAssetReleaseSweeper() = default;
    IAssetReleaseSweeper(const IAssetReleaseSweeper&) = default;
    IAssetReleaseSweeper& operator=(const IAssetReleaseSweeper&) = default;
};

}  // namespace Orvex
