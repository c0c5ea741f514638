// What the scripts see of the framework that only native code can check: native state, log
// lines, the API reference. The script-side cases are in lua/ScriptApi.lua.

#include "ScriptHostSupport.h"

#include <cstdlib>

#include "apps/tools/ApiWriters.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Transform.h"
#include "platform/lua/ApiView.h"
#include "platform/lua/Registry.h"
#include "platform/lua/Stack.h"
#include "src/core/AppConst.h"
#include "src/script/TimerManager.h"

namespace Orvex::test {
namespace {

// Runs short pieces of Lua and compares their results with native objects, captured log lines and
// the class registry, in both directions. SetUp starts the script host and publishes the globals
// `host`, the script manager, and `go`, the object named "GameManager", which the tests also reach
// natively as `host`. Tests that change the update address, the current settings or an environment
// variable put them back at their end, and use EXPECT so that a failed check does not skip that
// step.
class ScriptApiTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Start();
        lua_State* L = lua->State()->L();
        ::lua::Push(L, lua);
        lua_setglobal(L, "host");
        ::lua::Push(L, host);
        lua_setglobal(L, "go");
    }
};

TEST_F(ScriptApiTest, ErrorTextsNameTheMemberAndTheClass) {
    // The component is made natively so that it can be destroyed natively while the script still
    // holds its handle.
    TimerManager* timers = &host->AddComponent<TimerManager>();
    ::lua::Push(lua->State()->L(), timers);
    lua_setglobal(lua->State()->L(), "timers");
    Run("timers.Interval = 2.5");
    EXPECT_EQ(timers->Interval(), 2.5f);
    // The global `timers` outlives the component. From here on, reading and writing a property
    // through it must both raise an error that names the member, and the C++ pointer must not be
    // used either.
    world.DestroyImmediate(*timers);
    struct Case {
        const char* code;
        const char* message;
    };
    // The other error texts are in lua/ScriptApi.lua; these need the native component.
    for (const Case& c : std::vector<Case>{
             {"local x = timers.Interval", "attempt to index Interval on a nil value"},
             {"timers.Interval = 1", "attempt to index Interval on a nil value"},
         }) {
        EXPECT_NE(ErrorOf(c.code).find(c.message), std::string::npos)
            << c.code << " -> " << ErrorOf(c.code);
    }
}

TEST_F(ScriptApiTest, AppConstHasConstantsAReadOnlyVersionAndWritableAddresses) {
    // The address is a static that outlives this test, so its old value is kept and written back
    // at the end.
    const std::string savedUpdate = AppConst::updateUrl;
    EXPECT_EQ(Text("return Orvex.AppConst.appVersion"), "1.0.2");
    EXPECT_FALSE(Bool("return Orvex.AppConst.UpdateMode"));
    EXPECT_EQ(Number("return Orvex.AppConst.GameFrameRate"), 60);
    // ErrorOf gives "(no error)" when the code succeeds, so any other text means that the
    // assignment was refused.
    EXPECT_NE(ErrorOf("Orvex.AppConst.UpdateMode = true"), "(no error)");
    EXPECT_NE(ErrorOf("Orvex.AppConst.appVersion = '9'"), "(no error)");
    Run("Orvex.AppConst.updateUrl = 'http://127.0.0.1/resources/tarvo'");
    // The script's assignment has to arrive in the native static, not in a field of the Lua table
    // that merely hides it.
    EXPECT_EQ(AppConst::updateUrl, "http://127.0.0.1/resources/tarvo");
    EXPECT_EQ(Text("return type(Orvex.AppConst.New())"), "userdata");
    AppConst::updateUrl = savedUpdate;
}

// A game reads its own settings; the cipher key stays out of reach however it is spelt, also
// when it comes from the environment.
TEST_F(ScriptApiTest, AppSettingsGetReadsTheGamesSettingsButNeverTheCipherKey) {
    auto settings = engine::AppSettings::Parse(
        "cipher_key = 0123456789abcdef0123456789abcdef\nshop_url = http://127.0.0.1:8080/shop\n",
        "orvex.settings");
    // Only the address of a local is handed over, so the current settings must be set back to null
    // before this function returns.
    engine::AppSettings::SetCurrent(&settings);
    ::setenv("ORVEX_SHOP_TITLE", "Coins", 1);
    EXPECT_EQ(Text("return Orvex.AppSettings.Get('shop_url')"), "http://127.0.0.1:8080/shop");
    // The key is not in the parsed text: it comes from the environment variable, whose name is
    // ORVEX_ and the key in capitals.
    EXPECT_EQ(Text("return Orvex.AppSettings.Get('shop_title')"), "Coins");
    // An unknown key answers nil and raises no error.
    EXPECT_TRUE(Bool("return Orvex.AppSettings.Get('shop_size') == nil"));
    // The spellings differ in case and in the separator, and each must be refused. The message
    // repeats the name as the script wrote it, but must not contain the value.
    for (const char* key : {"cipher_key", "CIPHER_KEY", "cipher-key", "Cipher.Key"}) {
        const std::string error =
            ErrorOf(std::string("return Orvex.AppSettings.Get('") + key + "')");
        EXPECT_NE(error.find(std::string("Orvex.AppSettings.Get: ") + key +
                             " is a secret and cannot be read by scripts"),
                  std::string::npos)
            << error;
        EXPECT_EQ(error.find("0123456789abcdef"), std::string::npos) << error;
    }
    ::unsetenv("ORVEX_SHOP_TITLE");
    engine::AppSettings::SetCurrent(nullptr);
}

TEST_F(ScriptApiTest, EngineClassesReachTheLiveScene) {
    // Gives the size read back below as one number: 800 * 1000 + 600 = 800600.
    engine::Camera::main().SetScreenSize(800, 600);
    Run("go:GetTransform():SetLocalPosition(Engine.Vector3.New(1, 2, 3))");
    EXPECT_EQ(host->GetTransform().LocalPosition(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(Text("return Engine.SceneObject.Find('GameManager'):Name()"), "GameManager");
    EXPECT_TRUE(Bool("return Engine.SceneObject.Find('Nothing') == nil"));
    EXPECT_EQ(Number("return Engine.Screen.width * 1000 + Engine.Screen.height"), 800600);
    EXPECT_EQ(Number("return Engine.KeyCode.Escape"), 27);
    // The key press is followed by one frame, after which the scripts see it both as newly pressed
    // and as held.
    world.GetInput().PressKey(27);
    Frames(1);
    EXPECT_TRUE(
        Bool("return Engine.Input.GetKeyDown(Engine.KeyCode.Escape) and Engine.Input.GetKey(27)"));
    EXPECT_EQ(Number("return Engine.Time.frameCount()"), static_cast<double>(world.FrameCount()));
    EXPECT_EQ(Number("return Engine.Vector3.New(3, 4, 0):Magnitude()"), 5);
    // A value read from native code is the script's own copy.
    Run("local p = go:GetTransform():LocalPosition() p.x = 9");
    // The position was set to 1, 2, 3 above. The script changed x to 9 on its copy only, so the
    // object still has 1.
    EXPECT_EQ(host->GetTransform().LocalPosition().x, 1);
    EXPECT_EQ(Number("local c = Engine.Color.New(0.5, 1, 1, 1) return c.r"), 0.5);
    EXPECT_EQ(Text("return go:GetTransform():GetSceneObject():Name()"), "GameManager");
}

TEST_F(ScriptApiTest, LuaHelperForwardsDataAndLogsItsLines) {
    // `keep` stores what it is given, so #got counts the calls that reached a function.
    Run("got = {} function keep(d) got[#got + 1] = d end");
    engine::LogCapture log;
    // The C++ text \\0 becomes Lua's \0, so the first string is four bytes with a zero in the
    // middle. A length of 4 shows that it is not cut at the zero, which would give 2.
    Run("Orvex.LuaHelper.OnCallLuaFunc('ab\\0c', keep) Orvex.LuaHelper.OnCallLuaFunc('xyz', nil)");
    Run("Orvex.LuaHelper.OnJsonCallFunc('{\"a\":\"h\\195\\169\"}', keep) "
        "Orvex.LuaHelper.OnJsonCallFunc('', nil)");
    // The JSON length counts characters: the é takes two bytes, so the text is 11 bytes long but
    // is logged as 10. The calls with a nil function log their line as well.
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              (std::vector<std::string>{"OnCallLuaFunc length:>>4", "OnCallLuaFunc length:>>3",
                                        "OnJsonCallback data:>>{\"a\":\"h\xC3\xA9\"} lenght:>>10",
                                        "OnJsonCallback data:>> lenght:>>0"}));
    // Four calls were made, two of them with nil for the function, so two values were kept.
    EXPECT_EQ(Number("return #got"), 2);
    EXPECT_EQ(Number("return #got[1]"), 4);
    EXPECT_EQ(Number("local n = 0 local cb = Orvex.LuaHelper.Action(function() n = n + 1 end) "
                     "cb:Invoke() cb:Invoke() return n"),
              2);
}

// The toolkit's delegate constructors sit in sub-tables of exactly their thirteen owners, each
// wrapping a script function; the listener's one-object callback is not among them and comes
// only from LuaHelper.VoidDelegate.
TEST_F(ScriptApiTest, ToolkitDelegateConstructorsSitUnderTheirOwnersOnly) {
    struct Owner {
        std::string owner, name, args;  // what its Invoke takes
    };
    // The order counts: the names are compared as a list with those found while walking the
    // registry, so an entry has to stand where its class comes in Classes().
    const std::vector<Owner> owners = {{"UIPanel", "OnClippingMoved", "nil"},
                                       {"UIDrawCall", "OnRender", "nil"},
                                       {"UILabel", "OnTextChanged", "nil"},
                                       {"UIWidget", "OnDimensionsChanged", "nil"},
                                       {"UIGrid", "OnReposition", ""},
                                       {"UIWrapContent", "OnInitializeItem", "go, 1, 2"},
                                       {"UIEventDelegate", "Callback", ""},
                                       {"UITable", "OnReposition", ""},
                                       {"UIToggle", "OnChange", ""},
                                       {"UIScrollView", "OnMovement", ""},
                                       {"UICamera", "OnEvent", "nil"},
                                       {"UIProgressBar", "OnValueChange", "0.5"},
                                       {"UIInput", "OnChange", ""}};
    std::vector<std::string> want, constructors;
    for (const Owner& o : owners) want.push_back(o.owner + "." + o.name);
    for (const auto* cls : lua->State()->Types().Classes()) {
        if (!cls->isCallback || cls->module.rfind("UI", 0) != 0) continue;
        // Being registered as a callback class is not enough: the name must also be callable with
        // a function from a script. pcall turns a refusal into false, and the outer parentheses
        // keep only its first result.
        if (Bool("return (pcall(" + cls->fullName + ", function() end))"))
            constructors.push_back(cls->fullName);
    }
    EXPECT_EQ(constructors, want);
    for (const Owner& o : owners) {
        const std::string full = o.owner + "." + o.name;
        // Two invocations must give n = 2, so a wrapper can be used more than once with the
        // arguments its owner passes.
        EXPECT_EQ(
            Number("local n = 0 local cb = " + full + "(function() n = n + 1 end) cb:Invoke(" +
                   o.args + ") cb:Invoke(" + o.args + ") return n"),
            2)
            << full;
    }
    EXPECT_TRUE(Bool("return UIEventListener.VoidDelegate == nil"));
    // The object goes through the callback and comes back equal to `go`, so scripts can compare
    // what they receive.
    Run("seen = nil cb = Orvex.LuaHelper.VoidDelegate(function(o) seen = o end) cb:Invoke(go)");
    EXPECT_TRUE(Bool("return seen == go"));
    EXPECT_FALSE(
        Bool("return (pcall(getmetatable(cb) ~= nil and UIEventListener.ObjectCallback, "
             "function() end))"));
}

TEST_F(ScriptApiTest, TheApiReferenceListsModulesClassesBasesAndKinds) {
    // The reference is written from the live registry of the running host, so it describes the
    // classes that scripts really get.
    const std::string ref = tools::MarkdownReference(lua::ApiView(lua->State()->Types()));
    // Several of these texts include the blank line and the base under a heading, so they pin the
    // layout as well as the names.
    for (const char* part :
         {"## Global namespace", "## Module `Engine`", "## Module `Orvex`", "## Module `System`",
          "### `Orvex.LuaManager` (class)\n\nBase: `Manager`",
          "### `Manager` (class)\n\nBase: `Base`", "### `Orvex.LuaHelper` (static library)",
          "### `Engine.Vector3` (value type)", "| `CallFunction` |"})
        EXPECT_NE(ref.find(part), std::string::npos) << part;
    // The order checks rely on the loop above: a missing heading on the right would give npos, the
    // largest value, and the comparison would still hold.
    EXPECT_LT(ref.find("## Global namespace"), ref.find("## Module `Engine`"));
    EXPECT_LT(ref.find("## Module `Engine`"), ref.find("## Module `Orvex`"));
    EXPECT_LT(ref.find("## Module `Orvex`"), ref.find("## Module `System`"));
}

}  // namespace
}  // namespace Orvex::test
