// The enabled remote update: the remote version compared with the installed one, the signed
// manifest checked and compared with the installed manifest, every changed file downloaded a
// bounded number at a time into the staging directory and verified (size and MD5, three tries
// with growing pauses), then the swap through the journal (UpdateStaging.h). Any failure leaves
// the installed version as it was, shows its message and lets the scripts start on it. The
// steps, in order: the remote version, what it means, the signed manifest, the plan, the space,
// the downloads, the commit.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/FrameTask.h"
#include "platform/engine/Log.h"
#include "platform/engine/ThreadPool.h"
#include "platform/engine/Time.h"
#include "platform/http/Client.h"
#include "src/assets/AssetBundleManager.h"
#include "src/core/AppConst.h"
#include "src/core/AppFacade.h"
#include "src/core/NotiConst.h"
#include "src/launch/GameManager.h"
#include "src/launch/LaunchFiles.h"
#include "src/launch/ThreadManager.h"
#include "src/launch/UpdateManifest.h"
#include "src/launch/UpdateSettings.h"
#include "src/launch/UpdateSignature.h"
#include "src/launch/UpdateStaging.h"
#include "src/launch/UpdateTexts.h"
#include "src/launch/UpdateVersion.h"
#include "src/util/Util.h"

namespace fs = std::filesystem;

namespace Orvex {

namespace {

constexpr int kTries = 3;

void Send(const char* name, Value body) {
    AppFacade::Instance().SendMessageCommand(name, std::move(body));
}

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// An update that cannot go on: the log line, and what the screen shows.
struct UpdateStop {
    std::string log;
    const char* screen = UpdateText::kFailed;
};

struct Download {
    UpdateEntry entry;
    std::string url;
    std::string staged;  // full local path in the staging directory
    int tries = 0;
    double notBefore = 0;  // game time before which the next try must not start
    bool running = false;
    bool done = false;
};

// A staged file is whole when its size and digest are the manifest's. The update chose the
// staging path itself: the check of what scripts may read is not needed.
bool Verified(const Download& d) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(d.staged, ec);
    if (ec || size != d.entry.size) return false;
    try {
        return Util::Md5OfFile(d.staged) == d.entry.md5;
    } catch (const std::exception&) {
        return false;
    }
}

std::string Join(const std::string& base, const std::string& path) {
    return !base.empty() && base.back() == '/' ? base + path : base + "/" + path;
}

// What the remote version text means for the installed version. Decided once, so that the
// HTTP thread's early request for the manifest and the main thread's steps always agree.
enum class VersionStep { Empty, NotAVersion, Current, NewApp, LocalNotAVersion, Older, Update };

VersionStep Classify(const std::string& remote, const std::string& local) {
    if (remote.empty()) return VersionStep::Empty;
    // A version is short: anything longer is no version, and is not quoted into the log.
    if (remote.size() > 64 || !ParseVersion(remote)) return VersionStep::NotAVersion;
    // By value: "1.0.2.0" is the installed "1.0.2", and "01.0.3" is an update of it.
    if (local.empty() || SameVersion(remote, local)) return VersionStep::Current;
    if (!SameApp(remote, local)) return VersionStep::NewApp;
    const std::optional<int> order = CompareVersions(remote, local);
    if (!order) return VersionStep::LocalNotAVersion;
    return *order < 0 ? VersionStep::Older : VersionStep::Update;
}

// The manifest requests the version's completion made; `settled` once it has run.
struct ManifestPrefetch {
    std::mutex lock;
    std::shared_ptr<http::Request> manifest;
    std::shared_ptr<http::Request> signature;
    bool settled = false;
};

// The flush before the journal runs on a pool that a repeatable frame loop waits for, so that
// the journal is written at the same frame in every run.
engine::ThreadPool& FlushPool() {
    static engine::ThreadPool pool(1, /*awaitedByFrames=*/true);
    return pool;
}

struct Flush {
    std::atomic<bool> done{false};
    bool IsDone() const { return done.load(); }
};

void Check(const http::Request& r) {
    if (r.IsNetworkError() || r.IsHttpError())
        throw UpdateStop{"cannot read " + r.Url() + ": " + r.ErrorText()};
}

}  // namespace

struct UpdateRun {
    UpdateSettings settings;
    std::string base;  // AppConst::updateUrl
    fs::path sandbox;
    http::RequestOptions options;  // of the version, manifest and signature requests
    std::string local;             // the installed version
    std::string version;
    std::shared_ptr<http::Request> manifestRequest;
    std::shared_ptr<http::Request> signatureRequest;
    std::string manifest;
    UpdatePlan plan;
    std::vector<Download> downloads;
    std::vector<std::size_t> running;  // indices into downloads of the transfers in flight
    std::string failure;               // why the downloads stopped; empty while they go on
};

namespace {

// A transfer of `d` has ended (`ok`: completed). Returns false when the update must stop.
bool DownloadEnded(UpdateRun& run, Download& d, bool ok) {
    if (ok && Verified(d)) {
        d.done = true;
        engine::Log::Debug("update: fetched " + d.entry.path);
        return true;
    }
    // What arrived is not the file the manifest lists: it goes, and the next try starts from
    // nothing. A failed transfer keeps its partial file to resume from.
    if (ok) {
        std::error_code ec;
        fs::remove(d.staged, ec);
        engine::Log::Warning("update: " + d.entry.path + " does not match its size and MD5 (try " +
                             std::to_string(d.tries) + " of " + std::to_string(kTries) + ")");
    }
    if (d.tries >= kTries) {
        run.failure = d.url + (ok ? " does not match its size and MD5" : " cannot be downloaded") +
                      " after " + std::to_string(kTries) + " tries";
        return false;
    }
    d.notBefore = engine::Time::time() + run.settings.retryPause * std::pow(2.0, d.tries - 1);
    return true;
}

}  // namespace

engine::FrameTask GameManager::UpdateResources(bool& scriptsMayStart) {
    UpdateRun run;
    std::string failureLog;
    std::string failureScreen;
    try {
        co_await FetchRemoteVersion(run);
        if (!RemoteVersionIsAnUpdate(run)) co_return;
        co_await FetchSignedManifest(run);
        PlanUpdateFiles(run);
        CheckUpdateSpace(run);
        PrepareDownloads(run);
        co_await DownloadVerified(run);
        if (!run.failure.empty()) throw UpdateStop{run.failure};
        co_await CommitStaged(run);
        co_return;
    } catch (const UpdateStop& stop) {
        failureLog = stop.log;
        failureScreen = stop.screen;
    } catch (const UnfinishedUpdateError& e) {
        // Neither version is whole: the journal stays for the next start, nothing runs now.
        failureLog = e.what();
        failureScreen = e.ScreenText();
        scriptsMayStart = false;
    } catch (const std::exception& e) {
        failureLog = e.what();
        failureScreen = UpdateText::kFailed;
    }
    downTotal = 0;
    engine::Log::Error("The update failed: " + failureLog);
    if (failureScreen == UpdateText::kFailed)
        OnUpdateFailed(failureLog);
    else
        Send(NotiConst::UPDATE_MESSAGE, failureScreen);
    co_await AbandonDownloads(run);
}

engine::FrameTask GameManager::FetchRemoteVersion(UpdateRun& run) {
    run.settings = UpdateSettings::Read();
    run.base = AppConst::updateUrl;
    run.sandbox = Util::SandBoxPath();
    if (run.base.empty()) throw UpdateStop{"AppConst.updateUrl is empty", UpdateText::kFailed};
    run.options = Http().Defaults();
    run.options.allowedSchemes = {"http", "https"};
    run.options.connectTimeout = std::chrono::seconds(run.settings.connectTimeout);
    run.options.totalTimeout = std::chrono::seconds(run.settings.requestTimeout);
    try {
        run.local = Trim(Util::ReadFile("version.dat"));
    } catch (const std::exception&) {
    }
    // The manifest and its signature are asked for as soon as the version text shows an
    // update, on the HTTP thread: waiting for the next frame to look would cost a frame.
    auto prefetch = std::make_shared<ManifestPrefetch>();
    http::Client* client = &Http();
    const bool signature = run.settings.publicKey.has_value();
    auto versionRequest =
        client->Get(Join(run.base, "version.txt"), run.options,
                    [prefetch, client, base = run.base, options = run.options, signature,
                     local = run.local](const http::Request& r) {
                        std::shared_ptr<http::Request> manifest, sig;
                        try {
                            if (!r.IsNetworkError() && !r.IsHttpError() &&
                                Classify(Trim(r.BodyText()), local) == VersionStep::Update) {
                                manifest = client->Get(Join(base, "files.dat"), options);
                                if (signature) sig = client->Get(Join(base, "files.sig"), options);
                            }
                        } catch (const std::exception&) {
                            // The main thread asks again.
                        }
                        std::lock_guard<std::mutex> lock(prefetch->lock);
                        prefetch->manifest = std::move(manifest);
                        prefetch->signature = std::move(sig);
                        prefetch->settled = true;
                    });
    co_await engine::Until([&versionRequest, &prefetch] {
        std::lock_guard<std::mutex> lock(prefetch->lock);
        return versionRequest->IsDone() && prefetch->settled;
    });
    Check(*versionRequest);
    run.version = Trim(versionRequest->BodyText());
    std::lock_guard<std::mutex> lock(prefetch->lock);
    run.manifestRequest = prefetch->manifest;
    run.signatureRequest = prefetch->signature;
}

bool GameManager::RemoteVersionIsAnUpdate(UpdateRun& run) {
    const std::string& local = run.local;
    switch (Classify(run.version, local)) {
        case VersionStep::Empty:
            engine::Log::Info(
                "update: the update set's version text is empty; the resources "
                "stay at " +
                local);
            return false;
        case VersionStep::NotAVersion:
            throw UpdateStop{"the update set's version text is not a version"};
        case VersionStep::Current:
            engine::Log::Info("update: the resources are current (" + local + ")");
            return false;
        case VersionStep::NewApp:
            engine::Log::Warning("update: version " + run.version + " needs a new app (installed " +
                                 local + "); the scripts start on " + local);
            Send(NotiConst::UPDATE_MESSAGE, UpdateText::kNewApp);
            return false;
        case VersionStep::LocalNotAVersion:
            throw UpdateStop{"the installed version " + local + " is not a version"};
        case VersionStep::Older:
            throw UpdateStop{"the update set's version " + run.version +
                             " is older than the installed " + local + ": refused"};
        case VersionStep::Update:
            break;
    }
    return true;
}

engine::FrameTask GameManager::FetchSignedManifest(UpdateRun& run) {
    std::shared_ptr<http::Request>& manifestRequest = run.manifestRequest;
    std::shared_ptr<http::Request>& signatureRequest = run.signatureRequest;
    if (!manifestRequest) manifestRequest = Http().Get(Join(run.base, "files.dat"), run.options);
    if (run.settings.publicKey && !signatureRequest)
        signatureRequest = Http().Get(Join(run.base, "files.sig"), run.options);
    co_await engine::Until([&manifestRequest, &signatureRequest] {
        return manifestRequest->IsDone() && (!signatureRequest || signatureRequest->IsDone());
    });
    Check(*manifestRequest);
    run.manifest = manifestRequest->BodyText();
    if (run.settings.publicKey) {
        Check(*signatureRequest);
        if (!IsUpdatePublicKey(*run.settings.publicKey))
            throw UpdateStop{
                "the setting \"update_public_key\" is not a Base64 Ed25519 public key"};
        if (!VerifyUpdateSignature(*run.settings.publicKey, run.version, run.manifest,
                                   signatureRequest->BodyText()))
            throw UpdateStop{"the signature of the update set " + run.version +
                             " does not verify with \"update_public_key\": refused"};
    } else if (!run.settings.allowUnsigned) {
        throw UpdateStop{
            "the setting \"update_public_key\" is not set, so update sets cannot be "
            "verified: refused (\"allow_unsigned_update\" accepts them unverified)"};
    } else {
        engine::Log::Warning("update: the update set " + run.version +
                             " is accepted without a signature (allow_unsigned_update)");
    }
}

void GameManager::PlanUpdateFiles(UpdateRun& run) {
    const std::vector<UpdateEntry> remote = ParseUpdateManifest(run.manifest);
    std::string installed;
    try {
        installed = ReadWholeFile(run.sandbox / "files.dat");
    } catch (const ExtractError&) {
    }
    run.plan = PlanUpdate(ReadManifestMap(installed), remote);
    if (!run.plan.ignored.empty()) {
        std::string first = run.plan.ignored.front().substr(0, 80);
        std::replace(first.begin(), first.end(), '\0', '?');
        engine::Log::Warning("update: " + std::to_string(run.plan.ignored.size()) +
                             " lines of the installed files.dat name no file inside the data "
                             "directory (the first: \"" +
                             first + "\"); they are left alone");
    }
    downTotal = static_cast<std::int64_t>(run.plan.downTotal);
    engine::Log::Info("update: " + run.local + " -> " + run.version + ", " +
                      std::to_string(run.plan.fetch.size()) + " files (" +
                      std::to_string(run.plan.downTotal) + " bytes) to fetch, " +
                      std::to_string(run.plan.remove.size()) + " to remove");
}

void GameManager::CheckUpdateSpace(UpdateRun& run) {
    // The staged copy and the files it replaces are both on the disk until the swap.
    const std::uint64_t needed = 2 * run.plan.downTotal + run.settings.spaceMargin;
    const std::optional<std::uint64_t> free = FreeSpaceAt(run.sandbox);
    if (free && *free < needed)
        throw UpdateStop{"too little space in " + run.sandbox.string() + ": " +
                             std::to_string(*free) + " bytes free, " + std::to_string(needed) +
                             " needed",
                         UpdateText::kNoSpace};
}

void GameManager::PrepareDownloads(UpdateRun& run) {
    const fs::path staging = StagingDirectory(run.sandbox);
    // A staging directory left by an interrupted download of another version is of no use.
    const fs::path stagedVersion = staging / "version.txt";
    std::string previous;
    try {
        previous = Trim(ReadWholeFile(stagedVersion));
    } catch (const ExtractError&) {
    }
    const bool same = !previous.empty() && SameVersion(previous, run.version);
    if (!same) DropStaging(run.sandbox);
    CreateDirectoriesOrThrow(staging);
    if (!same) WriteFileReplacing(stagedVersion, run.version);

    for (const UpdateEntry& entry : run.plan.fetch) {
        Download d;
        d.entry = entry;
        d.url = Join(run.base, entry.path);
        d.staged = (staging / entry.path).string();
        // Whole files staged by an earlier, interrupted run are not fetched again.
        d.done = Verified(d);
        if (d.done) engine::Log::Debug("update: fetched " + entry.path);
        run.downloads.push_back(std::move(d));
    }
    if (Orvex::ThreadManager* worker = ThreadManager()) {
        worker->SetTransferLimit(run.settings.parallelDownloads);
        ThreadManager::DownloadLimits limits;
        limits.connectTimeout = std::chrono::seconds(run.settings.connectTimeout);
        limits.totalTimeout = std::chrono::seconds(run.settings.downloadTimeout);
        limits.minSpeedBytes = static_cast<std::uint64_t>(run.settings.minSpeed);
        limits.minSpeedTime = std::chrono::seconds(run.settings.minSpeedTime);
        worker->SetDownloadLimits(limits);
    }
}

engine::FrameTask GameManager::DownloadVerified(UpdateRun& run) {
    // Indices into run.downloads: files to post (retries once their pause is over), files
    // pausing, and files posted (run.running); each frame looks at these alone.
    std::deque<std::size_t> ready;
    std::vector<std::size_t> waiting;
    std::vector<std::size_t>& running = run.running;
    for (std::size_t i = 0; i < run.downloads.size(); ++i)
        if (!run.downloads[i].done) ready.push_back(i);
    while (!ready.empty() || !waiting.empty() || !running.empty()) {
        const double now = engine::Time::time();
        std::erase_if(waiting, [&](std::size_t i) {
            if (run.downloads[i].notBefore > now) return false;
            ready.push_back(i);
            return true;
        });
        // All go to the worker at once; it keeps at most the setting's number in flight and
        // starts the next as one ends, so the frame rate does not set the pace.
        while (!ready.empty()) {
            Download& d = run.downloads[ready.front()];
            running.push_back(ready.front());
            ready.pop_front();
            CreateDirectoriesOrThrow(fs::path(d.staged).parent_path());
            ForgetDownload(d.staged);
            ++d.tries;
            // Bounded by the size the signed manifest gives: a longer body fails the try.
            BeginDownload(d.url, d.staged, d.entry.size);
        }
        co_await engine::NextFrame();
        for (std::size_t k = 0; k < running.size();) {
            Download& d = run.downloads[running[k]];
            const bool ok = IsDownOK(d.staged);
            if (!ok && !IsDownFailed(d.staged)) {
                ++k;
                continue;
            }
            const std::size_t index = running[k];
            running[k] = running.back();
            running.pop_back();
            if (!DownloadEnded(run, d, ok)) co_return;  // the others are cancelled by the caller
            if (!d.done) waiting.push_back(index);
        }
    }
}

engine::FrameTask GameManager::CommitStaged(UpdateRun& run) {
    // The staged manifest joins the swap, which writes it and the version last.
    WriteFileReplacing(StagingDirectory(run.sandbox) / "files.dat", run.manifest);
    UpdateJournal journal;
    journal.version = run.version;
    for (const Download& d : run.downloads) journal.put.push_back(d.entry.path);
    journal.remove = run.plan.remove;
    // The flush waits for the disk; frames go on meanwhile.
    auto flushed = std::make_shared<Flush>();
    FlushPool().Post([sandbox = run.sandbox, flushed] {
        FlushStaging(sandbox);
        flushed->done.store(true);
    });
    co_await engine::UntilDoneLater(*flushed);
    CommitUpdate(run.sandbox, journal);

    Send(NotiConst::UPDATE_MESSAGE, UpdateText::kDone);
    Send(NotiConst::UPDATE_SLIDER, 1.0f);
    downTotal = 0;
    // Bundles the update changed load with their new dependencies from now on.
    AssetBundleManager::Me().ReloadAssetBundleManifest();
    engine::Log::Info("update: version " + run.version + " installed");
}

engine::FrameTask GameManager::AbandonDownloads(UpdateRun& run) {
    if (run.downloads.empty()) co_return;  // this run wrote no partial file
    if (!run.running.empty()) {
        if (Orvex::ThreadManager* worker = ThreadManager()) worker->CancelDownloads();
        // Each cancelled transfer reports its end; only then are its partial files still.
        co_await engine::Until([this, &run] {
            for (std::size_t i : run.running) {
                const std::string& file = run.downloads[i].staged;
                if (!IsDownOK(file) && !IsDownFailed(file)) return false;
            }
            return true;
        });
    }
    RemovePartialDownloads(run.sandbox);
}

}  // namespace Orvex
