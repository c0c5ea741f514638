// Decoding on one thread while another replaces the definitions: a decode finishes with the
// table it started with and never reads a freed one.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "NetTestSupport.h"
#include "src/core/Error.h"

TEST(MsgDefSnapshot, DecodeWhileDefinitionsAreReplaced) {
    const std::string narrow =
        R"([{"id": 1, "def": [["a", "b", 0], ["list", "MT", 2], ["c", "b", 0]]},)"
        R"( {"id": 2, "def": [["x", "w", 0]]}])";
    const std::string wide = R"([{"id": 1, "def": [["a", "W", 0], ["list", "MT", 2]]},)"
                             R"( {"id": 2, "def": [["x", "b", 0], ["y", "b", 0]]}])";
    XNetWorkMsgDecoder::InstallMsgDef(narrow);
    const auto body = nettest::Hex("05 07 00 09");  // both definitions read exactly 4 bytes

    std::atomic<bool> stop{false};
    std::atomic<int> decoded{0}, failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            std::string text;
            while (!stop.load()) {
                text.clear();
                try {
                    if (XNetWorkMsgDecoder::DecodeMsgText(1, 14, body, text))
                        ++decoded;
                    else
                        ++failures;
                } catch (const Orvex::Error&) {
                    // Between Clear and install there is no table: the error is the answer.
                }
                bool known =
                    text == "local ee = { a = 5,list= {[0]={ x = 7},}, c = 9}return ee" ||
                    text == "local ee = { a = 1797,list= {[0]={ x = 0, y = 9},}}return ee" ||
                    text.empty();
                if (!known) ++failures;
            }
        });
    }
    for (int i = 0; i < 300; ++i) XNetWorkMsgDecoder::InstallMsgDef(i % 2 ? narrow : wide);
    stop = true;
    for (auto& r : readers) r.join();
    XNetWorkMsgDecoder::Clear();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(decoded.load(), 0);
}
