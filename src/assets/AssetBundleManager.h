#pragma once
// Everything the client loads from asset bundles: one record per bundle file and one per
// requested asset, kept for the whole run; the load path with dependencies from the manifest;
// the release side (counts, wait times, sweeps); and the path-keyed pool of recycled instances.
// docs/asset-management.md gives the picture. Main thread only; no locks.
//
// Keys: a request path "GUI/LaunchPanel" has the asset key "gui/launchpanel.assetbundle",
// which names both its resource record and the bundle record of the file holding it. Each
// operation normalises its path argument as its comment says, lower-casing through
// engine::AsciiLower.

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/BundleManifest.h"
#include "src/assets/AssetBundleObject.h"
#include "src/assets/AssetLoadCallbck.h"
#include "src/assets/AssetPoolObject.h"
#include "src/assets/AssetResourceObject.h"
#include "src/assets/IAssetRecordOwner.h"
#include "src/assets/IAssetReleaseSweeper.h"
#include "src/assets/TSingleton.h"

namespace Orvex {

struct AssetKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using AssetKeyMap = std::unordered_map<std::string, V, AssetKeyHash, std::equal_to<>>;

class AssetBundleManager final : public TSingleton<AssetBundleManager>,
                                 public IAssetRecordOwner,
                                 public IAssetReleaseSweeper {
public:
    // ---- Manifest --------------------------------------------------------------------------
    // Loads the manifest once (from BundleLoadPath("StreamingAssets")); a missing manifest
    // leaves it none in silence, a damaged one leaves it none with an error line naming the
    // file and the fault (bundles would otherwise load without their dependencies unnoticed).
    // A dependency cycle is logged once as an error naming the bundles, and the edge that
    // closes it is ignored.
    void Initalize() { LoadAssetBundleManifest(); }
    // Reads the manifest again (after an update replaced it), so that bundles loaded from now
    // on get their new dependencies; bundles already loaded keep theirs.
    void ReloadAssetBundleManifest() {
        m_AssetBundleManifest.reset();
        LoadAssetBundleManifest();
    }
    bool IsInitalizeFinish() const override { return m_AssetBundleManifest != nullptr; }
    const engine::BundleManifest* assetBundleManifest() const {
        return m_AssetBundleManifest.get();
    }
    // Direct dependency keys of a bundle (".assetbundle" appended unless contained; no
    // lower-casing), cycle-closing edges left out; none while no manifest is loaded.
    std::optional<std::vector<std::string>> GetAssetBundleDirectDependencies(
        std::string_view path) const override;
    // The writable data directory + "/" + path when that file exists, else the packaged assets
    // directory + "/" + path.
    std::string BundleLoadPath(std::string_view path) const override;
    // False for keys that would leave the bundle directories (absolute, "..", backslashes).
    static bool IsSafeBundleKey(std::string_view key) {
        return AssetBundleObject::IsSafeBundleKey(key);
    }

    // ---- Loading ---------------------------------------------------------------------------
    // Requests the asset of `path` (key: lower-cased path + ".assetbundle"). The callback (may
    // be empty) runs once with (key, asset or null, userData, pool flag): at once for an empty
    // path, a pooled instance or an already loaded asset, else when the load completes. Counts
    // nothing: a holder counts itself in inside the callback, or the asset goes on the
    // never-used set.
    void LoadAssetAsync(std::string_view path, const AssetLoadCallbck& callback,
                        const Value& userData = {});
    // Starts or joins the load of the bundle `path` (lower-cased). Never null; the record is
    // owned by the manager for the whole run.
    AssetBundleObject& LoadAssetBundleAsync(std::string_view path) override;
    // The bundle record of the lower-cased path, created (with a remembered wait time) when
    // absent; starts nothing. Owned by the manager for the whole run.
    AssetBundleObject& AssetBundleRecord(std::string_view path) override;
    // The bundle record of the lower-cased path, or null; never creates one.
    AssetBundleObject* FindAssetBundle(std::string_view path) const override;
    // Logs a bundle file at `path` that exists but cannot be opened, as a warning with the
    // error's text (which names the file and the fault), once per path for the run.
    void ReportDamagedBundle(const std::string& path, const std::string& reason) override;
    // The resource record of an asset key, or null (for tests and tools).
    AssetResourceObject* FindAssetResource(std::string_view key) const;

    // ---- Counting and release (key: lower-cased, ".assetbundle" appended unless contained) --
    // Counts one holder in on the resource record, else the bundle record; returns the new
    // count, 0 when nothing was counted (unknown path, failed load).
    int AddReferenceCount(std::string_view path);
    // Counts one holder out with a wait-time hint; an unknown path does nothing.
    void DecReferenceCount(std::string_view path, int releaseWaitTime);
    // Sets the wait time of each path's bundle record, else resource record, else remembers it
    // for the record created first under that key (always ".assetbundle" appended).
    void SetReleaseWaitTime(const std::vector<std::string>& paths, int releaseWaitTime);
    // Deletes the released, unheld resource record of `path` at once.
    void Unload(std::string_view path);
    // One sweep: up to 5 passes when `immed`, one otherwise.
    void UnloadUnusedAssets(bool immed, bool levelUnload);
    void Tick() override;
    // Releases never-used records loaded more than 40 s ago; at most every 10 s unless forced.
    void CheckNeverUsedAssets(bool forced) override;
    void AddToWaittingDeleteList(AssetRefCount* asset) override;
    void AddToNeverUsedList(AssetResourceObject* o) override;
    void RemoveFromNeverUsedList(AssetResourceObject* o) override;
    bool levelUnloading() const override { return m_LevelUnloading; }
    // When set, released assets are deleted after every frame without waiting out their times
    // (the scripts' GResources.unloadNotDelayCache).
    bool unloadNotDelayCache() const override { return m_unloadNotDelayCache; }
    void unloadNotDelayCache(bool value) { m_unloadNotDelayCache = value; }
    // The load work queue, bound to this manager's sweeps (created on first use).
    IAssetWorkQuene& WorkQueue() override;
    // Drops, in every open bundle, the assets that nothing but the bundle holds any more.
    // Returns how many were dropped.
    std::size_t UnloadUnreferencedAssets();

    // ---- Path-keyed pool (key: lower-cased, ".assetbundle" appended unless present) ---------
    // Parks `go` under the key, keeping the count it carries. None, or an instance already
    // parked, is ignored with a warning.
    void AddGameObjectPool(std::string_view path, engine::SceneObject* go);
    // Destroys the oldest parked instance of the key (if it still exists) and counts it out.
    void DecGameObjectPool(std::string_view path);
    // Destroys every parked instance that still exists and counts each entry out.
    void DecAllGameObjectPool();
    std::size_t PoolCount() const { return m_AssetPoolList.size(); }
    std::size_t PoolCount(std::string_view key) const;
    // The oldest parked entry of the key, or null (for tests and tools).
    const AssetPoolObject* FirstPooled(std::string_view key) const;

    // ---- A bundle file replaced while the client runs (development) ------------------------
    enum class Reload { Reloaded, NotLoaded, Held };
    // After the file of the bundle of `path` (a request path, "GUI/LoginPanel") was replaced:
    // when the asset or its bundle is loaded and no one holds a count on either (no holder, no
    // pooled instance, no load running, not pinned), reads the manifest again, unloads both at
    // once (giving back the counts the bundle took on its dependencies) and requests the asset
    // again, so that it comes from the new file. Held: nothing was read or unloaded; ask again
    // later. NotLoaded: the manifest is read again and the next load reads the new file.
    Reload ReloadChangedBundle(std::string_view path);

    // ---- Introspection for tests -----------------------------------------------------------
    std::size_t WaittingDeleteCount() const { return m_WaittingDeleteList.size(); }
    std::size_t AddingDeleteCount() const { return m_AddingDeleteList.size(); }
    std::size_t NeverUsedCount() const { return m_NeverUsedList.size(); }
    std::optional<int> CachedReleaseWaitTime(std::string_view key) const;

private:
    friend class TSingleton<AssetBundleManager>;
    AssetBundleManager() = default;
    ~AssetBundleManager() override;

    using PoolList = std::list<std::unique_ptr<AssetPoolObject>>;

    void LoadAssetBundleManifest();
    void CheckCachedReleaseWaitTime(AssetRefCount& asset);
    bool Object_CheckAndDelete(AssetRefCount* o, float now, bool immed);
    bool AssetBundleObject_CheckAndDelete_Recursion(AssetBundleObject* abo, float now, bool immed);
    AssetRefCount* FindCounted(std::string_view key) const;
    // Hands the oldest live parked instance of `key` to the callback; false when none is left.
    bool TakeFromPool(const std::string& key, const AssetLoadCallbck& callback,
                      const Value& userData);
    void Complete(AssetResourceObject& record, const std::string& key,
                  const AssetLoadCallbck& callback, const Value& userData);

    std::string m_bundleExtension = ".assetbundle";
    std::shared_ptr<engine::BundleManifest> m_AssetBundleManifest;
    // Pooled instances in the order they were parked, with an index by key so that taking
    // one never scans the whole pool.
    PoolList m_AssetPoolList;
    AssetKeyMap<std::deque<PoolList::iterator>> m_poolIndex;
    std::unordered_set<std::uint64_t> m_parkedInstances;
    AssetKeyMap<std::unique_ptr<AssetResourceObject>> m_AssetResourceList;
    AssetKeyMap<std::unique_ptr<AssetBundleObject>> m_AssetBundleList;
    AssetKeyMap<int> m_CachedReleaseWaitTime;
    std::vector<AssetResourceObject*> m_NeverUsedList;
    std::vector<AssetRefCount*> m_AddingDeleteList;
    // A set by identity: membership is the record's m_inWaittingDeleteList flag.
    std::vector<AssetRefCount*> m_WaittingDeleteList;
    bool m_LevelUnloading = false;
    bool m_unloadNotDelayCache = false;
    float m_LastNeverUsedCheckTime = 0;

    // The manifest's dependency lists with cycle-closing edges removed.
    AssetKeyMap<std::vector<std::string>> m_dependencies;
    std::vector<AssetRefCount*> m_removalScratch;
    std::unordered_set<std::string> m_reportedDamaged;
    // Every bundle key of the manifest: a request for any other is a misspelt or unpacked path.
    std::unordered_set<std::string> m_packedBundles;
};

}  // namespace Orvex
