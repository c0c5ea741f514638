#pragma once
// One bundle file opened for reading: a zip archive with an index entry and one entry per asset
// (docs/bundle-format.md). Opening reads the whole file into memory and checks the archive and
// its index, so later asset loads touch no file. Assets are decoded on first load and cached:
// loading the same name again returns the same object until the bundle is unloaded.
//
// Threads: Open may run on any thread (BundleOpenRequest runs it on a worker); everything else,
// including destruction, belongs to the main thread once the bundle has been handed over.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/bundle/Asset.h"
#include "platform/engine/bundle/BundleIndex.h"
#include "platform/engine/bundle/BundleLimits.h"

struct zip;

namespace engine {

class BundleOpenRequest;

class Bundle {
public:
    // Refused before reading; the byte limits are settings (BundleLimits.h).
    static constexpr std::int64_t kMaxEntries = 4096;

    // Reads and indexes the file. Throws BundleError naming the path when it is missing,
    // unreadable, not a bundle, truncated or inconsistent, or larger than
    // BundleLimits::maxFileBytes. The caller owns the bundle.
    static std::unique_ptr<Bundle> Open(const std::string& path);
    // Starts Open on a background thread; poll the request once per frame.
    static std::unique_ptr<BundleOpenRequest> OpenAsync(std::string path);
    // Indexes bundle bytes already in memory; `path` only names them in errors.
    static std::unique_ptr<Bundle> FromBytes(std::string bytes, std::string path);

    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const std::string& Path() const { return m_path; }
    // The bundle key recorded by the packer ("gui/launchpanel.assetbundle").
    const std::string& Name() const { return m_index.name; }
    // Direct dependency keys recorded by the packer, in order.
    const std::vector<std::string>& DirectDependencies() const { return m_index.dependencies; }
    // Names of the assets, in index order.
    std::vector<std::string> AssetNames() const;
    // The type of the named asset (same name matching as LoadAsset), or empty.
    std::optional<AssetType> TypeOf(std::string_view name) const;

    // The named asset, decoded on first use, or null when the bundle holds no such name.
    // Names match exactly, else ignoring ASCII case (each bundle holds one asset, and request
    // paths are matched without case). Throws BundleError naming the file and asset when the
    // asset's data is damaged, or when the bundle has been unloaded. The bundle keeps a share
    // of the asset until Unload.
    std::shared_ptr<Asset> LoadAsset(std::string_view name);
    // As above, but null unless the asset has the given type.
    std::shared_ptr<Asset> LoadAsset(std::string_view name, AssetType type);
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        return std::static_pointer_cast<T>(LoadAsset(name, T::kType));
    }

    // Closes the bundle. With `unloadAllLoadedObjects`, every asset loaded from it is marked
    // unloaded (Asset::IsUnloaded, handles read null); without it they stay valid for their
    // holders. The bundle drops its own shares either way. A second call does nothing.
    void Unload(bool unloadAllLoadedObjects);
    bool IsUnloaded() const { return m_zip == nullptr; }

    // Drops the bundle's share of every loaded asset that nobody else holds, freeing its decoded
    // data; a later LoadAsset of that name decodes it anew (a new object). Returns how many
    // were dropped.
    std::size_t DropUnreferencedAssets();

private:
    Bundle(std::string bytes, std::string path);
    const BundleIndex::Entry* FindEntry(std::string_view name) const;
    std::string ReadEntry(std::string_view entryName) const;

    std::string m_path;
    std::string m_bytes;  // the archive; libzip reads it in place
    zip* m_zip = nullptr;
    BundleIndex m_index;
    BundleLimits m_limits;
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> m_loaded;
};

}  // namespace engine
