#pragma once
// The record of one bundle file. Its load waits for its direct dependencies, takes one count
// on each that has a handle, then opens the file through the work queue. Deleting it unloads
// the bundle (with every object loaded from it) and gives those counts back.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/bundle/Bundle.h"
#include "src/assets/AssetRefCount.h"

namespace Orvex {

class AssetBundleObject final : public AssetRefCount {
public:
    AssetBundleObject* AsBundleObject() override { return this; }
    explicit AssetBundleObject(std::string bundleKey);

    // The open bundle, or null (not loaded yet, or the file could not be read). Owned here.
    engine::Bundle* assetBundle() const { return m_AssetBundle.get(); }
    // The direct dependency keys from the manifest, asked once and cached (an absent answer,
    // before the manifest is loaded, is asked again next time). Null when absent.
    const std::vector<std::string>* dependBundleNames();
    // Drops the cached dependency keys, so that the next load asks the manifest again (after
    // the bundle file and the manifest were replaced).
    void ForgetDependBundleNames() { m_CachedDependBundleNames.reset(); }

    void LoadAssetAsync(Callback callback) override;
    // Counts only while the bundle has a handle; returns 0 otherwise.
    int Acquire() override;
    bool CheckAndDelete(float now, bool immed) override;
    void Reset() override;
    engine::FrameTask Run() override;

    engine::FrameTask WaittingDirectDependenciesLoaded();

private:
    std::unique_ptr<engine::Bundle> m_AssetBundle;
    std::optional<std::vector<std::string>> m_CachedDependBundleNames;
    // The dependency records this load took a count on; exactly these are given back.
    std::vector<AssetBundleObject*> m_acquiredDependencies;
};

}  // namespace Orvex
