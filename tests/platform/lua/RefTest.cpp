// Handles to script values: released exactly once, inert once the runtime is closed.

#include "LuaTestSupport.h"
#include "platform/lua/Stack.h"

namespace lua::test {
namespace {

using RefTest = LuaTest;

TEST_F(RefTest, EachHandleHoldsOneReferenceReleasedByItsLastCopy) {
    const int before = CountRefs(L);
    {
        state.Run("function f(a, b) return a + b, 'x\\0y' end t = { 1, 2, k = 'v' }");
        FunctionRef f(state.Global("f").AsFunction());
        TableRef t(state.Global("t").AsTable());
        EXPECT_EQ(CountRefs(L), before + 2);
        FunctionRef copy = f;
        // The copy shares f's reference and takes no slot of its own.
        EXPECT_EQ(CountRefs(L), before + 2);
        auto results = copy.Call({lua::Value(2), lua::Value(3)});
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].AsNumber(), 5);
        // The length is given because a plain literal would end at the embedded zero.
        EXPECT_EQ(results[1].AsString(), std::string("x\0y", 3));
        EXPECT_EQ(t.Length(), 2u);
        EXPECT_EQ(t.Get("k").AsString(), "v");
        t.Set("n", lua::Value(4));
        t.Set(3, lua::Value("three"));
        EXPECT_EQ(Number("return t.n"), 4);
        EXPECT_EQ(Text("return t[3]"), "three");
        EXPECT_EQ(Invoke<int>(f, 40, 2), 42);
        f.Reset();
        // f has let go, but copy still holds the function, so the slot stays until the scope ends.
        EXPECT_EQ(CountRefs(L), before + 2);
    }
    EXPECT_EQ(CountRefs(L), before);
}

TEST_F(RefTest, ScriptErrorsComeBackAsExceptionsWithTraceback) {
    state.Run("function bad() error('nope') end");
    FunctionRef bad = state.Global("bad").AsFunction();
    try {
        bad.Call();
        FAIL();
    } catch (const lua::Error& e) {
        EXPECT_STREQ(e.what(), "(native):1: nope");
        EXPECT_NE(e.Traceback().find("(native):1"), std::string::npos);
    }
    // The failed call must leave nothing on the stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(RefTest, HandlesAreInertOnceTheRuntimeIsClosed) {
    state.Run("calls = 0 function f() calls = calls + 1 end t = {}");
    FunctionRef f = state.Global("f").AsFunction();
    TableRef t = state.Global("t").AsTable();
    Ref any = state.Global("f").AsFunction();
    ASSERT_TRUE(f.Valid());
    f.Call();
    EXPECT_EQ(Number("return calls"), 1);
    state.Close();
    EXPECT_FALSE(f.Valid());
    // WasSet still tells a handle that once held a value from an empty one, though Valid is now
    // false.
    EXPECT_TRUE(f.WasSet());
    EXPECT_TRUE(f.Call().empty());
    // With no runtime to call, Invoke returns a zero int and does not throw.
    EXPECT_EQ(Invoke<int>(f), 0);
    EXPECT_TRUE(t.Get("x").IsNil());
    t.Set("x", lua::Value(1));
    EXPECT_EQ(t.Length(), 0u);
    // Dropping them now releases nothing (the registry is gone; ASan would see a use).
    f.Reset();
    t.Reset();
    any.Reset();
    // The pointer is stale after Close. Clearing it makes TearDown skip its stack check.
    L = nullptr;
}

}  // namespace
}  // namespace lua::test
