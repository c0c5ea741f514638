// The client's receive path from the socket to the script function Network.OnSocket (socket
// client, event queue, the network manager's per-frame dispatch with its default batch, the
// delivery to the script) against a baseline in the same run: one thread that reads the same
// bytes from a loopback socket of its own, frames and decodes them into reused buffers and
// calls the same Lua function once per packet with the text (lua_pushlstring + lua_pcall).
// Both receptions run interleaved in every iteration, on the same script runtime.
//
// Arguments: the sender's write size in bytes. 18 writes one packet per write, as a game server
// does; 16384 sends in bulk. Goal: ratio (client seconds over baseline seconds) within 1.5, and
// no allocation per packet in steady state (client_allocs_per_packet, counted on every thread;
// the script runtime's own allocator is not counted).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "bench/ScriptHost.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/State.h"
#include "src/core/AppFacade.h"
#include "src/core/CommandType.h"
#include "src/core/ManagerName.h"
#include "src/core/NotiConst.h"
#include "src/net/NetworkManager.h"
#include "src/net/PacketFramer.h"
#include "src/net/SocketClient.h"
#include "src/net/SocketCommand.h"
#include "src/net/WireBytes.h"
#include "src/net/XNetWorkMsgDecoder.h"
#include "src/root/Services.h"
#include "src/script/LuaManager.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPackets = 20000;
const std::vector<std::uint8_t> kExample = {0xDC, 0x05, 0x12, 0, 0,    0,    0,   0,   0,
                                            0,    0x02, 0x05, 0, 0xFF, 0xFF, 'a', 'b', 0};

void NoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

class Listener {
public:
    Listener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot listen");
        m_port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    int Port() const { return m_port; }
    int Accept() const {
        int fd = ::accept(m_fd, nullptr, nullptr);
        NoDelay(fd);
        return fd;
    }

private:
    int m_fd;
    int m_port = 0;
};

int Connect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("cannot connect");
    NoDelay(fd);
    return fd;
}

void SendAll(int fd, const std::vector<std::uint8_t>& blob, std::size_t chunk) {
    for (std::size_t at = 0; at < blob.size();) {
        std::size_t n = std::min(chunk, blob.size() - at);
        ssize_t sent = ::send(fd, blob.data() + at, n, MSG_NOSIGNAL);
        if (sent <= 0) throw std::runtime_error("send failed");
        at += static_cast<std::size_t>(sent);
    }
}

// The script runtime with Network.OnSocket counting its calls, the network manager on the
// "GameManager" object, and "DispatchMessage" routed to SocketCommand as the start-up does.
struct Host : bench::ScriptHost {
    Host()
        : ScriptHost("net",
                     "received = 0\n"
                     "Network = {}\n"
                     "function Network.OnSocket(code, id, text) received = received + 1 end\n") {
        AppFacade::Instance().AddManager<Orvex::NetworkManager>(Orvex::ManagerName::Network);
        net = AppFacade::Instance().GetManager<Orvex::NetworkManager>(Orvex::ManagerName::Network);
        net->SetNetworkStateSource([] { return 0; });
        AppFacade::Instance().RegisterCommand(NotiConst::DISPATCH_MESSAGE,
                                              CommandType::Of<SocketCommand>());
        L = lua->State()->L();
        lua_getfield(L, LUA_GLOBALSINDEX, "Network");
        lua_getfield(L, -1, "OnSocket");
        onSocket = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
    }
    double Received() {
        lua_getfield(L, LUA_GLOBALSINDEX, "received");
        const double n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return n;
    }

    Orvex::NetworkManager* net = nullptr;
    lua_State* L = nullptr;
    int onSocket = LUA_NOREF;
};

Host& TheHost() {
    static Host host;
    return host;
}

// Reads, frames, decodes into reused buffers and calls Network.OnSocket per packet; returns
// the seconds until every packet of the blob was handed to the script.
double BaselineRound(int sender, int receiver, const std::vector<std::uint8_t>& blob,
                     std::size_t chunk) {
    Host& host = TheHost();
    lua_State* L = host.L;
    static std::vector<std::uint8_t> buffer(SocketClient::MAX_NET_BUFFER);
    static std::string text;
    PacketFramer framer;
    const auto table = XNetWorkMsgDecoder::CurrentTable();
    const DecodeLimits limits;
    int calls = 0;
    auto deliver = [&](std::uint16_t id, std::int32_t size, std::span<const std::uint8_t> body) {
        text.clear();
        if (!XNetWorkMsgDecoder::DecodeMsgText(table, limits, id, size, body, text))
            throw std::runtime_error("baseline decode failed");
        lua_rawgeti(L, LUA_REGISTRYINDEX, host.onSocket);
        lua_pushinteger(L, 104);
        lua_pushinteger(L, id);
        lua_pushlstring(L, text.data(), text.size());
        if (lua_pcall(L, 3, 0, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));
        ++calls;
    };

    auto start = Clock::now();
    std::thread writer([&] { SendAll(sender, blob, chunk); });
    while (calls < kPackets) {
        const ssize_t got = ::recv(receiver, buffer.data(), buffer.size(), 0);
        if (got <= 0) throw std::runtime_error("baseline read failed");
        const auto n = static_cast<std::size_t>(got);
        const std::uint8_t* data = buffer.data();
        for (std::size_t pos = 0; pos < n;) {
            if (framer.Pending() == 0 && n - pos >= 10) {
                const auto size = wire::LoadLE<std::int32_t>(data + pos + 2);
                if (n - pos >= static_cast<std::size_t>(size)) {
                    deliver(wire::LoadLE<std::uint16_t>(data + pos), size,
                            {data + pos + 10, static_cast<std::size_t>(size - 10)});
                    pos += static_cast<std::size_t>(size);
                    continue;
                }
            }
            std::size_t consumed = 0;
            if (framer.Feed({data + pos, n - pos}, consumed) == PacketFramer::Status::Complete) {
                deliver(framer.Id(), framer.Size(), framer.Body());
                framer.Next();
            }
            pos += consumed;
        }
    }
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    return seconds;
}

// Runs frames as the game does until Network.OnSocket has been called for every packet;
// between frames it waits for the socket thread's next batch instead of spinning.
double ClientRound(int sender, const std::vector<std::uint8_t>& blob, std::size_t chunk,
                   long long& allocations) {
    Host& host = TheHost();
    NetworkEventQueue& queue = Orvex::NetworkManager::Queue();
    const double target = host.Received() + kPackets;
    const long long before = g_allocations.load();
    auto start = Clock::now();
    std::thread writer([&] { SendAll(sender, blob, chunk); });
    while (host.Received() < target) {
        const auto seen = queue.Published();
        host.world.RunFrame();
        if (host.Received() < target && queue.Pending() == 0)
            queue.WaitPublished(seen, std::chrono::seconds(10));
    }
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    allocations = g_allocations.load() - before - 1;  // the writer thread's start
    return seconds;
}

void BM_ReceiveToOnSocketVersusBaseline(benchmark::State& state) {
    const auto chunk = static_cast<std::size_t>(state.range(0));
    Host& host = TheHost();
    XNetWorkMsgDecoder::InstallMsgDef(R"([
      {"id": 1500, "def": [["n", "B", 0], ["list", "MT", 1501], ["name", "s", 0]]},
      {"id": 1501, "def": [["x", "w", 0]]}])");
    std::vector<std::uint8_t> blob;
    for (int i = 0; i < kPackets; ++i) blob.insert(blob.end(), kExample.begin(), kExample.end());

    Listener bareListener;
    int bareSender = Connect(bareListener.Port());
    int bareReceiver = bareListener.Accept();

    Listener clientListener;
    host.net->SendConnect("127.0.0.1", clientListener.Port());
    int clientSender = clientListener.Accept();
    while (host.Received() < 1) {  // the Connect event
        host.world.RunFrame();
        if (host.Received() < 1)
            Orvex::NetworkManager::Queue().WaitPublished(Orvex::NetworkManager::Queue().Published(),
                                                         std::chrono::milliseconds(10));
    }

    // One round of each first, so that every buffer has grown to the traffic.
    long long allocations = 0;
    BaselineRound(bareSender, bareReceiver, blob, chunk);
    ClientRound(clientSender, blob, chunk, allocations);

    double baseSeconds = 0, clientSeconds = 0;
    long long clientAllocations = 0;
    for (auto _ : state) {
        double base = BaselineRound(bareSender, bareReceiver, blob, chunk);
        double ours = ClientRound(clientSender, blob, chunk, allocations);
        baseSeconds += base;
        clientSeconds += ours;
        clientAllocations += allocations;
        state.SetIterationTime(base + ours);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["baseline_pps"] = kPackets * rounds / baseSeconds;
    state.counters["client_pps"] = kPackets * rounds / clientSeconds;
    state.counters["ratio"] = clientSeconds / baseSeconds;  // goal: at most 1.5
    state.counters["client_allocs_per_packet"] =
        static_cast<double>(clientAllocations) / (kPackets * rounds);

    host.net->CloseSocket();
    ::close(clientSender);
    ::close(bareSender);
    ::close(bareReceiver);
    Orvex::NetworkManager::ClearEventsForTesting();
}

}  // namespace

BENCHMARK(BM_ReceiveToOnSocketVersusBaseline)
    ->Arg(18)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
