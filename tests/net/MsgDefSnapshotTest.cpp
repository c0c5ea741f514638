// Decoding on one thread while another replaces the definitions: a decode finishes with the
// table it started with and never reads a freed one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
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

    const std::string narrowText = "local ee = { a = 5,list= {[0]={ x = 7},}, c = 9}return ee";
    const std::string wideText = "local ee = { a = 1797,list= {[0]={ x = 0, y = 9},}}return ee";
    constexpr int kReaders = 3;
    // Decodes under each table that every reader must have made while the installs ran: the
    // wide table exists only once an install has run, so its decodes overlap the installs.
    constexpr int kEach = 200;
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<int> sawNarrow[kReaders] = {}, sawWide[kReaders] = {};
    std::latch ready(kReaders);
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t) {
        readers.emplace_back([&, t] {
            std::string text;
            ready.count_down();
            while (!stop.load()) {
                text.clear();
                try {
                    if (!XNetWorkMsgDecoder::DecodeMsgText(1, 14, body, text)) ++failures;
                } catch (const Orvex::Error&) {
                    // Between Clear and install there is no table: the error is the answer.
                }
                // One table or the other, whole: never fields of both.
                if (text == narrowText)
                    ++sawNarrow[t];
                else if (text == wideText)
                    ++sawWide[t];
                else if (!text.empty())
                    ++failures;
            }
        });
    }
    ready.wait();
    auto allSawBoth = [&] {
        for (int t = 0; t < kReaders; ++t)
            if (sawNarrow[t].load() < kEach || sawWide[t].load() < kEach) return false;
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int installs = 0;
    while (!allSawBoth() && std::chrono::steady_clock::now() < deadline)
        XNetWorkMsgDecoder::InstallMsgDef(installs++ % 2 ? narrow : wide);
    stop = true;
    for (auto& r : readers) r.join();
    XNetWorkMsgDecoder::Clear();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kReaders; ++t) {
        EXPECT_GE(sawNarrow[t].load(), kEach) << "reader " << t << " after " << installs;
        EXPECT_GE(sawWide[t].load(), kEach) << "reader " << t << " after " << installs;
    }
}
