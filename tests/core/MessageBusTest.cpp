/*
 * Checks how the controller routes a message by name, either to a registered command or to the
 * views that asked for that name. Receivers append a line to one global log, so comparing the log
 * checks who was called, how often and in what order. The controller is a process-wide singleton,
 * so the fixture resets it before each test. The last test covers only the text form of a message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/core/AppFacade.h"
#include "src/core/Controller.h"
#include "src/core/ControllerCommand.h"
#include "src/core/Message.h"
#include "src/core/View.h"

namespace {

std::vector<std::string> g_log;

struct CountingCommand : ControllerCommand {
    // Counts constructions, which shows whether the bus makes a new command for each delivery or
    // reuses one.
    static inline int created = 0;
    CountingCommand() { ++created; }
    void Execute(IMessage& m) override { g_log.push_back("command " + m.Name()); }
};

struct NotACommand {
    static inline int created = 0;
    NotACommand() { ++created; }
};

struct PlainView : IView {
    explicit PlainView(std::string n) : name(std::move(n)) {}
    void OnMessage(IMessage& m) override { g_log.push_back(name + " " + m.Name()); }
    std::string name;
};

struct ComponentView : View {
    void OnMessage(IMessage& m) override { g_log.push_back("component " + m.Name()); }
};

class MessageBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests register views that live on their own stack, so registrations must not survive
        // into the next test.
        Controller::Instance().ResetForTesting();
        g_log.clear();
        CountingCommand::created = 0;
    }
    void Send(const std::string& name) {
        Message m(name);
        Controller::Instance().ExecuteCommand(m);
    }
    Controller& bus = Controller::Instance();
};

TEST_F(MessageBusTest, ACommandTakesTheMessageAwayFromViewsAndIsCreatedPerDelivery) {
    PlainView v("v");
    bus.RegisterCommand("X", CommandType::Of<CountingCommand>());
    bus.RegisterViewCommand(&v, {"X"});
    Send("X");
    Send("X");
    EXPECT_EQ(g_log, (std::vector<std::string>{"command X", "command X"}));
    EXPECT_EQ(CountingCommand::created, 2);
    // The view's registration was only shadowed by the command, so removing the command is enough
    // for the next message to reach it.
    bus.RemoveCommand("X");
    EXPECT_FALSE(bus.HasCommand("X"));
    Send("X");
    EXPECT_EQ(g_log.back(), "v X");
}

TEST_F(MessageBusTest, AClassThatIsNotACommandIsCreatedAndIgnored) {
    bus.RegisterCommand("Y", CommandType::Of<NotACommand>());
    Send("Y");
    // The bus has to create the object before it can find out that it is no command, hence one
    // construction and no log line.
    EXPECT_EQ(NotACommand::created, 1);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(MessageBusTest, ViewsReceiveOnceEachInOrderOfFirstRegistration) {
    PlainView a("a"), b("b");
    bus.RegisterViewCommand(&b, {"M", "M"});
    bus.RegisterViewCommand(&a, {"M"});
    // A repeated name neither adds a second delivery nor moves b behind a; only N is new here.
    bus.RegisterViewCommand(&b, {"M", "N"});
    Send("M");
    Send("N");
    Send("nobody");
    EXPECT_EQ(g_log, (std::vector<std::string>{"b M", "a M", "b N"}));
}

TEST_F(MessageBusTest, RemovingTheLastNameKeepsTheViewsPlace) {
    PlainView a("a"), b("b");
    bus.RegisterViewCommand(&a, {"M"});
    bus.RegisterViewCommand(&b, {"M"});
    // The view's entry stays in the order with an empty list of names, which is why registering
    // again does not put it last.
    bus.RemoveViewCommand(&a, {"M"});
    Send("M");
    EXPECT_EQ(g_log, (std::vector<std::string>{"b M"}));
    g_log.clear();
    bus.RegisterViewCommand(&a, {"M"});  // appends to a's empty list: a is still first
    Send("M");
    EXPECT_EQ(g_log, (std::vector<std::string>{"a M", "b M"}));
}

TEST_F(MessageBusTest, EmptyRegisterMessageDoesNotEnterTheView) {
    engine::World world;
    auto& v = engine::SceneObject::Create("v").AddComponent<ComponentView>();
    PlainView other("other");
    v.RegisterMessage(&v, {});
    bus.RegisterViewCommand(&other, {"M"});
    v.RegisterMessage(&v, {"M"});
    Send("M");
    // Had the empty call entered v, v would come first.
    EXPECT_EQ(g_log, (std::vector<std::string>{"other M", "component M"}));
}

TEST_F(MessageBusTest, ADestroyedViewIsSkippedAndDropped) {
    engine::World world;
    auto& v = engine::SceneObject::Create("v").AddComponent<ComponentView>();
    v.RegisterMessage(&v, {"M"});
    Send("M");
    // The view is destroyed without being unregistered, so the second send depends on the bus
    // noticing that by itself.
    world.DestroyImmediate(v.GetSceneObject());
    Send("M");
    EXPECT_EQ(g_log, (std::vector<std::string>{"component M"}));
}

TEST_F(MessageBusTest, AReceiverMaySendAndRegisterWithoutDeadlock) {
    struct Relay : IView {
        void OnMessage(IMessage& m) override {
            if (m.Name() == "first") {
                // Runs while the bus is still delivering "first". If the bus held a plain lock
                // during delivery, this call would hang the test instead of failing it.
                Controller::Instance().RegisterViewCommand(this, {"second"});
                Message next("second");
                Controller::Instance().ExecuteCommand(next);
            } else {
                g_log.push_back("relayed " + m.Name());
            }
        }
    } relay;
    bus.RegisterViewCommand(&relay, {"first"});
    Send("first");
    EXPECT_EQ(g_log, (std::vector<std::string>{"relayed second"}));
}

TEST(MessageTest, ToStringPrintsNullForAbsentParts) {
    EXPECT_EQ(Message("a").ToString(), "Notification Name: a\nBody:null\nType:null");
    // 0.5 and 0.25 are exact in binary, so their printed form does not depend on rounding.
    EXPECT_EQ(Message("b", 0.5, "t").ToString(), "Notification Name: b\nBody:0.5\nType:t");
    EXPECT_EQ(Message("c", std::string("text")).ToString(),
              "Notification Name: c\nBody:text\nType:null");
    EXPECT_EQ(Message("d", 0.25f).ToString(), "Notification Name: d\nBody:0.25\nType:null");
    EXPECT_EQ(Message("e", true).ToString(), "Notification Name: e\nBody:True\nType:null");
}

}  // namespace
