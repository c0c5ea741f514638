// The same scenes drawn by Orvex and by a Lua game framework on SDL2 (Debian's `love`, when it
// is installed; its side is bench/peer/main.lua), each in a 1280x720 window of one Xvfb that this
// program starts, vsync off, on the cores the caller pinned it to (`make bench-peer` uses two):
//   - 2,000 moving sprites and 200 labels, half of them CJK;
//   - 200 moving sprites and 200 labels;
//   - 10,000 position changes a frame from the script, over 1,000 sprites.
// Every sprite is moved from the script once a frame, in both programs. For each scene it prints
// frames a second, main-thread CPU per frame and the time from the start of the process to its
// first shown frame, for each side, and the ratios Orvex : peer (medians of paired runs, with
// their ranges). Without the peer only the Orvex side's figures are printed.
//
// Two goals are measured within Orvex alone, as paired ratios in this process:
//   - 20,000 static sprites: the toolkit's frame (its draw and the renderer) against a plain
//     loop submitting the same quads to the same renderer;
//   - UIUtil.SetLocalPos on a transform from a script loop, against the peer's
//     Transform:setTransformation in the same loop (this one across the two programs).
//
// --smoke draws a few frames off-screen with small scenes and no peer (the test suite's run).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/display/types/DrawList.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/Texture.h"
#include "platform/lua/Ref.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/UIRoot.h"
#include "src/core/AppFacade.h"
#include "src/core/ManagerName.h"
#include "src/root/Services.h"
#include "src/script/LuaManager.h"

namespace {

namespace fs = std::filesystem;

struct Scene {
    const char* name;
    int sprites;
    int labels;
    int changes;  // position changes a frame from the script
};

constexpr Scene kScenes[] = {
    {"2,000 moving sprites + 200 labels (half CJK)", 2000, 200, 2000},
    {"200 moving sprites + 200 labels", 200, 200, 200},
    {"10,000 position changes a frame from the script", 1000, 0, 10000},
};
constexpr int kStaticSprites = 20000;
constexpr int kCallsPerRun = 1000000;

struct Options {
    int frames = 300;
    int warmFrames = 30;
    int runs = 5;
    bool smoke = false;
    bool peer = true;
    int firstFrameScene = -1;  // the child run that only times its first shown frame
};

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The Orvex side's script: moves the sprites as the peer's main.lua does.
constexpr const char* kScript = R"(
local SetLocalPos = Orvex.UIUtil.SetLocalPos
local sin, cos = math.sin, math.cos
local list, bx, by = {}, {}, {}
B = {}
function B.Collect()
    list, bx, by = {}, {}, {}
    local root = Engine.SceneObject.Find("Sprites"):GetTransform()
    for i = 0, root:ChildCount() - 1 do
        local t = root:GetChild(i)
        local p = t:LocalPosition()
        list[i + 1], bx[i + 1], by[i + 1] = t, p.x, p.y
    end
end
function B.Move(t, changes)
    local n = #list
    for k = 1, changes do
        local i = (k - 1) % n + 1
        SetLocalPos(list[i], bx[i] + 40 * sin(t + i + k), by[i] - 40 * cos(t + i), 0)
    end
end
function B.Calls(n)
    local t = list[1]
    for i = 1, n do SetLocalPos(t, i, 2, 0) end
end
function Main() end
)";

// Where sprite or label `i` of `count` sits on the screen (top left origin, y down), as in the
// peer's main.lua: a grid filling the window.
std::pair<float, float> GridPoint(int i, int count) {
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(count * 16.0 / 9.0))));
    const int rows = (count + columns - 1) / columns;
    const float cw = 1200.0f / static_cast<float>(columns);
    const float ch = 640.0f / static_cast<float>(std::max(rows, 1));
    return {40 + cw * static_cast<float>(i % columns), 40 + ch * static_cast<float>(i / columns)};
}

std::string LabelText(int i) {
    return i % 2 ? "分数 一二三四五 " + std::to_string(i) : "Score " + std::to_string(10000 + i);
}

class Host {
public:
    explicit Host(bool offscreen) {
        dir = fs::temp_directory_path() / ("orvex-bench-peer-" + std::to_string(::getpid()));
        fs::create_directories(dir / "lua");
        std::ofstream(dir / "lua" / "Main.lua") << kScript;
        world.GetApplication().streamingAssetsPath = dir.string();
        world.GetApplication().persistentDataPath = dir.string();
        Facade::ResetRegistryForTesting();
        engine::SceneObject::Create("GameManager");
        AppFacade::Instance().AddManager<Orvex::LuaManager>(Orvex::ManagerName::Lua);
        lua = AppFacade::Instance().GetManager<Orvex::LuaManager>(Orvex::ManagerName::Lua);
        lua->InitLua();
        lua->InitStart();
        display::DisplayConfig config;
        config.mode = offscreen ? display::Mode::Offscreen : display::Mode::Window;
        config.title = "Orvex peer bench";
        screen = std::make_unique<display::Display>(config);
        ui::SetTextMetrics(&screen->Metrics());
        auto& rootObject = engine::SceneObject::Create("UI Root");
        root = &rootObject.AddComponent<ui::UIRoot>();
        auto pageTexture = std::make_shared<engine::Texture>(
            "Common", 64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 255));
        std::map<std::string, engine::AtlasSprite> sprites;
        sprites.emplace("a", engine::AtlasSprite{"a", 0, 0, 16, 16});
        sprites.emplace("b", engine::AtlasSprite{"b", 16, 0, 16, 16});
        atlas = std::make_shared<engine::Atlas>("Common", pageTexture, std::move(sprites));
        page = atlas->Page();
    }
    ~Host() {
        ui::SetTextMetrics(nullptr);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // The scene's objects below the root: "Sprites" (a panel with the sprites) and "Labels".
    void Build(int spriteCount, int labelCount) {
        Clear();
        auto& spritesObject = Child(root->GetSceneObject(), "Sprites", 0, 0);
        spritesObject.AddComponent<ui::Panel>();
        for (int i = 0; i < spriteCount; ++i) {
            const auto [x, y] = GridPoint(i, spriteCount);
            auto& sprite =
                Child(spritesObject, "sprite", x - 640, 360 - y).AddComponent<ui::Sprite>();
            sprite.SetAtlas(atlas);
            sprite.SetSpriteName(i % 2 ? "a" : "b");
            sprite.SetDimensions(32, 32);
            sprite.SetPivot(ui::Pivot::TopLeft);
        }
        auto& labelsObject = Child(root->GetSceneObject(), "Labels", 0, 0);
        labelsObject.AddComponent<ui::Panel>().SetDepth(1);
        for (int i = 0; i < labelCount; ++i) {
            const auto [x, y] = GridPoint(i, labelCount);
            auto& label = Child(labelsObject, "label", x - 640, 360 - y).AddComponent<ui::Label>();
            label.SetOverflow(ui::Overflow::ResizeFreely);
            label.SetPivot(ui::Pivot::TopLeft);
            label.SetFontSize(20);
            label.SetText(LabelText(i));
            label.SetColor({1, 1, 0.4f, 1});
        }
        lua->CallFunction("B.Collect", {});
    }

    void Clear() {
        for (const char* name : {"Sprites", "Labels"})
            if (auto* o = engine::SceneObject::Find(name)) world.DestroyImmediate(*o);
    }

    // One frame as the runner runs it: the script, the world's frame, the UI's draw, the show.
    void Frame(int frame, int changes) {
        if (changes > 0) {
            const lua::Value args[] = {lua::Value(frame / 60.0), lua::Value(changes)};
            lua->CallFunctionInto("B.Move", args, results);
        }
        world.GetManualClock().Advance(1.0 / 60.0);
        world.RunFrame();
        ui::Draw(*root, list);
        screen->ShowFrame(list);
    }

    // The toolkit's frame without the world and the script.
    void ToolkitFrame() {
        ui::Draw(*root, list);
        screen->ShowFrame(list);
    }

    // The same quads as `count` static sprites of Build, straight into a draw list.
    void PlainFrame(int count) {
        list.Clear();
        for (int i = 0; i < count; ++i) {
            const auto [x, y] = GridPoint(i, count);
            list.TexturedQuad({x, y, 32, 32}, page, {i % 2 ? 0.0f : 16.0f, 0, 16, 16},
                              {1, 1, 1, 1});
        }
        screen->ShowFrame(list);
    }

    Orvex::LuaManager* lua = nullptr;
    display::DrawList list;

private:
    engine::SceneObject& Child(engine::SceneObject& parent, const char* name, float x, float y) {
        auto& o = engine::SceneObject::Create(name);
        o.GetTransform().SetParent(&parent.GetTransform(), false);
        o.GetTransform().SetLocalPosition({x, y, 0});
        return o;
    }

    fs::path dir;
    Orvex::Services services;
    engine::World world;
    std::unique_ptr<display::Display> screen;
    ui::UIRoot* root = nullptr;
    std::shared_ptr<engine::Atlas> atlas;
    std::shared_ptr<const engine::Texture> page;
    std::vector<lua::Value> results;
};

struct Figures {
    double msPerFrame = 0;     // wall clock
    double cpuMsPerFrame = 0;  // main thread
    double firstFrameMs = 0;   // process start to the first shown frame
};

Figures RunOrvex(Host& host, const Scene& scene, const Options& o) {
    host.Build(scene.sprites, scene.labels);
    for (int f = 0; f < o.warmFrames; ++f) host.Frame(f, scene.changes);
    const double wall0 = WallSeconds(), cpu0 = ThreadCpuSeconds();
    for (int f = 0; f < o.frames; ++f) host.Frame(o.warmFrames + f, scene.changes);
    Figures r;
    r.msPerFrame = (WallSeconds() - wall0) * 1e3 / o.frames;
    r.cpuMsPerFrame = (ThreadCpuSeconds() - cpu0) * 1e3 / o.frames;
    return r;
}

// Runs `command` through the shell and returns its standard output's lines, with the time from
// the start to the first line that begins with "FIRST".
std::optional<std::pair<std::vector<std::string>, double>> RunChild(const std::string& command) {
    const double start = WallSeconds();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::vector<std::string> lines;
    double first = 0;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.rfind("FIRST", 0) == 0 && first == 0) first = (WallSeconds() - start) * 1e3;
        lines.push_back(std::move(line));
    }
    if (::pclose(pipe) != 0) return std::nullopt;
    return std::pair{std::move(lines), first};
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The peer's run of one scene ("calls" for the call loop): its RESULT line's figures.
std::optional<std::vector<double>> RunPeer(const std::string& what, const Scene& scene,
                                           const Options& o, double* firstFrameMs) {
    std::ostringstream command;
    command << "SDL_AUDIODRIVER=dummy timeout -s KILL 300 love " << Quote(ORVEX_PEER_DIR) << " "
            << what << " " << scene.sprites << " " << scene.labels << " " << scene.changes << " "
            << o.frames << " " << o.warmFrames << " " << kCallsPerRun << " 2>/dev/null";
    auto run = RunChild(command.str());
    if (!run) return std::nullopt;
    for (const std::string& line : run->first) {
        if (line.rfind("RESULT ", 0) != 0) continue;
        std::istringstream in(line.substr(7));
        std::vector<double> values;
        for (double v; in >> v;) values.push_back(v);
        if (firstFrameMs) *firstFrameMs = run->second;
        return values;
    }
    return std::nullopt;
}

// This program again, timing only its start to the first shown frame of scene `index`.
std::optional<double> OrvexFirstFrame(const char* self, int index) {
    auto run = RunChild(Quote(self) + " --first-frame " + std::to_string(index) + " 2>/dev/null");
    if (!run || run->second == 0) return std::nullopt;
    return run->second;
}

bool PeerInstalled() {
    return std::system("command -v love >/dev/null 2>&1") == 0;
}

// An X server of our own, on a display number it picks; stopped by the destructor.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) m_display = ":" + number;
    }
    ~Xvfb() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string Range(const std::vector<double>& v) {
    if (v.empty()) return "-";
    char text[96];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", Median(v),
                  *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    return text;
}

// The toolkit's frame of 20,000 static sprites against the plain loop, paired and alternated.
std::vector<double> StaticSprites(Host& host, const Options& o, std::vector<double>& drawOnly) {
    const int count = o.smoke ? 200 : kStaticSprites;
    host.Build(count, 0);
    for (int f = 0; f < 5; ++f) host.ToolkitFrame(), host.PlainFrame(count);
    std::vector<double> ratios;
    const int pairs = o.smoke ? 3 : std::max(30, o.frames / 4);
    for (int p = 0; p < pairs; ++p) {
        double toolkit = 0, plain = 0;
        for (int side = 0; side < 2; ++side) {
            const bool toolkitSide = (side == 0) == (p % 2 == 0);
            const double t0 = ThreadCpuSeconds();
            if (toolkitSide)
                host.ToolkitFrame();
            else
                host.PlainFrame(count);
            (toolkitSide ? toolkit : plain) = ThreadCpuSeconds() - t0;
        }
        ratios.push_back(toolkit / plain);
    }
    // The draw alone, without the renderer: what the toolkit adds before any pixel is drawn.
    for (int p = 0; p < pairs; ++p) {
        const double t0 = ThreadCpuSeconds();
        ui::Draw(*ui::UIRoot::First(), host.list);
        const double toolkit = ThreadCpuSeconds() - t0;
        const double t1 = ThreadCpuSeconds();
        host.list.Clear();
        for (int i = 0; i < count; ++i) {
            const auto [x, y] = GridPoint(i, count);
            host.list.TexturedQuad({x, y, 32, 32}, nullptr, {i % 2 ? 0.0f : 16.0f, 0, 16, 16},
                                   {1, 1, 1, 1});
        }
        drawOnly.push_back(toolkit / (ThreadCpuSeconds() - t1));
    }
    return ratios;
}

double OrvexCallNs(Host& host) {
    host.Build(1, 0);
    const lua::Value args[] = {lua::Value(kCallsPerRun)};
    std::vector<lua::Value> results;
    host.lua->CallFunctionInto("B.Calls", args, results);
    const double t0 = ThreadCpuSeconds();
    host.lua->CallFunctionInto("B.Calls", args, results);
    return (ThreadCpuSeconds() - t0) * 1e9 / kCallsPerRun;
}

int FirstFrameChild(int index) {
    // Everything a game's start would do before its first frame: the runtime, the window, the
    // scene and the script that moves it.
    Host host(false);
    const Scene& scene = kScenes[index];
    host.Build(scene.sprites, scene.labels);
    host.Frame(0, scene.changes);
    std::printf("FIRST\n");
    std::fflush(stdout);
    return 0;
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&] {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "bench_peer: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return std::atoi(argv[++i]);
        };
        if (a == "--frames") {
            o.frames = std::max(1, next());
        } else if (a == "--runs") {
            o.runs = std::max(1, next());
        } else if (a == "--no-peer") {
            o.peer = false;
        } else if (a == "--smoke") {
            o.smoke = true;
            o.peer = false;
            o.frames = 3;
            o.warmFrames = 1;
            o.runs = 1;
        } else if (a == "--first-frame") {
            o.firstFrameScene = std::clamp(next(), 0, 2);
        } else {
            std::printf(
                "usage: bench_peer [--frames N] [--runs R] [--no-peer] [--smoke]\n"
                "  Draws the peer comparison's scenes in a window of an Xvfb of its own (DISPLAY\n"
                "  is not used) and, when `love` is installed, the same scenes in it; prints\n"
                "  frames a second, main-thread CPU per frame, the first shown frame and the\n"
                "  ratios (medians of R paired runs of N frames, with their ranges). --smoke "
                "draws\n"
                "  a few frames of small scenes off-screen, without the peer.\n");
            std::exit(a == "--help" ? 0 : 2);
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    if (o.firstFrameScene >= 0) return FirstFrameChild(o.firstFrameScene);

    std::optional<Xvfb> server;
    if (!o.smoke) {
        server.emplace();
        if (server->Display().empty()) {
            std::fprintf(stderr, "bench_peer: Xvfb did not start\n");
            return 1;
        }
        ::setenv("DISPLAY", server->Display().c_str(), 1);
    }
    const bool peer = o.peer && !o.smoke && PeerInstalled();
    if (o.peer && !o.smoke && !peer)
        std::printf(
            "the peer (Debian's love) is not installed: `make bench-peer` installs it; "
            "Orvex's side only\n");

    Host host(o.smoke);
    bool ok = true;
    for (std::size_t s = 0; s < std::size(kScenes); ++s) {
        Scene scene = kScenes[s];
        if (o.smoke)
            scene = {scene.name, scene.sprites / 20, scene.labels / 20, scene.changes / 20};
        std::vector<double> orvexFps, orvexCpu, peerFps, peerCpu, cpuRatio, fpsRatio;
        std::vector<double> orvexFirst, peerFirst, firstRatio;
        for (int run = 0; run < o.runs; ++run) {
            const Figures ours = RunOrvex(host, scene, o);
            orvexFps.push_back(1e3 / ours.msPerFrame);
            orvexCpu.push_back(ours.cpuMsPerFrame);
            std::optional<double> ourFirst;
            if (!o.smoke) ourFirst = OrvexFirstFrame(argv[0], static_cast<int>(s));
            if (ourFirst) orvexFirst.push_back(*ourFirst);
            if (!peer) continue;
            double theirFirst = 0;
            auto theirs = RunPeer("scene", scene, o, &theirFirst);
            if (!theirs || theirs->size() < 2) {
                std::printf("the peer failed on \"%s\"\n", scene.name);
                ok = false;
                break;
            }
            peerFps.push_back(1e3 / (*theirs)[0]);
            peerCpu.push_back((*theirs)[1]);
            fpsRatio.push_back(orvexFps.back() / peerFps.back());
            cpuRatio.push_back(orvexCpu.back() / peerCpu.back());
            peerFirst.push_back(theirFirst);
            if (ourFirst && theirFirst > 0) firstRatio.push_back(*ourFirst / theirFirst);
        }
        std::printf("%s\n", scene.name);
        std::printf("  frames/s             Orvex %s", Range(orvexFps).c_str());
        if (peer)
            std::printf("   peer %s   Orvex:peer %s", Range(peerFps).c_str(),
                        Range(fpsRatio).c_str());
        std::printf("\n  main-thread ms/frame Orvex %s", Range(orvexCpu).c_str());
        if (peer)
            std::printf("   peer %s   Orvex:peer %s (goal <= 1.0)", Range(peerCpu).c_str(),
                        Range(cpuRatio).c_str());
        if (!o.smoke) {
            std::printf("\n  first shown frame ms Orvex %s", Range(orvexFirst).c_str());
            if (peer)
                std::printf("   peer %s   Orvex:peer %s (goal <= 1.0)", Range(peerFirst).c_str(),
                            Range(firstRatio).c_str());
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    std::vector<double> drawOnly;
    const std::vector<double> staticRatios = StaticSprites(host, o, drawOnly);
    std::printf("%d static sprites, no labels\n", o.smoke ? 200 : kStaticSprites);
    std::printf("  toolkit frame : plain loop to the renderer %s (goal <= 3.0)\n",
                Range(staticRatios).c_str());
    std::printf("  toolkit draw alone : plain loop filling the draw list %s\n",
                Range(drawOnly).c_str());

    std::vector<double> ours, theirs, callRatio;
    for (int run = 0; run < o.runs; ++run) {
        ours.push_back(OrvexCallNs(host));
        if (!peer) continue;
        auto peerCalls = RunPeer("calls", kScenes[0], o, nullptr);
        if (!peerCalls || peerCalls->empty()) {
            std::printf("the peer failed on the call loop\n");
            ok = false;
            break;
        }
        theirs.push_back((*peerCalls)[0]);
        callRatio.push_back(ours.back() / theirs.back());
    }
    std::printf("a script's call loop, ns a call (the loop included)\n");
    std::printf("  UIUtil.SetLocalPos on a transform %s", Range(ours).c_str());
    if (peer)
        std::printf("   peer Transform:setTransformation %s   Orvex:peer %s (goal <= 1.2)",
                    Range(theirs).c_str(), Range(callRatio).c_str());
    std::printf("\n");
    host.Clear();
    return ok ? 0 : 1;
}
