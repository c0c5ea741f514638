// The first-run extraction: the version check, then copying the manifest and every script it
// lists from the packaged assets directory into the writable data directory, the version last.

#include <cmath>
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
    if (recorded == AppConst::appVersion) return true;
    const std::optional<int> order = CompareVersions(recorded, AppConst::appVersion);
    return order && *order > 0 &&
           FirstVersionComponent(recorded) == FirstVersionComponent(AppConst::appVersion);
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

engine::FrameTask GameManager::OnExtractResource() {
    bool extracted = false;
    std::string failure;
    try {
        const std::string sandboxPath = Util::SandBoxPath();
        const std::string resPath = Util::AppContentPath();
        const bool android = IsAndroid();
        CreateDirectories(sandboxPath);

        const std::string source = resPath + "files.dat";
        std::string outfile = sandboxPath + "files.dat";
        const std::string origfile = sandboxPath + "original.dat";
        // On a desktop the two directories are one: the packaged manifest is its own copy and
        // must not be deleted.
        const bool manifestInPlace = !android && SameFile(source, outfile);
        if (!manifestInPlace) DeleteIfExists(outfile);
        DeleteIfExists(origfile);

        Send(NotiConst::UPDATE_MESSAGE, "游戏加载...");
        Send(NotiConst::UPDATE_SLIDER, 0.0f);

        std::string manifest;
        if (android) {
            auto request = Http().Get(FileUrl(source));
            co_await engine::Until([&request] { return request->IsDone(); });
            CheckRead(*request, source);
            manifest = request->BodyText();
            CreateDirectories(fs::path(outfile).parent_path());
            CreateDirectories(fs::path(origfile).parent_path());
            WriteFileReplacing(outfile, manifest);
        } else {
            manifest = ReadWholeFile(source);
            if (!manifestInPlace) WriteFileReplacing(outfile, manifest);
        }
        WriteFileReplacing(origfile, manifest);
        co_await engine::EndOfFrame();

        // Every line is checked before any script is written, so a bad manifest writes nothing.
        const std::vector<std::string> lines = ManifestLines(ReadWholeFile(outfile));
        std::vector<std::string> paths;
        paths.reserve(lines.size());
        int fileNum = 0;
        int totalNum = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            paths.push_back(ManifestPath(lines[i], static_cast<int>(i) + 1));
            if (IsScriptPath(paths.back())) ++totalNum;
        }

        for (const std::string& path : paths) {
            if (!IsScriptPath(path)) continue;
            const std::string file = resPath + path;
            outfile = sandboxPath + path;

            Send(NotiConst::UPDATE_MESSAGE, "游戏加载中，不会消耗额外流量...");
            ++fileNum;
            Send(NotiConst::UPDATE_SLIDER,
                 static_cast<float>(fileNum) / static_cast<float>(totalNum));
            CreateDirectories(fs::path(outfile).parent_path());

            if (android) {
                auto request = Http().Get(FileUrl(file));
                co_await engine::Until([&request] { return request->IsDone(); });
                CheckRead(*request, file);
                const std::vector<std::uint8_t>& body = request->Body();
                WriteFileReplacing(
                    outfile,
                    std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
            } else if (!SameFile(file, outfile)) {
                WriteFileReplacing(outfile, ReadWholeFile(file));
            } else if (!fs::is_regular_file(file)) {
                throw ExtractError("Cannot read " + file + ": no such file",
                                   ExtractError::kReadFailed);
            }
            if (fileNum % 60 == 0) co_await engine::EndOfFrame();
        }

        Send(NotiConst::UPDATE_MESSAGE, "正在校对游戏版本...");
        Send(NotiConst::UPDATE_SLIDER, 1.0f);
        co_await engine::EndOfFrame();

        try {
            Util::WriteFile(kVersionFile, AppConst::appVersion);
        } catch (const std::exception& e) {
            throw ExtractError(
                std::string("Cannot write ") + sandboxPath + kVersionFile + ": " + e.what(),
                ExtractError::kWriteFailed);
        }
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

}  // namespace Orvex
