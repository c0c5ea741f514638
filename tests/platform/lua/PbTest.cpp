// The "pb" module against descriptors compiled by protoc at build time.

#include <fstream>
#include <sstream>

#include "LuaTestSupport.h"
#include "platform/lua/Stack.h"

namespace lua::test {
namespace {

// Runs the pb module against real descriptors, which the fixture loads into each new runtime
// before the test body starts. One test encodes a message and decodes it again inside a single
// script, whose asserts turn a mismatch into a script error. The other feeds in bad types, fields,
// values and bytes and compares the whole error message.
class PbTest : public LuaTest {
protected:
    PbTest() {
        // Binary mode, since the descriptor set is serialized data and not text.
        std::ifstream in(ORVEX_LUA_TEST_DESCRIPTORS, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // Pushed as a std::string to keep its length, because the bytes may contain zeros.
        lua::Push(L, std::string(bytes.str()));
        lua_setglobal(L, "descriptors");
        state.Run("pb = require 'pb' assert(pb.load(descriptors))");
    }
};

TEST_F(PbTest, RoundTripsNestedRepeatedMapEnumAndBytes) {
    // big is 2^53, which a Lua number holds exactly, while ubig is given as a string. The palette
    // accepts a name or a number, and its 2 comes back as 'BLUE'. A count that was never set
    // decodes as 0. From empty bytes, owner is an empty string, best is nil and items is an empty
    // table.
    EXPECT_TRUE(Bool(R"(
        local bag = {
            owner = 'ann', color = 'BLUE', big = 9007199254740992, ubig = '18014398509481984',
            items = { { name = 'a', count = 1 }, { name = 'b', count = -2 } },
            numbers = { 3, 1, 2 }, scores = { x = 1, y = 2 }, best = { name = 'c' },
            blob = 'a\0b', flag = true, ratio = 0.5, palette = { 'GREEN', 2 },
        }
        local bytes = pb.encode('orvex.test.Bag', bag)
        local t = pb.decode('orvex.test.Bag', bytes)
        assert(t.owner == 'ann' and t.color == 'BLUE' and t.big == 9007199254740992)
        assert(#t.items == 2 and t.items[2].name == 'b' and t.items[2].count == -2)
        assert(t.numbers[1] == 3 and t.numbers[3] == 2 and t.scores.y == 2)
        assert(t.best.name == 'c' and t.best.count == 0)
        assert(t.blob == 'a\0b' and t.flag == true and t.ratio == 0.5)
        assert(t.palette[1] == 'GREEN' and t.palette[2] == 'BLUE')
        local empty = pb.decode('orvex.test.Bag', '')
        assert(empty.owner == '' and empty.best == nil and #empty.items == 0)
        return true)"));
}

TEST_F(PbTest, ErrorsNameTheTypeAndField) {
    // Errors in a nested item name orvex.test.Item, the type that holds the field, and not the
    // outer Bag. 9007199254740993 is 2^53 + 1: it encodes from a string, but decoding fails
    // because a double cannot hold it. The doubled backslashes leave the escapes for Lua to read.
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"pb.encode('orvex.test.Nope', {})", "pb.encode: unknown message type 'orvex.test.Nope'"},
        {"pb.encode('orvex.test.Bag', { owner = 1 })",
         "pb.encode: orvex.test.Bag.owner: string expected, got number"},
        {"pb.encode('orvex.test.Bag', { items = { { count = 'x' } } })",
         "pb.encode: orvex.test.Item.count: integer expected, got string"},
        {"pb.encode('orvex.test.Bag', { items = { { count = 1.5 } } })",
         "pb.encode: orvex.test.Item.count: 1.5 is not a valid value for this field"},
        {"pb.encode('orvex.test.Bag', { colour = 1 })",
         "pb.encode: orvex.test.Bag: unknown field 'colour'"},
        {"pb.encode('orvex.test.Bag', { color = 'PINK' })",
         "pb.encode: orvex.test.Bag.color: 'PINK' is not a value of orvex.test.Color"},
        {"pb.encode('orvex.test.Bag', { ubig = '-1' })",
         "pb.encode: orvex.test.Bag.ubig: '-1' is not a 64-bit integer"},
        {"local t = {} t.best = t pb.encode('orvex.test.Item', { name = 'x' }) "
         "pb.encode('orvex.test.Bag', { best = { name = 'x', count = 1 }, items = 5 })",
         "pb.encode: orvex.test.Bag.items: table expected, got number"},
        {"pb.decode('orvex.test.Bag', '\\255\\255')",
         "pb.decode: orvex.test.Bag: invalid message bytes"},
        {"pb.decode('orvex.test.Bag', pb.encode('orvex.test.Bag', { big = '9007199254740993' }))",
         "pb.decode: orvex.test.Bag.big: 64-bit value 9007199254740993 does not fit a Lua number"},
        {"pb.load('garbage')", "pb.load: invalid descriptor set"},
    };
    // Whole messages are compared, so they must carry no chunk name or line in front.
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

}  // namespace
}  // namespace lua::test
