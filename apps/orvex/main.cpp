// orvex: the client runner. Builds the start scene and runs the frame loop.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/orvex/ApiCommand.h"
#include "apps/orvex/LaunchScreen.h"
#include "apps/orvex/RunnerOptions.h"
#include "apps/orvex/StartScene.h"
#include "platform/audio/WavFileOutput.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "platform/lua/Profiler.h"
#include "src/core/AppConst.h"
#include "src/root/Services.h"
#include "src/script/ScriptWatcher.h"
#include "src/util/Util.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_interrupted{false};

void OnSignal(int) {
    g_interrupted.store(true);
}

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/orvex";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/orvex";
    return (fs::temp_directory_path() / "orvex").string();
}

int StartupError(const std::string& message) {
    engine::Log::Error(message);
    return 1;
}

std::string ComponentList(const engine::SceneObject& o) {
    std::string s;
    for (auto& c : o.Components()) {
        if (!s.empty()) s += ", ";
        s += c->TypeName();
    }
    return s;
}

int Run(const runner::RunnerOptions& options) {
    std::error_code ec;
    std::string dataDir = options.dataDir.value_or(DefaultDataDir());
    fs::create_directories(dataDir, ec);
    if (ec)
        return StartupError("Cannot create the data directory " + dataDir + ": " + ec.message());
    dataDir = fs::absolute(dataDir).lexically_normal().string();

    std::string packageDir;
    if (options.packageDir) {
        if (!fs::is_directory(*options.packageDir))
            return StartupError("The package directory " + *options.packageDir + " does not exist");
        packageDir = fs::absolute(*options.packageDir).lexically_normal().string();
        while (packageDir.size() > 1 && packageDir.back() == '/') packageDir.pop_back();
    }

    // Settings supplied with the application: the package's settings file, overridable by the
    // environment; without a package, the environment alone.
    engine::AppSettings appSettings;
    try {
        if (!packageDir.empty() &&
            fs::exists(fs::path(packageDir) / engine::AppSettings::kFileName))
            appSettings = engine::AppSettings::Load(packageDir);
        else
            appSettings = engine::AppSettings::Parse("", "environment");
    } catch (const std::exception& e) {
        return StartupError(e.what());
    }
    if (auto server = appSettings.Get(engine::AppSettings::kResourceServer))
        Orvex::AppConst::SetResourceServer(*server);
    else if (!packageDir.empty())
        engine::Log::Warning(
            "The setting \"resource_server\" is not set: AppConst.updateUrl and loginUrl stay "
            "empty");

    // The package's own version text, when it carries one, is the packaged resource version.
    if (!packageDir.empty()) {
        std::ifstream versionFile(fs::path(packageDir) / "version.txt", std::ios::binary);
        std::string packaged;
        if (versionFile && std::getline(versionFile, packaged)) {
            while (!packaged.empty() && (packaged.back() == '\r' || packaged.back() == ' '))
                packaged.pop_back();
            if (!packaged.empty()) Orvex::AppConst::m_packagedVersion = packaged;
        }
    }
    try {
        Orvex::AppConst::UpdateMode = appSettings.GetBoolOr("update_mode", false);
    } catch (const std::exception& e) {
        return StartupError(e.what());
    }

    engine::Settings store;
    try {
        store.Open(fs::path(dataDir) / "settings.db");
    } catch (const std::exception& e) {
        return StartupError(e.what());
    }
    // What the audio sources play; handed to the services below, which finish the file (its
    // header's lengths written) only after the world, and so the last source, has gone.
    std::unique_ptr<audio::Output> audioOutput;
    if (options.audioOut) {
        try {
            audioOutput = std::make_unique<audio::WavFileOutput>(*options.audioOut);
        } catch (const std::exception& e) {
            return StartupError(e.what());
        }
        engine::Log::Info("orvex: writing the sound to " + *options.audioOut);
    }
    if (options.profile) lua::Profiler::ProfileNewRuntimes(*options.profile);

    // The settings, the sound output, the component types and the hooks between the
    // subsystems, current until the world (and every OnDestroy) is gone.
    Orvex::Services services({&appSettings, &store, std::move(audioOutput)});
    engine::World world;
    engine::ApplicationState& app = world.GetApplication();
    app.platform = options.platform;
    app.persistentDataPath = dataDir;
    app.streamingAssetsPath = packageDir;
    app.dataPath = packageDir;

    engine::RealClock realClock;
    if (!options.fast) world.SetClock(&realClock);

    engine::Log::Info(
        "orvex: data directory " + dataDir +
        (packageDir.empty() ? std::string(", no package") : ", package " + packageDir));
    runner::BuildStartScene(options.omit);
    if (options.watch) {
        auto& watcher = engine::SceneObject::Create("ScriptWatcher");
        world.DontDestroyOnLoad(watcher);
        try {
            watcher.AddComponent<Orvex::ScriptWatcher>().Watch(*options.watch);
        } catch (const std::exception& e) {
            return StartupError(e.what());
        }
    }

    runner::LaunchScreen launchScreen(::isatty(STDERR_FILENO) == 1);
    const auto started = std::chrono::steady_clock::now();
    long long frames = 0;
    while (!app.quitRequested && !g_interrupted.load()) {
        if (options.frames && frames >= *options.frames) break;
        const auto frameStart = std::chrono::steady_clock::now();
        if (options.fast) world.GetManualClock().Advance(1.0 / 60.0);
        world.RunFrame();
        launchScreen.Update();
        ++frames;
        if (frames == 1 && !app.quitRequested) {
            if (auto* host = engine::SceneObject::Find("GameManager"))
                engine::Log::Info("orvex: started; \"GameManager\" holds " + ComponentList(*host));
        }
        if (options.seconds) {
            double elapsed =
                options.fast
                    ? world.RealtimeSinceStartup()
                    : std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                          .count();
            if (elapsed + 1e-9 >= *options.seconds) break;
        }
        if (!options.fast) {
            int fps = app.targetFrameRate > 0 ? app.targetFrameRate : 60;
            std::this_thread::sleep_until(frameStart + std::chrono::microseconds(1000000 / fps));
        }
    }
    const int status = app.quitRequested ? app.exitCode : 0;
    engine::Log::Info("orvex: stopped after " + std::to_string(frames) + " frames" +
                      (g_interrupted.load() ? std::string(" (interrupted)") : std::string()));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = runner::ParseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "orvex: %s\nTry 'orvex --help'.\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(runner::UsageText(), stdout);
        return 0;
    }
    if (options->command == "api") return runner::PrintApiReference();
    auto sink = std::make_shared<engine::StderrLogSink>();
    engine::Log::AddSink(sink);
    engine::Log::SetMinLevel(options->logLevel);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    int status = Run(*options);
    engine::Log::RemoveSink(sink);
    return status;
}
