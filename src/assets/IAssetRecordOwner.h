#pragma once
// What the records of the asset bundle manager ask of the manager that owns them. The records
// sit below the manager (it creates and keeps them), so they reach it through this narrow view,
// handed to each record when it is created, rather than through the manager's singleton.
// Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex {

class AssetBundleObject;
class AssetRefCount;
class AssetResourceObject;
class IAssetWorkQuene;

class IAssetRecordOwner {
public:
    virtual ~IAssetRecordOwner() = default;

    // True once the bundle manifest is loaded.
    virtual bool IsInitalizeFinish() const = 0;
    // Direct dependency keys of a bundle, cycle-closing edges left out; none while no manifest
    // is loaded.
    virtual std::optional<std::vector<std::string>> GetAssetBundleDirectDependencies(
        std::string_view path) const = 0;
    // Where the bundle file of a key is read from.
    virtual std::string BundleLoadPath(std::string_view path) const = 0;
    // Starts or joins the load of a bundle record; the record is the owner's.
    virtual AssetBundleObject& LoadAssetBundleAsync(std::string_view path) = 0;
    // The bundle record of a key, created when absent; starts nothing.
    virtual AssetBundleObject& AssetBundleRecord(std::string_view path) = 0;
    // The bundle record of a key, or null.
    virtual AssetBundleObject* FindAssetBundle(std::string_view path) const = 0;
    // Logs a bundle file that exists but cannot be opened, once per path.
    virtual void ReportDamagedBundle(const std::string& path, const std::string& reason) = 0;
    // The release side's lists.
    virtual void AddToWaittingDeleteList(AssetRefCount* asset) = 0;
    virtual void AddToNeverUsedList(AssetResourceObject* o) = 0;
    virtual void RemoveFromNeverUsedList(AssetResourceObject* o) = 0;
    // True while a level unload sweeps: every released record expires at once.
    virtual bool levelUnloading() const = 0;
    // The load work queue the records run their file loads on.
    virtual IAssetWorkQuene& WorkQueue() = 0;

protected:
    IAssetRecordOwner() = default;
    IAssetRecordOwner(const IAssetRecordOwner&) = default;
    IAssetRecordOwner& operator=(const IAssetRecordOwner&) = default;
};

}  // namespace Orvex
