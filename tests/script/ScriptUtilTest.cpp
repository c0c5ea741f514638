// Orvex.Util as the scripts see it: conversions, text, the settings store, scene lookups, the
// byte readers, and the members that must stay out of reach.

#include <cmath>

#include "ScriptHostSupport.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Transform.h"
#include "platform/lua/Stack.h"
#include "src/util/Util.h"

namespace Orvex::test {
namespace {

// Calls the utility functions from Lua one expression at a time and compares the answers with
// fixed values, error texts or the state of C++ scene objects. SetUp starts the script host and
// then publishes the host object to Lua as the global `go`, which the scene and argument tests use
// as their starting point. Here the services run without a settings store, so a store call fails;
// a derived fixture adds the store for the tests that need it.
class ScriptUtilTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Start();
        ::lua::Push(lua->State()->L(), host);
        // Takes the value pushed just before off the Lua stack and names it, which leaves the
        // stack as it was.
        lua_setglobal(lua->State()->L(), "go");
    }
};

TEST_F(ScriptUtilTest, ConversionsAndTextFunctionsAnswerScripts) {
    struct Case {
        const char* code;
        double expected;
    };
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Bit positions
    // wrap at 32, so bit 33 of 2 is bit 1, which is set. IndexOf counts characters and not bytes:
    // the accented letter takes two bytes, yet 'llo' is found at 2. The readers take the low byte
    // first, so bytes 1 and 2 make 1 + 2 * 256 = 513, and the 9 behind the four bytes is not read.
    for (const Case& c : std::vector<Case>{
             {"return Orvex.Util.Int(2.5)", 2},
             {"return Orvex.Util.Int(3.5)", 4},
             {"return Orvex.Util.Int(-2.5)", -2},
             {"return Orvex.Util.Int('42')", 42},
             {"return Orvex.Util.Int(' 2.5e1 ')", 25},
             {"return Orvex.Util.Int(true)", 1},
             {"return Orvex.Util.Int(nil)", 0},
             {"return Orvex.Util.Long('-9000000000')", -9000000000.0},
             {"return Orvex.Util.Float('7')", 7},
             {"return Orvex.Util.BitHanding(-1)", -1},
             {"return Orvex.Util.getIntegerSomeBit(5, 2)", 1},
             {"return Orvex.Util.getIntegerSomeBit(5, 1)", 0},
             {"return Orvex.Util.getIntegerSomeBit(2, 33)", 1},
             {"return Orvex.Util.RandomInt(3, 3)", 3},
             {"return Orvex.Util.IndexOf('h\\195\\169llo', 'llo')", 2},
             {"return Orvex.Util.IndexOf('hello', 'x')", -1},
             {"return Orvex.Util.ReadUInt32('\\1\\2\\0\\0\\9', 0)", 513},
             {"return Orvex.Util.ReadUInt16('\\0\\1\\2', 1)", 513},
         }) {
        EXPECT_EQ(Number(c.code), c.expected) << c.code;
    }
    // The double form of the 32-bit float is rounded, and the result is a float again.
    EXPECT_NEAR(Number("return Orvex.Util.Float(2.345)"), 2.35, 1e-6);
    struct TextCase {
        const char* code;
        const char* expected;
    };
    // Uid keeps what follows the last underscore, or the whole text when there is none. SubByte
    // does not cut inside a character: with a limit of 5, two characters of three bytes each come
    // back, six bytes in all.
    for (const TextCase& c : std::vector<TextCase>{
             {"return Orvex.Util.Uid('srv' .. '_' .. '12' .. '_' .. '345')", "345"},
             {"return Orvex.Util.Uid('345')", "345"},
             {"return Orvex.Util.SubByte('ab', 1)", "a"},
             {"return Orvex.Util.SubByte('\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97', 5)",
              "\xE4\xBD\xA0\xE5\xA5\xBD"},
             {"return Orvex.Util.GetHash('')", "d41d8cd98f00b204e9800998ecf8427e"},
             {"return Orvex.Util.md5('abc')", "900150983cd24fb0d6963f7d28e17f72"},
             {"return Orvex.Util.GetPlatformName()", "android"},
         }) {
        EXPECT_EQ(Text(c.code), c.expected) << c.code;
    }
    // A count of milliseconds since 1970 passed this bound in 2017, while a count of seconds is
    // still near 1.7e9 and would fail.
    EXPECT_GT(Number("return Orvex.Util.GetTime()"), 1.5e12);
    EXPECT_TRUE(Bool("return Orvex.Util.CheckEnvironment()"));
}

TEST_F(ScriptUtilTest, RandomIsTheFloatFormAndRandomSetIsAnArray) {
    // Integer arguments still reach the float form: the results are not all whole.
    Run("fractions, low, high = 0, 10, 0 "
        "for i = 1, 200 do local v = Orvex.Util.Random(1, 6) "
        "  if v ~= math.floor(v) then fractions = fractions + 1 end "
        "  low = math.min(low, v) high = math.max(high, v) end");
    // An integer draw would give no fractions at all, and a float draw is hardly ever whole, so
    // 150 of 200 leaves wide room for chance. `low` starts at 10 and `high` at 0, outside the
    // range on the far side, so both end up holding real draws.
    EXPECT_GT(Number("return fractions"), 150);
    EXPECT_GE(Number("return low"), 1);
    EXPECT_LE(Number("return high"), 6);
    Run("set = Orvex.Util.GetRandomSet(5, 1, 3)");
    EXPECT_EQ(Number("return #set"), 5);
    // The upper bound 3 is excluded, which leaves 1 and 2 as possible values. Five entries from
    // two values also show that repeats are allowed.
    EXPECT_TRUE(Bool(
        "for _, v in ipairs(set) do if v ~= 1 and v ~= 2 then return false end end return true"));
}

TEST_F(ScriptUtilTest, BadArgumentsAndFailedConversionsRaiseScriptErrors) {
    struct Case {
        const char* code;
        const char* message;
    };
    // The cases fail at different stages. A wrong count or type of arguments matches no signature
    // and gives "invalid arguments to method". A nil object or a table passes that stage and is
    // refused by the function, which puts its own name in front. 1e12 is a number but lies beyond
    // the 32-bit limit of 2147483647, and two bytes are too few for a 32-bit read.
    for (const Case& c : std::vector<Case>{
             {"Orvex.Util.Int('abc')", "Int: "},
             {"Orvex.Util.Int({})", "Int: a table is not a number"},
             {"Orvex.Util.Long(print)", "Long: a function is not a number"},
             {"Orvex.Util.Int(1e12)", "outside the range"},
             {"Orvex.Util.Float('x')", "Float: "},
             {"Orvex.Util.Int()", "invalid arguments to method: Orvex.Util.Int"},
             {"Orvex.Util.Uid(go)", "invalid arguments to method: Orvex.Util.Uid"},
             {"Orvex.Util.SetActive(go)", "invalid arguments to method: Orvex.Util.SetActive"},
             {"Orvex.Util.Child(nil, 'a')", "Child: the scene object is nil"},
             {"Orvex.Util.Peer(go, 'a')", "Peer"},
             {"Orvex.Util.ReadUInt32('\\1\\2', 0)", "ReadUInt32"},
             {"Orvex.Util.RandomInt(4, 3)", "RandomInt"},
             {"Orvex.Util.DataPath = 'x'", "read-only"},
             {"Orvex.Util.SetInt('k', 1)", "SetInt: the settings store is not open"},
         }) {
        const std::string error = ErrorOf(c.code);
        // Only a part of the text is compared, so details around it may vary. "(no error)"
        // contains none of the expected parts, so a call that wrongly succeeds fails here.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
    }
    // Members that exist natively but are not for scripts.
    for (const char* name : {"CheckRuntimeFile", "Add", "SetComponentTypes", "CheckCipherKey"})
        EXPECT_TRUE(Bool(std::string("return Orvex.Util.") + name + " == nil")) << name;
}

// With a settings store and the application settings installed, as the runner has them.
class ScriptUtilStoreTest : public ScriptUtilTest {
protected:
    // The options must hold both addresses before the base SetUp starts the host with them. The
    // store can be opened afterwards because the options refer to the same object, so scripts see
    // it open.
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
    Run("Orvex.Util.SetString('name', 'h\\195\\169') Orvex.Util.SetInt('level', 7) "
        "Orvex.Util.SetFloat('volume', 0.5)");
    // The decimal escapes in Lua and the hex escapes here name the same two bytes, so text outside
    // ASCII must survive the store unchanged.
    EXPECT_EQ(Text("return Orvex.Util.GetString('name')"), "h\xC3\xA9");
    EXPECT_EQ(Number("return Orvex.Util.GetInt('level')"), 7);
    EXPECT_EQ(Number("return Orvex.Util.GetFloat('volume')"), 0.5);
    EXPECT_TRUE(Bool("return Orvex.Util.GetString('never') == nil"));
    // A missing number answers -1 from either getter, so the sum is -2, while a missing string
    // above answers nil.
    EXPECT_EQ(Number("return Orvex.Util.GetInt('never') + Orvex.Util.GetFloat('never')"), -2);
    // Reading through the C++ object shows that the script's value went into the shared store
    // under the same plain key.
    EXPECT_EQ(store.GetInt("level"), std::optional<std::int32_t>(7));

    EXPECT_EQ(Text("return Orvex.Util.SandBoxPath"), Util::SandBoxPath());
    EXPECT_EQ(Text("return Orvex.Util.DataPath"), Util::DataPath());
    Run("Orvex.Util.WriteFile('slot.txt', 'secret')");
    EXPECT_TRUE(Bool("return Orvex.Util.IsFileExists('slot.txt')"));
    EXPECT_EQ(Text("return Orvex.Util.ReadFile('slot.txt')"), "secret");
    EXPECT_EQ(Text("return Orvex.Util.Decrypt(Orvex.Util.Encrypt('x'))"), "x");
    // A name that climbs out of the folder with ".." must raise an error instead of writing.
    EXPECT_NE(ErrorOf("Orvex.Util.WriteFile('../out.txt', 'x')"), "(no error)");
    Run("Orvex.Util.DeleteFile('slot.txt')");
    EXPECT_FALSE(Bool("return Orvex.Util.IsFileExists('slot.txt')"));
}

TEST_F(ScriptUtilTest, SceneFunctionsFindActivateAndClearChildren) {
    auto& parent = engine::SceneObject::Create("Panel");
    // `go` is this host, so the paths in the scripts below start with "Panel" and do not name the
    // host.
    parent.GetTransform().SetParent(&host->GetTransform());
    for (const char* name : {"a", "b", "c"})
        engine::SceneObject::Create(name).GetTransform().SetParent(&parent.GetTransform());
    engine::SceneObject::Create("deep").GetTransform().SetParent(parent.GetTransform().Find("b"));
    // Child follows a path with slashes through several levels and takes either a scene object or
    // a transform as its start. A path that leads nowhere gives nil, not an error.
    EXPECT_EQ(Text("return Orvex.Util.Child(go, 'Panel/b/deep'):Name()"), "deep");
    EXPECT_EQ(Text("return Orvex.Util.Child(go:GetTransform(), 'Panel/a'):Name()"), "a");
    EXPECT_TRUE(Bool("return Orvex.Util.Child(go, 'Panel/zz') == nil"));
    // Peer searches beside the object: from "a" it goes up to the panel and down again to "c".
    EXPECT_EQ(
        Text("local a = Orvex.Util.Child(go, 'Panel/a') return Orvex.Util.Peer(a, 'c'):Name()"),
        "c");
    Run("local panel = Orvex.Util.Child(go, 'Panel') Orvex.Util.SetActive(panel:GetTransform(), "
        "false)");
    EXPECT_FALSE(parent.ActiveSelf());
    // Unlike Child, SetActive accepts nil as the object and does nothing.
    Run("Orvex.Util.SetActive(Orvex.Util.Child(go, 'Panel'), true) Orvex.Util.SetActive(nil, "
        "true)");
    EXPECT_TRUE(parent.ActiveSelf());
    Run("Orvex.Util.ClearChild(Orvex.Util.Child(go, 'Panel'))");
    // The children are counted after a frame has passed, since destruction may take effect only at
    // the end of a frame.
    Frames(1);
    EXPECT_EQ(parent.GetTransform().ChildCount(), 0);
    EXPECT_NEAR(
        Number(
            "return Orvex.Util.Distance(Engine.Vector3.New(0, 0, 0), Engine.Vector3.New(3, 4, 0))"),
        5, 1e-6);
    EXPECT_NEAR(
        Number(
            "return Orvex.Util.GetAngle(Engine.Vector3.New(1, 0, 0), Engine.Vector3.New(0, 1, 0))"),
        90, 1e-4);
    // The vector gives the direction and the number the distance: (1, 0, 0) times 2 moves the host
    // from x = 0 to x = 2.
    Run("Orvex.Util.Translate(go:GetTransform(), Engine.Vector3.New(1, 0, 0), 2)");
    EXPECT_NEAR(host->GetTransform().Position().x, 2, 1e-6);
}

}  // namespace
}  // namespace Orvex::test
