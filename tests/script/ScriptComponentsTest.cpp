// Scripts reach components: found by type name and by class table, added by name, destroyed and
// copied, with the framework's behaviour components among them (bad names and tables are in
// lua/ScriptComponents.lua).

#include "ScriptHostSupport.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "platform/lua/Stack.h"
#include "src/assets/GResources.h"
#include "src/launch/LaunchPanel.h"
#include "src/script/LuaBehaviour.h"
#include "src/script/ScriptComponentTypes.h"
#include "src/script/TimerManager.h"
#include "src/util/Util.h"

namespace Orvex::test {
namespace {

// The fixture owns the type registry and lends it by address to GResources and Util. Its scene is
// "Target" with one child, and scripts see only the parent, as the global `go`.
class ScriptComponentsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // LaunchPanel registers itself apart from the script component types. Both registrations
        // fill the same registry, which the last test relies on when it adds 'Orvex.LaunchPanel'
        // by name.
        RegisterScriptComponentTypes(types);
        LaunchPanel::RegisterComponentType(types);
        GResources::SetComponentTypes(&types);
        Util::SetComponentTypes(&types);
        Start();
        target = &engine::SceneObject::Create("Target");
        child = &engine::SceneObject::Create("Child");
        child->GetTransform().SetParent(&target->GetTransform());
        lua_State* L = lua->State()->L();
        ::lua::Push(L, target);
        lua_setglobal(L, "go");
    }
    // GResources and Util hold a static pointer to a member of this fixture, so it is cleared
    // here; otherwise it would dangle into the next test.
    void TearDown() override {
        ScriptHostTest::TearDown();
        GResources::SetComponentTypes(nullptr);
        Util::SetComponentTypes(nullptr);
    }

    engine::ComponentTypeRegistry types;
    engine::SceneObject* target = nullptr;
    engine::SceneObject* child = nullptr;
};

TEST_F(ScriptComponentsTest, AFrameworkComponentAddedByNameIsFoundEveryWayAScriptNamesIt) {
    Run("tm = Orvex.Util.AddComponent(go, 'Orvex', 'TimerManager')");
    ASSERT_NE(target->GetComponent<TimerManager>(), nullptr);
    // The added component is a TimerManager, yet 'Manager' and Engine.Behaviour find it too: a
    // query matches base types as well as the exact one, with or without the namespace in the
    // string.
    for (const char* query : {"'Orvex.TimerManager'", "'TimerManager'", "Orvex.TimerManager",
                              "'Manager'", "'Engine.Behaviour'", "Engine.Behaviour"}) {
        SCOPED_TRACE(query);
        EXPECT_TRUE(Bool(std::string("return go:GetComponent(") + query + ") == tm"));
    }
    // A LuaManager does exist in this world, but on the "GameManager" object, so the search must
    // not leave `go`. An unknown type name answers nil too, not an error.
    for (const char* query : {"'Orvex.LuaManager'", "'Nothing'", "Orvex.LuaManager"}) {
        SCOPED_TRACE(query);
        EXPECT_TRUE(Bool(std::string("return go:GetComponent(") + query + ") == nil"));
    }
    // The first match in the object's order: its transform comes first.
    EXPECT_TRUE(Bool("return go:GetComponent(Engine.Component) == go:GetTransform()"));
    // Its members work through what GetComponent answered, and from a component as well.
    Run("go:GetComponent('Orvex.TimerManager').Interval = 2.5");
    EXPECT_EQ(target->GetComponent<TimerManager>()->Interval(), 2.5f);
    EXPECT_TRUE(Bool("return tm:GetComponent(Orvex.TimerManager) == tm"));
}

TEST_F(ScriptComponentsTest, ListsCoverTheObjectOrItsSubtreeWithInactiveObjectsOnRequest) {
    // Target now has two behaviours, one of them a LuaBehaviour; the inactive child holds the
    // second LuaBehaviour. That gives 2 and 1 on the object itself, 1 for the subtree without
    // inactive objects and 2 with them.
    Run("go:AddComponent('Orvex.LuaBehaviour') go:AddComponent('Orvex.ThreadManager')");
    child->AddComponent<LuaBehaviour>();
    child->SetActive(false);
    EXPECT_EQ(Number("return #go:GetComponents('Engine.Behaviour')"), 2);
    EXPECT_EQ(Number("return #go:GetComponents(Orvex.LuaBehaviour)"), 1);
    EXPECT_EQ(Number("return #go:GetComponentsInChildren('Orvex.LuaBehaviour')"), 1);
    EXPECT_EQ(Number("return #go:GetComponentsInChildren(Orvex.LuaBehaviour, true)"), 2);
    // Lua lists count from 1, so [2] is the child's component: the object's own comes first.
    EXPECT_EQ(Text("return go:GetComponentsInChildren('LuaBehaviour', true)[2]:GetSceneObject()"
                   ":Name()"),
              "Child");
}

TEST_F(ScriptComponentsTest, DestroyEndsTheComponentOrObjectAtTheFrameEndAndInstantiateCopies) {
    // Destroy only marks the component. The C++ lookup still finds it until a frame has run, and
    // afterwards both the native and the script lookup miss.
    Run("b = go:AddComponent('Orvex.LuaBehaviour') b:Destroy()");
    EXPECT_NE(target->GetComponent<LuaBehaviour>(), nullptr);  // until the end of the frame
    Frames(1);
    EXPECT_EQ(target->GetComponent<LuaBehaviour>(), nullptr);
    EXPECT_TRUE(Bool("return go:GetComponent('Orvex.LuaBehaviour') == nil"));

    // The panel is added before the copy is made, so finding it on the copy shows that components
    // are cloned; the child count of 1 shows that the subtree is too.
    Run("go:AddComponent('Orvex.LaunchPanel') copy = go:Instantiate()");
    EXPECT_EQ(Text("return copy:Name()"), "Target(Clone)");
    EXPECT_TRUE(Bool("return copy:GetComponent('Orvex.LaunchPanel') ~= nil"));
    EXPECT_EQ(Number("return copy:GetTransform():ChildCount()"), 1);
    Run("copy:Destroy()");
    Frames(1);
    EXPECT_EQ(engine::SceneObject::Find("Target(Clone)"), nullptr);
}

}  // namespace
}  // namespace Orvex::test
