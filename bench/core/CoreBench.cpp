// The message bus and the frame loop, each against the least hand-written code with the same
// meaning, in the same run. Allocation counts come from a counting operator new.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/core/AppFacade.h"
#include "src/core/Controller.h"
#include "src/core/ControllerCommand.h"
#include "src/core/Message.h"
#include "src/core/View.h"

#include "bench/AllocationCounter.h"

namespace {

int g_sink = 0;

struct BenchCommand : ControllerCommand {
    void Execute(IMessage&) override { ++g_sink; }
};

struct BenchView : IView {
    void OnMessage(IMessage&) override { ++g_sink; }
};

void BM_Bus_Command(benchmark::State& state) {
    Controller::Instance().ResetForTesting();
    AppFacade& facade = AppFacade::Instance();
    facade.RegisterCommand("DispatchMessage", CommandType::Of<BenchCommand>());
    for (auto _ : state) facade.SendMessageCommand("DispatchMessage");
    benchmark::DoNotOptimize(g_sink);
}

// Baseline: take a lock, look the name up in a hash map, create the command, make the call.
struct BaselineCommand {
    virtual ~BaselineCommand() = default;
    virtual void Execute(IMessage&) { ++g_sink; }
};

void BM_Baseline_Command(benchmark::State& state) {
    std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<BaselineCommand> (*)()> map;
    map["DispatchMessage"] = [] { return std::make_unique<BaselineCommand>(); };
    for (auto _ : state) {
        Message note("DispatchMessage");
        const std::string& name = note.Name();
        std::unique_ptr<BaselineCommand> (*create)() = nullptr;
        {
            std::lock_guard lock(mutex);
            auto it = map.find(name);
            if (it != map.end()) create = it->second;
        }
        if (create) create()->Execute(note);
    }
    benchmark::DoNotOptimize(g_sink);
}

void BM_Bus_ThreeViews(benchmark::State& state) {
    Controller& bus = Controller::Instance();
    bus.ResetForTesting();
    BenchView a, b, c;
    for (IView* v : {static_cast<IView*>(&a), static_cast<IView*>(&b), static_cast<IView*>(&c)})
        bus.RegisterViewCommand(v, {"UpdateMessage"});
    AppFacade& facade = AppFacade::Instance();
    for (auto _ : state) facade.SendMessageCommand("UpdateMessage");
    benchmark::DoNotOptimize(g_sink);
}

// Baseline: take a lock, look the name up, call the three views in order.
void BM_Baseline_ThreeViews(benchmark::State& state) {
    std::mutex mutex;
    BenchView a, b, c;
    std::unordered_map<std::string, std::vector<IView*>> map;
    map["UpdateMessage"] = {&a, &b, &c};
    for (auto _ : state) {
        Message note("UpdateMessage");
        const std::string& name = note.Name();
        const std::vector<IView*>* views = nullptr;
        {
            std::lock_guard lock(mutex);
            auto it = map.find(name);
            if (it != map.end()) views = &it->second;
        }
        if (views)
            for (IView* v : *views) v->OnMessage(note);
    }
    benchmark::DoNotOptimize(g_sink);
}

class Ticker : public engine::Behaviour {
protected:
    void Update() override { ++g_sink; }
};

void BM_Frame_1000Behaviours(benchmark::State& state) {
    engine::World world;
    for (int i = 0; i < 1000; ++i) engine::SceneObject::Create("o").AddComponent<Ticker>();
    world.RunFrames(2, 0.001);  // past the start-up callbacks
    long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        world.GetManualClock().Advance(0.001);  // below a fixed step, as most frames are
        world.RunFrame();
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames);
    benchmark::DoNotOptimize(g_sink);
}

struct Virtual {
    virtual ~Virtual() = default;
    virtual void Update() = 0;
};
struct VirtualA : Virtual {
    void Update() override { ++g_sink; }
};
struct VirtualB : Virtual {
    void Update() override { g_sink += 2; }
};

// Opaque to the optimiser, so the calls stay real indirect calls.
[[gnu::noinline]] std::unique_ptr<Virtual> MakeVirtual(int i) {
    if (i >= 0) return std::make_unique<VirtualA>();
    return std::make_unique<VirtualB>();
}

void BM_Baseline_1000VirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<Virtual>> objects;
    for (int i = 0; i < 1000; ++i) objects.push_back(MakeVirtual(i));
    for (auto _ : state) {
        benchmark::DoNotOptimize(objects.data());
        for (auto& o : objects) o->Update();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(g_sink);
}

}  // namespace

// Interleaved pairs, so that both sides of a ratio see the same machine.
BENCHMARK(BM_Baseline_Command);
BENCHMARK(BM_Bus_Command);
BENCHMARK(BM_Baseline_ThreeViews);
BENCHMARK(BM_Bus_ThreeViews);
BENCHMARK(BM_Baseline_1000VirtualCalls);
BENCHMARK(BM_Frame_1000Behaviours);

BENCHMARK_MAIN();
