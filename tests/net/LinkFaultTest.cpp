// The faults of a phone's link replayed on loopback through the fault proxy and an injected
// resolver: each ends the connection with the right event and cause, within a bound that the
// limits set (short ones here, so the run is quick; the proxy's time is the only real time).
// Then: a lookup that hangs holds back neither the caller nor later lookups, the link options
// are taken by a socket, and 500 reconnects leave no descriptor or thread behind. A peer that
// vanishes without a word (its packets dropped, which loopback alone cannot do) is played in a
// network namespace the test creates, whose loopback it takes down.

#include <gtest/gtest.h>
#include <malloc.h>
#include <net/if.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "FaultProxy.h"
#include "SocketTestSupport.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Log.h"
#include "src/net/Protocal.h"
#include "src/net/SocketClient.h"
#include "src/net/XNetWorkMsgDecoder.h"
#include "tests/Emulator.h"
#include "tests/Eventually.h"

using namespace nettest;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds kTimeout{300};
// What a busy sanitizer run may add to a timer's bound; the bound is still far below what the
// faults cost before (minutes, or never).
constexpr milliseconds kSlack{3000};

// A resolver whose lookups of "hung.test" hang until released; "bad.test" fails, and every
// other name is loopback.
class TestResolver {
public:
    SocketClient::Resolver Get() {
        return [this](const std::string& host, std::uint16_t port) {
            ++calls;
            ResolveResult r;
            if (host == "bad.test") {
                r.error = "Name or service not known";
                return r;
            }
            if (host == "hung.test") {
                std::unique_lock lock(m_mutex);
                m_released.wait(lock, [this] { return m_release; });
            }
            r.endpoints.emplace_back(asio::ip::address_v4::loopback(), port);
            return r;
        };
    }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
    }

    std::atomic<int> calls{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
};

std::vector<std::uint8_t> Tick(std::uint32_t tick) {
    std::vector<std::uint8_t> body(4);
    wire::StoreLE<std::uint32_t>(body.data(), tick);
    return Packet(2999, body);
}

std::size_t Entries(const char* dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

class LinkFaultTest : public ::testing::Test {
public:  // the cases of the table play on the fixture
    void SetUp() override {
        XNetWorkMsgDecoder::InstallMsgDef(R"([{"id": 2999, "def": [["tick", "I", 0]]}])");
        limits.connectTimeout = kTimeout;
        limits.readIdleTimeout = kTimeout;
        client.SetResolver(resolver.Get());
        client.OnRegister();
    }
    void TearDown() override {
        resolver.Release();
        // The lookup threads use the resolver until they return: it must outlive them.
        while (client.LookupsRunning() > 0) std::this_thread::yield();
        client.OnRemove();
    }
    void Connect(const std::string& host, int port) {
        client.SetLimits(limits);
        client.SendConnect(host, port);
    }
    // Waits for the first event after the first `seen` that is not a Connect, and how long
    // it took from now.
    std::pair<NetworkEvent, milliseconds> NextEnd(std::size_t seen) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t n = seen + 1;; ++n) {
            if (!events.WaitCount(n)) break;
            const NetworkEvent e = events.Events()[n - 1];
            if (e.code == Protocal::Connect) continue;
            return {e, std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() -
                                                                start)};
        }
        ADD_FAILURE() << "the connection never ended";
        return {};
    }
    void WaitConnected() {
        for (std::size_t n = events.Count();; ++n) {
            if (n > 0 && events.Events()[n - 1].code == Protocal::Connect) return;
            ASSERT_TRUE(events.WaitCount(n + 1));
        }
    }

    NetLimits limits;
    TestResolver resolver;
    EventRecorder events;
    SocketClient client{events.Queue(), NetLimits{}};
};

}  // namespace

TEST_F(LinkFaultTest, EveryFaultEndsTheConnectionWithItsCauseInBoundedTime) {
    struct Case {
        const char* fault;
        // Sets the fault up and starts the connection; returns what must outlive the case.
        std::function<std::shared_ptr<void>(LinkFaultTest&)> play;
        std::int32_t code;
        std::string cause;  // the cause begins with this
        milliseconds bound;
    };
    const std::vector<Case> cases = {
        {"the name server does not answer",
         [](LinkFaultTest& t) {
             t.Connect("hung.test", 9);
             return nullptr;
         },
         Protocal::Exception, "timed out: no connection within 300 ms", kTimeout + kSlack},
        {"the name does not resolve",
         [](LinkFaultTest& t) {
             t.Connect("bad.test", 9);
             return nullptr;
         },
         Protocal::Exception, "host invalid: Name or service not known", kSlack},
        {"the link stalls, client idle (read-idle time-out)",
         [](LinkFaultTest& t) -> std::shared_ptr<void> {
             auto server = std::make_shared<Listener>();
             auto proxy = std::make_shared<FaultProxy>(server->Port());
             t.Connect("127.0.0.1", proxy->Port());
             auto peer = std::shared_ptr<Peer>(server->Accept());
             t.WaitConnected();
             proxy->SetMode(FaultProxy::Mode::Stall);
             return std::make_shared<std::tuple<decltype(server), decltype(proxy), decltype(peer)>>(
                 server, proxy, peer);
         },
         Protocal::Exception, "dead link: no byte for 300 ms", kTimeout + kSlack},
        {"the link stalls, client sending (read-idle time-out)",
         [](LinkFaultTest& t) -> std::shared_ptr<void> {
             auto server = std::make_shared<Listener>();
             auto proxy = std::make_shared<FaultProxy>(server->Port());
             t.Connect("127.0.0.1", proxy->Port());
             auto peer = std::shared_ptr<Peer>(server->Accept());
             t.WaitConnected();
             proxy->SetMode(FaultProxy::Mode::Stall);
             for (std::uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(t.client.WriteMessage(Tick(i)));
             return std::make_shared<std::tuple<decltype(server), decltype(proxy), decltype(peer)>>(
                 server, proxy, peer);
         },
         Protocal::Exception, "dead link: no byte for 300 ms", kTimeout + kSlack},
        {"the server accepts and never answers",
         [](LinkFaultTest& t) -> std::shared_ptr<void> {
             auto proxy = std::make_shared<FaultProxy>(0);
             t.Connect("127.0.0.1", proxy->Port());
             t.WaitConnected();
             return proxy;
         },
         Protocal::Exception, "dead link: no byte for 300 ms", kTimeout + kSlack},
        {"a connect to a black-holed address",
         [](LinkFaultTest& t) -> std::shared_ptr<void> {
             auto proxy = std::make_shared<FaultProxy>(0, true);
             t.Connect("127.0.0.1", proxy->Port());
             return proxy;
         },
         Protocal::Exception, "timed out: no connection within 300 ms", kTimeout + kSlack},
        {"the connect is refused",
         [](LinkFaultTest& t) {
             int port = Listener().Port();  // bound and released: nothing listens there
             t.Connect("127.0.0.1", port);
             return nullptr;
         },
         Protocal::Exception, "refused: ", kSlack},
        {"the stream is reset inside a packet",
         [](LinkFaultTest& t) -> std::shared_ptr<void> {
             auto server = std::make_shared<Listener>();
             auto proxy = std::make_shared<FaultProxy>(server->Port());
             t.Connect("127.0.0.1", proxy->Port());
             auto peer = std::shared_ptr<Peer>(server->Accept());
             t.WaitConnected();
             proxy->SetResetAfter(5);
             proxy->SetMode(FaultProxy::Mode::ResetNext);
             peer->Send(Tick(1));
             return std::make_shared<std::tuple<decltype(server), decltype(proxy), decltype(peer)>>(
                 server, proxy, peer);
         },
         Protocal::Exception, "reset: ", kSlack},
        {"the server closes in order",
         [](LinkFaultTest& t) -> std::shared_ptr<void> {
             Listener server;
             t.Connect("127.0.0.1", server.Port());
             server.Accept()->Close();
             return nullptr;
         },
         Protocal::Disconnect, "orderly", kSlack},
    };
    engine::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::size_t seen = events.Count();
        auto held = c.play(*this);
        auto [event, took] = NextEnd(seen);
        EXPECT_EQ(event.code, c.code);
        ASSERT_TRUE(event.cause.has_value());
        EXPECT_EQ(event.cause->rfind(c.cause, 0), 0u) << *event.cause;
        EXPECT_EQ(event.text, std::nullopt) << "existing handlers see what they saw";
        EXPECT_LE(took, c.bound);
        EXPECT_FALSE(client.IsConnected());
        RecordProperty(c.fault, std::to_string(took.count()) + " ms");
        std::printf("[ fault    ] %-54s %6lld ms  %s\n", c.fault,
                    static_cast<long long>(took.count()), event.cause->c_str());
        client.Close();
    }
    EXPECT_TRUE(log.Contains("host invalid"));
}

TEST_F(LinkFaultTest, AHungLookupHoldsBackNeitherTheCallerNorALaterConnect) {
    limits.connectTimeout = std::chrono::seconds(60);  // the hung lookup must not end by itself
    Listener server;
    Connect("hung.test", server.Port());  // returns although the lookup hangs
    EXPECT_EQ(client.LookupsRunning(), 1);
    // The lookup's thread is inside the resolver before the next connect, so that the count
    // below does not depend on when that thread was first scheduled.
    ASSERT_TRUE(orvex_test::Eventually([&] { return resolver.calls == 1; }));
    EXPECT_FALSE(client.IsConnected());
    Connect("fast.test", server.Port());  // replaces it, and resolves on a thread of its own
    auto peer = server.Accept();
    ASSERT_TRUE(events.WaitCount(1));
    EXPECT_EQ(events.Codes(), std::vector<std::int32_t>{Protocal::Connect});
    EXPECT_EQ(client.LookupsRunning(), 1) << "the first lookup is still hanging";
    EXPECT_EQ(resolver.calls, 2);
    Connect("127.0.0.1", server.Port());
    auto third = server.Accept();
    ASSERT_TRUE(events.WaitCount(2));
    EXPECT_EQ(resolver.calls, 2) << "a numeric address is no lookup";
    resolver.Release();
    client.Close();
}

TEST(LinkOptions, ASocketTakesTheKeepaliveAndTheBoundOnUnacknowledgedData) {
    NetLimits limits;
    limits.keepaliveIdle = std::chrono::seconds(7);
    limits.keepaliveInterval = std::chrono::seconds(3);
    limits.keepaliveCount = 5;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_TRUE(ApplyLinkOptions(fd, limits));
    auto get = [fd](int level, int option) {
        int v = -1;
        socklen_t len = sizeof v;
        ::getsockopt(fd, level, option, &v, &len);
        return v;
    };
    EXPECT_EQ(get(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(get(IPPROTO_TCP, TCP_KEEPIDLE), 7);
    EXPECT_EQ(get(IPPROTO_TCP, TCP_KEEPINTVL), 3);
    EXPECT_EQ(get(IPPROTO_TCP, TCP_KEEPCNT), 5);
    EXPECT_EQ(get(IPPROTO_TCP, TCP_USER_TIMEOUT), 22000);
    ::close(fd);
    EXPECT_LE(NetLimits{}.KeepaliveBound(), std::chrono::seconds(30))
        << "the defaults find a vanished peer within 30 s of silence";
}

TEST(LinkSettings, TheTimeOutsAndKeepaliveAreReadAndCheckedByKey) {
    const NetLimits defaults = NetLimits::FromSettings(nullptr);
    EXPECT_EQ(defaults.connectTimeout, std::chrono::seconds(10));
    EXPECT_EQ(defaults.readIdleTimeout.count(), 0) << "off unless a game turns it on";
    EXPECT_EQ(defaults.statePollInterval, std::chrono::seconds(1));
    const auto set = engine::AppSettings::Parse(
        "net_connect_timeout = 4\nnet_read_idle_timeout = 20\nnet_keepalive_idle = 6\n"
        "net_keepalive_interval = 2\nnet_keepalive_count = 3\nnet_state_poll_interval = 5\n",
        "test");
    const NetLimits l = NetLimits::FromSettings(&set);
    EXPECT_EQ(l.connectTimeout, std::chrono::seconds(4));
    EXPECT_EQ(l.readIdleTimeout, std::chrono::seconds(20));
    EXPECT_EQ(l.KeepaliveBound(), std::chrono::seconds(12));
    EXPECT_EQ(l.statePollInterval, std::chrono::seconds(5));
    EXPECT_EQ(NetLimits::FromSettings(nullptr).KeepaliveBound(), std::chrono::seconds(30));

    for (const char* bad : {"net_connect_timeout = 0", "net_read_idle_timeout = -1",
                            "net_keepalive_count = 128", "net_keepalive_idle = x"}) {
        SCOPED_TRACE(bad);
        const auto wrong = engine::AppSettings::Parse(bad, "test");
        const std::string key = std::string(bad).substr(0, std::string(bad).find(' '));
        try {
            NetLimits::FromSettings(&wrong);
            ADD_FAILURE() << "accepted";
        } catch (const engine::AppSettingsError& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }
}

namespace {

constexpr const char* kInNamespace = "ORVEX_TEST_IN_NET_NAMESPACE";

// Takes this namespace's loopback up or down: down, every packet on it is dropped silently.
void SetLoopback(bool up) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq r{};
    std::strncpy(r.ifr_name, "lo", IFNAMSIZ - 1);
    ASSERT_EQ(::ioctl(fd, SIOCGIFFLAGS, &r), 0);
    if (up)
        r.ifr_flags = static_cast<short>(r.ifr_flags | IFF_UP);
    else
        r.ifr_flags = static_cast<short>(r.ifr_flags & ~IFF_UP);
    ASSERT_EQ(::ioctl(fd, SIOCSIFFLAGS, &r), 0);
    ::close(fd);
}

// The cases, run inside the namespace.
void VanishedPeerCases() {
    SetLoopback(true);
    XNetWorkMsgDecoder::InstallMsgDef(R"([{"id": 2999, "def": [["tick", "I", 0]]}])");
    NetLimits limits;
    limits.keepaliveIdle = std::chrono::seconds(1);
    limits.keepaliveInterval = std::chrono::seconds(1);
    limits.keepaliveCount = 2;  // found within 3 s of silence
    for (const bool sending : {false, true}) {
        SCOPED_TRACE(sending ? "the client sends ten a second" : "the client is idle");
        Listener server;
        EventRecorder events;
        SocketClient client(events.Queue(), limits);
        client.OnRegister();
        client.SendConnect("127.0.0.1", server.Port());
        auto peer = server.Accept();
        ASSERT_TRUE(events.WaitCount(1));
        SetLoopback(false);
        const auto start = std::chrono::steady_clock::now();
        std::uint32_t sent = 0;
        while (events.Count() < 2 &&
               std::chrono::steady_clock::now() - start < limits.KeepaliveBound() + kSlack) {
            if (sending) client.WriteMessage(Tick(++sent));
            events.Queue().WaitPublished(events.Queue().Published(), milliseconds(100));
        }
        const auto took =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        ASSERT_EQ(events.Count(), 2u) << "the vanished peer was never noticed";
        const NetworkEvent end = events.Events()[1];
        EXPECT_EQ(end.code, Protocal::Exception);
        EXPECT_EQ(end.cause->rfind("dead link: ", 0), 0u) << *end.cause;
        EXPECT_LE(took, limits.KeepaliveBound() + kSlack);
        std::printf("[ fault    ] %-54s %6lld ms  %s\n",
                    sending ? "the server host vanishes, client sending"
                            : "the server host vanishes, client idle",
                    static_cast<long long>(took.count()), end.cause->c_str());
        const std::uint64_t dropped = client.DroppedSends();
        EXPECT_FALSE(client.WriteMessage(Tick(0)));
        EXPECT_EQ(client.DroppedSends(), dropped + 1) << "a send after the end is counted";
        SetLoopback(true);
    }
}

}  // namespace

// The test runs itself again in a network namespace of its own (root only), so that taking the
// loopback down touches nothing outside it.
TEST(LinkKeepalive, AVanishedPeerIsFoundByKeepaliveWhetherIdleOrSending) {
    if (std::getenv(kInNamespace)) {
        VanishedPeerCases();
        return;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=LinkKeepalive.*";
    std::string marker = std::string(kInNamespace) + "=1";
    // Under emulation the emulator starts the test again, so that no binfmt_misc is needed.
    std::vector<std::string> words = orvex_test::EmulatedArgv({self, filter});
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(marker.data());
    envp.push_back(nullptr);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNET) != 0) ::_exit(77);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace could be created";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cases failed in the namespace (output above)";
}

TEST_F(LinkFaultTest, FiveHundredReconnectsLeaveNoDescriptorOrThreadBehind) {
    Listener server;
    auto cycle = [&] {
        events.Forget();
        Connect("127.0.0.1", server.Port());
        auto peer = server.Accept();
        ASSERT_TRUE(events.WaitCount(1));
        client.Close();
        ASSERT_TRUE(peer->SeesEnd()) << "the client's socket is closed, not only forgotten";
    };
    // Counted when the I/O thread has run every completion (closes and frees are posted to
    // it), so that what is still on its way is not taken for what stays.
    auto quiesce = [&] {
        client.OnRemove();
        client.OnRegister();
    };
    for (int i = 0; i < 20; ++i) cycle();  // the queue's batches settle
    quiesce();
    const std::size_t fds = Entries("/proc/self/fd");
    const std::size_t threads = Entries("/proc/self/task");
    const std::size_t heap = ::mallinfo2().uordblks;
    for (int i = 0; i < 500; ++i) cycle();
    quiesce();
    EXPECT_EQ(Entries("/proc/self/fd"), fds);
    // A joined thread wakes its joiner before the kernel has taken it off the task list (under
    // an emulator, well before), so the count must come back rather than be back at once.
    EXPECT_TRUE(orvex_test::Eventually([&] { return Entries("/proc/self/task") == threads; },
                                       std::chrono::seconds(10)))
        << Entries("/proc/self/task") << " threads, " << threads << " before";
    // Sixty-four bytes kept per connection would be 32 KiB here; the run keeps none. (Under
    // the sanitizers, whose allocator this does not see, their leak check stands in.)
    EXPECT_LT(::mallinfo2().uordblks, heap + (32u << 10));
    EXPECT_EQ(client.LookupsRunning(), 0);
}
