// orvex: the client runner. Builds the start scene and runs the frame loop.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "apps/orvex/ApiCommand.h"
#include "apps/orvex/NewCommand.h"
#include "apps/orvex/RunnerOptions.h"
#include "apps/orvex/RunnerScreen.h"
#include "apps/orvex/StartScene.h"
#include "apps/tools/AssetWatcher.h"
#include "apps/tools/ScriptWatcher.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/DeviceOutput.h"
#include "platform/audio/WavFileOutput.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "platform/lua/Profiler.h"
#include "platform/ui/UIRoot.h"
#include "src/core/AppConst.h"
#include "src/root/Services.h"
#include "src/util/Util.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_interrupted{false};

constexpr std::string_view kUiResolution = "ui_resolution";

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

struct Locations {
    std::string dataDir;
    std::string packageDir;  // empty without a package
};

// The data directory (made when missing) and the package directory, both absolute.
bool FindLocations(const runner::RunnerOptions& options, Locations& out, std::string& error) {
    std::error_code ec;
    out.dataDir = options.dataDir.value_or(DefaultDataDir());
    fs::create_directories(out.dataDir, ec);
    if (ec) {
        error = "Cannot create the data directory " + out.dataDir + ": " + ec.message();
        return false;
    }
    out.dataDir = fs::absolute(out.dataDir).lexically_normal().string();
    if (options.packageDir) {
        if (!fs::is_directory(*options.packageDir)) {
            error = "The package directory " + *options.packageDir + " does not exist";
            return false;
        }
        out.packageDir = fs::absolute(*options.packageDir).lexically_normal().string();
        while (out.packageDir.size() > 1 && out.packageDir.back() == '/') out.packageDir.pop_back();
    }
    return true;
}

// Settings supplied with the application: the package's settings file, overridable by the
// environment; without a package, the environment alone. Also the packaged version and the
// update mode they set. Throws on a bad file or value.
engine::AppSettings LoadAppSettings(const std::string& packageDir) {
    engine::AppSettings settings;
    if (!packageDir.empty() && fs::exists(fs::path(packageDir) / engine::AppSettings::kFileName))
        settings = engine::AppSettings::Load(packageDir);
    else
        settings = engine::AppSettings::Parse("", "environment");
    if (auto server = settings.Get(engine::AppSettings::kResourceServer))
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
    Orvex::AppConst::UpdateMode = settings.GetBoolOr("update_mode", false);
    return settings;
}

// The UI's virtual resolution: the setting "ui_resolution" ("1280x720"), else 1280x720.
// Throws std::runtime_error naming the setting when it does not read as two sizes.
std::pair<int, int> VirtualResolution(const engine::AppSettings& settings) {
    const std::string text = settings.GetOr(kUiResolution, "1280x720");
    int w = 0, h = 0;
    const std::size_t x = text.find('x');
    const auto parse = [](std::string_view s, int& v) {
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= 16 && v <= 16384;
    };
    if (x == std::string::npos || !parse(std::string_view(text).substr(0, x), w) ||
        !parse(std::string_view(text).substr(x + 1), h))
        throw std::runtime_error(
            "The setting \"ui_resolution\" must be WIDTHxHEIGHT (16 to "
            "16384 each), as in 1280x720");
    return {w, h};
}

// What the audio sources play through; none for the mixer's own silent output. Throws when
// the file or an explicitly asked device cannot open.
std::unique_ptr<audio::Output> OpenAudio(const runner::RunnerOptions& options) {
    switch (options.audio) {
        case runner::AudioMode::None:
            return nullptr;
        case runner::AudioMode::File: {
            auto file = std::make_unique<audio::WavFileOutput>(options.audioFile);
            engine::Log::Info("orvex: writing the sound to " + options.audioFile);
            return file;
        }
        case runner::AudioMode::Device:
        case runner::AudioMode::Auto:
            break;
    }
    try {
        auto device = std::make_unique<audio::DeviceOutput>();
        engine::Log::Info("orvex: playing the sound through the sound device (" + device->Driver() +
                          ")");
        return device;
    } catch (const audio::Error& e) {
        if (options.audio == runner::AudioMode::Device) throw;
        engine::Log::Info(std::string("orvex: no sound device; the sound goes nowhere (") +
                          e.what() + ")");
        return nullptr;
    }
}

// How long the runner naps after a frame that only waited and showed nothing new.
constexpr std::chrono::microseconds kWaitingNap{500};

// Runs frames until the game quits, a limit is reached, the window is closed or the process
// is interrupted; paced to the game's frame rate unless --fast. Returns the frames run.
long long RunFrames(engine::World& world, const runner::RunnerOptions& options,
                    runner::RunnerScreen& screen, bool& windowClosed) {
    engine::ApplicationState& app = world.GetApplication();
    const auto started = std::chrono::steady_clock::now();
    long long frames = 0;
    while (!app.quitRequested && !g_interrupted.load()) {
        if (options.frames && screen.TimelineFrame(frames) >= *options.frames) break;
        if (screen.InputFailed()) break;
        const auto frameStart = std::chrono::steady_clock::now();
        if (screen.BeforeFrame(world, frames + 1)) {
            windowClosed = true;
            break;
        }
        if (options.fast) world.GetManualClock().Advance(1.0 / 60.0);
        world.RunFrame();
        ++frames;
        // Asked for each frame anew: what only waits says so again next frame.
        const bool onlyWaiting = app.onlyWaiting;
        app.onlyWaiting = false;
        screen.AfterFrame(frames, onlyWaiting && !options.fast);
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
            int fps =
                app.targetFrameRate > 0 ? app.targetFrameRate : Orvex::AppConst::GameFrameRate;
            auto next = frameStart + std::chrono::microseconds(1000000 / fps);
            // A frame that only waited and showed nothing new is not paced: what it waits for
            // (a file, an answer) is seen a frame later instead of a paced frame later. A short
            // nap keeps the wait from spinning on the threads that do the work.
            if (onlyWaiting && screen.ShowedNothingNew())
                next = std::min(next, std::chrono::steady_clock::now() + kWaitingNap);
            std::this_thread::sleep_until(next);
        }
    }
    return frames;
}

int Run(const runner::RunnerOptions& options) {
    Locations where;
    std::string error;
    if (!FindLocations(options, where, error)) return StartupError(error);
    engine::AppSettings appSettings;
    std::pair<int, int> resolution;
    try {
        appSettings = LoadAppSettings(where.packageDir);
        resolution = VirtualResolution(appSettings);
    } catch (const std::exception& e) {
        return StartupError(e.what());
    }
    engine::Settings store;
    std::unique_ptr<audio::Output> audioOutput;
    std::unique_ptr<runner::RunnerScreen> screen;
    try {
        store.Open(fs::path(where.dataDir) / "settings.db");
        audioOutput = OpenAudio(options);
        screen =
            std::make_unique<runner::RunnerScreen>(options, resolution.first, resolution.second);
    } catch (const std::exception& e) {
        return StartupError(e.what());
    }
    if (options.profile) lua::Profiler::ProfileNewRuntimes(*options.profile);

    // The settings, the sound output (finished only after the world, and so the last source,
    // has gone), the component types and the hooks between the subsystems, current until the
    // world (and every OnDestroy) is gone.
    std::optional<Orvex::Services> services;
    try {
        services.emplace(Orvex::ServicesOptions{&appSettings, &store, std::move(audioOutput)});
    } catch (const std::exception& e) {
        return StartupError(e.what());
    }
    // The cipher key is read once, here: a missing or malformed key stops the start, naming the
    // setting, instead of failing after every script was copied. Without a package there is
    // nothing to extract and no version to record, so no key is needed.
    if (!where.packageDir.empty()) {
        try {
            Orvex::Util::CheckCipherKey();
        } catch (const std::exception& e) {
            return StartupError(e.what());
        }
    }
    // Declared before the world: the world's last OnDestroy calls (a manager counting out its
    // assets) still read the clock.
    engine::RealClock realClock;
    engine::World world;
    engine::ApplicationState& app = world.GetApplication();
    app.platform = options.platform;
    app.persistentDataPath = where.dataDir;
    app.streamingAssetsPath = where.packageDir;
    app.dataPath = where.packageDir;

    if (!options.fast) world.SetClock(&realClock);
    // Repeatable: what runs off the main thread is seen at the same frame in every run.
    world.SetAwaitBackgroundWork(options.fast);

    engine::Log::Info(
        "orvex: data directory " + where.dataDir +
        (where.packageDir.empty() ? std::string(", no package") : ", package " + where.packageDir));
    runner::BuildStartScene(options.omit);
    if (auto* root = engine::SceneObject::Find("UI Root")) {
        if (auto* ui = root->GetComponent<ui::UIRoot>()) {
            ui->virtualWidth = resolution.first;
            ui->virtualHeight = resolution.second;
        }
    }
    screen->AttachToScene();
    if (options.watch) {
        auto& watcher = engine::SceneObject::Create("ScriptWatcher");
        world.DontDestroyOnLoad(watcher);
        try {
            watcher.AddComponent<tools::ScriptWatcher>().Watch(*options.watch);
            // Templates, images and tables are repacked into the package the client reads.
            if (!where.packageDir.empty())
                watcher.AddComponent<tools::AssetWatcher>().Watch(*options.watch, where.packageDir);
        } catch (const std::exception& e) {
            return StartupError(e.what());
        }
    }

    bool windowClosed = false;
    const long long frames = RunFrames(world, options, *screen, windowClosed);
    if (windowClosed) engine::Log::Info("orvex: the window was closed");
    int status = app.quitRequested ? app.exitCode : 0;
    if (!screen->Finish(frames) && status == 0) status = 1;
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
        std::fputs(options->command == "new" ? runner::NewUsageText() : runner::UsageText(),
                   stdout);
        return 0;
    }
    if (options->command == "api") return runner::PrintApiReference(options->apiFormat);
    if (options->command == "new") return runner::WriteNewGame(options->newDir);
    auto sink = std::make_shared<engine::StderrLogSink>(/*stamped=*/true);
    engine::Log::AddSink(sink);
    engine::Log::SetMinLevel(options->logLevel);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    int status = Run(*options);
    engine::Log::RemoveSink(sink);
    return status;
}
