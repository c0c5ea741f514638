// Installing, clearing and replacing the definition table.

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "NetTestSupport.h"
#include "src/core/Error.h"

using nlohmann::json;

namespace {

// The definition table and its source document are static members of the decoder, so one test's
// definitions would still be there in the next. Clearing on both sides lets each test here start
// without a table and leaves none behind.
class MsgDefInstall : public ::testing::Test {
protected:
    void SetUp() override { XNetWorkMsgDecoder::Clear(); }
    void TearDown() override { XNetWorkMsgDecoder::Clear(); }

    // Runs f and hands back the text of an Orvex::Error, or an empty string when nothing was
    // thrown, so comparing with "" asserts success. An exception of another type passes through
    // and fails the test.
    static std::string ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Orvex::Error& e) {
            return e.what();
        }
        return "";
    }
};

// Fits a definition whose single field "a" has the one-byte code "b". The packet is then the
// 10-byte head plus 1 byte, the 11 that the size checks expect.
const MsgValue::Map kOneByte{{"a", 7}};

}  // namespace

// A duplicate id met by InitAllMsgDef undoes nothing: message 1 stays, message 2 behind the
// failing element is not reached, and the partial table counts as initialised from then on.
TEST_F(MsgDefInstall, DuplicateIdKeepsTheFirstAndLaterInitChangesNothing) {
    XNetWorkMsgDecoder::jarrayList = json::parse(R"([
        {"id": 1, "def": [["a", "b", 0]]},
        {"id": 1, "def": [["a", "W", 0]]},
        {"id": 2, "def": []}])");
    EXPECT_NE(ErrorOf(XNetWorkMsgDecoder::InitAllMsgDef).find("message id 1 is defined twice"),
              std::string::npos);
    EXPECT_TRUE(XNetWorkMsgDecoder::HasMsgDef(1));
    EXPECT_FALSE(XNetWorkMsgDecoder::HasMsgDef(2))
        << "elements after the failing one are not added";
    // The length tells the two definitions apart: code "b" writes 1 byte and gives 11, while "W"
    // takes 2 and would give 12.
    EXPECT_EQ(XNetWorkMsgDecoder::EncodeMsg(1, kOneByte)->size(), 11u)
        << "the first definition is kept";

    // A table exists already, though an incomplete one, so the next call ignores this document and
    // message 2 stays unknown. Clear has to come first for InitAllMsgDef to read a document again.
    XNetWorkMsgDecoder::jarrayList = json::parse(R"([{"id": 2, "def": []}])");
    EXPECT_NO_THROW(XNetWorkMsgDecoder::InitAllMsgDef());
    EXPECT_FALSE(XNetWorkMsgDecoder::HasMsgDef(2));
}

// A call with a null document does not count as an initialisation, so the second call still builds
// the table.
TEST_F(MsgDefInstall, InitWithoutDocumentLeavesTableEmptyUntilOneIsAssigned) {
    XNetWorkMsgDecoder::InitAllMsgDef();
    EXPECT_FALSE(XNetWorkMsgDecoder::HasMsgDef(1));
    XNetWorkMsgDecoder::jarrayList = json::parse(R"([{"id": 1, "def": [["a", "b", 0]]}])");
    XNetWorkMsgDecoder::InitAllMsgDef();
    EXPECT_TRUE(XNetWorkMsgDecoder::HasMsgDef(1));
}

// Two failures are kept apart: without a table, encode and decode throw whatever the id, while
// with a table an undefined id gives an empty optional.
TEST_F(MsgDefInstall, ClearMakesEncodeAndDecodeFailUntilInstalledAgain) {
    XNetWorkMsgDecoder::InstallMsgDef(R"([{"id": 1, "def": [["a", "b", 0]]}])");
    XNetWorkMsgDecoder::Clear();
    EXPECT_TRUE(XNetWorkMsgDecoder::jarrayList.is_null());
    std::string text;
    EXPECT_THROW(XNetWorkMsgDecoder::EncodeMsg(1, kOneByte), Orvex::Error);
    // The second argument is the size of the whole packet, head included: 10 + 1 body byte = 11.
    EXPECT_THROW(XNetWorkMsgDecoder::DecodeMsg(1, 11, nettest::Hex("07"), text), Orvex::Error);
    EXPECT_THROW(XNetWorkMsgDecoder::EncodeMsg(9, kOneByte), Orvex::Error)
        << "also for unknown ids";
    XNetWorkMsgDecoder::InitAllMsgDef();  // no document: still cleared
    EXPECT_THROW(XNetWorkMsgDecoder::EncodeMsg(1, kOneByte), Orvex::Error);

    XNetWorkMsgDecoder::jarrayList = json::parse(R"([{"id": 1, "def": [["a", "b", 0]]}])");
    XNetWorkMsgDecoder::InitAllMsgDef();
    EXPECT_TRUE(XNetWorkMsgDecoder::EncodeMsg(1, kOneByte).has_value());
    EXPECT_FALSE(XNetWorkMsgDecoder::EncodeMsg(9, kOneByte).has_value());
}

// 4294967296 is 2^32, one past what 32 bits can hold. Field names must be Lua identifiers because
// the decoder writes them bare into Lua source, as in "a = 5"; a keyword such as "end" or a
// leading digit would make that text invalid.
TEST_F(MsgDefInstall, DocumentErrorsNameWhatIsWrong) {
    struct Case {
        const char* doc;
        const char* error;
    } cases[] = {
        {R"({"id": 1})", "not a JSON array"},
        {R"([{"def": []}])", "element 0 has no \"id\""},
        {R"([{"id": 1, "def": []}, 5])", "element 1 has no \"id\""},
        {R"([{"id": "1", "def": []}])", "\"id\" of element 0 is not a 32-bit integer"},
        {R"([{"id": 1.5, "def": []}])", "\"id\" of element 0 is not a 32-bit integer"},
        {R"([{"id": 4294967296, "def": []}])", "\"id\" of element 0 is not a 32-bit integer"},
        {R"([{"id": 7, "def": [["bad name", "b", 0]]}])", "field name \"bad name\" of message 7"},
        {R"([{"id": 7, "def": [["end", "w", 0]]}])", "field name \"end\""},
        {R"([{"id": 7, "def": [["1x", "MT", 7]]}])", "field name \"1x\""},
        {R"([{"id": 7, "def": [["x]=os.exit()--", "s", 0]]}])", "is not a Lua identifier"},
    };
    for (const Case& c : cases) {
        // Needed for each case: elements accepted before a failure can remain as a table, and
        // InitAllMsgDef would then skip the next document and report no error.
        XNetWorkMsgDecoder::Clear();
        XNetWorkMsgDecoder::jarrayList = json::parse(c.doc);
        std::string error = ErrorOf(XNetWorkMsgDecoder::InitAllMsgDef);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.doc << " -> " << error;
    }
}

// InstallMsgDef takes all or nothing, unlike InitAllMsgDef. After a failure both the table and
// jarrayList must still be those of the working document.
TEST_F(MsgDefInstall, ARejectedDocumentLeavesTheWorkingTableInPlace) {
    const char* working = R"([{"id": 3, "def": [["a", "b", 0]]}])";
    struct Case {
        const char* doc;
        const char* error;
    } cases[] = {
        {R"([{"id": 1, "def": []}, {"id": 2, "def": [["a b", "b", 0]]}])",
         "field name \"a b\" of message 2"},
        {R"([{"id": 1, "def": []}, {"id": 1, "def": []}])", "message id 1 is defined twice"},
        {R"([{"id": 1, "def": []}, {"def": []}])", "element 1 has no \"id\""},
        {R"([{"id": 1, "def": [["a", "MT", 1]]}])", "message 1 can produce more than"},
        {R"({"id": 1})", "not a JSON array"},
        {R"([{"id": 1,)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        XNetWorkMsgDecoder::InstallMsgDef(working);
        const std::string error = ErrorOf([&] { XNetWorkMsgDecoder::InstallMsgDef(c.doc); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Message 1 appears in each rejected document and not in the working one, so finding it
        // would show that part of a failed install got through.
        EXPECT_FALSE(XNetWorkMsgDecoder::HasMsgDef(1)) << "nothing of the rejected document";
        EXPECT_EQ(XNetWorkMsgDecoder::EncodeMsg(3, kOneByte)->size(), 11u);
        std::string text;
        EXPECT_TRUE(XNetWorkMsgDecoder::DecodeMsg(3, 11, nettest::Hex("07"), text).has_value());
        EXPECT_EQ(XNetWorkMsgDecoder::jarrayList, json::parse(working));
    }
}

TEST_F(MsgDefInstall, SubMessagesThatConsumeNoBytesAreBoundedAtInstallation) {
    // Each level of "twice" holds two "MT" fields of the next: 2 + 4 + ... sub-messages from
    // an empty body, the shape that decoded one 10-byte packet into gigabytes.
    auto doubling = [](int levels) {
        // Builds messages 100 to 100 + levels, where each but the last points twice to the next
        // id. Level n adds 2^n sub-messages, so the total is 2^(levels + 1) - 2: 254 for 7 levels,
        // 510 for 8.
        json doc = json::array();
        for (int i = 0; i < levels; ++i)
            doc.push_back({{"id", 100 + i}, {"def", {{"a", "MT", 101 + i}, {"b", "MT", 101 + i}}}});
        doc.push_back({{"id", 100 + levels}, {"def", json::array()}});
        return doc.dump();
    };
    struct Case {
        std::string doc;
        const char* error;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {doubling(7), ""},  // 2 + 4 + ... + 128 = 254 sub-messages, within 256
        {doubling(8), "message 100 can produce more than 256 sub-messages"},
        {R"([{"id": 1, "def": [["self", "MT", 1], ["x", "mt", 0]]}])", "message 1 can produce"},
        {R"([{"id": 1, "def": [["a", "MT", 2]]}, {"id": 2, "def": [["b", "MT", 1]]}])",
         "messages 1, 2 can produce"},
        {R"([{"id": 1, "def": [["t", "S", 0], ["a", "MT", 1]]}])", "message 1 can produce"},
        // Levels that consume bytes, and byte-less leaves repeated by a count, are fine: the
        // decode's own bounds cover them.
        {R"([{"id": 1, "def": [["k", "b", 0], ["a", "MT", 1], ["b", "MT", 1]]}])", ""},
        {R"([{"id": 1, "def": [["n", "B", 0], ["a", "MT", 2], ["b", "MT", 2]]},
             {"id": 2, "def": [["x", "?", 0]]}])",
         ""},
        {R"([{"id": 1, "def": [["a", "MT", 999]]}])", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        // Starting without a document lets the null check below show that rejected text was not
        // stored.
        XNetWorkMsgDecoder::Clear();
        const std::string error = ErrorOf([&] { XNetWorkMsgDecoder::InstallMsgDef(c.doc); });
        if (*c.error == 0) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_TRUE(XNetWorkMsgDecoder::jarrayList.is_null());
        }
    }
    // The same rule holds for InitAllMsgDef, and the limit is a setting.
    XNetWorkMsgDecoder::Clear();
    XNetWorkMsgDecoder::jarrayList = json::parse(doubling(8));
    EXPECT_NE(ErrorOf(XNetWorkMsgDecoder::InitAllMsgDef).find("can produce more than 256"),
              std::string::npos);
    // Message 100 is the first element and is still absent: breaking this limit leaves no table,
    // unlike a duplicate id, which keeps what came before it.
    EXPECT_FALSE(XNetWorkMsgDecoder::HasMsgDef(100));
    NetLimits limits;
    // Exactly what eight levels produce, so a total equal to the limit must still pass.
    limits.maxFreeSubMessages = 510;
    XNetWorkMsgDecoder::SetLimits(limits);
    EXPECT_EQ(ErrorOf([&] { XNetWorkMsgDecoder::InstallMsgDef(doubling(8)); }), "");
    // The limits are set on the decoder itself, so the default goes back here; otherwise later
    // tests could run with 510.
    XNetWorkMsgDecoder::SetLimits(NetLimits{});
}

TEST_F(MsgDefInstall, NamesOfUnknownCodesAreNotChecked) {
    // They never reach the table text.
    EXPECT_NO_THROW(
        XNetWorkMsgDecoder::InstallMsgDef(R"([{"id": 1, "def": [["not a name", "mt", 0]]}])"));
}

TEST_F(MsgDefInstall, InstallFromTextReplacesTheTable) {
    XNetWorkMsgDecoder::InstallMsgDef(R"([{"id": 1, "def": []}])");
    XNetWorkMsgDecoder::InstallMsgDef(R"([{"id": 2, "def": []}])");
    EXPECT_FALSE(XNetWorkMsgDecoder::HasMsgDef(1));
    EXPECT_TRUE(XNetWorkMsgDecoder::HasMsgDef(2));

    std::string error = ErrorOf([] { XNetWorkMsgDecoder::InstallMsgDef(R"([{"id": 1,)"); });
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
    EXPECT_TRUE(XNetWorkMsgDecoder::HasMsgDef(2)) << "text that does not parse leaves the table";
    // Valid JSON but no array. As install text it is an error, whereas a null jarrayList makes
    // InitAllMsgDef do nothing.
    EXPECT_THROW(XNetWorkMsgDecoder::InstallMsgDef("null"), Orvex::Error);
}

// Installation accepts these entries, and the error waits until an encode or decode reaches them.
// Message 1 stands beside them to show that a sound definition in the same document keeps working.
TEST_F(MsgDefInstall, MalformedEntriesFailOnlyTheMessagesThatReachThem) {
    XNetWorkMsgDecoder::InstallMsgDef(R"([
        {"id": 1, "def": [["a", "b", 0]]},
        {"id": 2, "def": [["a", "b", 0], ["b", "b"]]},
        {"id": 3, "def": [["a", "b", 0], [5, "b", 0]]},
        {"id": 4, "def": [["a", "b", 0], ["b", 1, 0]]},
        {"id": 5, "def": [["a", "b", 0], ["b", "b", 0.5]]},
        {"id": 6, "def": [["a", "b", 0], ["b", "zz", "x"]]},
        {"id": 7, "def": [["a", "b", 0], "b"]},
        {"id": 8},
        {"id": 9, "def": [["a", "S", -1]]},
        {"id": 10, "def": [["a", "b", 0], ["a", "b", 0]]}
    ])");
    std::string text;
    EXPECT_TRUE(XNetWorkMsgDecoder::DecodeMsg(1, 11, nettest::Hex("07"), text).has_value());
    // Two values and two body bytes are supplied, so the two-field messages cannot fail merely for
    // lack of input. Size 12 is the 10-byte head plus 2.
    for (std::uint16_t id : {2, 3, 4, 5, 6, 7, 8, 9}) {
        EXPECT_THROW(XNetWorkMsgDecoder::EncodeMsg(id, {{"a", 1}, {"b", 1}}), Orvex::Error) << id;
        EXPECT_THROW(XNetWorkMsgDecoder::DecodeMsg(id, 12, nettest::Hex("01 01"), text),
                     Orvex::Error)
            << id;
    }
    // A field named twice: encoding writes the value twice, decoding fails.
    auto packet = XNetWorkMsgDecoder::EncodeMsg(10, {{"a", 3}});
    ASSERT_TRUE(packet);
    // Id 10 as 0A 00, size 12 as 0C 00 00 00, four zero bytes, then the value 3 once for each of
    // the two entries.
    EXPECT_EQ(*packet, nettest::Hex("0A 00 0C 00 00 00 00 00 00 00 03 03"));
    std::string error;
    try {
        XNetWorkMsgDecoder::DecodeMsg(10, 12, nettest::Hex("03 03"), text);
    } catch (const Orvex::Error& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("field 'a'"), std::string::npos) << error;
}
