// The table text is Lua source: every text must read back, byte for byte, in the interpreter
// the scripts run on (Lua 5.1, which has no "\x", "\u{}" or "\z" escapes).

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <random>

#include "NetTestSupport.h"
#include "src/net/LuaLiteral.h"

using nettest::Hex;

namespace {

struct LuaState {
    LuaState() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~LuaState() { lua_close(L); }
    lua_State* L;
};

// Runs a table text and returns the text field `name` of the table it evaluates to.
std::string EvalTextField(const std::string& chunk, const char* name) {
    LuaState s;
    if (luaL_loadbuffer(s.L, chunk.data(), chunk.size(), "=table") != 0 ||
        lua_pcall(s.L, 0, 1, 0) != 0) {
        ADD_FAILURE() << "Lua rejected: " << chunk << "\n" << lua_tostring(s.L, -1);
        return {};
    }
    lua_getfield(s.L, -1, name);
    size_t n = 0;
    const char* p = lua_tolstring(s.L, -1, &n);
    if (!p) {
        ADD_FAILURE() << "no text field " << name << " in " << chunk;
        return {};
    }
    return std::string(p, n);
}

class LuaQuoting : public ::testing::Test {
protected:
    void SetUp() override {
        XNetWorkMsgDecoder::InstallMsgDef(R"([
            {"id": 1, "def": [["text", "N", 3]]},
            {"id": 2, "def": [["text", "s", 0]]},
            {"id": 1500, "def": [["n", "B", 0], ["list", "MT", 1501], ["name", "s", 0]]},
            {"id": 1501, "def": [["x", "w", 0]]}
        ])");
    }
    void TearDown() override { XNetWorkMsgDecoder::Clear(); }

    static std::string Decode(std::uint16_t id, const std::vector<std::uint8_t>& body) {
        std::string text;
        EXPECT_TRUE(XNetWorkMsgDecoder::DecodeMsgText(
            id, static_cast<std::int32_t>(body.size() + 10), body, text));
        return text;
    }
};

}  // namespace

TEST_F(LuaQuoting, EveryByteReadsBack) {
    // All 256 byte values in 3-byte windows through an "N" field (which keeps 0 bytes), so that
    // each byte is seen followed by digits, quotes and backslashes as well.
    std::vector<std::uint8_t> all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
    for (std::uint8_t follow :
         {std::uint8_t{'0'}, std::uint8_t{'9'}, std::uint8_t{'\\'}, std::uint8_t{'\''}}) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            std::vector<std::uint8_t> body{all[i], follow, all[(i + 1) % 256]};
            std::string got = EvalTextField(Decode(1, body), "text");
            ASSERT_EQ(got, std::string(body.begin(), body.end())) << "byte " << i;
        }
    }
}

TEST_F(LuaQuoting, RandomTextsReadBack) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> body(rng() % 40);
        for (auto& b : body) b = static_cast<std::uint8_t>(1 + rng() % 255);  // "s" stops at 0
        std::string expect(body.begin(), body.end());
        body.push_back(0);
        ASSERT_EQ(EvalTextField(Decode(2, body), "text"), expect);
    }
}

TEST_F(LuaQuoting, QuotesAndNewlinesUseShortEscapes) {
    EXPECT_EQ(Decode(2, nettest::Bytes(std::string("it's\n\\\0", 7))),
              "local ee = { text = 'it\\'s\\n\\\\'}return ee");
    std::string out;
    LuaLiteral::AppendQuoted(out, std::string("\0"
                                              "1\x7f\t\r\x1b",
                                              6));
    EXPECT_EQ(out, "'\\0001\\127\\t\\r\\027'");
}

TEST_F(LuaQuoting, WorkedExampleEvaluatesToTheMessage) {
    std::string chunk = Decode(1500, Hex("02 05 00 FF FF 61 62 00"));
    LuaState s;
    ASSERT_EQ(luaL_loadbuffer(s.L, chunk.data(), chunk.size(), "=t"), 0);
    ASSERT_EQ(lua_pcall(s.L, 0, 1, 0), 0);
    lua_getfield(s.L, -1, "list");
    lua_rawgeti(s.L, -1, 0);
    lua_getfield(s.L, -1, "x");
    EXPECT_EQ(lua_tointeger(s.L, -1), 5);
    lua_pop(s.L, 2);
    lua_rawgeti(s.L, -1, 1);
    lua_getfield(s.L, -1, "x");
    EXPECT_EQ(lua_tointeger(s.L, -1), -1);
    lua_settop(s.L, 0);
}

TEST(LuaLiteral, Identifiers) {
    for (const char* ok : {"a", "_", "_x1", "Name", "ends", "nil_"})
        EXPECT_TRUE(LuaLiteral::IsIdentifier(ok)) << ok;
    for (const char* bad : {"", "1a", "a-b", "a b", "end", "nil", "return", "x=1", "\xC3\xA9"})
        EXPECT_FALSE(LuaLiteral::IsIdentifier(bad)) << bad;
}
