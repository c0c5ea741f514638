/*
 * Loads one asset out of its bundle and keeps a count on that bundle for as long as the asset is
 * held. A request asks the owner for the bundle, then a frame task on BackgroundWorker waits for
 * it, takes the asset and answers the callback. Acquire counts holders, and CheckAndDelete later
 * drops the asset and gives the bundle count back.
 */
#include "src/assets/AssetResourceObject.h"

#include "platform/engine/Log.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/BundleError.h"
#include "src/assets/AssetBundleObject.h"
#include "src/assets/BackgroundWorker.h"

namespace Orvex {

AssetResourceObject::AssetResourceObject(IAssetRecordOwner& owner, std::string assetKey,
                                         std::string assetName)
    : AssetRefCount(owner, std::move(assetKey)), m_BundleName(std::move(assetName)) {
    m_ReleaseWaitTime = 10;
}

engine::Asset* AssetResourceObject::GetLoadObject() const {
    // The shared pointer can outlive the bundle's unloading of the asset, so a non-null pointer
    // alone is not enough.
    return m_Asset && !m_Asset->IsUnloaded() ? m_Asset.get() : nullptr;
}

AssetBundleObject* AssetResourceObject::FindAssetBundle() const {
    if (m_AssetPath.empty()) return nullptr;
    return owner().FindAssetBundle(m_AssetPath);
}

void AssetResourceObject::Wanna() {
    if (persistent() || !m_Loaded || m_RefCount != 0) return;
    m_LastReleaseTime = -1;
    m_LoadedTime = Now();
    m_wanned = true;
    owner().AddToNeverUsedList(this);
}

void AssetResourceObject::LoadAssetAsync(Callback callback) {
    // Answers inside the request itself. A load that ended without an asset also counts as loaded,
    // so callbacks must expect none.
    if (m_Loaded) {
        if (callback) callback();
        return;
    }
    owner().LoadAssetBundleAsync(m_AssetPath);
    BackgroundWorker::Me().StartTask(WaittingAsyncLoaded(std::move(callback)));
}

engine::FrameTask AssetResourceObject::WaittingAsyncLoaded(Callback callback) {
    // A request that was not answered at once is answered in the frame-task step of a later
    // frame, never inside the request itself, whatever the bundle's state: callers may rely on
    // the line after the request running first.
    const long long requested = engine::World::Current().FrameCount();
    auto answer = [&]() -> engine::FrameTask {
        // Requested and ready in frame 100, the callback runs in a later frame; ready in frame
        // 107, it runs at once.
        if (engine::World::Current().FrameCount() == requested) co_await engine::NextFrame();
        if (callback) callback();
    };
    // Later requests join the load in progress, so the asset is taken, and the bundle counted,
    // once.
    if (m_Loading) {
        co_await engine::Until([this] { return m_Loaded; });
        co_await answer();
        co_return;
    }
    m_Loading = true;
    IAssetRecordOwner& manager = owner();
    AssetBundleObject* bundle = FindAssetBundle();
    if (!bundle) {
        SetLoaded();
        co_await answer();
        co_return;
    }
    // A bundle can stop loading without being loaded, so the load is asked for again until it
    // completes.
    while (!bundle->loaded()) {
        if (!bundle->loading()) manager.LoadAssetBundleAsync(bundle->assetPath());
        co_await engine::Until([bundle] { return bundle->loaded() || !bundle->loading(); });
    }
    // Counted before the asset is taken; the count stays only if there is an asset to hold it for.
    bundle->Acquire();
    if (!bundle->assetBundle()) {
        bundle->Release(0);
    } else {
        try {
            m_Asset = bundle->assetBundle()->LoadAsset(m_BundleName);
        } catch (const engine::BundleError& e) {
            engine::Log::Error(std::string("AssetBundleManager: ") + e.what());
            m_Asset.reset();
        }
        if (m_Asset) {
            m_heldBundle = bundle;
        } else {
            bundle->Release(0);
        }
    }
    SetLoaded();
    co_await answer();
}

int AssetResourceObject::Acquire() {
    if (!GetLoadObject()) return 0;
    if (m_wanned) {
        owner().RemoveFromNeverUsedList(this);
        m_wanned = false;
    }
    return AssetRefCount::Acquire();
}

void AssetResourceObject::Reset() {
    AssetRefCount::Reset();
    m_Asset.reset();
    m_heldBundle = nullptr;
}

bool AssetResourceObject::CheckAndDelete(float now, bool immed) {
    if (!Expired(now, immed)) return false;
    // Saved first because Reset clears the field without releasing the count.
    AssetBundleObject* held = m_heldBundle;
    Reset();
    if (held) held->Release(0);
    return true;
}

engine::FrameTask AssetResourceObject::Run() {
    co_return;
}

}  // namespace Orvex
