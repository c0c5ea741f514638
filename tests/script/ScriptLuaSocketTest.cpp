// The LuaSocket modules of the base script library, as a package carries them, through the real
// host: the Lua modules from the package and socket.core and mime.core compiled in.

#include <filesystem>

#include "ScriptHostSupport.h"
#include "apps/orvex-pack/Packer.h"

namespace Orvex::test {
namespace {

namespace fs = std::filesystem;

class ScriptLuaSocketTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        fs::create_directories(dir / "game");
        orvex_pack::PackOptions options;
        options.source = dir / "game";
        options.output = dir / "package";
        options.luaSocketDir = ORVEX_LUA_SOCKET_DIR;
        orvex_pack::Pack(options);
        fs::copy(dir / "package" / "lua", dir / "lua", fs::copy_options::recursive);
        Start();
    }
};

TEST_F(ScriptLuaSocketTest, TheModulesLoadAndWork) {
    struct Case {
        const char* code;
        const char* expected;
    } const cases[] = {
        {"return type(require('socket').gettime())", "number"},
        {"return require('socket.url').parse('http://h:81/p?q=1').host", "h"},
        {"return require('mime').b64('orvex')", "b3J2ZXg="},
        {"local t = {} require('ltn12').pump.all(require('ltn12').source.string('abc'), "
         "(require('ltn12').sink.table(t))) return table.concat(t)",
         "abc"},
        {"return type(require('socket.http').request)", "function"},
        // A listening socket on the loopback, as a remote debugger's client would open.
        {"local s = assert(require('socket').bind('127.0.0.1', 0)) "
         "local _, port = s:getsockname() s:close() return tostring(tonumber(port) > 0)",
         "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.code), c.expected) << c.code;
}

}  // namespace
}  // namespace Orvex::test
