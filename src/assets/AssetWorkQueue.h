#pragma once
// The load work queue: bundle records whose dependencies are ready run their file loads here,
// in arrival order and at most MaxCount at once. The same component drives the two release
// sweeps of the asset bundle manager after each frame's updates, through the sweeper the manager
// binds to it (none bound: no sweeps). It lives on the hidden scene
// object "AssetWorkerQuene", created on first use. Main thread only.
// A frame may issue thousands of loads and every finished load removes itself, so finding and
// removing an item take constant time: a hash index beside the arrival-order list.

#include <list>
#include <unordered_map>
#include <unordered_set>

#include "src/assets/IAssetReleaseSweeper.h"
#include "src/assets/IAssetWorkQuene.h"
#include "src/assets/TSingleton.h"

namespace Orvex {

class AssetWorkQueue final : public TMonoSingleton<AssetWorkQueue>, public IAssetWorkQuene {
public:
    static constexpr const char* kHostObjectName = "AssetWorkerQuene";

    int MaxCount() const override { return m_MaxQueueCount; }
    // Takes effect at the next start check (the next frame, or the next Enqueue).
    void MaxCount(int value) override { m_MaxQueueCount = value; }
    // Appends the item unless it is none or already waiting or running, then starts what fits.
    void Enqueue(IAssetWorkerItem* item) override;
    // Removes the item from both lists; none or an unknown item is ignored.
    void Dequeue(IAssetWorkerItem* item) override;
    // Starts waiting items, oldest first, while fewer than MaxCount are running.
    void CheckRun();

    std::size_t WaitingCount() const { return m_WaittingList.size(); }
    std::size_t RunningCount() const { return m_Running.size(); }
    bool IsRunning(const IAssetWorkerItem* item) const;

    // The sweeper driven after each frame; not owned, null to stop the sweeps.
    void SetReleaseSweeper(IAssetReleaseSweeper* sweeper) { m_sweeper = sweeper; }
    IAssetReleaseSweeper* releaseSweeper() const { return m_sweeper; }

    const char* TypeName() const override { return "AssetWorkQueue"; }

protected:
    void Update() override { CheckRun(); }
    void LateUpdate() override;

private:
    friend class engine::SceneObject;
    AssetWorkQueue() = default;
    engine::FrameTask CoreRun(IAssetWorkerItem* item);

    using WaitingList = std::list<IAssetWorkerItem*>;
    WaitingList m_WaittingList;
    std::unordered_map<const IAssetWorkerItem*, WaitingList::iterator> m_WaitingIndex;
    std::unordered_set<const IAssetWorkerItem*> m_Running;
    int m_MaxQueueCount = 50;
    IAssetReleaseSweeper* m_sweeper = nullptr;
    float m_AssetBundleManagerTickCount = 0;
    float m_AssetBundleManagerTick1Count = 0;
};

}  // namespace Orvex
