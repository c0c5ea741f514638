#include "src/assets/AssetBundleObject.h"

#include "platform/engine/Log.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/BundleOpenRequest.h"
#include "src/assets/BackgroundWorker.h"
#include "src/assets/IAssetWorkQuene.h"

namespace Orvex {

AssetBundleObject::AssetBundleObject(IAssetRecordOwner& owner, std::string bundleKey)
    : AssetRefCount(owner, std::move(bundleKey)) {
    m_ReleaseWaitTime = 20;
}

const std::vector<std::string>* AssetBundleObject::dependBundleNames() {
    if (!m_CachedDependBundleNames)
        m_CachedDependBundleNames = owner().GetAssetBundleDirectDependencies(m_AssetPath);
    return m_CachedDependBundleNames ? &*m_CachedDependBundleNames : nullptr;
}

bool AssetBundleObject::IsSafeBundleKey(std::string_view key) {
    if (key.empty() || key.front() == '/') return false;
    if (key.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('/', start);
        if (end == std::string_view::npos) end = key.size();
        if (key.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

void AssetBundleObject::LoadAssetAsync(Callback callback) {
    if (m_Loaded) {
        if (callback) callback();
        return;
    }
    if (!m_Loading) StartLoad();
    // A wait with nothing to call at its end would only cost a task per bundle and frame.
    if (callback) BackgroundWorker::Me().StartTask(WaittingAsyncLoaded(std::move(callback)));
}

void AssetBundleObject::StartLoad() {
    IAssetRecordOwner& manager = owner();
    if (!manager.IsInitalizeFinish()) {
        // Without a manifest nobody could ever name the dependencies: load the file alone
        // rather than wait for ever.
        m_Loading = true;
        BeginOpen();
        owner().WorkQueue().Enqueue(this);
        return;
    }
    // Depth first, with a stack of our own rather than recursion: manifests may hold chains
    // thousands deep. Each record's dependency wait starts after those of its dependencies, so
    // the frame loop steps them leaf first and a chain whose files are open completes in one
    // pass.
    struct Pending {
        AssetBundleObject* record;
        std::vector<std::string> deps;
        std::size_t next = 0;
    };
    std::vector<Pending> stack;
    const auto begin = [&stack](AssetBundleObject& record) {
        record.m_Loading = true;
        record.BeginOpen();
        const auto* deps = record.dependBundleNames();
        stack.push_back({&record, deps ? *deps : std::vector<std::string>{}, 0});
    };
    begin(*this);
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (top.next < top.deps.size()) {
            AssetBundleObject& dep = manager.AssetBundleRecord(top.deps[top.next++]);
            if (!dep.loaded() && !dep.loading()) begin(dep);
            continue;
        }
        AssetBundleObject* record = top.record;
        stack.pop_back();
        BackgroundWorker::Me().StartTask(record->WaittingDirectDependenciesLoaded());
    }
}

void AssetBundleObject::BeginOpen() {
    if (m_openRequest || !IsSafeBundleKey(m_AssetPath)) return;
    m_openRequest = engine::Bundle::OpenAsync(owner().BundleLoadPath(m_AssetPath));
    m_openFrame = engine::World::Current().FrameCount();
}

engine::FrameTask AssetBundleObject::WaittingDirectDependenciesLoaded() {
    IAssetRecordOwner& manager = owner();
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
    owner().WorkQueue().Enqueue(this);
}

engine::FrameTask AssetBundleObject::Run() {
    IAssetRecordOwner& manager = owner();
    // The file has been opening since the load started, alongside its dependencies; only
    // taking the result waits for them.
    BeginOpen();
    std::unique_ptr<engine::BundleOpenRequest> request = std::move(m_openRequest);
    std::unique_ptr<engine::Bundle> bundle;
    if (request) {
        // Whether the worker happens to be done already must not decide the frame in which the
        // load completes: an open started in this frame is looked at from the next one on.
        co_await engine::UntilDoneSince(*request, m_openFrame);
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
    owner().WorkQueue().Dequeue(this);
}

int AssetBundleObject::Acquire() {
    if (!m_AssetBundle) return 0;
    return AssetRefCount::Acquire();
}

void AssetBundleObject::Reset() {
    AssetRefCount::Reset();
    m_AssetBundle.reset();
    m_openRequest.reset();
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
