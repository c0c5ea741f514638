// The network manager as scripts use it: a script installs the demo definitions, talks to the
// real orvex-demo-server (spawned on a free port) and hears every event through
// Network.OnSocket. The byte buffers are in lua/ScriptByteBuffer.lua.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ScriptHostSupport.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "src/core/CommandType.h"
#include "src/core/ControllerCommand.h"
#include "src/core/IMessage.h"
#include "src/core/ManagerName.h"
#include "src/core/NotiConst.h"
#include "src/net/NetworkEvent.h"
#include "src/net/NetworkManager.h"
#include "src/net/SocketCommand.h"
#include "src/net/XNetWorkMsgDecoder.h"
#include "tests/apps/DemoServerProcess.h"
#include "tests/net/FaultProxy.h"
#include "tests/platform/http/TestServer.h"

namespace Orvex::test {
namespace {

// Reads the demo's own definitions from the source tree, so that these tests and the server agree
// on the messages. A file that cannot be opened yields an empty text here and shows up only where
// the definitions are used.
std::string DemoDefinitions() {
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/demo/net/msgdefs.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Network.OnSocket keeps every event as "code,id,text" (text "nil" for none) and decodes a
// message's table text into Network.last.
constexpr const char* kNetworkScript = R"(
Network = { events = {} }
function Network.OnSocket(code, id, text)
    Network.events[#Network.events + 1] = code .. ',' .. id .. ',' .. tostring(text)
    if text then Network.last = loadstring(text)() end
end
function Main() end
)";

// Events from the socket thread or from AddEvent wait in NetworkManager's static queue. A world
// frame takes them out and sends each as DISPATCH_MESSAGE, for which SocketCommand is registered,
// and that calls Network.OnSocket in the script. Nothing is heard without running a frame.
class ScriptNetworkTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // The queue is static, so events left by an earlier test are dropped before this one
        // starts and again in TearDown.
        NetworkManager::ClearEventsForTesting();
        AppFacade::Instance().AddManager<NetworkManager>(ManagerName::Network);
        net = AppFacade::Instance().GetManager<NetworkManager>(ManagerName::Network);
        ASSERT_NE(net, nullptr);
        // A fixed state keeps the tests independent of the machine's real network. The test
        // without a network swaps in a source that answers 2.
        net->SetNetworkStateSource([] { return 0; });
        // Without this command the events would leave the queue but not reach the script. Tests
        // that register another one put SocketCommand back themselves.
        AppFacade::Instance().RegisterCommand(NotiConst::DISPATCH_MESSAGE,
                                              CommandType::Of<SocketCommand>());
        Start(kNetworkScript);
        Run("net = Orvex.LuaHelper.GetNetManager()");
    }
    void TearDown() override {
        AppFacade::Instance().RemoveCommand(NotiConst::DISPATCH_MESSAGE);
        NetworkManager::ClearEventsForTesting();
        ScriptHostTest::TearDown();
    }

    // Hands a text to the script as a global instead of splicing it into code, so the quotes and
    // line breaks of a JSON document need no escaping. lua_setglobal pops the value again, which
    // keeps the stack empty as the base TearDown demands.
    void SetGlobal(const char* name, const std::string& text) {
        lua_State* L = lua->State()->L();
        lua_pushlstring(L, text.data(), text.size());
        lua_setglobal(L, name);
    }
    double EventCount() { return Number("return #Network.events"); }
    // Runs frames until the script has heard `n` events; between frames it waits for the
    // socket thread to queue the next one.
    bool FramesUntilEvents(int n) {
        NetworkEventQueue& queue = NetworkManager::Queue();
        // The limit is in real time, not world time, because a real server and a real thread have
        // to answer.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // The count is read before the frame. An event published while the frame runs then
            // makes the wait below return at once instead of being missed.
            const auto seen = queue.Published();
            world.RunFrame();
            if (EventCount() >= n) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            // With events already pending there is nothing to wait for; the next frame delivers
            // them.
            if (queue.Pending() == 0) queue.WaitPublished(seen, left);
        }
    }
    // `i` counts from 1, as the script's list does.
    std::string Event(int i) { return Text("return Network.events[" + std::to_string(i) + "]"); }

    NetworkManager* net = nullptr;
};

TEST_F(ScriptNetworkTest, AScriptTalksToTheDemoServerAndHearsTheClose) {
    DemoServerProcess server;
    SetGlobal("defs", DemoDefinitions());
    // The definitions are installed before anything is sent, because message tables are encoded by
    // them and answers decoded by them.
    Run("net:InitMsgDef(defs) net:SendConnect('127.0.0.1', " + std::to_string(server.Port()) + ")");
    ASSERT_TRUE(FramesUntilEvents(1));
    // A successful connect is reported as code 101 with id 0 and no text.
    EXPECT_EQ(Event(1), "101,0,nil");
    EXPECT_TRUE(Bool("return net:IsConnected()"));

    // A script table, answered with the login answer.
    Run("net:SendMessage({ msg = 1001, account = 'ann', token = 't0k', version = 3 })");
    ASSERT_TRUE(FramesUntilEvents(2));
    // The first nine characters are the code and the id, "104,1002,". The rest is checked through
    // the decoded table instead, since serverTime differs from run to run.
    EXPECT_EQ(Text("return Network.events[2]:sub(1, 9)"), "104,1002,");
    EXPECT_TRUE(
        Bool("return Network.last.result == 0 and Network.last.playerId == 10001 and "
             "Network.last.account == 'ann' and Network.last.serverTime > 1.6e9"));

    // Sub-messages as a table keyed 0, 1, ... (echoed).
    Run("net:SendMessage({ msg = 1500, n = 2, name = 'ab', list = { [0] = { x = 5 }, [1] = { x = "
        "-1 } } })");
    ASSERT_TRUE(FramesUntilEvents(3));
    EXPECT_EQ(
        Event(3),
        "104,1500,local ee = { n = 2,list= {[0]={ x = 5},[1]={ x = -1},}, name = 'ab'}return ee");

    // A packet built by hand in a byte buffer: head (id, size, reserved) and a keep-alive body.
    Run(R"(
        local b = Orvex.ByteBuffer.New()
        b:WriteShort(2999) b:WriteInt(14) b:WriteInt(0) b:WriteInt(77)
        net:SendMessage(b)
        sentBuffer = b
    )");
    // The size written into the head covers the whole packet: 2 bytes of id, 4 of size, 4 reserved
    // and 4 of body make 14.
    ASSERT_TRUE(FramesUntilEvents(4));
    EXPECT_EQ(Event(4), "104,2999,local ee = { tick = 77}return ee");
    // Sending closed the buffer.
    EXPECT_NE(ErrorOf("sentBuffer:WriteByte(1)"), "(no error)");

    // The server answers the quit request and then closes in order.
    Run("net:SendMessage({ msg = 2998, event = 3, param = 0, text = 'bye' })");
    // The quit request brings two events, the answer and then the close, so the wait goes from
    // four straight to six.
    ASSERT_TRUE(FramesUntilEvents(6));
    EXPECT_EQ(Event(5), "104,1011,local ee = { reason = 'bye'}return ee");
    EXPECT_EQ(Event(6), "103,0,nil");
    EXPECT_FALSE(Bool("return net:IsConnected()"));
}

// Nothing connects in this test. Faulty tables raise errors all the same, so they are checked
// before the missing connection matters, while a well-formed message is dropped quietly.
TEST_F(ScriptNetworkTest, MessageTablesThatCannotBeEncodedAreScriptErrors) {
    SetGlobal("defs", DemoDefinitions());
    Run("net:InitMsgDef(defs)");
    struct Case {
        const char* code;
        const char* message;
    };
    // Called with a colon, `net` is argument 1. The message is therefore argument 2, and the port
    // missing from SendConnect is argument 3.
    for (const Case& c : std::vector<Case>{
             {"local t = { msg = 1500 } t.list = t net:SendMessage(t)",
              "SendMessage: message.list.list.list"},
             {"net:SendMessage({ msg = 1097, text = print })",
              "SendMessage: message.text holds a function"},
             {"net:SendMessage({ msg = 1097, [true] = 1 })",
              "SendMessage: message has a boolean as a key"},
             {"net:SendMessage({ msg = 1097, [1.5] = 1 })",
              "SendMessage: message has a fractional number"},
             {"net:SendMessage(nil)", "SendMessage: the message table is nil"},
             {"net:SendMessage('x')",
              "Orvex.NetworkManager.SendMessage: argument 2: expected Orvex.ByteBuffer or table, "
              "got "
              "string"},
             {"net:SendConnect('127.0.0.1')",
              "Orvex.NetworkManager.SendConnect: argument 3: expected integer, got no value"},
         }) {
        // Each expected text is only a part of the error: the path of the self-referencing table,
        // for one, goes on beyond the three levels given here.
        const std::string error = ErrorOf(c.code);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
    }
    // The self-referencing table is refused at a fixed depth, not by exhausting the stack.
    EXPECT_NE(ErrorOf("local t = { msg = 1500 } t.list = t net:SendMessage(t)")
                  .find("nests deeper than 16"),
              std::string::npos);
    // The (cmd, bytes) form exists and does nothing; a send while not connected is dropped.
    // Neither says a word.
    engine::LogCapture log;
    Run("net:SendMessage(1001, 'abc')");
    Run("net:SendMessage({ msg = 2999, tick = 1 })");
    EXPECT_FALSE(Bool("return net:IsConnected()"));
    // The streamed front() is evaluated only when the check fails, which means that the list is
    // not empty then.
    EXPECT_TRUE(log.Texts().empty()) << log.Texts().front();
}

TEST_F(ScriptNetworkTest, AMalformedDefinitionDocumentIsAScriptErrorNamingTheFault) {
    SetGlobal("defs", DemoDefinitions());
    Run("net:InitMsgDef(defs)");
    // Makes sure that 1001 is known beforehand; otherwise finding it after each bad document would
    // prove nothing.
    ASSERT_TRUE(XNetWorkMsgDecoder::HasMsgDef(1001));
    struct Case {
        const char* document;
        const char* names;
    };
    // The documents fail at successive stages: the JSON text, its outermost type, an entry's id
    // and a field's name. Names must be Lua identifiers because a decoded message is Lua source
    // with bare keys, as in "{ tick = 77}", where a-b would read as a subtraction.
    for (const Case& c : std::vector<Case>{
             {"[{\"id\": 1001, \"def\": [[\"account\", \"s\", 0]]", "are not valid JSON"},
             {"{\"id\": 1001}", "the document is not a JSON array"},
             {"[{\"def\": []}]", "has no \"id\""},
             {"[{\"id\": 1001, \"def\": [[\"a-b\", \"s\", 0]]}]",
              "field name \"a-b\" of message 1001 is not a Lua identifier"},
         }) {
        SetGlobal("bad", c.document);
        const std::string error = ErrorOf("net:InitMsgDef(bad)");
        EXPECT_NE(error, "(no error)") << c.document;
        EXPECT_NE(error.find(c.names), std::string::npos) << c.document << " -> " << error;
        // The working definitions stay: sends and receives go on as before.
        EXPECT_TRUE(XNetWorkMsgDecoder::HasMsgDef(1001)) << c.document;
        // Encoding a message that none of the bad documents mentions shows that the old table
        // still works as a whole, not just that one id is present.
        EXPECT_TRUE(XNetWorkMsgDecoder::EncodeMsg(2999, {{"tick", 1}}).has_value());
    }
    EXPECT_NE(ErrorOf("net:InitMsgDef()"), "(no error)");
}

TEST_F(ScriptNetworkTest, ScriptEventsAndCallMethodReachTheNetworkTable) {
    // AddEvent puts events into the queue without a socket, so they take the same way to the
    // script as real ones. Leaving out the text gives "nil" in the record.
    Run("Orvex.NetworkManager.AddEvent(104, 7, 'return { a = 1 }') "
        "Orvex.NetworkManager.AddEvent(103, 0)");
    ASSERT_TRUE(FramesUntilEvents(2));
    EXPECT_EQ(Event(1), "104,7,return { a = 1 }");
    EXPECT_EQ(Event(2), "103,0,nil");
    // The second event carries no text, so Network.last still holds what the first one decoded to.
    EXPECT_EQ(Number("return Network.last.a"), 1);

    Run("function Network.Add(a, b) return a + b, 'sum' end "
        "function Network.Start() Network.started = true end");
    // CallMethod takes the arguments as one table and returns all results as another: 2 + 3 and
    // 'sum' join to "5sum".
    EXPECT_EQ(Text("local r = net:CallMethod('Add', { 2, 3 }) return r[1] .. r[2]"), "5sum");
    // No script code calls Network.Start; it is reached through the manager, and the flag it sets
    // is the evidence.
    Run("net:OnInit() net:Unload()");
    EXPECT_TRUE(Bool("return Network.started"));
    // GetNetworkState is read like a field, without a call, and assigning to it is an error. Any
    // of the three states passes.
    const double state = Number("return Orvex.NetworkManager.GetNetworkState");
    EXPECT_TRUE(state == 0 || state == 1 || state == 2) << state;
    EXPECT_NE(ErrorOf("Orvex.NetworkManager.GetNetworkState = 1"), "(no error)");
}

TEST_F(ScriptNetworkTest, AnErrorInOnSocketIsLoggedOnceAndTheNextEventsStillArrive) {
    // The wrapper raises before it calls the recording function, so the event with id 1 leaves no
    // entry and the one with id 2 is stored as usual.
    Run("local plain = Network.OnSocket "
        "function Network.OnSocket(code, id, text) "
        "  if id == 1 then error('bad event ' .. id) end "
        "  plain(code, id, text) "
        "end");
    engine::LogCapture log;
    Run("Orvex.NetworkManager.AddEvent(104, 1, 'return {}') "
        "Orvex.NetworkManager.AddEvent(104, 2, 'return { b = 2 }')");
    // Exactly one frame runs, so the second event must arrive in the same frame in which the first
    // one fails.
    world.RunFrame();
    EXPECT_EQ(EventCount(), 1);
    EXPECT_EQ(Event(1), "104,2,return { b = 2 }");
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("bad event 1"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
}

// The test registers its command by type and never holds an instance, so what the command sees is
// kept in a static list. The test clears it before use.
struct Seen {
    static inline std::vector<std::string> events;
};
// Notes the event it receives in the form "104,2,second". It expects the message body to be a
// NetworkEvent.
struct Recorder : ControllerCommand {
    void Execute(IMessage& message) override {
        Seen::events.push_back(message.Body().AsObject<NetworkEvent>()->ToString());
    }
};

TEST_F(ScriptNetworkTest, AnotherCommandForDispatchMessageReceivesTheEventsInstead) {
    Seen::events.clear();
    // The script stores an event before it decodes the text, so this one counts although 'first'
    // is not a Lua chunk.
    Run("Orvex.NetworkManager.AddEvent(104, 1, 'first')");
    world.RunFrame();
    // Registering again under the same name replaces the command. An event goes to whichever
    // command is registered when its frame runs, so a frame is run before each change.
    AppFacade::Instance().RegisterCommand(NotiConst::DISPATCH_MESSAGE, CommandType::Of<Recorder>());
    Run("Orvex.NetworkManager.AddEvent(104, 2, 'second')");
    world.RunFrame();
    AppFacade::Instance().RegisterCommand(NotiConst::DISPATCH_MESSAGE,
                                          CommandType::Of<SocketCommand>());
    Run("Orvex.NetworkManager.AddEvent(103, 0)");
    world.RunFrame();
    // The script has heard the first and the third event; the second went to Recorder alone.
    EXPECT_EQ(EventCount(), 2);
    EXPECT_EQ(Event(1), "104,1,first");
    EXPECT_EQ(Event(2), "103,0,nil");
    EXPECT_EQ(Seen::events, std::vector<std::string>{"104,2,second"});
}

TEST_F(ScriptNetworkTest, HttpCallbacksAnswerAtOnceWithoutANetwork) {
    // State 2 stands for no network here: the requests below are answered or dropped without
    // trying the address.
    net->SetNetworkStateSource([] { return 2; });
    Run("answers = {} net:SendHttpMessage('http://127.0.0.1:1/x', 'a b', "
        "function(text) answers[#answers + 1] = text end)");
    // No frame runs between the request and this check, so the callback must have been called
    // inside SendHttpMessage itself.
    EXPECT_EQ(Text("return answers[1]"), NetworkManager::HttpNoNetwork);
    // Without a network nothing connects.
    Run("net:SendConnect('127.0.0.1', 1)");
    EXPECT_FALSE(Bool("return net:IsConnected()"));
}

// From a script: the request is a table, the answer (status, body, headers, cause), the header
// names lower-cased; a request the table describes badly is a script error naming the field.
TEST_F(ScriptNetworkTest, HttpRequestTakesATableAndAnswersWithStatusBodyHeadersOrACause) {
    http::test::TestServer server;
    // The handler sends the request header and the body back in one header, so "5:gold" proves
    // that both arrived. Status 202 instead of the usual 200 shows that the server's own status is
    // passed on.
    server.Server().Put("/coins", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 202;
        res.set_header("X-Balance", req.get_header_value("X-Spend") + ":" + req.body);
        res.set_content("ok", "text/plain");
    });
    // One request per connection, so no idle connection stays open when the server stops.
    server.Server().set_keep_alive_max_count(1);
    server.Start();
    // Frames now wait for transfers already handed over, which is why six frames are enough in the
    // loop below.
    world.SetAwaitBackgroundWork(true);
    SetGlobal("url", server.Url("/coins"));
    Run(R"(
        answers = {}
        local function keep(status, body, headers, cause)
          answers[#answers + 1] = table.concat({ status, body, tostring(headers['x-balance']),
                                                 tostring(cause) }, '|')
        end
        net:HttpRequest({ method = 'PUT', url = url, headers = { ['X-Spend'] = '5' },
                          body = 'gold', timeout = 5 }, keep)
        net:HttpRequest({ url = 'http://127.0.0.1:1/refused' }, keep)
    )");
    for (int i = 0; i < 6 && Number("return #answers") < 2; ++i) world.RunFrame();
    ASSERT_EQ(Number("return #answers"), 2);
    std::vector<std::string> answers = {Text("return answers[1]"), Text("return answers[2]")};
    // The two requests may finish in either order. Sorting puts the failure, which starts with
    // "0|", before the "202|" answer.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers[1], "202|ok|5:gold|nil");
    // A refused connection reports status 0 with no body and no such header; the cause follows the
    // last bar.
    EXPECT_EQ(answers[0].rfind("0||nil|", 0), 0u) << answers[0];
    EXPECT_GT(answers[0].size(), std::string("0||nil|").size()) << "a failure without a cause";
    for (const auto& [code, error] : std::vector<std::pair<std::string, std::string>>{
             {"net:HttpRequest({}, print)", "HttpRequest: request.url is missing"},
             {"net:HttpRequest({ url = 'http://x/', headers = { 1 } }, print)",
              "HttpRequest: request.headers must map names to strings"},
             {"net:HttpRequest({ url = 'http://x/', timeout = 'soon' }, print)",
              "HttpRequest: request.timeout is not a number"},
         }) {
        // These errors are raised by the call itself, not through the callback, so no frame is
        // needed. The second ErrorOf runs only to describe a failed check.
        EXPECT_NE(ErrorOf(code).find(error), std::string::npos) << code << " -> " << ErrorOf(code);
    }
}

TEST_F(ScriptNetworkTest, HttpAndServerTimeCallbacksThatFailAreLoggedWithTheirTraceback) {
    // Each frame first waits for the transfers handed over before it: the refused connections
    // have answered by the second frame.
    world.SetAwaitBackgroundWork(true);
    // Both requests go to a port that refuses them. `failing` is called as a plain statement on
    // purpose: after `return failing(...)`, a tail call, Lua 5.1 could not give its name in the
    // traceback, which is looked for below.
    Run(R"(
        local function failing(what) error(what .. ' callback failed') end
        net:SendHttpMessage('http://127.0.0.1:1/x', 'a', function(text) failing('http') end)
        net:NetworkTime('http://127.0.0.1:1/time', function(seconds, source) failing('time') end)
    )");
    engine::LogCapture log;
    world.RunFrames(3);
    auto errors = log.Texts(engine::LogLevel::Error);
    // The answers may come in either order, so the lines are sorted to match the pairs below.
    std::sort(errors.begin(), errors.end());
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& [line, what] : {std::pair{errors[0], "http callback failed"},
                                     std::pair{errors[1], "time callback failed"}}) {
        EXPECT_NE(line.find(what), std::string::npos) << line;
        EXPECT_NE(line.find("stack traceback:"), std::string::npos) << line;
        EXPECT_NE(line.find("in function 'failing'"), std::string::npos) << line;
    }
}

// The reconnecting link over the real manager, a proxy and the demo server: it comes up and
// logs in, its heartbeats are answered, a partition takes it down with "dead link" and a
// restarted server with its cause, and each time it comes back and logs in again. Link time
// is the manual clock (a quarter second a frame); the socket's own time-outs are not involved.
TEST_F(ScriptNetworkTest, TheLinkComesBackAfterAPartitionAndAServerRestart) {
    // Held by pointer so that the server can be ended and replaced halfway. The script connects to
    // the proxy, whose port stays the same while the server's changes.
    auto server = std::make_unique<DemoServerProcess>();
    nettest::FaultProxy proxy(server->Port());
    SetGlobal("defs", DemoDefinitions());
    Run("net:InitMsgDef(defs)");
    // This OnSocket replaces the fixture's, so Network.events stays empty here. It notes causes,
    // counts login answers (id 1002) and passes every event on to the link, which needs them to
    // follow its connection. Each 'up' sends a new login, so `logins` counts successful returns.
    // OnSocket is in place before Start, so the link misses nothing.
    Run(R"(
        lines, logins, causes = {}, 0, {}
        link = NetLink.new{
            net = net, host = '127.0.0.1', port = )" +
        std::to_string(proxy.Port()) + R"(,
            heartbeat = { period = 1, deadline = 3,
                          build = function(n) return { msg = 2999, tick = n } end },
            onEvent = function(kind, detail, text)
                lines[#lines + 1] = text
                if kind == 'up' then
                    link:Send({ msg = 1001, account = 'ann', token = 't', version = 1 })
                end
            end,
        }
        function Network.OnSocket(code, id, text, cause)
            if cause then causes[#causes + 1] = code .. ' ' .. cause end
            if code == 104 and id == 1002 then logins = logins + 1 end
            link:OnSocket(code, id, text, cause)
        end
        link:Start()
    )");
    auto& clock = world.GetManualClock();
    NetworkEventQueue& queue = NetworkManager::Queue();
    // Frames a quarter second apart until pred holds; each waits briefly for the network.
    auto framesUntil = [&](const std::string& pred) {
        // At most 2000 frames, or 500 seconds of link time. With up to 20 ms of waiting in each, a
        // condition that never holds fails after roughly 40 seconds of real time.
        for (int frame = 0; frame < 2000; ++frame) {
            const auto seen = queue.Published();
            // The clock moves before the frame, so the frame already sees the new time. Four
            // frames make one heartbeat period, twelve the deadline.
            clock.Advance(0.25);
            world.RunFrame();
            if (Bool("return " + pred)) return true;
            // The short wait gives the server real time to answer. Without it the manual clock
            // would run ahead of the network and a healthy link would miss its deadline.
            if (queue.Pending() == 0) queue.WaitPublished(seen, std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_TRUE(framesUntil("logins == 1"));
    // `beats` can still be nil at this point, hence the `or 0`.
    ASSERT_TRUE(framesUntil("(link.beats or 0) >= 5")) << Text("return table.concat(lines, '|')");
    // Five heartbeats a second apart take longer than the deadline of 3, so unanswered ones would
    // already have added a 'down' line.
    EXPECT_EQ(Text("return table.concat(lines, '|')"), "up") << "answered heartbeats keep it up";

    // A stalled proxy keeps the sockets open and forwards nothing, so no close arrives and the
    // missing heartbeat answers are the only sign.
    proxy.SetMode(nettest::FaultProxy::Mode::Stall);  // a partition
    ASSERT_TRUE(framesUntil("lines[2] ~= nil"));
    EXPECT_EQ(Text("return lines[2]"), "down (dead link: no answer for 3 s)");
    for (int i = 0; i < 120; ++i) {  // thirty seconds of link time cut off
        clock.Advance(0.25);
        world.RunFrame();
    }
    proxy.SetMode(nettest::FaultProxy::Mode::Forward);
    ASSERT_TRUE(framesUntil("logins >= 2")) << Text("return table.concat(lines, '|')");

    server.reset();  // the server goes away and comes back on another port
    // Unlike the stall, the end of the server closes the connection, and the link learns of it
    // from the 103 event.
    ASSERT_TRUE(framesUntil("not link:IsUp()"));
    server = std::make_unique<DemoServerProcess>();
    proxy.SetUpstream(server->Port());
    // Logins are compared with a count taken now, because the return after the partition was only
    // required to bring at least two.
    const double before = Number("return logins");
    ASSERT_TRUE(framesUntil("logins > " + std::to_string(before)))
        << Text("return table.concat(lines, '|')");
    // The list may hold causes from the partition as well, so the orderly close is searched for,
    // not compared with the whole.
    EXPECT_NE(Text("return table.concat(causes, '|')").find("103 orderly"), std::string::npos)
        << Text("return table.concat(causes, '|')");
    Run("link:Stop()");
}

// A call sends the game to the background while the link dies without a word (the proxy stops
// forwarding and holds the sockets); on the return the link is probed at once and taken down
// as a dead link within the heartbeat's deadline, long before its next period.
TEST_F(ScriptNetworkTest, BackInFrontTheLinkIsProbedAndADeadOneIsTakenDown) {
    auto server = std::make_unique<DemoServerProcess>();
    nettest::FaultProxy proxy(server->Port());
    SetGlobal("defs", DemoDefinitions());
    Run("net:InitMsgDef(defs)");
    // A period of 60 seconds against a deadline of 3 keeps the regular heartbeat out of this test:
    // it would not be due soon enough to explain a quick discovery. `downAt` notes the link's own
    // time when it goes down.
    Run(R"(
        lines, logins = {}, 0
        link = NetLink.new{
            net = net, host = '127.0.0.1', port = )" +
        std::to_string(proxy.Port()) + R"(,
            heartbeat = { period = 60, deadline = 3,
                          build = function(n) return { msg = 2999, tick = n } end },
            onEvent = function(kind, detail, text)
                lines[#lines + 1] = text
                if kind == 'down' then downAt = link.now end
                if kind == 'up' then
                    link:Send({ msg = 1001, account = 'ann', token = 't', version = 1 })
                end
            end,
        }
        function Network.OnSocket(code, id, text, cause)
            if code == 104 and id == 1002 then logins = logins + 1 end
            link:OnSocket(code, id, text, cause)
        end
        link:Start()
    )");
    auto& clock = world.GetManualClock();
    NetworkEventQueue& queue = NetworkManager::Queue();
    // One step, used both for waiting on a condition and for letting a fixed time pass; it also
    // leaves the network a moment of real time.
    auto frame = [&] {
        const auto seen = queue.Published();
        clock.Advance(0.25);
        world.RunFrame();
        if (queue.Pending() == 0) queue.WaitPublished(seen, std::chrono::milliseconds(20));
    };
    auto framesUntil = [&](const std::string& pred) {
        for (int i = 0; i < 2000; ++i) {
            frame();
            if (Bool("return " + pred)) return true;
        }
        return false;
    };
    ASSERT_TRUE(framesUntil("logins == 1"));
    engine::Application::RaiseLifeEvent(engine::LifeEvent::WillEnterBackground);
    engine::Application::RaiseLifeEvent(engine::LifeEvent::DidEnterBackground);
    // The proxy stalls only after the game has gone to the background, so the link was healthy
    // when it was last in front.
    proxy.SetMode(nettest::FaultProxy::Mode::Stall);
    // Forty frames of a quarter second make ten seconds, well short of the 60 second period, so
    // the dead connection goes unnoticed and 'up' is still the only line.
    for (int i = 0; i < 40; ++i) frame();  // ten seconds away: the link hears nothing of it
    EXPECT_EQ(Text("return table.concat(lines, '|')"), "up");
    engine::Application::RaiseLifeEvent(engine::LifeEvent::WillEnterForeground);
    engine::Application::RaiseLifeEvent(engine::LifeEvent::DidEnterForeground);
    // Read before another frame runs, so the measured time starts at the return itself.
    Run("backAt = link.now");
    ASSERT_TRUE(framesUntil("lines[2] ~= nil"))
        << Text("return tostring(link.lifeListener) .. ' ' .. tostring(link.beats)");
    EXPECT_EQ(Text("return lines[2]"), "down (dead link: no answer for 3 s)");
    // The deadline of 3 seconds plus two frames of a quarter second. Waiting for the regular
    // heartbeat would take far longer.
    EXPECT_LE(Number("return downAt - backAt"), 3.5);
    Run("link:Stop()");
}

}  // namespace
}  // namespace Orvex::test
