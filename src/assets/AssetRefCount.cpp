/*
 * Keeps the load flags, holder count and release time that decide when a record may be reset. A
 * load is queued once while frame tasks wait for the loaded flag; the release that empties the
 * count stamps the time and hands the record to its owner, whose sweep then tests expiry.
 */
#include "src/assets/AssetRefCount.h"

#include "platform/engine/FrameTask.h"
#include "platform/engine/Time.h"
#include "src/assets/BackgroundWorker.h"
#include "src/assets/IAssetWorkQuene.h"

namespace Orvex {

AssetRefCount::AssetRefCount(IAssetRecordOwner& owner, std::string assetPath)
    : m_AssetPath(std::move(assetPath)), m_owner(owner) {}

float AssetRefCount::Now() {
    return static_cast<float>(engine::Time::realtimeSinceStartup());
}

void AssetRefCount::releaseWaitTime(int value) {
    if (!persistent()) m_ReleaseWaitTime = value;
}

void AssetRefCount::SetLoaded() {
    m_Loaded = true;
    m_LoadedTime = Now();
}

void AssetRefCount::Reset() {
    m_Loaded = false;
    m_Loading = false;
    m_ReleaseWaitTime = 20;
    m_LoadedTime = -1;
    m_RefCount = 0;
    m_LastReleaseTime = -1;
}

void AssetRefCount::LoadAssetAsync(Callback callback) {
    if (m_Loaded) {
        if (callback) callback();
        return;
    }
    if (!m_Loading) {
        m_Loading = true;
        m_owner.WorkQueue().Enqueue(this);
    }
    BackgroundWorker::Me().StartTask(WaittingAsyncLoaded(std::move(callback)));
}

engine::FrameTask AssetRefCount::WaittingAsyncLoaded(Callback callback) {
    co_await engine::Until([this] { return m_Loaded; });
    if (callback) callback();
}

void AssetRefCount::Release(int waitTime) {
    int& w = m_ReleaseWaitTime;
    if (m_RefCount > 0) {
        if (--m_RefCount == 0) m_LastReleaseTime = Now();
        if (waitTime == RELEASE_WAIT_PERSISTENT) {
            w = RELEASE_WAIT_PERSISTENT;
            return;
        }
        // A pinned record still counts down and gets its stamp, but is not listed for deletion.
        if (persistent()) return;
        if (m_RefCount == 0) m_owner.AddToWaittingDeleteList(this);
        // With a wait of 20, a hint of 5 leaves 20 and 30 raises it to 30, while -2 replaces it,
        // and even zero elapsed seconds exceed -2.
        if (waitTime <= -2 || waitTime > w) w = waitTime;
        return;
    }
    // More releases than holders: the count stays at 0 and the record is only scheduled.
    if (waitTime == RELEASE_WAIT_PERSISTENT) {
        w = RELEASE_WAIT_PERSISTENT;
        return;
    }
    if (persistent()) return;
    if (waitTime <= -2) w = waitTime;
    // A negative stamp means no release is pending, so repeated extra releases neither restart the
    // wait nor list the record again.
    if (m_LastReleaseTime < 0) {
        m_LastReleaseTime = Now();
        m_owner.AddToWaittingDeleteList(this);
    }
}

int AssetRefCount::Acquire() {
    ++m_RefCount;
    m_LastReleaseTime = -1;
    return m_RefCount;
}

bool AssetRefCount::CheckAndDelete(float now, bool immed) {
    return Expired(now, immed);
}

engine::FrameTask AssetRefCount::Run() {
    m_Loaded = true;
    co_return;
}

}  // namespace Orvex
