/*
 * Starts queued loads in arrival order up to a limit and times the release sweeps. Enqueue and the
 * per-frame update both lead to CheckRun, which moves items from waiting to running; Dequeue takes
 * them out again. An item is in at most one of the two sets.
 */
#include "src/assets/AssetWorkQueue.h"

#include "platform/engine/Time.h"

namespace Orvex {

void AssetWorkQueue::Enqueue(IAssetWorkerItem* item) {
    if (!item) return;
    if (m_WaitingIndex.contains(item) || IsRunning(item)) return;
    // List iterators survive changes to other elements, so the stored one stays good for Dequeue.
    m_WaitingIndex.emplace(item, m_WaittingList.insert(m_WaittingList.end(), item));
    CheckRun();
}

void AssetWorkQueue::Dequeue(IAssetWorkerItem* item) {
    if (!item) return;
    if (auto it = m_WaitingIndex.find(item); it != m_WaitingIndex.end()) {
        m_WaittingList.erase(it->second);
        m_WaitingIndex.erase(it);
    }
    m_Running.erase(item);
}

bool AssetWorkQueue::IsRunning(const IAssetWorkerItem* item) const {
    return m_Running.contains(item);
}

void AssetWorkQueue::CheckRun() {
    while (static_cast<int>(m_Running.size()) < m_MaxQueueCount && !m_WaittingList.empty()) {
        IAssetWorkerItem* item = m_WaittingList.front();
        m_WaittingList.pop_front();
        m_WaitingIndex.erase(item);
        // Marked as running before the task starts, so an item that finishes at once is still
        // removed.
        m_Running.insert(item);
        StartTask(CoreRun(item));
    }
}

engine::FrameTask AssetWorkQueue::CoreRun(IAssetWorkerItem* item) {
    co_await item->Run();
    // A bundle record dequeues itself when its file has loaded; this finds nothing then.
    Dequeue(item);
}

void AssetWorkQueue::LateUpdate() {
    const auto delta = static_cast<float>(engine::Time::unscaledDeltaTime());
    m_AssetBundleManagerTickCount += delta;
    m_AssetBundleManagerTick1Count += delta;
    if (!m_sweeper) return;
    // With frames of 0.5 s, six add up to exactly 3.0 and do not trigger; the seventh does, and
    // the surplus is dropped.
    if (m_sweeper->unloadNotDelayCache() || m_AssetBundleManagerTickCount > 3.0f) {
        m_sweeper->Tick();
        m_AssetBundleManagerTickCount = 0;
    }
    if (m_AssetBundleManagerTick1Count > 20.0f) {
        m_sweeper->CheckNeverUsedAssets(false);
        m_AssetBundleManagerTick1Count = 0;
    }
}

}  // namespace Orvex
