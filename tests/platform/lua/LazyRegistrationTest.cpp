// Classes registered on first use, and callback constructors that share a signature.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LuaTestSupport.h"
#include "apps/tools/ApiWriters.h"
#include "platform/lua/ApiView.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/NamedCallback.h"

namespace lua::test {
namespace {

// The virtual destructor makes the type polymorphic, so a Gear held through a Part pointer can
// still be recognised as a Gear at run time.
class Part {
public:
    virtual ~Part() = default;
};
class Gear final : public Part {
public:
    int teeth = 12;
};
// Left out of SetUp, so each test is free to register it under a name of its own.
struct Spare {};

class LazyRegistrationTest : public LuaTest {
protected:
    // Part is defined at once and Gear is only announced. Its definition runs later, when
    // something first needs the class, and names Part as its base, which is defined by then.
    void SetUp() override {
        ClassBuilder<Part>(state.Types(), "Shop", "Part");
        state.Types().Finish();
        state.Types().DefineOnFirstUse(typeid(Gear), "Shop", "Gear", [this](Registry& r) {
            // Counts runs of the definition, so tests can tell a class that is merely pending from
            // one that was defined, and notice a second run.
            ++definitions;
            ClassBuilder<Gear>(r, "Shop", "Gear").Base<Part>().Property("teeth", &Gear::teeth);
        });
    }
    int definitions = 0;
};

TEST_F(LazyRegistrationTest, ANameReadDefinesTheClassOnceAndOtherNamesAreLeftAlone) {
    // rawget goes past the module's metatable, so looking this way does not itself trigger the
    // definition.
    EXPECT_TRUE(Bool("return rawget(Shop, 'Gear') == nil"));
    EXPECT_EQ(definitions, 0);
    EXPECT_EQ(Text("return type(Shop.Gear)"), "table");
    EXPECT_EQ(Text("return type(Shop.Gear)"), "table");
    EXPECT_EQ(definitions, 1);
    // Once defined, the class is an ordinary field of the module. A name nobody registered still
    // reads as nil and raises nothing.
    EXPECT_TRUE(Bool("return rawget(Shop, 'Gear') ~= nil and Shop.Nothing == nil"));
    ASSERT_NE(state.Types().Find(typeid(Gear)), nullptr);
    EXPECT_TRUE(state.Types().Find(typeid(Gear))->defined);
}

TEST_F(LazyRegistrationTest, AnObjectPushedBeforeAnyScriptNamedItsClassGetsItsMembers) {
    Gear gear;
    Part* asPart = &gear;
    // The static type is Part, yet the object has to arrive as a Gear. Pushing it runs the pending
    // definition, since no script has read Shop.Gear to do so.
    Push(L, asPart);
    lua_setglobal(L, "g");
    EXPECT_EQ(definitions, 1);
    EXPECT_EQ(Number("return g.teeth"), 12);
    EXPECT_EQ(Text("return tostring(g)").find("Shop.Gear"), 0u) << Text("return tostring(g)");
}

TEST_F(LazyRegistrationTest, AnIndexTheModuleHadBeforeStillAnswersOtherNames) {
    // The module already has an __index function of its own. Registering on first use has to keep
    // it for names that are not pending.
    state.Run("Late = setmetatable({}, { __index = function(_, k) return 'old ' .. k end })");
    state.Types().DefineOnFirstUse(typeid(Spare), "Late", "Spare", [](Registry& r) {
        ClassBuilder<Spare>(r, "Late", "Spare").StaticLibrary().Constant("Size", 3);
    });
    EXPECT_EQ(Number("return Late.Spare.Size"), 3);
    EXPECT_EQ(Text("return Late.other"), "old other");
}

TEST_F(LazyRegistrationTest, MistakesAreReported) {
    Registry& r = state.Types();
    auto nothing = [](Registry&) {};
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* error;
    };
    for (const Case& c : {
             // Gear is already pending from SetUp, so a second registration fails on the type
             // although the name G2 is free.
             Case{"the same type", [&] { r.DefineOnFirstUse(typeid(Gear), "Shop", "G2", nothing); },
                  "class registered twice: Shop.G2"},
             Case{"a taken name",
                  [&] { r.DefineOnFirstUse(typeid(Spare), "Shop", "Part", nothing); },
                  "name registered twice: Shop.Part"},
             Case{"the global namespace",
                  [&] { r.DefineOnFirstUse(typeid(Spare), "", "Spare", nothing); },
                  "a class registered on first use needs a module: Spare"},
         }) {
        // Each call must throw; one that returns reaches ADD_FAILURE, which records the failure
        // and lets the remaining cases run.
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.error) << c.what;
        }
    }
    // A definition that defines nothing, or throws, fails the script that named it.
    r.DefineOnFirstUse(typeid(Spare), "Shop", "Spare", nothing);
    // Registering went through, so the mistake comes to light only when a script reads the name,
    // and the error is raised there.
    EXPECT_EQ(ErrorOf("local x = Shop.Spare"), "the registration of Shop.Spare did not define it");
    struct Broken {};
    r.DefineOnFirstUse(typeid(Broken), "Shop", "Broken",
                       [](Registry&) { throw std::runtime_error("out of parts"); });
    // A C++ exception thrown by the definition reaches the script as an error with its text
    // unchanged.
    EXPECT_EQ(ErrorOf("local x = Shop.Broken"), "out of parts");
}

TEST_F(LazyRegistrationTest, HasClassKnowsPendingClassesWithoutDefiningThem) {
    struct Case {
        const char* name;
        bool known;
    };
    // Near misses are included on purpose: a module alone, a shortened class or module, another
    // character in place of the dot, a member path and a class without its module.
    for (const Case& c : std::vector<Case>{{"Shop.Part", true},
                                           {"Shop.Gear", true},
                                           {"Shop", false},
                                           {"Shop.Gea", false},
                                           {"Sho.Gear", false},
                                           {"ShopXGear", false},
                                           {"Shop.Gear.teeth", false},
                                           {"Gear", false}})
        EXPECT_EQ(state.Types().HasClass(c.name), c.known) << c.name;
    // Answering for Shop.Gear must not have run its definition.
    EXPECT_EQ(definitions, 0);
    state.Types().DefineAllPending();
    EXPECT_TRUE(state.Types().HasClass("Shop.Gear"));
}

TEST_F(LazyRegistrationTest, DefineAllPendingDefinesEveryClassForTheReference) {
    state.Types().DefineAllPending();
    EXPECT_EQ(definitions, 1);
    const std::string reference = tools::MarkdownReference(lua::ApiView(state.Types()));
    const auto at = reference.find("### `Shop.Gear` (class)");
    ASSERT_NE(at, std::string::npos);
    // The search starts at the heading found above, so a note that stands earlier in the reference
    // cannot satisfy it.
    EXPECT_NE(reference.find("Registered the first time a script uses it.", at), std::string::npos);
}

// Empty tag type. It tells this callback apart from others with the signature void(), which would
// otherwise be the same C++ type.
struct BellTag {};

// Uses the plain LuaTest fixture, so the Shop module starts without Part and Gear.
TEST_F(LuaTest, NamedCallbacksShareTheirSignatureButKeepTheirNames) {
    RegisterCallback<void()>(state.Types(), "Sys", "Action");
    RegisterNamedCallback<void(), BellTag>(state.Types(), "Shop", "Bell");
    int rung = 0;
    struct Door {};
    ClassBuilder<Door>(state.Types(), "Shop", "Door")
        .StaticLibrary()
        .Static("Ring", [&rung](std::function<void()> f) {
            f();
            ++rung;
        });
    state.Types().Finish();
    state.Run("n = 0 bell = Shop.Bell(function() n = n + 1 end)");
    EXPECT_EQ(Text("return tostring(bell)").find("Shop.Bell"), 0u) << Text("return tostring(bell)");
    state.Run(
        "Shop.Door.Ring(bell) Shop.Door.Ring(Sys.Action(function() n = n + 10 end)) "
        "bell:Invoke()");
    // 1 from ringing the bell, 10 from the Action and 1 from Invoke. Invoke does not pass through
    // Ring, so rung stays at 2.
    EXPECT_EQ(Number("return n"), 12);
    EXPECT_EQ(rung, 2);
    // The error names the constructor the script called, not the signature it shares.
    EXPECT_EQ(ErrorOf("Shop.Bell(3)"), "Shop.Bell: argument 1: expected function, got number");
}

}  // namespace
}  // namespace lua::test
