#include "src/assets/AssetWorkQueue.h"

#include <algorithm>

#include "platform/engine/Time.h"

namespace Orvex {

void AssetWorkQueue::Enqueue(IAssetWorkerItem* item) {
    if (!item) return;
    if (std::find(m_WaittingList.begin(), m_WaittingList.end(), item) != m_WaittingList.end())
        return;
    if (IsRunning(item)) return;
    m_WaittingList.push_back(item);
    CheckRun();
}

void AssetWorkQueue::Dequeue(IAssetWorkerItem* item) {
    if (!item) return;
    std::erase(m_WaittingList, item);
    std::erase(m_RunningList, item);
}

bool AssetWorkQueue::IsRunning(const IAssetWorkerItem* item) const {
    return std::find(m_RunningList.begin(), m_RunningList.end(), item) != m_RunningList.end();
}

void AssetWorkQueue::CheckRun() {
    while (static_cast<int>(m_RunningList.size()) < m_MaxQueueCount && !m_WaittingList.empty()) {
        IAssetWorkerItem* item = m_WaittingList.front();
        m_WaittingList.pop_front();
        m_RunningList.push_back(item);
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
