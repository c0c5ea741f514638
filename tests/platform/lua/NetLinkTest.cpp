// The reconnecting link of the base library over a network manager played by a script table,
// driven by manual frames: its backoff and the connect throttle, the connect time-out, the
// heartbeat's deadline, the network event, and the important messages it keeps but never
// resends by itself.

#include "LuaTestSupport.h"
#include "platform/lua/FrameEvents.h"

namespace lua::test {
namespace {

// Fixture whose network manager is a Lua table that records what the link asks of it. Tests play
// the socket by calling link:OnSocket, and time moves only through Run.
class NetLinkTest : public LuaTest {
protected:
    void SetUp() override {
        // SendConnect returns whatever net.answer holds, so a test can switch the network off.
        // Only message 2999 has a definition. The fixed random of 0.5 makes retry times
        // predictable, and onEvent keeps just the text, which is what tests compare.
        state.Run(R"(
            net = { sent = {}, connects = 0, closes = 0, answer = { true }, defs = { [2999] = true } }
            function net:SendConnect(host, port) self.connects = self.connects + 1 return unpack(self.answer) end
            function net:SendMessage(m) self.sent[#self.sent + 1] = m return true end
            function net:CloseSocket() self.closes = self.closes + 1 end
            function net:HasMsgDef(id) return self.defs[id] == true end
            events = {}
            function make(options)
                options = options or {}
                options.net = net
                options.host, options.port = "127.0.0.1", 47301
                options.random = options.random or function() return 0.5 end
                options.onEvent = function(kind, detail, text) events[#events + 1] = text end
                link = NetLink.new(options)
                return link
            end
            function joined() return table.concat(events, "|") end
        )");
    }
    void TearDown() override {
        // Stops the link while the state is still open. The check for nil covers a test that has
        // already stopped and cleared its own.
        state.Run("if link then link:Stop() end");
        LuaTest::TearDown();
    }
    // Frames of `dt` seconds for `seconds` seconds.
    void Run(double seconds, double dt = 0.05) {
        // Only Update is driven. The small slack absorbs the rounding that builds up from adding
        // dt, which could otherwise run one frame too many.
        for (double t = 0; t < seconds - 1e-9; t += dt) frames.Update(dt, dt);
    }
    std::string Events() { return Text("return joined()"); }

    FrameEvents frames{state};
};

// The wait doubles from 2.5 s with each failure. At random 0.5 it is unchanged and at 0 it loses a
// quarter: 5 s becomes 3.75 s, shown as 3.8. The first would be 1.875 s, less than the 2 s
// required between attempts, so 2.1 s is announced.
TEST_F(NetLinkTest, RetriesBackOffExponentiallyWithJitterAndNeverBeforeTheThrottle) {
    struct Case {
        const char* name;
        double random;
        const char* events;
    };
    const Case cases[] = {
        // Without jitter: 2.5, 5, 10, 20, 40, then the 60 s cap.
        {"middle", 0.5,
         "down (refused: Connection refused)|retrying in 2.5 s|down (refused: Connection "
         "refused)|retrying in 5 s|down (refused: Connection refused)|retrying in 10 s"},
        // The most jitter takes a quarter off; the first retry still waits for the throttle.
        {"least", 0.0,
         "down (refused: Connection refused)|retrying in 2.1 s|down (refused: Connection "
         "refused)|retrying in 3.8 s|down (refused: Connection refused)|retrying in 7.5 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.Run("events = {} net.connects = 0 make{ random = function() return " +
                  std::to_string(c.random) + " end } link:Start()");
        for (int attempt = 1; attempt <= 3; ++attempt) {
            EXPECT_EQ(Number("return net.connects"), attempt);
            // Plays the socket's report that the connect was refused, which starts the next wait.
            state.Run("link:OnSocket(102, 0, nil, 'refused: Connection refused')");
            // The next attempt comes at the announced time, not a frame before.
            const double delay = Number("return link.retryAt - link.now");
            EXPECT_GE(Number("return link.retryAt - link.lastAttempt"), 2.0);
            // Stops 0.1 s short of the announced time and expects no new connect. The 0.15 s that
            // follow pass it, and the next round of the loop checks the count.
            Run(delay - 0.1);
            EXPECT_EQ(Number("return net.connects"), attempt);
            Run(0.15);
        }
        EXPECT_EQ(Events(), c.events);
        // The next case makes a new link, and this one must not go on reacting to frames.
        state.Run("link:Stop() link = nil");
    }
    // Ten failures would double 2.5 s far past a minute, so the result shows the cap and not the
    // formula.
    state.Run("make() link.attempts = 10 link:retry('x')");
    EXPECT_EQ(Number("return link.retryAt - link.now"), 60) << "capped";
}

TEST_F(NetLinkTest, AConnectWithoutAnswerAndASilentLinkAreTakenDown) {
    state.Run("make{ connectTimeout = 4 } link:Start()");
    // 3.9 s is just inside the 4 s time-out, and the 0.2 s after it go past.
    Run(3.9);
    EXPECT_EQ(Events(), "");
    Run(0.2);
    EXPECT_EQ(Events(), "down (timed out: no connection within 4 s)|retrying in 2.5 s");
    EXPECT_EQ(Number("return net.closes"), 1) << "the abandoned connect is closed";

    // Long enough to pass the 2.5 s retry, so a second connect is under way when the socket
    // reports success.
    Run(2.6);
    // The events are cleared after the link comes up, which drops the 'up' text from the
    // comparisons below.
    state.Run("link:OnSocket(101, 0) events = {}");
    EXPECT_TRUE(Bool("return link:IsUp()"));
    Run(5.05);  // the first heartbeat at 5 s
    EXPECT_EQ(Number("return #net.sent"), 1);
    EXPECT_EQ(Number("return net.sent[1].msg"), 2999);
    state.Run("link:OnSocket(104, 1002, 'text')");  // any message answers
    // The link is now about 17 s old. The first unanswered beat was at 10 s, so with a deadline of
    // 10 s it has until 20 s; the beat at 15 s does not extend that.
    Run(12.0);  // beats at 10 and 15 go unanswered: the deadline runs from the first
    EXPECT_EQ(Events(), "");
    Run(3.1);
    // The retry is back at 2.5 s, not 5 s, although a connect had failed earlier: coming up resets
    // the backoff.
    EXPECT_EQ(Events(), "down (dead link: no answer for 10 s)|retrying in 2.5 s");
    EXPECT_EQ(Number("return net.closes"), 2);
}

TEST_F(NetLinkTest, ANamedAnswerIsTheOnlyAnswerAndAHeartbeatNeedsADefinition) {
    // With answer set, only message 2999 counts as a sign of life, and fields are added to the
    // heartbeat that is sent.
    state.Run(R"(make{ heartbeat = { msg = 2999, period = 1, deadline = 2, answer = 2999,
                                     fields = { tick = 7 } } }
                 link:Start() link:OnSocket(101, 0))");
    Run(1.05);
    EXPECT_EQ(Number("return net.sent[1].tick"), 7);
    state.Run("link:OnSocket(104, 1002, 'not the answer')");
    // The first beat went out at 1 s, so its 2 s deadline falls at 3 s, just inside this run. Had
    // message 1002 counted as an answer, the link would still be up.
    Run(2.0);
    EXPECT_EQ(Events(), "up|down (dead link: no answer for 2 s)|retrying in 2.5 s");

    // The check is made when the link is created, so a wrong message number fails there and not at
    // the first beat.
    EXPECT_NE(ErrorOf("make{ heartbeat = { msg = 4321 } }")
                  .find("NetLink: the heartbeat message 4321 has no definition"),
              std::string::npos);
    EXPECT_EQ(ErrorOf("make{ heartbeat = false }"), "(no error)") << "no heartbeat, no check";
}

TEST_F(NetLinkTest, NoNetworkWaitsForTheNetworkEventAndTheThrottle) {
    // SendConnect itself reports the failure, so the link is down as soon as Start returns, with
    // no socket event needed.
    state.Run("net.answer = { false, 'no network' } make() link:Start()");
    EXPECT_EQ(Events(), "down (no network)|retrying in 2.5 s");
    // The manager would accept a connect from here on, so a count that stays at 1 shows that the
    // link did not try.
    state.Run("net.answer = { true } link:OnSocket(105, 2)");  // still none: nothing changes
    Run(0.5);
    EXPECT_EQ(Number("return net.connects"), 1);
    state.Run("link:OnSocket(105, 0)");  // back
    // One frame is enough: the second connect comes after about 0.55 s in all, well before the 2.5
    // s announced.
    Run(0.05);
    EXPECT_EQ(Number("return net.connects"), 2) << "the next frame, not the backoff's time";
    state.Run("link:OnSocket(101, 0)");
    EXPECT_TRUE(Bool("return link:IsUp()"));
}

TEST_F(NetLinkTest, ImportantMessagesAreKeptAndSentAgainOnlyWhenTheGameAsks) {
    // Both messages are sent before the link is up. Only the first is marked important, by the
    // second argument of Send; the chat line is dropped.
    state.Run(R"(make() link:Start()
                 ok, why = link:Send({ msg = 1001, account = 'a' }, true)
                 link:Send({ msg = 1097, text = 'chat' }))");
    EXPECT_FALSE(Bool("return ok"));
    EXPECT_EQ(Text("return why"), "not connected");
    state.Run("link:OnSocket(101, 0)");
    EXPECT_EQ(Number("return #net.sent"), 0) << "nothing is resent by itself on up";
    // Returns how many messages were sent again: just the important one.
    EXPECT_EQ(Number("return link:ResendImportant()"), 1);
    EXPECT_EQ(Number("return net.sent[1].msg"), 1001);
    // Forget is handed the message as the manager received it. After that nothing is kept and
    // nothing is sent again.
    state.Run("link:Forget(net.sent[1])");
    EXPECT_EQ(Number("return link:Important()"), 0);
    EXPECT_EQ(Number("return link:ResendImportant()"), 0);
}

}  // namespace
}  // namespace lua::test
