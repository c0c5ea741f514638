// Orvex.Util as the scripts see it where native state is involved: the settings store and the
// scene. Conversions, text, the byte readers and the members out of reach are in
// lua/ScriptUtil.lua.

#include <cmath>

#include "ScriptHostSupport.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Transform.h"
#include "platform/lua/Stack.h"
#include "src/util/Util.h"

namespace Orvex::test {
namespace {

// Fixture that gives the scripts the host object under the global name go, as the starting point
// for their scene lookups.
class ScriptUtilTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Start();
        ::lua::Push(lua->State()->L(), host);
        // Takes the pushed host off the Lua stack again, leaving the stack as it was.
        lua_setglobal(lua->State()->L(), "go");
    }
};

// With a settings store and the application settings installed, as the runner has them.
class ScriptUtilStoreTest : public ScriptUtilTest {
protected:
    // The options are filled in before the base SetUp because that one also calls Start(). They
    // hold only the store's address, so the store can be opened afterwards.
    void SetUp() override {
        appSettings =
            engine::AppSettings::Parse("cipher_key = 0123456789abcdef0123456789ABCDEF\n", "test");
        servicesOptions.settings = &store;
        servicesOptions.appSettings = &appSettings;
        ScriptUtilTest::SetUp();
        store.Open(dir / "settings.db");
    }
};

TEST_F(ScriptUtilStoreTest, TheSettingsStoreAndEncipheredFilesRoundTrip) {
    // Lua's decimal escapes \195\169 are the bytes C3 A9, one accented letter in UTF-8. The check
    // below expects the same bytes back.
    Run("Orvex.Util.SetString('name', 'h\\195\\169') Orvex.Util.SetInt('level', 7) "
        "Orvex.Util.SetFloat('volume', 0.5)");
    EXPECT_EQ(Text("return Orvex.Util.GetString('name')"), "h\xC3\xA9");
    EXPECT_EQ(Number("return Orvex.Util.GetInt('level')"), 7);
    EXPECT_EQ(Number("return Orvex.Util.GetFloat('volume')"), 0.5);
    EXPECT_TRUE(Bool("return Orvex.Util.GetString('never') == nil"));
    // Missing numbers do not answer nil as a missing string does: the two fallbacks add up to -2.
    EXPECT_EQ(Number("return Orvex.Util.GetInt('never') + Orvex.Util.GetFloat('never')"), -2);
    // Read directly from the native store, to show that the script's value landed there as an
    // integer.
    EXPECT_EQ(store.GetInt("level"), std::optional<std::int32_t>(7));

    // Scripts read the paths as properties, without a call, where C++ calls functions.
    EXPECT_EQ(Text("return Orvex.Util.SandBoxPath"), Util::SandBoxPath());
    EXPECT_EQ(Text("return Orvex.Util.DataPath"), Util::DataPath());
    Run("Orvex.Util.WriteFile('slot.txt', 'secret')");
    EXPECT_TRUE(Bool("return Orvex.Util.IsFileExists('slot.txt')"));
    EXPECT_EQ(Text("return Orvex.Util.ReadFile('slot.txt')"), "secret");
    // Only the round trip is checked, not the enciphered text itself.
    EXPECT_EQ(Text("return Orvex.Util.Decrypt(Orvex.Util.Encrypt('x'))"), "x");
    // A path that climbs out through '..' must raise an error in the script.
    EXPECT_NE(ErrorOf("Orvex.Util.WriteFile('../out.txt', 'x')"), "(no error)");
    Run("Orvex.Util.DeleteFile('slot.txt')");
    EXPECT_FALSE(Bool("return Orvex.Util.IsFileExists('slot.txt')"));
}

TEST_F(ScriptUtilTest, SceneFunctionsFindActivateAndClearChildren) {
    auto& parent = engine::SceneObject::Create("Panel");
    parent.GetTransform().SetParent(&host->GetTransform());
    for (const char* name : {"a", "b", "c"})
        engine::SceneObject::Create(name).GetTransform().SetParent(&parent.GetTransform());
    // Hung below b rather than Panel, so finding it takes a path of several names.
    engine::SceneObject::Create("deep").GetTransform().SetParent(parent.GetTransform().Find("b"));
    EXPECT_EQ(Text("return Orvex.Util.Child(go, 'Panel/b/deep'):Name()"), "deep");
    // Child accepts a transform as well as a scene object as its starting point.
    EXPECT_EQ(Text("return Orvex.Util.Child(go:GetTransform(), 'Panel/a'):Name()"), "a");
    EXPECT_TRUE(Bool("return Orvex.Util.Child(go, 'Panel/zz') == nil"));
    // Peer looks among the siblings: from a it reaches c, which shares the parent Panel.
    EXPECT_EQ(
        Text("local a = Orvex.Util.Child(go, 'Panel/a') return Orvex.Util.Peer(a, 'c'):Name()"),
        "c");
    Run("local panel = Orvex.Util.Child(go, 'Panel') Orvex.Util.SetActive(panel:GetTransform(), "
        "false)");
    EXPECT_FALSE(parent.ActiveSelf());
    // Child still finds Panel while it is inactive, otherwise it could not be switched on again
    // this way. SetActive on nil must pass without an error.
    Run("Orvex.Util.SetActive(Orvex.Util.Child(go, 'Panel'), true) Orvex.Util.SetActive(nil, "
        "true)");
    EXPECT_TRUE(parent.ActiveSelf());
    Run("Orvex.Util.ClearChild(Orvex.Util.Child(go, 'Panel'))");
    // The children are counted only after a frame has run, so the check does not need them to be
    // gone at once.
    Frames(1);
    EXPECT_EQ(parent.GetTransform().ChildCount(), 0);
    // A 3-4-5 triangle: the square root of 9 + 16 is 5.
    EXPECT_NEAR(
        Number(
            "return Orvex.Util.Distance(Engine.Vector3.New(0, 0, 0), Engine.Vector3.New(3, 4, 0))"),
        5, 1e-6);
    // The angle between the x and y axes comes back in degrees, not radians.
    EXPECT_NEAR(
        Number(
            "return Orvex.Util.GetAngle(Engine.Vector3.New(1, 0, 0), Engine.Vector3.New(0, 1, 0))"),
        90, 1e-4);
    // The direction is scaled by the last argument: (1, 0, 0) times 2 moves the host to x = 2.
    Run("Orvex.Util.Translate(go:GetTransform(), Engine.Vector3.New(1, 0, 0), 2)");
    EXPECT_NEAR(host->GetTransform().Position().x, 2, 1e-6);
}

}  // namespace
}  // namespace Orvex::test
