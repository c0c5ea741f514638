// The release side of the asset bundle manager: counting holders in and out, wait times, the
// sweeps and the never-used check.
#include <algorithm>

#include "platform/engine/bundle/AssetKey.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetWorkQueue.h"

namespace Orvex {

namespace {

// The key of the reference operations: they accept a request path or an asset key.
std::string CountKey(std::string_view path) {
    std::string key = engine::AsciiLower(path);
    if (key.find(engine::kBundleExtension) == std::string::npos) key += engine::kBundleExtension;
    return key;
}

}  // namespace

AssetRefCount* AssetBundleManager::FindCounted(std::string_view key) const {
    if (auto it = m_AssetResourceList.find(key); it != m_AssetResourceList.end())
        return it->second.get();
    if (auto it = m_AssetBundleList.find(key); it != m_AssetBundleList.end())
        return it->second.get();
    return nullptr;
}

int AssetBundleManager::AddReferenceCount(std::string_view path) {
    AssetRefCount* record = FindCounted(CountKey(path));
    return record ? record->Acquire() : 0;
}

void AssetBundleManager::DecReferenceCount(std::string_view path, int releaseWaitTime) {
    if (AssetRefCount* record = FindCounted(CountKey(path))) record->Release(releaseWaitTime);
}

void AssetBundleManager::SetReleaseWaitTime(const std::vector<std::string>& paths,
                                            int releaseWaitTime) {
    for (const std::string& path : paths) {
        std::string key = engine::AssetKeyOf(path);
        if (auto it = m_AssetBundleList.find(key); it != m_AssetBundleList.end()) {
            it->second->releaseWaitTime(releaseWaitTime);
        } else if (auto r = m_AssetResourceList.find(key); r != m_AssetResourceList.end()) {
            r->second->releaseWaitTime(releaseWaitTime);
        } else {
            m_CachedReleaseWaitTime[key] = releaseWaitTime;
        }
    }
}

void AssetBundleManager::CheckCachedReleaseWaitTime(AssetRefCount& asset) {
    auto it = m_CachedReleaseWaitTime.find(asset.assetPath());
    if (it == m_CachedReleaseWaitTime.end()) return;
    int wait = it->second;
    m_CachedReleaseWaitTime.erase(it);
    asset.releaseWaitTime(wait);
}

std::optional<int> AssetBundleManager::CachedReleaseWaitTime(std::string_view key) const {
    auto it = m_CachedReleaseWaitTime.find(key);
    if (it == m_CachedReleaseWaitTime.end()) return std::nullopt;
    return it->second;
}

void AssetBundleManager::Unload(std::string_view path) {
    if (auto it = m_AssetResourceList.find(engine::AssetKeyOf(path));
        it != m_AssetResourceList.end())
        it->second->CheckAndDelete(AssetRefCount::Now(), true);
}

namespace {
// A queue that already exists sweeps the manager that has something to sweep, even when this
// manager never handed it out (a queue outlives a replaced manager); none is created here.
void BindExistingQueue(IAssetReleaseSweeper* manager) {
    if (AssetWorkQueue* queue = AssetWorkQueue::instance()) queue->SetReleaseSweeper(manager);
}
}  // namespace

IAssetWorkQuene& AssetBundleManager::WorkQueue() {
    AssetWorkQueue& queue = AssetWorkQueue::Me();
    queue.SetReleaseSweeper(this);
    return queue;
}

AssetBundleManager::~AssetBundleManager() {
    if (AssetWorkQueue* queue = AssetWorkQueue::instance();
        queue && queue->releaseSweeper() == this)
        queue->SetReleaseSweeper(nullptr);
}

void AssetBundleManager::AddToWaittingDeleteList(AssetRefCount* asset) {
    BindExistingQueue(this);
    m_AddingDeleteList.push_back(asset);
}

void AssetBundleManager::AddToNeverUsedList(AssetResourceObject* o) {
    if (o->m_onNeverUsedList) return;
    BindExistingQueue(this);
    o->m_onNeverUsedList = true;
    m_NeverUsedList.push_back(o);
}

void AssetBundleManager::RemoveFromNeverUsedList(AssetResourceObject* o) {
    if (!o->m_onNeverUsedList) return;
    o->m_onNeverUsedList = false;
    std::erase(m_NeverUsedList, o);
}

bool AssetBundleManager::Object_CheckAndDelete(AssetRefCount* o, float now, bool immed) {
    if (AssetBundleObject* abo = o->AsBundleObject())
        return AssetBundleObject_CheckAndDelete_Recursion(abo, now, immed);
    return o->CheckAndDelete(now, immed);
}

bool AssetBundleManager::AssetBundleObject_CheckAndDelete_Recursion(AssetBundleObject* abo,
                                                                    float now, bool immed) {
    // Depth first, each deleted record's dependencies in order, with a stack of our own rather
    // than recursion: chains may be thousands deep. A dependency list is read before its
    // record's deletion, which keeps the cache but not the record's state.
    struct Pending {
        std::vector<std::string> deps;
        std::size_t next = 0;
    };
    std::vector<Pending> stack;
    const auto remove = [&](AssetBundleObject* record) {
        const std::vector<std::string>* names = record->dependBundleNames();
        std::vector<std::string> deps = names ? *names : std::vector<std::string>{};
        if (!record->CheckAndDelete(now, immed)) return false;
        stack.push_back({std::move(deps), 0});
        return true;
    };
    if (!remove(abo)) return false;
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (top.next == top.deps.size()) {
            stack.pop_back();
            continue;
        }
        auto it = m_AssetBundleList.find(top.deps[top.next++]);
        if (it != m_AssetBundleList.end() && it->second->refCount() == 0) remove(it->second.get());
    }
    return true;
}

void AssetBundleManager::UnloadUnusedAssets(bool immed, bool levelUnload) {
    m_LevelUnloading = levelUnload;
    const float now = AssetRefCount::Now();
    const int passes = immed ? 5 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const std::size_t noted = m_WaittingDeleteList.size();
        for (AssetRefCount* record : m_AddingDeleteList) {
            if (record->m_inWaittingDeleteList) continue;
            record->m_inWaittingDeleteList = true;
            m_WaittingDeleteList.push_back(record);
        }
        m_AddingDeleteList.clear();
        m_removalScratch.clear();
        // Releases made by deletions land in m_AddingDeleteList, so this walk sees a fixed set.
        const std::size_t size = m_WaittingDeleteList.size();
        for (std::size_t i = 0; i < size; ++i) {
            AssetRefCount* record = m_WaittingDeleteList[i];
            // Most waiting records are within their wait: tell that without a virtual call.
            if (record->refCount() == 0 && !record->Expired(now, immed)) continue;
            if (Object_CheckAndDelete(record, now, immed) || record->refCount() > 0)
                m_removalScratch.push_back(record);
        }
        if (m_WaittingDeleteList.size() == noted && m_removalScratch.empty()) break;
        for (AssetRefCount* record : m_removalScratch) record->m_inWaittingDeleteList = false;
        std::erase_if(m_WaittingDeleteList,
                      [](const AssetRefCount* r) { return !r->m_inWaittingDeleteList; });
    }
    m_LevelUnloading = false;
}

AssetBundleManager::Reload AssetBundleManager::ReloadChangedBundle(std::string_view path) {
    const std::string key = engine::AssetKeyOf(path);
    AssetResourceObject* resource = FindAssetResource(key);
    AssetBundleObject* bundle = FindAssetBundle(key);
    auto active = [](const AssetRefCount* r) { return r && (r->loaded() || r->loading()); };
    const bool loaded = active(resource) || active(bundle);
    // The asset's record holds one count on its bundle itself: only the others keep it.
    const int own = resource && bundle && resource->m_heldBundle == bundle ? 1 : 0;
    auto held = [](const AssetRefCount* r, int counts) {
        return r && (r->refCount() > counts || r->loadInProgress() || r->persistent());
    };
    // A held bundle is asked again every frame until it is let go: the manifest is read only
    // once the answer is final, not on every ask.
    if (loaded && (held(resource, 0) || held(bundle, own) || PoolCount(key) > 0))
        return Reload::Held;
    // The new file may depend on other bundles than the old one did.
    ReloadAssetBundleManifest();
    if (!loaded) {
        if (bundle) bundle->ForgetDependBundleNames();
        return Reload::NotLoaded;
    }
    // Unheld records wait for a sweep (or, never used, for the never-used check); this deletes
    // them now, through the same deletion as the sweep's.
    const float now = AssetRefCount::Now();
    if (active(resource)) {
        RemoveFromNeverUsedList(resource);
        if (resource->lastReleaseTime() < 0) resource->lastReleaseTime(now);
        resource->CheckAndDelete(now, true);
    }
    if (active(bundle)) {
        if (bundle->lastReleaseTime() < 0) bundle->lastReleaseTime(now);
        bundle->CheckAndDelete(now, true);
    }
    if (bundle) bundle->ForgetDependBundleNames();
    LoadAssetAsync(path, AssetLoadCallbck());
    return Reload::Reloaded;
}

void AssetBundleManager::Tick() {
    UnloadUnusedAssets(m_unloadNotDelayCache, false);
}

void AssetBundleManager::CheckNeverUsedAssets(bool forced) {
    const float now = AssetRefCount::Now();
    if (!forced && now - m_LastNeverUsedCheckTime < 10) return;
    m_LastNeverUsedCheckTime = now;
    if (m_NeverUsedList.empty()) return;
    std::vector<AssetResourceObject*> keep;
    std::vector<AssetResourceObject*> walked;
    walked.swap(m_NeverUsedList);
    for (AssetResourceObject* record : walked) {
        if (record->refCount() > 0 || !record->loaded() || record->lastReleaseTime() > 0) {
            record->m_onNeverUsedList = false;
        } else if (now - record->loadedTime() > 40) {
            record->m_onNeverUsedList = false;
            record->Release(0);
        } else {
            keep.push_back(record);
        }
    }
    // Release never adds to the never-used set, so nothing can have arrived meanwhile.
    m_NeverUsedList.swap(keep);
}

}  // namespace Orvex
