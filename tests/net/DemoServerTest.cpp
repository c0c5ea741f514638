// The real orvex-demo-server binary, spawned on a free port, spoken to by the socket client and
// by the network manager through the frame loop and the bus.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SocketTestSupport.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/core/AppFacade.h"
#include "src/core/CommandType.h"
#include "src/core/ControllerCommand.h"
#include "src/core/IMessage.h"
#include "src/core/NotiConst.h"
#include "src/net/NetworkManager.h"
#include "src/net/Protocal.h"
#include "src/net/XNetWorkMsgDecoder.h"
#include "tests/apps/DemoServerProcess.h"

using namespace nettest;

namespace {

// The path starts at the source directory fixed at build time, so the working directory of the
// test run does not matter. A file that cannot be opened gives an empty text.
std::string ReadDefinitions() {
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/demo/net/msgdefs.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The command is registered by type, so the test never holds the object that runs. The events are
// static for that reason, and a test has to clear them before it counts.
struct BusEvents {
    static inline std::vector<NetworkEvent> events;
};
class BusRecorder : public ControllerCommand {
public:
    void Execute(IMessage& message) override {
        BusEvents::events.push_back(*message.Body().AsObject<NetworkEvent>());
    }
};

}  // namespace

// Seven events are expected in all: the connect, one reply to each of the five messages, and the
// disconnect that follows the "bye" message.
TEST(DemoServerTest, LoginEchoEnvelopesAndOrderlyClose) {
    XNetWorkMsgDecoder::InstallMsgDef(ReadDefinitions());
    DemoServerProcess server;
    EventRecorder events;
    SocketClient client(events.Queue(), NetLimits{});
    client.OnRegister();
    client.SendConnect("127.0.0.1", server.Port());
    ASSERT_TRUE(events.WaitCount(1));
    ASSERT_EQ(events.Codes(), std::vector<std::int32_t>{Protocal::Connect});

    client.SendMessage({{"msg", 1001}, {"account", "ann"}, {"token", "t0k"}, {"version", 3}});
    // Sub-messages are keyed by their index as decimal text, starting at "0"; n = 2 says how many
    // of them are sent.
    MsgValue::Map list{{"0", MsgValue(MsgValue::Map{{"x", 5}})},
                       {"1", MsgValue(MsgValue::Map{{"x", -1}})}};
    client.SendMessage({{"msg", 1500}, {"n", 2}, {"list", MsgValue(list)}, {"name", "ab"}});
    client.SendMessage({{"msg", 2998}, {"event", 1}, {"param", 3}, {"text", "ha"}});
    client.SendMessage({{"msg", 2998}, {"event", 2}, {"param", 1}, {"text", "deep"}});
    client.SendMessage({{"msg", 2998}, {"event", 3}, {"param", 0}, {"text", "bye"}});
    ASSERT_TRUE(events.WaitCount(7));
    auto got = events.Events();
    ASSERT_EQ(got.size(), 7u);

    EXPECT_EQ(got[1].msgId, 1002);
    // The match stops just before the value of serverTime, which differs from run to run.
    EXPECT_NE(got[1].text->find(" result = 0, playerId = 10001, account = 'ann', serverTime = "),
              std::string::npos)
        << *got[1].text;
    EXPECT_EQ(got[2].msgId, 1500);
    EXPECT_EQ(*got[2].text,
              "local ee = { n = 2,list= {[0]={ x = 5},[1]={ x = -1},}, name = 'ab'}return ee");
    EXPECT_EQ(got[3].msgId, 1098);
    // The text "ha" with param 3 comes back three times over.
    EXPECT_EQ(*got[3].text, "local ee = { channel = 0, from = 'server', text = 'hahaha'}return ee");
    EXPECT_EQ(got[4].msgId, 1098);
    EXPECT_EQ(*got[4].text, "local ee = { channel = 0, from = 'server', text = 'deep'}return ee");
    EXPECT_EQ(got[5].msgId, 1011);
    EXPECT_EQ(*got[5].text, "local ee = { reason = 'bye'}return ee");
    EXPECT_EQ(got[6].code, Protocal::Disconnect);
    // The test never closes the connection itself; the server's close alone must bring the client
    // to this state.
    EXPECT_FALSE(client.IsConnected());

    EXPECT_EQ(server.Terminate(), 0);
}

TEST(DemoServerTest, EventsReachTheBusThroughTheNetworkManager) {
    XNetWorkMsgDecoder::InstallMsgDef(ReadDefinitions());
    DemoServerProcess server;
    // Done through the class, before this test has a manager, so that events left by earlier work
    // cannot disturb the counts below.
    Orvex::NetworkManager::ClearEventsForTesting();
    BusEvents::events.clear();
    AppFacade::Instance().RegisterCommand(NotiConst::DISPATCH_MESSAGE,
                                          CommandType::Of<BusRecorder>());
    engine::World world;
    auto& net = engine::SceneObject::Create("GameManager").AddComponent<Orvex::NetworkManager>();
    net.SetNetworkStateSource([] { return 0; });
    // Events reach the bus only while frames run, so waiting means running frames. The test is "at
    // least n" because one frame may deliver several events.
    auto runUntil = [&](std::size_t n) {
        return RunFramesUntil([&] { world.RunFrame(); },
                              [&] { return BusEvents::events.size() >= n; });
    };

    net.SendConnect("127.0.0.1", server.Port());
    ASSERT_TRUE(runUntil(1));
    EXPECT_TRUE(net.IsConnected());
    net.SendMessage({{"msg", 2999}, {"tick", 77}});
    net.SendMessage({{"msg", 2998}, {"event", 3}, {"param", 0}, {"text", "done"}});
    // Four events: the connect, the echo of 2999, the 1011 reply and the disconnect.
    ASSERT_TRUE(runUntil(4));
    std::vector<std::string> texts;
    for (const auto& e : BusEvents::events) texts.push_back(e.ToString());
    // The order matters as much as the content. Each text is code, message id and table text;
    // connect and disconnect carry id 0 and no text.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "101,0,null", "104,2999,local ee = { tick = 77}return ee",
                         "104,1011,local ee = { reason = 'done'}return ee", "103,0,null"}));
    // The facade outlives this test, so a command left registered would go on recording events
    // dispatched by later ones.
    AppFacade::Instance().RemoveCommand(NotiConst::DISPATCH_MESSAGE);
}
