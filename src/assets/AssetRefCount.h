#pragma once
// The base record of the asset bundle manager: one load state, one holder count and the times
// the release side works with. Records are created once per key and live for the whole run;
// "deleting" one resets it to idle. Main thread only.
//
// Counts: Acquire adds one holder, Release takes one away (never below 0: an extra release only
// schedules the record). A record whose count fell to 0 goes to the manager's list of released
// records and is reset by a sweep once its wait time has passed.

#include <functional>
#include <string>

#include "src/assets/IAssetRecordOwner.h"
#include "src/assets/IAssetWorkerItem.h"

namespace Orvex {

class AssetBundleObject;

class AssetRefCount : public IAssetWorkerItem {
public:
    using Callback = std::function<void()>;
    static constexpr int RELEASE_WAIT_PERSISTENT = -1;

    // `owner` is the manager that creates and keeps the record; it outlives the record.
    AssetRefCount(IAssetRecordOwner& owner, std::string assetPath);
    ~AssetRefCount() override = default;
    AssetRefCount(const AssetRefCount&) = delete;
    AssetRefCount& operator=(const AssetRefCount&) = delete;

    bool loaded() const { return m_Loaded; }
    bool loading() const { return m_Loading; }
    void loading(bool value) { m_Loading = value; }
    const std::string& assetPath() const { return m_AssetPath; }
    int releaseWaitTime() const { return m_ReleaseWaitTime; }
    // Ignored while the record is persistent.
    void releaseWaitTime(int value);
    float loadedTime() const { return m_LoadedTime; }
    void loadedTime(float value) { m_LoadedTime = value; }
    int refCount() const { return m_RefCount; }
    float lastReleaseTime() const { return m_LastReleaseTime; }
    void lastReleaseTime(float value) { m_LastReleaseTime = value; }
    bool persistent() const { return m_ReleaseWaitTime == RELEASE_WAIT_PERSISTENT; }
    // True between the start of a load and its completion.
    bool loadInProgress() const { return m_Loading && !m_Loaded; }

    // Marks the load complete and stamps the load time with the real-time clock.
    void SetLoaded();

    // Back to idle: flags, count and times cleared, wait time 20. No other effect.
    virtual void Reset();
    // Calls `callback` at once when loaded; otherwise starts the load on the first call and
    // calls `callback` (on the background worker) once it has completed.
    virtual void LoadAssetAsync(Callback callback);
    // Waits until loaded, then calls `callback`.
    virtual engine::FrameTask WaittingAsyncLoaded(Callback callback);
    // Takes one holder away with a wait-time hint (-1 pins the record; -2 or below makes it
    // expire at the next sweep; a larger non-negative hint lengthens the wait).
    virtual void Release(int waitTime);
    // Adds one holder; returns the new count (0 when nothing was counted).
    virtual int Acquire();
    // The expiry test at `now`; the concrete records also delete when it passes. True when the
    // record expired.
    virtual bool CheckAndDelete(float now, bool immed);
    engine::FrameTask Run() override;

    // The bundle record this is, or null: the sweep asks every waiting record, so this is a
    // virtual call instead of a cast.
    virtual AssetBundleObject* AsBundleObject() { return nullptr; }

    // The real-time clock in seconds, as the records and the manager read it.
    static float Now();

    // The expiry test alone.
    bool Expired(float now, bool immed) const;

protected:
    IAssetRecordOwner& owner() const { return m_owner; }

    bool m_Loaded = false;
    bool m_Loading = false;
    std::string m_AssetPath;
    int m_ReleaseWaitTime = 20;
    float m_LoadedTime = -1;
    int m_RefCount = 0;
    float m_LastReleaseTime = -1;

private:
    friend class AssetBundleManager;
    IAssetRecordOwner& m_owner;
    bool m_inWaittingDeleteList = false;  // membership of the manager's waiting set
};

// Inline: the sweep asks it of every waiting record.
inline bool AssetRefCount::Expired(float now, bool immed) const {
    if (m_RefCount > 0 || persistent() || m_LastReleaseTime < 0) return false;
    // A holder that counted out while the load runs must not get the record reset under it.
    if (loadInProgress()) return false;
    if (immed || m_owner.levelUnloading()) return true;
    return now - m_LastReleaseTime > static_cast<float>(m_ReleaseWaitTime);
}

}  // namespace Orvex
