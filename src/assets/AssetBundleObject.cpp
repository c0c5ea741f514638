#include "src/assets/AssetBundleObject.h"

#include "platform/engine/Log.h"
#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/BundleOpenRequest.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetWorkQueue.h"
#include "src/assets/BackgroundWorker.h"

namespace Orvex {

AssetBundleObject::AssetBundleObject(std::string bundleKey) : AssetRefCount(std::move(bundleKey)) {
    m_ReleaseWaitTime = 20;
}

const std::vector<std::string>* AssetBundleObject::dependBundleNames() {
    if (!m_CachedDependBundleNames)
        m_CachedDependBundleNames =
            AssetBundleManager::Me().GetAssetBundleDirectDependencies(m_AssetPath);
    return m_CachedDependBundleNames ? &*m_CachedDependBundleNames : nullptr;
}

void AssetBundleObject::LoadAssetAsync(Callback callback) {
    if (m_Loaded) {
        if (callback) callback();
        return;
    }
    AssetBundleManager& manager = AssetBundleManager::Me();
    if (!m_Loading) {
        m_Loading = true;
        if (manager.IsInitalizeFinish()) {
            if (const auto* deps = dependBundleNames()) {
                // Copied: starting a dependency may reach this record's cache again.
                const std::vector<std::string> keys = *deps;
                for (const std::string& dep : keys) manager.LoadAssetBundleAsync(dep);
            }
            BackgroundWorker::Me().StartTask(WaittingDirectDependenciesLoaded());
        } else {
            // Without a manifest nobody could ever name the dependencies: load the file alone
            // rather than wait for ever.
            AssetWorkQueue::Me().Enqueue(this);
        }
    }
    BackgroundWorker::Me().StartTask(WaittingAsyncLoaded(std::move(callback)));
}

engine::FrameTask AssetBundleObject::WaittingDirectDependenciesLoaded() {
    AssetBundleManager& manager = AssetBundleManager::Me();
    co_await engine::Until([&manager] { return manager.IsInitalizeFinish(); });
    std::vector<AssetBundleObject*> deps;
    if (const auto* names = dependBundleNames()) {
        const std::vector<std::string> keys = *names;
        for (const std::string& key : keys) deps.push_back(&manager.LoadAssetBundleAsync(key));
    }
    for (AssetBundleObject* dep : deps) {
        // A sweep may reset a dependency that nothing held yet; start it again rather than wait
        // for a load that nobody runs.
        while (!dep->loaded()) {
            if (!dep->loading()) manager.LoadAssetBundleAsync(dep->assetPath());
            co_await engine::Until([dep] { return dep->loaded() || !dep->loading(); });
        }
        if (dep->Acquire() > 0) m_acquiredDependencies.push_back(dep);
    }
    AssetWorkQueue::Me().Enqueue(this);
}

engine::FrameTask AssetBundleObject::Run() {
    AssetBundleManager& manager = AssetBundleManager::Me();
    std::unique_ptr<engine::Bundle> bundle;
    if (AssetBundleManager::IsSafeBundleKey(m_AssetPath)) {
        auto request = engine::Bundle::OpenAsync(manager.BundleLoadPath(m_AssetPath));
        // Looked at from the next frame on: whether the worker is already done must not decide
        // in which frame the load completes.
        co_await engine::UntilDoneLater(*request);
        try {
            bundle = request->TakeResult();
        } catch (const engine::BundleMissingError&) {
            // A missing file is an expected failure: the record loads without a handle and
            // every request on it is answered with none.
        } catch (const std::exception& e) {
            // A damaged file is not a missing one: say so, once per file.
            manager.ReportDamagedBundle(request->Path(), e.what());
        }
    } else {
        engine::Log::Warning("AssetBundleManager: refusing the bundle path " + m_AssetPath);
    }
    m_AssetBundle = std::move(bundle);
    SetLoaded();
    AssetWorkQueue::Me().Dequeue(this);
}

int AssetBundleObject::Acquire() {
    if (!m_AssetBundle) return 0;
    return AssetRefCount::Acquire();
}

void AssetBundleObject::Reset() {
    AssetRefCount::Reset();
    m_AssetBundle.reset();
}

bool AssetBundleObject::CheckAndDelete(float now, bool immed) {
    if (!Expired(now, immed)) return false;
    if (m_AssetBundle) m_AssetBundle->Unload(true);
    Reset();
    std::vector<AssetBundleObject*> deps;
    deps.swap(m_acquiredDependencies);
    for (AssetBundleObject* dep : deps) dep->Release(0);
    return true;
}

}  // namespace Orvex
