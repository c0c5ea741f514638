#pragma once
// The record of one bundle file. Its load starts the file's open at once, waits for its direct
// dependencies, takes one count on each that has a handle, then takes the open bundle through
// the work queue. Deleting it unloads
// the bundle (with every object loaded from it) and gives those counts back.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/bundle/Bundle.h"
#include "platform/engine/bundle/BundleOpenRequest.h"
#include "src/assets/AssetRefCount.h"

namespace Orvex {

class AssetBundleObject final : public AssetRefCount {
public:
    AssetBundleObject* AsBundleObject() override { return this; }
    AssetBundleObject(IAssetRecordOwner& owner, std::string bundleKey);

    // The open bundle, or null (not loaded yet, or the file could not be read). Owned here.
    engine::Bundle* assetBundle() const { return m_AssetBundle.get(); }
    // The direct dependency keys from the manifest, asked once and cached (an absent answer,
    // before the manifest is loaded, is asked again next time). Null when absent.
    const std::vector<std::string>* dependBundleNames();
    // Drops the cached dependency keys, so that the next load asks the manifest again (after
    // the bundle file and the manifest were replaced).
    void ForgetDependBundleNames() { m_CachedDependBundleNames.reset(); }

    // False for keys that would leave the bundle directories (absolute, "..", backslashes).
    static bool IsSafeBundleKey(std::string_view key);

    void LoadAssetAsync(Callback callback) override;
    // Counts only while the bundle has a handle; returns 0 otherwise.
    int Acquire() override;
    bool CheckAndDelete(float now, bool immed) override;
    void Reset() override;
    engine::FrameTask Run() override;

    engine::FrameTask WaittingDirectDependenciesLoaded();

private:
    // Marks this record and every dependency not yet started as loading, starts their file
    // opens and their dependency waits, dependencies first.
    void StartLoad();
    // Posts the file open to the bundle open pool unless it is posted already or the key is
    // refused.
    void BeginOpen();

    std::unique_ptr<engine::Bundle> m_AssetBundle;
    std::optional<std::vector<std::string>> m_CachedDependBundleNames;
    // The dependency records this load took a count on; exactly these are given back.
    std::vector<AssetBundleObject*> m_acquiredDependencies;
    // The open posted when the load started, taken by Run; and the frame it was posted in.
    std::unique_ptr<engine::BundleOpenRequest> m_openRequest;
    long long m_openFrame = 0;
};

}  // namespace Orvex
