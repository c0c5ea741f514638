// Frames of the main loop while the link is in trouble, against frames while it is idle, in the
// same run: a name lookup that hangs, a connect to a black-holed address (ended by the connect
// time-out), and a dead link (a server whose kernel accepted the connection and that never
// sends, ended by the read-idle time-out). Each iteration is 250 frames; the trouble starts
// again at its first frame. Every frame does the same fixed work, standing in for a game's.
//
// Counters: median_frame_us and max_frame_us over the run, and max_over_median. Goal: the
// longest frame during any trouble below twice the median (the frame loop never waits for the
// network), as it is for the idle baseline.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/net/NetworkManager.h"
#include "src/net/SocketClient.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Trouble { kIdle = 0, kHungLookup = 1, kBlackHole = 2, kDeadLink = 3 };

// A loopback listener that never accepts: with a queue of `backlog` the kernel completes the
// handshakes itself (a server that is there and says nothing); with 0 and one connection of its
// own waiting, it drops every further handshake (an address that swallows packets).
class Silent {
public:
    explicit Silent(bool blackHole) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_fd, blackHole ? 0 : 4096) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot listen");
        m_port = ntohs(a.sin_port);
        if (blackHole) {
            m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(m_filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
    }
    ~Silent() {
        if (m_filler >= 0) ::close(m_filler);
        ::close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_filler = -1;
    int m_port = 0;
};

// Lookups of any name hang until released.
class HangingResolver {
public:
    SocketClient::Resolver Get() {
        return [this](const std::string&, std::uint16_t) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_released; });
            return ResolveResult{{}, "released"};
        };
    }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};

// The same work every frame: about a millisecond of arithmetic.
void GameWork() {
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 1000000; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
    benchmark::DoNotOptimize(x);
}

void BM_FramesDuringLinkTrouble(benchmark::State& state) {
    const auto trouble = static_cast<Trouble>(state.range(0));
    engine::World world;
    auto& net = engine::SceneObject::Create("GameManager").AddComponent<Orvex::NetworkManager>();
    net.SetNetworkStateSource([] { return 0; });
    NetLimits limits;
    limits.connectTimeout = std::chrono::milliseconds(100);
    limits.readIdleTimeout = std::chrono::milliseconds(100);
    net.SetLimits(limits);
    HangingResolver resolver;
    net.Socket().SetResolver(resolver.Get());
    Silent silent(false), blackHole(true);
    world.RunFrame();

    std::vector<double> frames;
    int ended = 0;
    for (auto _ : state) {
        switch (trouble) {
            case kIdle:
                break;
            case kHungLookup:
                net.CloseSocket();
                net.SendConnect("hangs.invalid", 9);
                break;
            case kBlackHole:
                net.CloseSocket();
                net.SendConnect("127.0.0.1", blackHole.Port());
                break;
            case kDeadLink:
                net.CloseSocket();
                net.SendConnect("127.0.0.1", silent.Port());
                break;
        }
        for (int f = 0; f < 250; ++f) {
            const auto start = Clock::now();
            GameWork();
            world.RunFrame();
            frames.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        ended += net.IsConnected() ? 0 : 1;
    }
    net.CloseSocket();
    resolver.Release();
    while (net.Socket().LookupsRunning() > 0) world.RunFrame();
    Orvex::NetworkManager::ClearEventsForTesting();

    std::sort(frames.begin(), frames.end());
    const double median = frames[frames.size() / 2];
    state.counters["median_frame_us"] = median;
    state.counters["max_frame_us"] = frames.back();
    state.counters["max_over_median"] = frames.back() / median;
    state.counters["attempts_ended"] = ended;
}

BENCHMARK(BM_FramesDuringLinkTrouble)
    ->ArgName("trouble")
    ->Arg(kIdle)
    ->Arg(kHungLookup)
    ->Arg(kBlackHole)
    ->Arg(kDeadLink)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
