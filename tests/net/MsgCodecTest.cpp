// Encoding and decoding message bodies against definitions.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "NetTestSupport.h"
#include "src/core/Error.h"
#include "src/net/WireBytes.h"

using nettest::Hex;
using Map = MsgValue::Map;

namespace {

// Each field is a name, a type code and a number: the width for "S" and "N", the sub-definition's
// id for "MT", otherwise 0. A "B" is an unsigned byte that also sets how often the "MT" fields
// after it repeat. Some entries are odd on purpose: 16 uses unknown codes, 19 contains itself, 20
// and 21 contain each other, 22 names an id that does not exist, and 24 to 26 reach or pass the
// packet limit.
constexpr const char* kDefs = R"([
  {"id": 1500, "def": [["n", "B", 0], ["list", "MT", 1501], ["name", "s", 0]]},
  {"id": 1501, "def": [["x", "w", 0]]},
  {"id": 10, "def": []},
  {"id": 11, "def": [["n", "B", 0], ["a", "MT", 1501], ["b", "MT", 1501]]},
  {"id": 12, "def": [["a", "MT", 1501]]},
  {"id": 13, "def": [["t", "S", 16], ["after", "b", 0]]},
  {"id": 14, "def": [["t", "N", 4], ["after", "b", 0]]},
  {"id": 15, "def": [["v", "d", 0]]},
  {"id": 16, "def": [["a", "b", 0], ["skip", "mt", 1501], ["other", "?", 0], ["c", "b", 0]]},
  {"id": 17, "def": [["b", "b", 0], ["w", "w", 0], ["W", "W", 0], ["i", "i", 0], ["I", "I", 0]]},
  {"id": 18, "def": [["s", "s", 0]]},
  {"id": 19, "def": [["k", "b", 0], ["self", "MT", 19]]},
  {"id": 20, "def": [["k", "b", 0], ["a", "MT", 21]]},
  {"id": 21, "def": [["k", "b", 0], ["b", "MT", 20]]},
  {"id": 22, "def": [["a", "MT", 999]]},
  {"id": 23, "def": [["t", "S", 3], ["u", "s", 0]]},
  {"id": 24, "def": [["t", "S", 131062]]},
  {"id": 25, "def": [["t", "S", 2000000000]]},
  {"id": 26, "def": [["n", "B", 0], ["list", "MT", 24]]},
  {"id": 27, "def": [["n", "B", 0], ["a", "MT", 10], ["b", "MT", 28]]},
  {"id": 28, "def": [["m", "B", 0], ["c", "MT", 10]]}
])";

class MsgCodec : public ::testing::Test {
protected:
    // The table is held by the decoder class and not by the fixture, so every test installs it
    // afresh and clears it afterwards.
    void SetUp() override { XNetWorkMsgDecoder::InstallMsgDef(kDefs); }
    void TearDown() override { XNetWorkMsgDecoder::Clear(); }

    static std::vector<std::uint8_t> Encode(std::uint16_t id, const Map& values) {
        auto packet = XNetWorkMsgDecoder::EncodeMsg(id, values);
        EXPECT_TRUE(packet.has_value());
        return packet.value_or(std::vector<std::uint8_t>{});
    }
    static std::vector<std::uint8_t> Body(std::uint16_t id, const Map& values) {
        auto p = Encode(id, values);
        // Drops the 10-byte head. The minimum keeps the range valid when Encode has already failed
        // and returned an empty vector.
        return std::vector<std::uint8_t>(p.begin() + std::min<std::size_t>(10, p.size()), p.end());
    }
    // Decodes a body whose size field matches it; returns the table text.
    static std::string DecodeText(std::uint16_t id, const std::vector<std::uint8_t>& body,
                                  DecodedMsg* values = nullptr) {
        std::string text;
        auto decoded = XNetWorkMsgDecoder::DecodeMsg(
            id, static_cast<std::int32_t>(body.size() + 10), body, text);
        EXPECT_TRUE(decoded.has_value()) << text;
        if (values && decoded) *values = *decoded;
        return text;
    }
    static std::string EncodeError(std::uint16_t id, const Map& values) {
        try {
            XNetWorkMsgDecoder::EncodeMsg(id, values);
        } catch (const Orvex::Error& e) {
            return e.what();
        }
        // Also returned for a message id without a definition, because EncodeMsg reports that with
        // an empty optional and not with an exception.
        return "(no error)";
    }
    static std::string DecodeError(std::uint16_t id, const std::vector<std::uint8_t>& body) {
        std::string text;
        try {
            XNetWorkMsgDecoder::DecodeMsg(id, static_cast<std::int32_t>(body.size() + 10), body,
                                          text);
        } catch (const Orvex::Error& e) {
            return e.what();
        }
        return "(no error)";
    }
};

Map X(double x) {
    return Map{{"x", x}};
}

// The eight bytes of a "d" field as they travel, low byte first.
std::vector<std::uint8_t> DoubleBytes(double d) {
    std::vector<std::uint8_t> b(8);
    wire::StoreLE(b.data(), d);
    return b;
}

#define EXPECT_CONTAINS(text, part) \
    EXPECT_NE(std::string(text).find(part), std::string::npos) << (text)

}  // namespace

TEST_F(MsgCodec, WorkedExampleBothWays) {
    Map values{{"n", 2}, {"list", Map{{"0", X(5)}, {"1", X(-1)}}}, {"name", "ab"}};
    auto packet = Encode(1500, values);
    // DC 05 is 1500 and 12 00 00 00 is the size 18, followed by four zero bytes of the head. Then
    // come the count 02, the words 5 and -1, and "ab" with its 0 byte.
    EXPECT_EQ(packet, Hex("DC 05 12 00 00 00 00 00 00 00 02 05 00 FF FF 61 62 00"));

    std::vector<std::uint8_t> body(packet.begin() + 10, packet.end());
    // Decoding appends to the text it is given and keeps what was there. The prefix proves it, and
    // substr(7) takes it off again for the comparison with the text-only variant.
    std::string text = "prefix:";
    auto decoded = XNetWorkMsgDecoder::DecodeMsg(1500, 18, body, text);
    EXPECT_EQ(
        text,
        "prefix:local ee = { n = 2,list= {[0]={ x = 5},[1]={ x = -1},}, name = 'ab'}return ee");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->Find("n")->Integer(), 2);
    EXPECT_EQ(decoded->Find("name")->Text(), "ab");
    const auto& list = decoded->Find("list")->List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Find("x")->Integer(), 5);
    EXPECT_EQ(list[1].Find("x")->Integer(), -1);

    std::string textOnly;
    EXPECT_TRUE(XNetWorkMsgDecoder::DecodeMsgText(1500, 18, body, textOnly));
    EXPECT_EQ(textOnly, text.substr(7));
}

TEST_F(MsgCodec, EmptyDefinitionIsABareHeadAndAnEmptyTable) {
    EXPECT_EQ(Encode(10, {}), Hex("0A 00 0A 00 00 00 00 00 00 00"));
    EXPECT_EQ(DecodeText(10, {}), "local ee = {}return ee");
}

TEST_F(MsgCodec, RepeatCountRules) {
    // "B" of 0: still exactly one sub-message, index 0.
    EXPECT_EQ(Body(11, {{"n", 0}, {"a", Map{{"0", X(1)}}}, {"b", Map{{"0", X(2)}}}}),
              Hex("00 01 00 02 00"));
    EXPECT_EQ(DecodeText(11, Hex("00 01 00 02 00")),
              "local ee = { n = 0,a= {[0]={ x = 1},},b= {[0]={ x = 2},}}return ee");
    // One "B" of 3 governs both "MT" fields.
    Map three{{"0", X(1)}, {"1", X(2)}, {"2", X(3)}};
    // One count byte and two lists of three words: 13 bytes, with the count written only once.
    auto body = Body(11, {{"n", 3}, {"a", three}, {"b", three}});
    EXPECT_EQ(body, Hex("03 0100 0200 0300 0100 0200 0300"));
    DecodedMsg values;
    DecodeText(11, body, &values);
    EXPECT_EQ(values.Find("a")->List().size(), 3u);
    EXPECT_EQ(values.Find("b")->List().size(), 3u);
    EXPECT_EQ(values.Find("b")->List()[2].Find("x")->Integer(), 3);
    // No "B" at all: one sub-message.
    EXPECT_EQ(Body(12, {{"a", Map{{"0", X(7)}, {"1", X(8)}}}}), Hex("07 00"));
}

TEST_F(MsgCodec, FixedWidthTexts) {
    auto s = Body(13, {{"t", "ab"}, {"after", 9}});
    // "ab" is padded with zeros to the full 16 bytes, so "after" starts at offset 16 whatever the
    // length of the text.
    EXPECT_EQ(s, Hex("61 62 00 00000000 00000000 00000000 00 09"));
    DecodedMsg values;
    EXPECT_EQ(DecodeText(13, s, &values), "local ee = { t = 'ab', after = 9}return ee");
    EXPECT_EQ(values.Find("after")->Integer(), 9);

    EXPECT_EQ(Body(14, {{"t", "abcd"}, {"after", 9}}), Hex("61 62 63 64 09"));
    EXPECT_EQ(Body(14, {{"t", "abcdef"}, {"after", 9}}), Hex("61 62 63 64 09"))
        << "first L characters";
    // Unlike "S", an "N" field does not end at a 0 byte; all four bytes belong to the text.
    EXPECT_EQ(DecodeText(14, Hex("61 00 63 64 09")),
              "local ee = { t = 'a\\000cd', after = 9}return ee");

    // Values that do not fit their width are refused, never truncated or written past the field.
    EXPECT_CONTAINS(EncodeError(13, {{"t", std::string(16, 'a')}, {"after", 0}}), "field 't' (S)");
    // An "S" of width 16 holds at most 15 bytes, since one is needed for the terminator.
    EXPECT_NO_THROW(XNetWorkMsgDecoder::EncodeMsg(13, {{"t", std::string(15, 'a')}, {"after", 0}}));
    EXPECT_CONTAINS(EncodeError(14, {{"t", "abc"}, {"after", 0}}), "fewer than the width");
    // The accented letter is one character but two bytes, so the four characters kept by an "N" of
    // width 4 take five bytes. The literal is split because a "b" right after \xA9 would be read
    // as another hex digit.
    EXPECT_CONTAINS(EncodeError(14, {{"t",
                                      "\xC3\xA9"
                                      "bcd"},
                                     {"after", 0}}),
                    "more than the width");
    EXPECT_CONTAINS(EncodeError(14, {{"t",
                                      "\xC3\xA9"
                                      "bcd"},
                                     {"after", 0}}),
                    "field 't' (N)");
}

TEST_F(MsgCodec, FixedStringDecodeSearchesToTheEndAndAdvancesByWidth) {
    // The terminator of an "S" may lie past its field; the position still advances by L.
    EXPECT_EQ(DecodeText(23, Hex("61 62 63 64 00")), "local ee = { t = 'abcd', u = 'd'}return ee");
    EXPECT_CONTAINS(DecodeError(23, Hex("61 62 63")), "no 0 byte");
    // Here the terminator is found, but only two of the three bytes of the field are present.
    EXPECT_CONTAINS(DecodeError(23, Hex("61 00")), "field 't'");
}

TEST_F(MsgCodec, DoubleFieldsTruncateTowardZero) {
    // The last two values are the ends of the range: -2^63 fits exactly, and 9223372036854774784
    // is the largest double below 2^63.
    for (auto [wire, expect] : std::vector<std::pair<double, std::int64_t>>{
             {2.9, 2},
             {-2.9, -2},
             {2.5, 2},
             {-0.5, 0},
             {-9223372036854775808.0, INT64_MIN},
             {9223372036854774784.0, 9223372036854774784}}) {
        DecodedMsg values;
        DecodeText(15, DoubleBytes(wire), &values);
        EXPECT_EQ(values.Find("v")->Integer(), expect) << wire;
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    // NaN and the infinities have no integer value, and 2^63 is the first double too large for 64
    // signed bits.
    for (double bad : {std::nan(""), inf, -inf, 9223372036854775808.0, -1e19}) {
        EXPECT_CONTAINS(DecodeError(15, DoubleBytes(bad)), "field 'v' (d)");
    }
    EXPECT_EQ(Body(15, {{"v", 2.9}}), DoubleBytes(2.9)) << "the encoder sends the number as it is";
    // Text is accepted for a number, with spaces around it ignored.
    EXPECT_EQ(Body(15, {{"v", " -1.25 "}}), DoubleBytes(-1.25));
}

TEST_F(MsgCodec, IntegerFieldsDecodeWithTheirSignedness) {
    DecodedMsg values;
    // The same bits read by each code: lower-case "w" and "i" are signed and give -1, while "b",
    // "W" and "I" are unsigned and give their maximum.
    EXPECT_EQ(DecodeText(17, Hex("FF FFFF FFFF FFFFFFFF FFFFFFFF"), &values),
              "local ee = { b = 255, w = -1, W = 65535, i = -1, I = 4294967295}return ee");
    EXPECT_EQ(values.Find("I")->Integer(), 4294967295);
}

TEST_F(MsgCodec, IntegerConversionsAreRoundedAndRangeChecked) {
    auto fields = [](MsgValue b, MsgValue w, MsgValue W, MsgValue i, MsgValue I) {
        return Map{{"b", b}, {"w", w}, {"W", W}, {"i", i}, {"I", I}};
    };
    // 2.5 becomes 2 and -3.5 becomes -4, the even neighbours; -4 is FC FF as a word. Text may have
    // spaces around it or a plus sign, and true counts as 1.
    EXPECT_EQ(Body(17, fields(2.5, -3.5, "  42 ", true, "+4294967295")),
              Hex("02 FCFF 2A00 01000000 FFFFFFFF"));
    // Halves go to even whatever the floating-point rounding mode.
    const int mode = std::fegetround();
    // Rounding that followed the current mode would turn 2.5 into 3 and 0.5 into 1 here. The old
    // mode is put back before anything is compared, so the changed one covers nothing but the
    // encoding.
    std::fesetround(FE_UPWARD);
    const auto upward = Body(17, fields(2.5, -3.5, 0.5, 1.5, -0.5));
    std::fesetround(mode);
    EXPECT_EQ(upward, Hex("02 FCFF 0000 02000000 00000000"));
    // The limits themselves are allowed; the table below steps just past several of them.
    EXPECT_EQ(Body(17, fields(255, -32768, 65535, -2147483648.0, 0)),
              Hex("FF 0080 FFFF 00000080 00000000"));

    // The range is checked after rounding: -0.5 was accepted above as 0, while -0.6 rounds to -1
    // and is refused. A fraction is fine as a number but not as text, so "1.5" fails where 2.5
    // passed. The last entry leaves out w altogether, and the error must name that field, not the
    // valid b before it.
    struct Bad {
        Map values;
        const char* field;
    } bad[] = {
        {fields(256, 0, 0, 0, 0), "field 'b'"},
        {fields(-0.6, 0, 0, 0, 0), "field 'b'"},
        {fields(0, 32768, 0, 0, 0), "field 'w'"},
        {fields(0, 0, -1, 0, 0), "field 'W'"},
        {fields(0, 0, 0, 2147483648.0, 0), "field 'i'"},
        {fields(0, 0, 0, 0, 4294967296.0), "field 'I'"},
        {fields(0, 0, 0, 0, std::nan("")), "field 'I'"},
        {fields(0, 0, 0, 0, "99999999999999999999"), "field 'I'"},
        {fields("1.5", 0, 0, 0, 0), "field 'b'"},
        {fields("", 0, 0, 0, 0), "field 'b'"},
        {fields(MsgValue(), 0, 0, 0, 0), "field 'b'"},
        {fields(Map{}, 0, 0, 0, 0), "field 'b'"},
        {Map{{"b", 1}}, "field 'w'"},
    };
    for (const Bad& c : bad) EXPECT_CONTAINS(EncodeError(17, c.values), c.field);
}

TEST_F(MsgCodec, TextConversions) {
    EXPECT_EQ(Body(18, {{"s", 12}}), Hex("31 32 00"));
    EXPECT_EQ(Body(18, {{"s", 1.5}}), Hex("31 2E 35 00"));
    // A whole number is written without a fraction: -3.0 gives "-3".
    EXPECT_EQ(Body(18, {{"s", -3.0}}), Hex("2D 33 00"));
    EXPECT_EQ(Body(18, {{"s", false}}), Hex("66 61 6C 73 65 00"));
    EXPECT_CONTAINS(EncodeError(18, {{"s", Map{}}}), "field 's'");
    EXPECT_CONTAINS(EncodeError(18, {}), "no value given");
}

TEST_F(MsgCodec, SubMessageErrors) {
    // n = 2 asks for "0" and "1" in both lists. The first list already lacks "1", so encoding
    // stops there and the empty second one is never reached.
    EXPECT_CONTAINS(EncodeError(11, {{"n", 2}, {"a", Map{{"0", X(1)}}}, {"b", Map{}}}),
                    "sub-message \"1\" is missing");
    EXPECT_CONTAINS(EncodeError(12, {{"a", 5}}), "not a map of sub-messages");
    EXPECT_CONTAINS(EncodeError(12, {{"a", Map{{"0", 5}}}}), "sub-message \"0\" is not a map");
    // Without a "B" exactly one sub-message is wanted, and it must be "0"; another key does not
    // stand in for it.
    EXPECT_CONTAINS(EncodeError(12, {{"a", Map{{"1", X(1)}}}}), "sub-message \"0\" is missing");
    EXPECT_CONTAINS(EncodeError(22, {{"a", Map{{"0", Map{}}}}}),
                    "sub-definition 999 has no definition");
    // A missing sub-definition does not stop the table from being installed; it is reported on
    // use, here even with an empty body.
    EXPECT_CONTAINS(DecodeError(22, {}), "sub-definition 999 has no definition");
}

TEST_F(MsgCodec, DefinitionsThatLoopFailInsteadOfRecursing) {
    // Nest maps deeper than any limit so that only the nesting check can stop the encoder.
    // (Loops whose levels consume no bytes are refused when installed.)
    Map deep{{"k", 0}};
    // Each level carries the keys of all three looping definitions: "self" for 19, "a" for 20 and
    // "b" for 21. With 40 levels the values outlast the limit of 32, so no missing sub-message can
    // end the encoding first.
    for (int i = 0; i < 40; ++i)
        deep = Map{
            {"k", 0}, {"self", Map{{"0", deep}}}, {"a", Map{{"0", deep}}}, {"b", Map{{"0", deep}}}};
    // Each level of these loops reads one byte, so 64 zeros last well beyond 32 levels and the
    // body cannot run out first.
    const std::vector<std::uint8_t> zeros(64, 0);
    EXPECT_CONTAINS(EncodeError(19, deep), "nested deeper than 32 levels");
    EXPECT_CONTAINS(EncodeError(20, deep), "nested deeper than 32 levels");
    EXPECT_CONTAINS(DecodeError(19, zeros), "nested deeper than 32 levels");
    EXPECT_CONTAINS(DecodeError(20, zeros), "nested deeper than 32 levels");
}

TEST_F(MsgCodec, TheWorkOfOneDecodeIsBounded) {
    // 27 with n = 255 holds 255 empty sub-messages and 255 of 28, each of which holds up to
    // 255 more: 3 bytes can ask for 255 + 255 + 255 * 255 sub-messages.
    const auto table = XNetWorkMsgDecoder::CurrentTable();
    auto decode = [&](const DecodeLimits& limits, const std::vector<std::uint8_t>& body) {
        std::string text;
        try {
            XNetWorkMsgDecoder::DecodeMsgText(
                table, limits, 27, static_cast<std::int32_t>(body.size() + 10), body, text);
        } catch (const Orvex::Error& e) {
            // The conversion is needed because both returns of the lambda must have the same type.
            return std::string(e.what());
        }
        return "ok " + std::to_string(text.size());
    };
    // The first byte is n, and each of the 255 after it is the m of one sub-message 28.
    std::vector<std::uint8_t> wide{255};
    for (int i = 0; i < 255; ++i) wide.push_back(255);
    const std::vector<std::uint8_t> narrow{1, 1};  // one of each, two sub-messages in all
    DecodeLimits tight;
    tight.maxSubMessages = 1000;
    DecodeLimits perByte;
    perByte.subMessagesPerByte = 1;
    DecodeLimits text;
    text.textBytesPerByte = 4;
    struct Case {
        const char* name;
        DecodeLimits limits;
        std::vector<std::uint8_t> body;
        std::string result;
    };
    // The messages are compared whole, which pins down how each bound is computed. The text bound
    // grows with the packet, head included: 4 * 12 = 48, and 272384 is 1024 * 266. The bound on
    // sub-messages at one per byte is 256, the length of the body alone. Narrow needs 73
    // characters of text, so it passes the count limit but not a text limit of 48.
    const std::vector<Case> cases = {
        {"defaults",
         {},
         wide,
         "DecodeMsg: message 28, field 'c' (MT): the table text would exceed 272384 bytes for a "
         "packet of 266 bytes"},
        {"absolute sub-messages", tight, wide,
         "DecodeMsg: message 28, field 'c' (MT): more than 1000 sub-messages for a packet of "
         "266 bytes"},
        {"within the absolute bound", tight, narrow, "ok 73"},
        {"sub-messages per byte", perByte, wide,
         "DecodeMsg: message 28, field 'c' (MT): more than 256 sub-messages for a packet of 266 "
         "bytes"},
        {"text per byte", text, narrow,
         "DecodeMsg: message 28, field 'c' (MT): the table text would exceed 48 bytes for a "
         "packet of 12 bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.limits, c.body), c.result) << c.name;
}

TEST_F(MsgCodec, UnknownCodesTakeNoBytesAndNoText) {
    // Values are given for the two unknown codes as well, yet they leave no trace in the body.
    auto body = Body(16, {{"a", 1}, {"skip", 0}, {"other", 0}, {"c", 2}});
    EXPECT_EQ(body, Hex("01 02"));
    EXPECT_EQ(DecodeText(16, body), "local ee = { a = 1, c = 2}return ee");
}

TEST_F(MsgCodec, PacketsAreLimitedToTheReceiveBuffer) {
    // 10 + 131062 is exactly 131072, the largest packet allowed.
    EXPECT_EQ(Encode(24, {{"t", "a"}}).size(), 131072u);
    EXPECT_CONTAINS(EncodeError(25, {{"t", "a"}}), "does not fit a packet of 131072 bytes");
    Map many;
    for (int i = 0; i < 255; ++i) many[std::to_string(i)] = Map{{"t", "a"}};
    // Message 24 fills a packet by itself, so inside 26 the count byte alone makes it one too
    // large: 10 + 1 + 131062 = 131073.
    EXPECT_CONTAINS(EncodeError(26, {{"n", 255}, {"list", many}}), "does not fit a packet");
}

TEST_F(MsgCodec, SizeMismatchAndShortBodies) {
    std::string text;
    auto body = Hex("02 05 00 FF FF 61 62 00 00");
    // The fields use 8 bytes, which makes 18 with the head, but the size says 19. This is reported
    // by an empty result and not by an exception, and the text is complete all the same.
    EXPECT_FALSE(XNetWorkMsgDecoder::DecodeMsg(1500, 19, body, text).has_value())
        << "one byte left over";
    EXPECT_EQ(text,
              "local ee = { n = 2,list= {[0]={ x = 5},[1]={ x = -1},}, name = 'ab'}return ee");
    // The opposite case: the size says 17 while the fields use up 18.
    EXPECT_FALSE(XNetWorkMsgDecoder::DecodeMsgText(1500, 17, Hex("02 05 00 FF FF 61 62 00"), text));

    // The second x has one of its two bytes, so the error names the field inside the sub-message
    // and not the list.
    EXPECT_CONTAINS(DecodeError(1500, Hex("02 05 00 FF")), "field 'x' (w)");
    EXPECT_CONTAINS(DecodeError(1500, Hex("02 05 00 FF FF 61 62")), "no 0 byte");
    EXPECT_CONTAINS(DecodeError(15, Hex("00 00 00")), "the body ends");
    // An unknown id is an exception when decoding but an empty result when encoding.
    EXPECT_CONTAINS(DecodeError(4321, {}), "message 4321 has no definition");
    EXPECT_FALSE(XNetWorkMsgDecoder::EncodeMsg(4321, {}).has_value());
}
