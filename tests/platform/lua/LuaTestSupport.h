#pragma once
// A real runtime per test, checked for a balanced stack and, where the runtime counts its
// allocations, for memory it failed to free.

#include <gtest/gtest.h>

#include <string>

#include "platform/lua/Error.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/Registry.h"
#include "platform/lua/StackGuard.h"
#include "platform/lua/State.h"

namespace lua::test {

// Live references in the registry made by luaL_ref: integer keys whose value is not a number
// (freed slots hold the next free index).
inline int CountRefs(lua_State* L) {
    StackGuard guard(L);
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) != LUA_TNUMBER) ++n;
        lua_pop(L, 1);
    }
    return n;
}

class LuaTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (L && state.IsOpen()) {
            ASSERT_EQ(lua_gettop(L), 0) << "test left values on the stack";
        }
        state.Close();
        if (state.CountsAllocations()) {
            EXPECT_EQ(state.AllocatedBytes(), 0u);
            EXPECT_EQ(state.AllocatedBlocks(), 0u);
        }
    }

    // The message of the error `code` raises, or "(no error)".
    std::string ErrorOf(const std::string& code) {
        try {
            state.Run(code);
        } catch (const lua::Error& e) {
            return e.what();
        }
        return "(no error)";
    }

    lua::Value Eval1(const std::string& code) {
        auto results = state.Eval(code);
        return results.empty() ? lua::Value() : results.front();
    }
    double Number(const std::string& code) { return Eval1(code).AsNumber(); }
    std::string Text(const std::string& code) { return Eval1(code).AsString(); }
    bool Bool(const std::string& code) { return Eval1(code).AsBool(); }

    lua::State state;
    lua_State* L = state.L();
};

}  // namespace lua::test
