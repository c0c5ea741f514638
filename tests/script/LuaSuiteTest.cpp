// Runs the script suites of tests/script/lua/: each *.lua file there declares its cases with
// test("Name", function() ... end) and makes its checks with the `check` table
// (lua/support/check.lua). Every case is a test of its own, "<File>Lua.<Name>", run in a fresh
// script host (the real host with every class registered, the globals `host` for the
// LuaManager, `go` for its "GameManager" object and frames(n), which runs n frames of a quarter
// of a second on the manual clock); a case fails with the message of the error it raises.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptHostSupport.h"
#include "platform/lua/Stack.h"

namespace Orvex::test {
namespace {

namespace fs = std::filesystem;

const fs::path& SuiteDir() {
    static const fs::path dir = fs::path(ORVEX_SOURCE_DIR) / "tests/script/lua";
    return dir;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Loads `file` as a chunk named after its path and runs it; the error text, or "".
std::string RunFile(lua_State* L, const fs::path& file) {
    const std::string text = ReadText(file);
    const std::string chunk = "@" + fs::relative(file, ORVEX_SOURCE_DIR).string();
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    const int handler = lua_gettop(L);
    std::string error;
    if (luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str()) != 0 ||
        lua_pcall(L, 0, 0, handler) != 0) {
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(an error that is not a text)";
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return error;
}

class LuaSuiteCase : public ScriptHostTest {
public:
    LuaSuiteCase(fs::path suite, std::string name)
        : m_suite(std::move(suite)), m_name(std::move(name)) {}

    void TestBody() override {
        Start();
        lua_State* L = lua->State()->L();
        ::lua::Push(L, lua);
        lua_setglobal(L, "host");
        ::lua::Push(L, host);
        lua_setglobal(L, "go");
        // frames(n): n frames of a quarter of a second on the manual clock.
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(
            L,
            [](lua_State* S) -> int {
                auto* self = static_cast<LuaSuiteCase*>(lua_touserdata(S, lua_upvalueindex(1)));
                self->Frames(static_cast<int>(luaL_checkinteger(S, 1)));
                return 0;
            },
            1);
        lua_setglobal(L, "frames");
        ASSERT_EQ(RunFile(L, SuiteDir() / "support/check.lua"), "");
        // test(name, f) keeps the case named here and ignores the others.
        lua_pushstring(L, m_name.c_str());
        lua_pushcclosure(
            L,
            [](lua_State* S) -> int {
                if (lua_isstring(S, 1) && lua_isfunction(S, 2) &&
                    std::string(lua_tostring(S, 1)) == lua_tostring(S, lua_upvalueindex(1))) {
                    lua_pushvalue(S, 2);
                    lua_setglobal(S, "__case");
                }
                return 0;
            },
            1);
        lua_setglobal(L, "test");
        const std::string loadError = RunFile(L, m_suite);
        ASSERT_EQ(loadError, "") << m_suite.filename().string() << " does not load";

        lua_getglobal(L, "debug");
        lua_getfield(L, -1, "traceback");
        lua_remove(L, -2);
        lua_getglobal(L, "__case");
        ASSERT_TRUE(lua_isfunction(L, -1)) << m_name << " was not declared when its suite ran";
        if (lua_pcall(L, 0, 0, -2) != 0) {
            ADD_FAILURE() << m_suite.stem().string() << "." << m_name << ": "
                          << (lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)");
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_setglobal(L, "__case");
    }

private:
    fs::path m_suite;
    std::string m_name;
};

// The cases of a suite, in the order written: the names of its test("...") lines.
std::vector<std::string> CasesOf(const fs::path& suite) {
    static const std::regex line(R"(^test\("([A-Za-z_][A-Za-z0-9_]*)\")");
    std::vector<std::string> names;
    std::istringstream text(ReadText(suite));
    for (std::string l; std::getline(text, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line)) names.push_back(m[1]);
    }
    return names;
}

// A suite that declares a case twice, or none, is a failure of its own rather than cases that
// silently never run.
class BrokenSuite : public testing::Test {
public:
    explicit BrokenSuite(std::string why) : m_why(std::move(why)) {}
    void TestBody() override { ADD_FAILURE() << m_why; }

private:
    std::string m_why;
};

const bool registered = [] {
    std::vector<fs::path> suites;
    for (const auto& entry : fs::directory_iterator(SuiteDir()))
        if (entry.is_regular_file() && entry.path().extension() == ".lua")
            suites.push_back(entry.path());
    std::sort(suites.begin(), suites.end());
    for (const fs::path& suite : suites) {
        const std::string group = suite.stem().string() + "Lua";
        const std::vector<std::string> cases = CasesOf(suite);
        std::set<std::string> seen;
        std::string problem = cases.empty() ? "declares no case" : "";
        for (const std::string& name : cases)
            if (!seen.insert(name).second) problem = "declares " + name + " twice";
        if (!problem.empty()) {
            const std::string why = suite.filename().string() + " " + problem;
            testing::RegisterTest(group.c_str(), "Suite", nullptr, nullptr, __FILE__, __LINE__,
                                  [why]() -> testing::Test* { return new BrokenSuite(why); });
            continue;
        }
        for (const std::string& name : cases) {
            testing::RegisterTest(
                group.c_str(), name.c_str(), nullptr, nullptr, suite.string().c_str(), 1,
                [suite, name]() -> testing::Test* { return new LuaSuiteCase(suite, name); });
        }
    }
    return true;
}();

}  // namespace
}  // namespace Orvex::test
