// The network manager: the per-frame dispatch of the event queue onto the bus, the connect
// throttle under the manual clock, the two HTTP operations against a loopback server, and the
// socket command's hand-over to the scripts.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "SocketTestSupport.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/core/AppFacade.h"
#include "src/core/CommandType.h"
#include "src/core/ControllerCommand.h"
#include "src/core/Error.h"
#include "src/core/Message.h"
#include "src/core/NotiConst.h"
#include "src/net/NetLimits.h"
#include "src/net/NetworkManager.h"
#include "src/net/Protocal.h"
#include "src/net/SocketCommand.h"
#include "src/net/XNetWorkMsgDecoder.h"
#include "tests/platform/http/TestServer.h"

using Orvex::NetworkManager;

namespace {

// Stands in for SocketCommand so that a test sees what the bus delivered, in order.
struct Delivered {
    // Static, because the bus creates the command from its type and the test has no instance to
    // read. The list holds copies and grows over all frames of a test, so tests that look at one
    // frame compare sizes or use back().
    static inline std::vector<NetworkEvent> events;
    // Runs inside the dispatch of an event, which lets a test act as a script handler: queue an
    // event, throw, or close the socket. It may capture locals of a test by reference, so it must
    // not outlive that test.
    static inline std::function<void(const NetworkEvent&)> hook;
};

class RecordingCommand : public ControllerCommand {
public:
    // The event is recorded before the hook runs. A hook that throws therefore still leaves its
    // event in the list, and AFailingHandlerDoesNotSwallowTheEventsBehindIt counts on that.
    void Execute(IMessage& message) override {
        auto event = message.Body().AsObject<NetworkEvent>();
        ASSERT_TRUE(event);
        Delivered::events.push_back(*event);
        if (Delivered::hook) Delivered::hook(*event);
    }
};

class NetworkManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The event queue is static and outlives a single manager, so events left by an earlier
        // test would be dispatched in this one's first frame.
        NetworkManager::ClearEventsForTesting();
        Delivered::events.clear();
        Delivered::hook = nullptr;
        AppFacade::Instance().RegisterCommand(NotiConst::DISPATCH_MESSAGE,
                                              CommandType::Of<RecordingCommand>());
        // The pointer does not own the component. SmallOperationsAndTheDestructionLine destroys it
        // within the test, which is why TearDown works on static state only and does not touch
        // net.
        net = &engine::SceneObject::Create("GameManager").AddComponent<NetworkManager>();
        // Tests set the reported state by assigning networkState; 2 stands for no network in the
        // cases below.
        net->SetNetworkStateSource([this] { return networkState.load(); });
        world.SetAwaitBackgroundWork(true);
        world.RunFrame();
    }
    void TearDown() override {
        AppFacade::Instance().RemoveCommand(NotiConst::DISPATCH_MESSAGE);
        Delivered::hook = nullptr;
        NetworkManager::ClearEventsForTesting();
    }

    // Runs frames until pred holds. HTTP answers come from the HTTP thread; each frame first
    // waits for the transfers handed over before it, so one arrives within a frame or two.
    bool RunUntil(const std::function<bool()>& pred) {
        // The predicate is tested before each frame, so no frame runs if it already holds. After
        // at most four frames the last test decides the result: a missing answer gives false
        // instead of a hang. The predicate can be called again after it held, so it must have no
        // side effects.
        for (int i = 0; i < 4 && !pred(); ++i) world.RunFrame();
        return pred();
    }

    engine::World world;
    NetworkManager* net = nullptr;
    std::atomic<std::int32_t> networkState{0};  // read on the state watch's thread too
};

// Turns events into "code,msgId,cause" texts, with "null" for an absent cause, so that a whole
// sequence is compared at once and a mismatch prints readably.
std::vector<std::string> Texts(const std::vector<NetworkEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.ToString());
    return out;
}

}  // namespace

TEST_F(NetworkManagerTest, QueuedEventsAreDispatchedNextFrameInOrder) {
    NetworkManager::AddEvent(Protocal::Connect, 0, std::nullopt);
    NetworkManager::AddEvent(Protocal::Cmd, 1500, "a");
    // The batch keeps its own order and goes behind the two single events: codes 101, 104, 104,
    // 103 in the result.
    NetworkManager::AddEvents(
        {{Protocal::Cmd, 1501, "b"}, {Protocal::Disconnect, 0, std::nullopt}});
    // Adding only queues. If a handler ran inside AddEvent, the list would already hold entries
    // here.
    EXPECT_TRUE(Delivered::events.empty());
    world.RunFrame();
    EXPECT_EQ(Texts(Delivered::events),
              (std::vector<std::string>{"101,0,null", "104,1500,a", "104,1501,b", "103,0,null"}));
    EXPECT_EQ(NetworkManager::PendingEvents(), 0u);
}

// Seven events under a limit of 3 leave as 3, 3 and 1, and the fourth frame finds nothing. The ids
// then show that splitting the queue neither reorders nor repeats an event.
TEST_F(NetworkManagerTest, AFrameDispatchesAtMostTheBatchAndTheRestFollowInOrder) {
    NetLimits limits;
    limits.dispatchBatch = 3;
    net->SetLimits(limits);
    for (int i = 1; i <= 7; ++i) NetworkManager::AddEvent(Protocal::Cmd, i, std::to_string(i));
    std::vector<std::size_t> perFrame;
    for (int frame = 0; frame < 4; ++frame) {
        // The list is not cleared between frames, so the count for one frame is the growth of its
        // size.
        const std::size_t before = Delivered::events.size();
        world.RunFrame();
        perFrame.push_back(Delivered::events.size() - before);
    }
    EXPECT_EQ(perFrame, (std::vector<std::size_t>{3, 3, 1, 0}));
    std::vector<std::int32_t> ids;
    for (const auto& e : Delivered::events) ids.push_back(e.msgId);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(NetLimits{}.dispatchBatch, 10000u) << "the default keeps ordinary traffic to a frame";
}

// A frame dispatches what was queued when its dispatch began. The default batch of 10000 has ample
// room for event 2, so it is this rule and not the limit that holds it back. Without it, a handler
// that queues an event each time it runs could keep one frame going for ever.
TEST_F(NetworkManagerTest, AnEventQueuedByAHandlerGoesToTheNextFrame) {
    Delivered::hook = [](const NetworkEvent& e) {
        if (e.msgId == 1) NetworkManager::AddEvent(Protocal::Cmd, 2, "from the handler");
    };
    NetworkManager::AddEvent(Protocal::Cmd, 1, "first");
    NetworkManager::AddEvent(Protocal::Cmd, 3, "second");
    world.RunFrame();
    EXPECT_EQ(Texts(Delivered::events), (std::vector<std::string>{"104,1,first", "104,3,second"}));
    world.RunFrame();
    EXPECT_EQ(Delivered::events.back().ToString(), "104,2,from the handler");
}

// An error is caught for each event and not around the whole loop: event 2 is delivered although
// event 1 threw, and the error text goes to the log behind the DispatchMessage prefix.
TEST_F(NetworkManagerTest, AFailingHandlerDoesNotSwallowTheEventsBehindIt) {
    Delivered::hook = [](const NetworkEvent& e) {
        if (e.msgId == 1) throw Orvex::Error("boom");
    };
    NetworkManager::AddEvent(Protocal::Cmd, 1, "x");
    NetworkManager::AddEvent(Protocal::Cmd, 2, "y");
    engine::LogCapture log;
    world.RunFrame();
    EXPECT_EQ(Delivered::events.size(), 2u);
    EXPECT_TRUE(log.Contains("DispatchMessage--->>>boom"));
}

// The clock moves only by Advance, so the times are exact: attempts at 0 and 2.5 s, then, after a
// close, again at 2.5 s, and at 7.5 s. ConnectAttempts tells a real attempt from a call that was
// turned away.
TEST_F(NetworkManagerTest, SendConnectIsThrottledToOneAttemptEveryTwoSeconds) {
    nettest::Listener server;
    auto& clock = world.GetManualClock();
    auto attempts = [&] { return net->Socket().ConnectAttempts(); };
    using Reason = std::optional<std::string>;

    EXPECT_EQ(net->SendConnect("127.0.0.1", server.Port()), std::nullopt);  // at 0 s
    EXPECT_EQ(attempts(), 1u);
    clock.Advance(1.0);
    EXPECT_EQ(net->SendConnect("127.0.0.1", server.Port()), Reason("throttled"));
    EXPECT_EQ(attempts(), 1u);
    // The clock is now at 2.5 s, which is 2.5 s after the attempt but only 1.5 s after the
    // throttled call. The connect goes through because a throttled call does not restart the two
    // seconds.
    clock.Advance(1.5);
    EXPECT_EQ(net->SendConnect("127.0.0.1", server.Port()), std::nullopt);
    EXPECT_EQ(attempts(), 2u);
    EXPECT_FLOAT_EQ(net->ConnectTime(), 2.5f);

    net->CloseSocket();
    // Closing resets the time of the last attempt, so the next connect is let through although the
    // clock still stands at 2.5 s.
    EXPECT_EQ(net->ConnectTime(), 0.0f);
    net->SendConnect("127.0.0.1", server.Port());
    EXPECT_EQ(attempts(), 3u);

    // A call that fails on its arguments is no attempt: the valid call right after it goes
    // through.
    net->CloseSocket();
    clock.Advance(5);
    // The connect time must still be 0 after the throw. Had the bad port been recorded as an
    // attempt at 7.5 s, the valid call below would be throttled.
    EXPECT_THROW(net->SendConnect("127.0.0.1", -1), Orvex::Error);
    EXPECT_EQ(attempts(), 3u);
    EXPECT_EQ(net->ConnectTime(), 0.0f);
    net->SendConnect("127.0.0.1", server.Port());
    EXPECT_EQ(attempts(), 4u);

    networkState = 2;
    // At 17.5 s the last attempt is 10 s old, so the throttle cannot be what stops this call. The
    // connect time stays at 7.5 because a call without a network is no attempt either.
    clock.Advance(10);
    EXPECT_EQ(net->SendConnect("127.0.0.1", server.Port()), Reason("no network"));
    EXPECT_EQ(attempts(), 4u);
    EXPECT_FLOAT_EQ(net->ConnectTime(), 7.5f);
    net->CloseSocket();
}

// A refused connect and a retry 0.5 s later: the 102 says "refused", the retry says
// "throttled" at once, logs one line, and no event follows it (no attempt was made).
TEST_F(NetworkManagerTest, AnIgnoredRetrySaysWhyAtOnceAndQueuesNoEvent) {
    int port = nettest::Listener().Port();  // bound and released: nothing listens there
    auto& clock = world.GetManualClock();
    engine::LogCapture log;
    ASSERT_EQ(net->SendConnect("127.0.0.1", port), std::nullopt);
    ASSERT_TRUE(nettest::RunFramesUntil([&] { world.RunFrame(); },
                                        [&] { return !Delivered::events.empty(); }));
    ASSERT_EQ(Delivered::events.size(), 1u);
    EXPECT_EQ(Delivered::events[0].code, Protocal::Exception);
    // rfind with position 0 tests for a prefix. Only "refused: " is fixed here, and the text
    // behind it is left open.
    EXPECT_EQ(Delivered::events[0].cause->rfind("refused: ", 0), 0u) << *Delivered::events[0].cause;

    clock.Advance(0.5);
    EXPECT_EQ(net->SendConnect("127.0.0.1", port), std::optional<std::string>("throttled"));
    // The second retry gets the same reason back but adds no warning: the check at the end expects
    // one line for both calls.
    EXPECT_EQ(net->SendConnect("127.0.0.1", port), std::optional<std::string>("throttled"));
    // Gives a wrongly queued event three frames to show up before the count is taken.
    for (int i = 0; i < 3; ++i) world.RunFrame();
    EXPECT_EQ(Delivered::events.size(), 1u);
    EXPECT_EQ(NetworkManager::PendingEvents(), 0u);
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              std::vector<std::string>{"SendConnect--->>>127.0.0.1:" + std::to_string(port) +
                                       " ignored (throttled)"});
}

TEST_F(NetworkManagerTest, ANetworkChangeIsQueuedAsEvent105WithTheNewState) {
    NetLimits limits;
    // The watch polls at this interval, so a short one keeps each wait below short.
    limits.statePollInterval = std::chrono::milliseconds(5);
    net->SetLimits(limits);
    // The fixture starts at 0, and each value differs from the one before it, so every step is a
    // real change and three events are due in the end.
    for (std::int32_t state : {2, 0, 1}) {
        SCOPED_TRACE(state);
        networkState = state;
        // The new state travels as the event's msgId. Waiting for it to match the last event
        // cannot succeed early, since the event before carried another state.
        ASSERT_TRUE(nettest::RunFramesUntil(
            [&] { world.RunFrame(); },
            [&] { return !Delivered::events.empty() && Delivered::events.back().msgId == state; }));
        EXPECT_EQ(Delivered::events.back().code, Protocal::NetworkChanged);
        EXPECT_EQ(NetworkManager::GetNetworkState(), state) << "the watch's answer, no look";
    }
    // One event per change, none while the state stays.
    EXPECT_EQ(Delivered::events.size(), 3u);
}

TEST_F(NetworkManagerTest, SendsSayWhetherTheyWentAndDroppedOnesAreCounted) {
    XNetWorkMsgDecoder::InstallMsgDef(R"([{"id": 2999, "def": [["tick", "I", 0]]}])");
    // Both sends are made without a connection. The first has a definition and gets NotConnected,
    // the second has none and gets NoDefinition, so a missing definition takes precedence. Only
    // one of the two raises the dropped count.
    EXPECT_EQ(net->SendMessage(MsgValue::Map{{"msg", 2999}, {"tick", 1}}),
              SendResult::NotConnected);
    EXPECT_EQ(net->SendMessage(MsgValue::Map{{"msg", 1234}}), SendResult::NoDefinition);
    EXPECT_EQ(net->DroppedSends(), 1u);

    nettest::Listener server;
    net->SendConnect("127.0.0.1", server.Port());
    auto peer = server.Accept();
    ASSERT_TRUE(
        nettest::RunFramesUntil([&] { world.RunFrame(); }, [&] { return net->IsConnected(); }));
    EXPECT_EQ(net->SendMessage(MsgValue::Map{{"msg", 2999}, {"tick", 2}}), SendResult::Sent);
    // The packet is the four-byte tick and ten bytes of framing. Reading it at the peer shows that
    // Sent means the bytes went out.
    EXPECT_EQ(peer->Read(14).size(), 14u);
    EXPECT_EQ(net->DroppedSends(), 1u);
    EXPECT_TRUE(NetworkManager::HasMsgDef(2999));
    EXPECT_FALSE(NetworkManager::HasMsgDef(1234));
    // An id out of range is answered with false, not with an error.
    EXPECT_FALSE(NetworkManager::HasMsgDef(-1));
    net->CloseSocket();
}

// CloseSocket inside a handler: the rest of the closed connection's events are dropped, also
// those its read was still publishing; an event a script queued and the next connection's stay.
TEST_F(NetworkManagerTest, AfterCloseSocketNoEventOfTheClosedConnectionReachesTheScript) {
    XNetWorkMsgDecoder::InstallMsgDef(R"([{"id": 2999, "def": [["tick", "I", 0]]}])");
    nettest::Listener server;
    net->SendConnect("127.0.0.1", server.Port());
    auto peer = server.Accept();
    constexpr int kPackets = 400;
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < kPackets; ++i) {
        std::vector<std::uint8_t> body(4);
        wire::StoreLE<std::uint32_t>(body.data(), static_cast<std::uint32_t>(i));
        auto p = nettest::Packet(2999, body);
        // All packets go out in one piece, so that the socket's reader has many events to publish
        // at a time and the close falls among events of the same read.
        burst.insert(burst.end(), p.begin(), p.end());
    }
    peer->Send(burst);
    // Every packet is queued before the frame that closes.
    NetworkEventQueue& queue = NetworkManager::Queue();
    for (;;) {
        // The publish count is taken before the queue is measured. An event that arrives between
        // the two steps moves the count on, so the wait below returns at once instead of missing
        // it.
        const auto published = queue.Published();
        // 401 events are due: the Connect event and one for each of the 400 packets.
        if (NetworkManager::PendingEvents() >= 1 + kPackets) break;
        ASSERT_TRUE(queue.WaitPublished(published, nettest::kDeadline));
    }
    // Queued last, behind everything from the connection, so its delivery shows that the close
    // removes events by their connection and does not just empty the queue.
    NetworkManager::AddEvent(Protocal::Cmd, 7, "queued by a script");
    Delivered::hook = [&](const NetworkEvent& e) {
        // The first packet closes the socket from inside the dispatch loop, while the other 399
        // packets of that connection are still waiting.
        if (e.code == Protocal::Cmd && e.msgId == 2999) net->CloseSocket();
    };
    // The default batch of 10000 exceeds the 402 queued events, so this one frame would deliver
    // them all if the close dropped nothing.
    world.RunFrame();
    std::vector<std::string> seen = Texts(Delivered::events);
    // Three remain: the Connect event, the packet whose handler closed the socket, and the
    // script's own event.
    ASSERT_EQ(seen.size(), 3u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0], "101,0,null");
    EXPECT_EQ(seen[1].rfind("104,2999,", 0), 0u);
    EXPECT_EQ(seen[2], "104,7,queued by a script");

    Delivered::hook = nullptr;
    nettest::Listener next;
    world.GetManualClock().Advance(3);
    net->SendConnect("127.0.0.1", next.Port());
    auto nextPeer = next.Accept();
    ASSERT_TRUE(nettest::RunFramesUntil([&] { world.RunFrame(); },
                                        [&] { return Delivered::events.size() == 4; }));
    EXPECT_EQ(Delivered::events.back().code, Protocal::Connect) << "a later connection is heard";
    net->CloseSocket();
}

TEST_F(NetworkManagerTest, SendHttpMessagePostsTheEscapedDataInTheQuery) {
    http::test::TestServer server;
    std::vector<std::string> targets;
    std::mutex mutex;
    server.Server().Post("/a", [&](const httplib::Request& req, httplib::Response& res) {
        // The handler runs on a thread of the server while the test reads the list, hence the lock
        // here and around the check below.
        std::lock_guard lock(mutex);
        targets.push_back(req.target);
        // The number counts the requests to this path, so "pong 2" for the second case also shows
        // that the first call was sent just once.
        const std::string body = "pong " + std::to_string(targets.size());
        res.set_content(body.data(), body.size(), "text/plain");
    });
    server.Server().Post("/fail", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("oops", "text/plain");
    });
    // One request per connection, so stopping the server never waits for an idle keep-alive.
    server.Server().set_keep_alive_max_count(1);
    server.Start();

    // An empty target means that the request line is not checked, as for the failing cases.
    struct Case {
        std::string url, post, target, answer;
    };
    const std::vector<Case> cases = {
        {server.Url("/a"), "x y", "/a?x%20y", "pong 1"},
        {server.Url("/a"), "k=1&v=a#b", "/a?k=1&v=a%23b", "pong 2"},
        {server.Url("/fail"), "x", "", "{\"msg\":\"error0\"}"},
        {"file:///etc/hostname", "x", "", "{\"msg\":\"error0\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.post);
        std::optional<std::string> answer;
        // The callback gets plain text whatever happens. A status of 500 and a URL that is not
        // HTTP both end in the same error0 text, so the server's own "oops" does not reach the
        // caller.
        net->SendHttpMessage(c.url, c.post, [&](const std::string& text) { answer = text; });
        ASSERT_TRUE(RunUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.answer);
        if (!c.target.empty()) {
            std::lock_guard lock(mutex);
            EXPECT_EQ(targets.back(), c.target);
        }
    }

    // Without a network the callback runs inside the call and gets error-1, which a script can
    // tell from the error0 of a failed request.
    networkState = 2;
    std::optional<std::string> answer;
    net->SendHttpMessage(server.Url("/a"), "x", [&](const std::string& text) { answer = text; });
    EXPECT_EQ(answer, "{\"msg\":\"error-1\"}");  // at once, without a frame
}

// The request a game shapes itself: any method, its headers and body go out as given, and
// every response (a 404 too) comes back with its status, body and headers; only a request
// that got no response has a cause.
TEST_F(NetworkManagerTest, HttpRequestSendsMethodHeadersAndBodyAndAnswersEveryStatus) {
    http::test::TestServer server;
    http::test::Gate stall;
    std::mutex mutex;
    std::vector<std::string> seen;
    const auto echo = [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            seen.push_back(req.method + " " + req.target + " " + req.get_header_value("X-Token") +
                           " [" + req.body + "]");
        }
        res.status = 201;
        res.set_header("X-Echo", req.method);
        res.set_content("made " + req.body, "text/plain");
    };
    server.Server().Put("/item", echo);
    server.Server().Post("/item", echo);
    server.Server().Delete("/item", echo);
    server.Server().Get("/shop", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no shop", "text/plain");
    });
    server.Server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        // 64 bytes, twice the limit of 32 set below, so this answer fails for its size although
        // the server sent it properly.
        res.set_content(std::string(64, 'x'), "text/plain");
    });
    server.Server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        // Holds the answer back until the gate opens at the end of the test, so the 0.2 s time-out
        // of the last case is sure to come first.
        stall.Wait();
        res.set_content("late", "text/plain");
    });
    server.Server().set_keep_alive_max_count(1);
    server.Start();
    auto settings = engine::AppSettings::Parse("http_max_body_bytes = 32\n", "test");
    // SetCurrent is given the address of a local, so the pointer has to be cleared before the
    // function ends.
    engine::AppSettings::SetCurrent(&settings);

    // An empty echo skips the checks of the response header and of the request the server saw.
    // failed says whether a cause must be given.
    struct Case {
        NetworkManager::HttpRequestFields request;
        long status;
        std::string body, echo, seen;
        bool failed;
    };
    // The method "put" must reach the server as "PUT". The 404 counts as an answer, with its body
    // and no cause, while the last three cases get no usable response and report status 0, an
    // empty body and a cause.
    const std::vector<Case> cases = {
        {{"put", server.Url("/item"), {{"X-Token", "t1"}}, "coins=5", 0},
         201,
         "made coins=5",
         "PUT",
         "PUT /item t1 [coins=5]",
         false},
        {{"POST", server.Url("/item"), {}, std::nullopt, 0},
         201,
         "made ",
         "POST",
         "POST /item  []",
         false},
        {{"DELETE", server.Url("/item?id=3"), {}, std::nullopt, 0},
         201,
         "made ",
         "DELETE",
         "DELETE /item?id=3  []",
         false},
        {{"GET", server.Url("/shop"), {}, std::nullopt, 0}, 404, "no shop", "", "", false},
        // Over http_max_body_bytes, as SendHttpMessage's answers are.
        {{"GET", server.Url("/big"), {}, std::nullopt, 0}, 0, "", "", "", true},
        {{"GET", "http://127.0.0.1:1/refused", {}, std::nullopt, 0}, 0, "", "", "", true},
        {{"GET", server.Url("/slow"), {}, std::nullopt, 0.2}, 0, "", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.method + " " + c.request.url);
        std::optional<NetworkManager::HttpAnswer> answer;
        net->HttpRequest(c.request, [&](const NetworkManager::HttpAnswer& a) { answer = a; });
        // The answer arrives in a later frame, also for a request that is bound to fail, so a
        // caller may finish its own set-up after the call.
        EXPECT_FALSE(answer.has_value()) << "answered inside the call";
        ASSERT_TRUE(RunUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->body, c.body);
        EXPECT_EQ(!answer->cause.empty(), c.failed) << answer->cause;
        if (!c.echo.empty()) {
            const auto h = std::find_if(answer->headers.begin(), answer->headers.end(),
                                        [](const http::Header& x) { return x.name == "X-Echo"; });
            ASSERT_NE(h, answer->headers.end());
            EXPECT_EQ(h->value, c.echo);
            std::lock_guard lock(mutex);
            EXPECT_EQ(seen.back(), c.seen);
        }
    }
    // Lets the waiting /slow handler return, so that it does not hold up the end of the server.
    stall.Open();

    networkState = 2;
    std::optional<NetworkManager::HttpAnswer> offline;
    net->HttpRequest({"GET", server.Url("/shop"), {}, std::nullopt, 0},
                     [&](const NetworkManager::HttpAnswer& a) { offline = a; });
    // Unlike SendHttpMessage, which answers at once when there is no network, HttpRequest keeps to
    // its rule and calls back in the next frame.
    EXPECT_FALSE(offline.has_value());
    world.RunFrame();
    ASSERT_TRUE(offline.has_value());
    EXPECT_EQ(offline->cause, "no network");
    engine::AppSettings::SetCurrent(nullptr);
}

// Malformed input is thrown back at the caller, unlike a failed transfer, which is reported
// through the callback. The two ways exclude each other: after the throw, a further frame must not
// call back.
TEST_F(NetworkManagerTest, HttpRequestRefusesWhatCannotBeSentWithoutSendingIt) {
    // A line break inside a header value would end that header and begin another one, so
    // "1\r\nX-B: 2" is refused as a whole and the error names the header.
    const std::vector<std::pair<NetworkManager::HttpRequestFields, std::string>> cases = {
        {{"GE T", "http://127.0.0.1:1/", {}, std::nullopt, 0},
         "HttpRequest: HTTP method \"GE T\" is not a word"},
        {{"", "http://127.0.0.1:1/", {}, std::nullopt, 0}, "HttpRequest: the method is empty"},
        {{"GET", "http://127.0.0.1:1/", {{"X-A", "1\r\nX-B: 2"}}, std::nullopt, 0},
         "HttpRequest: HTTP header X-A holds a line break"},
        {{"GET", "http://127.0.0.1:1/", {{"X A", "1"}}, std::nullopt, 0},
         "HttpRequest: HTTP header name \"X A\" is not a token"},
        {{"GET", "http://127.0.0.1:1/", {}, std::nullopt, -1},
         "HttpRequest: the time-out must be 0 to 86400 seconds"},
    };
    for (const auto& [request, error] : cases) {
        bool called = false;
        try {
            net->HttpRequest(request, [&](const NetworkManager::HttpAnswer&) { called = true; });
            ADD_FAILURE() << "sent " << request.method;
        } catch (const Orvex::Error& e) {
            EXPECT_EQ(e.what(), error);
        }
        world.RunFrame();
        EXPECT_FALSE(called);
    }
}

TEST_F(NetworkManagerTest, ABadTimeOutSettingFailsTheRequestAndStillCallsBack) {
    // One value is no number at all, the other begins like one. "1.5x" must fail too and not be
    // read as 1.5.
    for (const char* text : {"http_connect_timeout = soon\n", "http_total_timeout = 1.5x\n"}) {
        SCOPED_TRACE(text);
        auto settings = engine::AppSettings::Parse(text, "test");
        engine::AppSettings::SetCurrent(&settings);
        engine::LogCapture log;
        std::optional<std::string> answer;
        net->SendHttpMessage("http://127.0.0.1:1/x", "a",
                             [&](const std::string& t) { answer = t; });
        std::optional<std::string> source;
        net->NetworkTime("http://127.0.0.1:1/time",
                         [&](const std::string&, const std::string& s) { source = s; });
        // The result is kept and asserted only after the settings are cleared. A failing ASSERT
        // returns at once and would leave the current settings pointing at a local of this loop.
        const bool answered = RunUntil([&] { return answer && source; });
        engine::AppSettings::SetCurrent(nullptr);
        ASSERT_TRUE(answered);
        // A setting that cannot be read counts as a failed request: this call gets the usual error
        // text, and NetworkTime falls back to the local clock.
        EXPECT_EQ(*answer, NetworkManager::HttpFailed);
        EXPECT_EQ(*source, "local");
        const auto errors = log.Texts(engine::LogLevel::Error);
        // One line for each of the two requests.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0].rfind("HTTP request not sent: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("http_"), std::string::npos) << errors[0];
    }
}

TEST(NetworkManagerEscape, EscapesWhatMayNotStandInAQuery) {
    // Characters with a meaning in a query, such as & and =, stay as they are, but # is escaped
    // because it would begin the fragment. A percent sign is escaped as well, so text that is
    // already escaped is escaped again: "%20" becomes "%2520". Other text is escaped byte by byte
    // in UTF-8, and a 0 byte does not end the string.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x y", "x%20y"},
        {"a=1&b=2", "a=1&b=2"},
        {"a?x%20y", "a?x%2520y"},
        {"#frag", "%23frag"},
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"中", "%E4%B8%AD"},
        {"-._~:/?@!$'()*+,;", "-._~:/?@!$'()*+,;"},
        {std::string("\n\0", 2), "%0A%00"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NetworkManager::EscapeUriString(in), out) << in;
}

TEST_F(NetworkManagerTest, NetworkTimeReadsTheDateHeaderInAnyCaseAndFallsBackToLocal) {
    http::test::TestServer server;
    server.Server().Get("/Date", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Date", "Sun, 06 Nov 1994 08:49:37 GMT");
    });
    server.Server().Get("/date", [](const httplib::Request&, httplib::Response& res) {
        // One second later than the answer of /Date, so the two results cannot be confused.
        res.set_header("date", "Sun, 06 Nov 1994 08:49:38 GMT");
    });
    server.Server().Get("/none", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("no date", "text/plain");
    });
    server.Server().Get("/bad", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Date", "yesterday, around noon");
    });
    server.Server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        // A valid date on purpose: the 404 alone must be enough to make the answer fall back to
        // the local clock.
        res.set_header("Date", "Sun, 06 Nov 1994 08:49:37 GMT");
    });
    // One request per connection, so stopping the server never waits for an idle keep-alive.
    server.Server().set_keep_alive_max_count(1);
    server.Start();

    auto ask = [&](const std::string& url) {
        std::optional<std::pair<std::string, std::string>> got;
        net->NetworkTime(url, [&](const std::string& seconds, const std::string& source) {
            got.emplace(seconds, source);
        });
        // EXPECT and not ASSERT, because the lambda returns a value and a fatal assertion can only
        // return void. Without an answer the caller gets a pair of empty strings.
        EXPECT_TRUE(RunUntil([&] { return got.has_value(); }));
        return got.value_or(std::pair<std::string, std::string>{});
    };
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(ask(server.Url("/Date")), (Pair{"784111777", "net"}));
    EXPECT_EQ(ask(server.Url("/date")), (Pair{"784111778", "net"}));
    for (const char* path : {"/none", "/bad", "/missing"}) {
        SCOPED_TRACE(path);
        // The local time is read before and after the request. The reported seconds must lie
        // between the two, which holds however long the request takes.
        const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        auto [seconds, source] = ask(server.Url(path));
        const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        EXPECT_EQ(source, "local");
        EXPECT_GE(std::stoll(seconds), before);
        EXPECT_LE(std::stoll(seconds), after);
    }
}

TEST(NetworkManagerDate, ParsesTheThreeHttpDateForms) {
    // The first three texts name the same second, and "+0100" is subtracted: 09:49:37 becomes
    // 08:49:37. 29 February is accepted in 2000, whose value is the last second before 1 March,
    // and refused in 2001. A missing zone is accepted only in the third form, which has none.
    // Spaces around the text are ignored, but other text behind it is refused.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"  Thu, 01 Jan 1970 00:00:00 GMT ", 0},
        {"Tue, 29 Feb 2000 23:59:59 UTC", 951868799},
        {"Sun, 06 Nov 1994 09:49:37 +0100", 784111777},
        {"Sun, 06 Nov 1994 08:49:37", std::nullopt},
        {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
        {"Mon, 29 Feb 2001 00:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(NetworkManager::ParseHttpDate(text), seconds) << "\"" << text << "\"";
}

TEST_F(NetworkManagerTest, SmallOperationsAndTheDestructionLine) {
    {
        // The (cmd, data) form and a send while not connected do nothing, and say nothing.
        engine::LogCapture log;
        net->SendMessage(7, {1, 2, 3});
        net->SendMessage(MsgValue::Map{{"msg", 0}});
        // front() is evaluated only if the check fails, so it is not called on an empty list.
        EXPECT_TRUE(log.Texts().empty()) << log.Texts().front();
    }
    // The JSON breaks off inside an array, and the error reaches the caller.
    EXPECT_THROW(net->InitMsgDef("[{\"id\": 1, \"def\": ["), Orvex::Error);
    EXPECT_FALSE(net->IsConnected());
    EXPECT_FALSE(net->CallMethod("Start", {}).has_value());  // no script host registered
    EXPECT_NO_THROW(net->OnInit());
    const std::int32_t state = NetworkManager::GetNetworkState();
    EXPECT_TRUE(state >= 0 && state <= 2);

    engine::LogCapture log;
    // net dangles from here on, so nothing below may use it.
    world.DestroyImmediate(*net);
    EXPECT_EQ(log.Texts(engine::LogLevel::Info),
              std::vector<std::string>{"~NetworkManager was destroy"});
}

TEST(SocketCommandTest, HandsNetworkEventsOnAndRejectsOtherBodies) {
    SocketCommand command;
    Message none(NotiConst::DISPATCH_MESSAGE);
    // A message without a body is ignored, while a body of another type is an error.
    EXPECT_NO_THROW(command.Execute(none));
    Message text(NotiConst::DISPATCH_MESSAGE, Orvex::Value("not an event"));
    EXPECT_THROW(command.Execute(text), Orvex::Error);
    // Without a script runtime the call into the scripts reaches nobody.
    Message event(NotiConst::DISPATCH_MESSAGE,
                  Orvex::Value(std::make_shared<const NetworkEvent>(Protocal::Cmd, 1500, "t")));
    EXPECT_NO_THROW(command.Execute(event));
}
