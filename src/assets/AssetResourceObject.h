#pragma once
// The record of one requested asset: the asset taken out of its bundle, and the one count it
// holds on that bundle's record while it has the asset.

#include <memory>
#include <string>

#include "platform/engine/bundle/Asset.h"
#include "src/assets/AssetRefCount.h"

namespace Orvex {

class AssetBundleObject;

class AssetResourceObject final : public AssetRefCount {
public:
    AssetResourceObject(IAssetRecordOwner& owner, std::string assetKey, std::string assetName);

    // The asset (shared with its bundle), or null.
    const std::shared_ptr<engine::Asset>& asset() const { return m_Asset; }
    // The name the asset is looked up by inside its bundle.
    const std::string& bundleName() const { return m_BundleName; }
    // The asset while it still exists (its bundle was not unloaded meanwhile), else null.
    engine::Asset* GetLoadObject() const;
    // The bundle record under this record's key, or null.
    AssetBundleObject* FindAssetBundle() const;
    // Puts a loaded, unheld, non-persistent record on the manager's never-used set.
    void Wanna();
    bool wanned() const { return m_wanned; }

    void LoadAssetAsync(Callback callback) override;
    engine::FrameTask WaittingAsyncLoaded(Callback callback) override;
    // Counts only while the asset exists; takes the record off the never-used set.
    int Acquire() override;
    bool CheckAndDelete(float now, bool immed) override;
    void Reset() override;
    engine::FrameTask Run() override;

private:
    friend class AssetBundleManager;
    std::shared_ptr<engine::Asset> m_Asset;
    std::string m_BundleName;
    bool m_wanned = false;
    // The bundle record this load took its count on, given back on deletion even when the
    // asset was unloaded elsewhere meanwhile.
    AssetBundleObject* m_heldBundle = nullptr;
    bool m_onNeverUsedList = false;
};

}  // namespace Orvex
