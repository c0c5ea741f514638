#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/engine/FrameTask.h"
#include "src/core/Manager.h"
#include "src/core/NotiData.h"

namespace http {
class Client;
}

namespace Orvex {

struct UpdateRun;
struct ExtractRun;

// The last manager to be created: keeps the UI root and its own scene object across scene
// loads and sets the engine up for the game; the launch runs from here: the launch screen,
// the first-run extraction, the update step and the script start. Main thread, except where
// a member says otherwise.
class GameManager : public Manager {
public:
    GameManager();
    ~GameManager() override;

    // Extracts the scripts when the data directory lacks them or holds another version, else
    // starts the update step directly.
    void CheckExtractResource();
    // The extraction task (started by CheckExtractResource).
    engine::FrameTask OnExtractResource();
    // The update task: with AppConst::UpdateMode false it only hands over to the script start;
    // with it true it first brings the resources up to the update set at AppConst::updateUrl
    // (GameManagerUpdate.cpp). Whatever the update's outcome, the scripts start.
    engine::FrameTask OnUpdateResource();
    // Creates the script runtime, then (two frame ends later) runs "Main.lua" and "Main".
    engine::FrameTask OnResourceInited();

    // Posts the download of `url` into the local path `file` to the download worker; with
    // `maxBytes`, a body longer than that fails the transfer.
    void BeginDownload(const std::string& url, const std::string& file);
    void BeginDownload(const std::string& url, const std::string& file, std::uint64_t maxBytes);
    // Completion callback of the worker; records completed downloads. Any thread.
    void OnThreadCompleted(const NotiData& data);
    // Whether the download of exactly `file` was reported complete. Any thread.
    bool IsDownOK(const std::string& file);
    // Whether the download of exactly `file` was reported failed. Any thread.
    bool IsDownFailed(const std::string& file);
    // Forgets the reports for `file`, before it is downloaded again. Any thread.
    void ForgetDownload(const std::string& file);
    void OnUpdateFailed(const std::string& file);

    // Attaches the launch view to "GlobalGenerator" unless it has one.
    void InitLaunch();
    // Keeps "UI Root" across scene loads.
    void InitGui();
    // Asks the launch view to remove the launch screen (bus message "DestroyLaunch").
    void DestroyLaunch();

    // Total bytes of the current update (the download progress's denominator); read on the
    // main thread and by scripts, written by the update's producer.
    std::atomic<std::int64_t> downTotal{0};

    const char* TypeName() const override { return "GameManager"; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::FrameTask InitRes();
    // The enabled update; never throws: a failure is shown and logged, and the installed
    // version stays. `scriptsMayStart` turns false when a swap could neither be finished nor
    // undone (the tree is neither version). Its steps, in order (GameManagerUpdate.cpp):
    engine::FrameTask UpdateResources(bool& scriptsMayStart);
    engine::FrameTask FetchRemoteVersion(UpdateRun& run);
    bool RemoteVersionIsAnUpdate(UpdateRun& run);
    engine::FrameTask FetchSignedManifest(UpdateRun& run);
    void PlanUpdateFiles(UpdateRun& run);
    void CheckUpdateSpace(UpdateRun& run);
    void PrepareDownloads(UpdateRun& run);
    // Downloads and verifies every planned file into the staging directory; run.failure says
    // why when one cannot be had.
    engine::FrameTask DownloadVerified(UpdateRun& run);
    engine::FrameTask CommitStaged(UpdateRun& run);
    // After a failure: ends the downloads still running and removes the partial files.
    engine::FrameTask AbandonDownloads(UpdateRun& run);
    // Extraction steps (GameManagerExtract.cpp).
    bool RecoverInterruptedUpdate();
    engine::FrameTask CopyManifest(ExtractRun& run);
    engine::FrameTask ExtractScriptsLocal(ExtractRun& run);
    engine::FrameTask ExtractScriptsAndroid(ExtractRun& run);
    http::Client& Http();
    void PostDownload(std::vector<Value> evParams);

    std::vector<std::string> downloadFiles;
    // Guarded by m_lockObject: the paths of downloadFiles as a set, for IsDownOK, which the
    // update asks every frame for each file in flight, and the failed downloads.
    std::unordered_set<std::string> m_downloaded;
    std::unordered_set<std::string> m_failedFiles;
    static inline std::mutex m_lockObject;
    // Reads packaged files on Android, where the package cannot be opened as files.
    std::unique_ptr<http::Client> m_http;
};

}  // namespace Orvex
