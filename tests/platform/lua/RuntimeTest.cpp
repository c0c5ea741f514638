// The runtime factory: modules under their names, search path, print, protected calls.

#include <filesystem>
#include <fstream>

#include "LuaTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/lua/Call.h"

namespace lua::test {
namespace {

using RuntimeTest = LuaTest;

// Checks what a new runtime offers scripts and how it reports their failures. Most tests use the
// fixture's runtime, which has no script directory; the search path test builds its own with one.
// Script errors arrive in C++ as lua::Error with message and traceback, or through TryPCall as a
// false result and a filled error.
TEST_F(RuntimeTest, EveryModuleLoadsUnderItsName) {
    const char* names[] = {"cjson", "cjson.safe", "lpeg", "socket.core", "mime.core", "bit", "pb"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Text(std::string("return type(require '") + name + "')"), "table");
    }
    EXPECT_EQ(Number("return require('bit').band(0xff, 0x0f)"), 15);
    EXPECT_EQ(Text("return require('cjson').encode({1, 2})"), "[1,2]");
    // lpeg.match returns the position after the match: 'ab' covers 1 and 2, so the result is 3.
    EXPECT_EQ(Number("local lpeg = require 'lpeg'; return lpeg.match(lpeg.P'ab', 'abc')"), 3);
    EXPECT_EQ(Text("return (require('mime.core').b64('hi'))"), "aGk=");
}

TEST_F(RuntimeTest, CjsonSafeReturnsErrorsWhereCjsonRaises) {
    EXPECT_TRUE(Bool(R"(
        local v, err = require('cjson.safe').decode('{broken')
        return v == nil and type(err) == 'string')"));
    EXPECT_NE(ErrorOf("require('cjson').decode('{broken')").find("Expected"), std::string::npos);
}

TEST_F(RuntimeTest, NativeModulesCannotBeLoadedFromDisk) {
    // An empty cpath stops require from finding native libraries, and removing loadlib closes the
    // direct way to them.
    EXPECT_EQ(Text("return package.cpath"), "");
    EXPECT_TRUE(Bool("return package.loadlib == nil"));
    EXPECT_EQ(Text("return package.path"), "");
}

TEST(RuntimeSearchPath, ScriptsComeFromTheGivenDirectoryOnly) {
    const auto dir = std::filesystem::temp_directory_path() / "orvex-lua-path-test";
    std::filesystem::create_directories(dir / "pkg");
    std::ofstream(dir / "mod.lua") << "return { name = 'mod' }";
    // Found through the second pattern, ?/init.lua, while mod.lua is found through the first.
    std::ofstream(dir / "pkg" / "init.lua") << "return { name = 'pkg' }";
    std::ofstream(dir / "Main.lua") << "loadedMain = (loadedMain or 0) + 1";
    {
        lua::State state({.scriptDir = dir.string()});
        EXPECT_EQ(state.Eval("return package.path")[0].AsString(),
                  dir.string() + "/?.lua;" + dir.string() + "/?/init.lua");
        EXPECT_EQ(state.Eval("return require('mod').name")[0].AsString(), "mod");
        EXPECT_EQ(state.Eval("return require('pkg').name")[0].AsString(), "pkg");
        state.DoFile("Main.lua");
        state.DoFile("Main.lua");
        // DoFile runs the file each time, unlike require, which keeps the first result. Two runs
        // make 2.
        EXPECT_EQ(state.Global("loadedMain").AsNumber(), 2);
        EXPECT_THROW(state.DoFile("../escape.lua"), lua::Error);
        EXPECT_THROW(state.DoFile("missing.lua"), lua::Error);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(RuntimeTest, PrintGoesToTheInfoLog) {
    engine::LogCapture log;
    state.Run("print('a', 1, nil, true)");
    // One print call gives one log entry, with tabs between the values and no newline at the end.
    EXPECT_EQ(log.Texts(engine::LogLevel::Info), std::vector<std::string>{"a\t1\tnil\ttrue"});
}

TEST_F(RuntimeTest, ProtectedCallsReturnMessageAndTraceback) {
    try {
        state.Run("local function inner() error('bad thing') end\ninner()", "=chunk");
        FAIL() << "no error";
    } catch (const lua::Error& e) {
        EXPECT_STREQ(e.what(), "chunk:1: bad thing");
        EXPECT_EQ(e.Traceback().rfind("stack traceback:", 0), 0u);
        EXPECT_NE(e.Traceback().find("inner"), std::string::npos);
        EXPECT_NE(e.Full().find("bad thing\nstack traceback:"), std::string::npos);
    }
    // Non-string error values still give a message.
    EXPECT_EQ(ErrorOf("error({})"), "(error object is a table value)");
    EXPECT_EQ(ErrorOf("error(setmetatable({}, {__tostring = function() return 'obj' end}))"),
              "obj");
    lua::Error err("");
    // luaL_error puts a position in front only for Lua code. The caller here is a C function, so
    // the message is just 'raised'.
    lua_pushcfunction(L, [](lua_State* s) -> int { return luaL_error(s, "raised"); });
    // TryPCall reports failure by its result and fills err, where state.Run would throw.
    EXPECT_FALSE(lua::TryPCall(L, 0, 0, &err));
    EXPECT_STREQ(err.what(), "raised");
}

TEST_F(RuntimeTest, GlobalResolvesDottedNames) {
    state.Run("Network = { OnSocket = function() end, depth = { value = 7 } }");
    EXPECT_TRUE(state.Global("Network.OnSocket").IsFunction());
    EXPECT_EQ(state.Global("Network.depth.value").AsNumber(), 7);
    // A missing table halfway along the path gives nil, not an error.
    EXPECT_TRUE(state.Global("Network.missing.value").IsNil());
    EXPECT_TRUE(state.Global("Nope").IsNil());
}

#ifndef NDEBUG
// The guard is destroyed before the state, so it still sees the extra nil: depth 1 where it began
// at 0. The abort happens in the child process that EXPECT_DEATH starts, and the test is built
// only without NDEBUG.
TEST(StackGuardDeathTest, AnImbalanceAbortsWithTheDepths) {
    EXPECT_DEATH(
        {
            lua::State state;
            lua::StackGuard guard(state.L());
            lua_pushnil(state.L());
        },
        "lua stack imbalance at .*depth 1, expected 0");
}
#endif

}  // namespace
}  // namespace lua::test
