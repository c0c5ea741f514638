// The first-run extraction: the version check, then copying the manifest and every script it
// lists from the packaged assets directory into the writable data directory, the version last.

#include <cmath>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/Log.h"
#include "platform/http/Client.h"
#include "src/core/AppConst.h"
#include "src/core/AppFacade.h"
#include "src/core/NotiConst.h"
#include "src/launch/GameManager.h"
#include "src/launch/LaunchFiles.h"
#include "src/launch/UpdateManifest.h"
#include "src/launch/UpdateSettings.h"
#include "src/launch/UpdateStaging.h"
#include "src/launch/UpdateVersion.h"
#include "src/util/Util.h"

namespace fs = std::filesystem;

namespace Orvex {

namespace {

constexpr const char* kVersionFile = "version.dat";

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

void Send(const char* name, Value body) {
    AppFacade::Instance().SendMessageCommand(name, std::move(body));
}

bool IsAndroid() {
    return engine::Application::platform() == engine::Platform::Android;
}

void DeleteIfExists(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec)
        throw ExtractError("Cannot delete " + file.string() + ": " + ec.message(),
                           ExtractError::kWriteFailed);
}

void CreateDirectories(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw ExtractError("Cannot create " + dir.string() + ": " + ec.message(),
                           ExtractError::kWriteFailed);
}

void CheckRead(const http::Request& request, const std::string& source) {
    if (request.IsNetworkError())
        throw ExtractError("Cannot read " + source + ": " + request.ErrorText(),
                           ExtractError::kReadFailed);
    if (request.IsHttpError())
        throw ExtractError(
            "Cannot read " + source + ": HTTP status " + std::to_string(request.StatusCode()),
            ExtractError::kReadFailed);
}

}  // namespace

bool GameManager::RecoverInterruptedUpdate() {
    try {
        RecoverUpdate(Util::SandBoxPath());
        return true;
    } catch (const ExtractError& e) {
        // The journal stays: the next start tries again; nothing may run on a half swap.
        engine::Log::Error(std::string("The interrupted update cannot be finished: ") + e.what());
        Send(NotiConst::UPDATE_MESSAGE, e.ScreenText());
        return false;
    }
}

namespace {

// Whether the recorded version is the one to run: the packaged one, or an update of it (newer,
// with the same first component). A packaged version newer than the recorded one is a new app
// release, which the recorded resources must not shadow.
bool IsCurrentVersion(const std::string& recorded) {
    // By value: "1.0.2.0" recorded by an update is the packaged "1.0.2".
    if (SameVersion(recorded, AppConst::appVersion)) return true;
    const std::optional<int> order = CompareVersions(recorded, AppConst::appVersion);
    return order && *order > 0 && SameApp(recorded, AppConst::appVersion);
}

// Deletes what an update installed (every file the installed manifest lists) before a new app
// release is extracted, so that no updated script or bundle outlives the release. Only where
// the data directory is not the package itself.
void DropUpdatedFiles(const std::string& sandbox, const std::string& recorded) {
    if (SameFile(sandbox, Util::AppContentPath())) return;
    std::string installed;
    try {
        installed = ReadWholeFile(fs::path(sandbox) / "files.dat");
    } catch (const ExtractError&) {
        return;
    }
    engine::Log::Info("The resources of version " + recorded + " give way to the packaged " +
                      AppConst::appVersion);
    std::error_code ec;
    for (const auto& [path, line] : ReadManifestMap(installed)) {
        if (IsReservedUpdatePath(path)) continue;
        try {
            ManifestPath("|" + path, 0);
        } catch (const ExtractError&) {
            continue;
        }
        fs::remove(fs::path(sandbox) / path, ec);
    }
    fs::remove_all(StagingDirectory(sandbox), ec);
}

}  // namespace

void GameManager::CheckExtractResource() {
    // An update killed during its swap is finished before anything reads a resource.
    if (!RecoverInterruptedUpdate()) return;
    const std::string sandbox = Util::SandBoxPath();
    std::error_code ec;
    if (fs::is_directory(sandbox, ec) && fs::is_directory(sandbox + "lua/", ec) &&
        fs::exists(sandbox + "files.dat", ec) && fs::exists(sandbox + kVersionFile, ec)) {
        std::string version;
        try {
            version = Trim(Util::ReadFile(kVersionFile));
        } catch (const std::exception& e) {
            // A torn or foreign file must not stop the client for good: extract again.
            engine::Log::Warning(std::string("\"version.dat\" cannot be read (") + e.what() +
                                 "): the resources are extracted again");
        }
        if (IsCurrentVersion(version)) {
            StartTask(OnUpdateResource());
            return;
        }
        // Dropped before the version, so that a start interrupted here drops them again.
        if (!version.empty()) DropUpdatedFiles(sandbox, version);
        Util::DeleteFile(kVersionFile);
    }
    StartTask(OnExtractResource());
}

// What the extraction task keeps across its waits.
struct ExtractRun {
    std::string sandboxPath;
    std::string resPath;
    bool android = false;
    std::string manifest;
    std::vector<std::string> paths;  // field 1 of every manifest line, in file order
    int totalNum = 0;
    int fileNum = 0;
};

engine::FrameTask GameManager::OnExtractResource() {
    bool extracted = false;
    std::string failure;
    try {
        ExtractRun run;
        run.sandboxPath = Util::SandBoxPath();
        run.resPath = Util::AppContentPath();
        run.android = IsAndroid();
        co_await CopyManifest(run);
        for (const std::string& path : run.paths)
            if (IsScriptPath(path)) ++run.totalNum;
        if (run.android)
            co_await ExtractScriptsAndroid(run);
        else
            co_await ExtractScriptsLocal(run);

        Send(NotiConst::UPDATE_MESSAGE, "正在校对游戏版本...");
        Send(NotiConst::UPDATE_SLIDER, 1.0f);
        co_await engine::EndOfFrame();
        try {
            Util::WriteFile(kVersionFile, AppConst::appVersion);
        } catch (const std::exception& e) {
            throw ExtractError(
                std::string("Cannot write ") + run.sandboxPath + kVersionFile + ": " + e.what(),
                ExtractError::kWriteFailed);
        }
        engine::Application::OnlyWaitingThisFrame();
        co_await engine::EndOfFrame();
        extracted = true;
    } catch (const ExtractError& e) {
        engine::Log::Error(std::string("The extraction failed: ") + e.what());
        failure = e.ScreenText();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("The extraction failed: ") + e.what());
        failure = ExtractError::kReadFailed;
    }
    if (!extracted) {
        // The start-up stops here; without "version.dat" the next start extracts again.
        Send(NotiConst::UPDATE_MESSAGE, failure);
        co_return;
    }
    StartTask(OnUpdateResource());
}

engine::FrameTask GameManager::CopyManifest(ExtractRun& run) {
    CreateDirectories(run.sandboxPath);
    const std::string source = run.resPath + "files.dat";
    const std::string outfile = run.sandboxPath + "files.dat";
    const std::string origfile = run.sandboxPath + "original.dat";
    // On a desktop the two directories are one: the packaged manifest is its own copy and
    // must not be deleted.
    const bool manifestInPlace = !run.android && SameFile(source, outfile);
    if (!manifestInPlace) DeleteIfExists(outfile);
    DeleteIfExists(origfile);

    Send(NotiConst::UPDATE_MESSAGE, "游戏加载...");
    Send(NotiConst::UPDATE_SLIDER, 0.0f);

    if (run.android) {
        auto request = Http().Get(FileUrl(source));
        co_await engine::UntilDoneLater(*request);
        CheckRead(*request, source);
        run.manifest = request->BodyText();
    } else {
        run.manifest = ReadWholeFile(source);
    }
    // Every line is checked before anything is written, so a damaged manifest writes nothing;
    // an empty one is damaged too (it would record a version with no scripts to run).
    const std::vector<std::string> lines = ManifestLines(run.manifest);
    if (lines.empty()) throw ExtractError("files.dat is empty", ExtractError::kBadManifest);
    run.paths.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        run.paths.push_back(ManifestPath(lines[i], static_cast<int>(i) + 1));

    if (run.android) {
        CreateDirectories(fs::path(outfile).parent_path());
        CreateDirectories(fs::path(origfile).parent_path());
    }
    if (!manifestInPlace) WriteFileReplacing(outfile, run.manifest);
    WriteFileReplacing(origfile, run.manifest);
    engine::Application::OnlyWaitingThisFrame();
    co_await engine::EndOfFrame();
}

// One script's messages, in manifest order whatever the order its read completed in.
static void ExtractProgress(ExtractRun& run) {
    Send(NotiConst::UPDATE_MESSAGE, "游戏加载中，不会消耗额外流量...");
    ++run.fileNum;
    Send(NotiConst::UPDATE_SLIDER,
         static_cast<float>(run.fileNum) / static_cast<float>(run.totalNum));
}

engine::FrameTask GameManager::ExtractScriptsLocal(ExtractRun& run) {
    for (const std::string& path : run.paths) {
        if (!IsScriptPath(path)) continue;
        const std::string file = run.resPath + path;
        const std::string outfile = run.sandboxPath + path;
        ExtractProgress(run);
        CreateDirectories(fs::path(outfile).parent_path());
        if (!SameFile(file, outfile)) {
            WriteFileReplacing(outfile, ReadWholeFile(file));
        } else if (!fs::is_regular_file(file)) {
            throw ExtractError("Cannot read " + file + ": no such file", ExtractError::kReadFailed);
        }
        if (run.fileNum % 60 == 0) co_await engine::EndOfFrame();
    }
}

// On Android each script is one request through the HTTP layer. Several are in flight at once
// (the setting "extract_parallel_reads"), and every read that has completed by the time the
// task runs is written in the same frame, so the frame rate does not set the pace; the reads
// are taken in manifest order, so the messages come in the order of the manifest.
engine::FrameTask GameManager::ExtractScriptsAndroid(ExtractRun& run) {
    struct Read {
        std::string source;
        std::string outfile;
        std::shared_ptr<http::Request> request;
    };
    const std::size_t limit = static_cast<std::size_t>(UpdateSettings::Read().parallelReads);
    std::deque<Read> window;
    std::size_t next = 0;
    auto issue = [&] {
        while (window.size() < limit && next < run.paths.size()) {
            const std::string& path = run.paths[next++];
            if (!IsScriptPath(path)) continue;
            Read read{run.resPath + path, run.sandboxPath + path, nullptr};
            CreateDirectories(fs::path(read.outfile).parent_path());
            read.request = Http().Get(FileUrl(read.source));
            window.push_back(std::move(read));
        }
    };
    issue();
    while (!window.empty()) {
        co_await engine::UntilDoneLater(*window.front().request);
        // Only reads issued before this frame: whether one issued just now is done already must
        // not decide the frame it is written in.
        std::size_t earlier = window.size();
        while (earlier > 0 && window.front().request->IsDone()) {
            --earlier;
            Read read = std::move(window.front());
            window.pop_front();
            ExtractProgress(run);
            CheckRead(*read.request, read.source);
            const std::vector<std::uint8_t>& body = read.request->Body();
            // Torn by a crash at worst, which the version file, written last, makes harmless:
            // the next start extracts again.
            WriteFileFresh(
                read.outfile,
                std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
            issue();  // the next reads run while this frame writes
        }
    }
}

}  // namespace Orvex
