// The socket client's receive path (framing, decoding into table text, queueing the events)
// over loopback TCP, in packets per second, against a bare read loop on a socket pair of the
// same kind receiving the same bytes. The two run interleaved in every iteration, so the ratio
// compares like with like on a noisy machine.
//
// Arguments: the sender's write size in bytes. 18 writes one packet per write, as a game server
// does; 16384 sends in bulk, which shows the path's own ceiling.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "src/net/NetworkManager.h"
#include "src/net/SocketClient.h"
#include "src/net/XNetWorkMsgDecoder.h"

namespace {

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

// Seconds until a bare blocking read loop has received every byte of the blob.
double BareRound(int sender, int receiver, const std::vector<std::uint8_t>& blob,
                 std::size_t chunk) {
    std::vector<std::uint8_t> buffer(SocketClient::MAX_NET_BUFFER);
    auto start = Clock::now();
    std::thread writer([&] { SendAll(sender, blob, chunk); });
    std::size_t got = 0;
    while (got < blob.size()) {
        ssize_t n = ::recv(receiver, buffer.data(), buffer.size(), 0);
        if (n <= 0) throw std::runtime_error("bare read failed");
        got += static_cast<std::size_t>(n);
    }
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    return seconds;
}

// Seconds until the socket client has queued an event for every packet of the blob.
double ClientRound(int sender, const std::vector<std::uint8_t>& blob, std::size_t chunk) {
    auto start = Clock::now();
    std::thread writer([&] { SendAll(sender, blob, chunk); });
    std::size_t events = 0;
    while (events < kPackets) {
        auto taken = Orvex::NetworkManager::TakeEvents();
        events += taken.size();
        // The main thread drains once per frame; polling faster than that only adds contention.
        if (events < kPackets) std::this_thread::sleep_for(std::chrono::microseconds(200));
        benchmark::DoNotOptimize(taken);
    }
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    return seconds;
}

void BM_ReceivePathVersusBareReadLoop(benchmark::State& state) {
    const auto chunk = static_cast<std::size_t>(state.range(0));
    XNetWorkMsgDecoder::InstallMsgDef(R"([
      {"id": 1500, "def": [["n", "B", 0], ["list", "MT", 1501], ["name", "s", 0]]},
      {"id": 1501, "def": [["x", "w", 0]]}])");
    std::vector<std::uint8_t> blob;
    for (int i = 0; i < kPackets; ++i) blob.insert(blob.end(), kExample.begin(), kExample.end());

    Listener bareListener;
    int bareSender = Connect(bareListener.Port());
    int bareReceiver = bareListener.Accept();

    Listener clientListener;
    SocketClient client;  // events go to the network manager's queue, as in the game
    client.OnRegister();
    client.SendConnect("127.0.0.1", clientListener.Port());
    int clientSender = clientListener.Accept();
    while (!client.IsConnected()) std::this_thread::yield();
    Orvex::NetworkManager::ClearEventsForTesting();

    double bareSeconds = 0, clientSeconds = 0;
    for (auto _ : state) {
        double bare = BareRound(bareSender, bareReceiver, blob, chunk);
        double ours = ClientRound(clientSender, blob, chunk);
        bareSeconds += bare;
        clientSeconds += ours;
        state.SetIterationTime(bare + ours);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["bare_pps"] = kPackets * rounds / bareSeconds;
    state.counters["client_pps"] = kPackets * rounds / clientSeconds;
    state.counters["ratio"] = bareSeconds / clientSeconds;  // client rate over bare rate

    client.Close();
    ::close(clientSender);
    ::close(bareSender);
    ::close(bareReceiver);
    Orvex::NetworkManager::ClearEventsForTesting();
}

}  // namespace

BENCHMARK(BM_ReceivePathVersusBareReadLoop)
    ->Arg(18)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
