/*
 * Exercises Util's text helpers, plus its hash, clock, platform name and clipboard calls. Strings
 * go in and come out as UTF-8, yet limits and positions are counted on UTF-16 units, so the inputs
 * mix ASCII, two- and three-byte characters and a surrogate pair to expose any byte counting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/engine/Clipboard.h"
#include "src/util/Util.h"

using Orvex::Util;

namespace {

TEST(UtilText, UidIsThePartAfterTheLastUnderscore) {
    EXPECT_EQ(Util::Uid(std::string("srv") + "_" + "12" + "_" + "345"), "345");
    EXPECT_EQ(Util::Uid("345"), "345");
    EXPECT_EQ(Util::Uid("a_"), "");
    EXPECT_EQ(Util::Uid(""), "");
}

TEST(UtilText, SubByteWeighsUtf16UnitsAndKeepsSurrogatePairsWhole) {
    struct Case {
        std::string in;
        int limit;
        std::string out;
    };
    const std::string han = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97";  // 中文字: 3 units of weight 2
    const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600: a surrogate pair, weight 4
    const std::string e = "\xC3\xA9";              // é: 2 UTF-8 bytes, weight 2
    // ASCII units weigh 1 and the others here 2; the result is the longest whole-character prefix
    // whose total stays within the limit. For han at limit 5, two characters use 4 and a third
    // would make 6, so two remain. Zero and negative limits give an empty string.
    const Case cases[] = {
        {"ab", 1, "a"},
        {"ab", 2, "ab"},
        {"ab", 9, "ab"},
        {han, 5, "\xE4\xB8\xAD\xE6\x96\x87"},
        {han, 6, han},
        {han, 1, ""},
        {"a" + e + "b", 2, "a"},
        {"a" + e + "b", 3, "a" + e},
        {"a" + smile + "b", 3, "a"},  // the high unit alone would fit: never cut inside the pair
        {"a" + smile + "b", 4, "a"},
        {"a" + smile + "b", 5, "a" + smile},
        {"a" + smile + "b", 6, "a" + smile + "b"},
        {"", 5, ""},
        {"abc", 0, ""},
        {"abc", -3, ""},
        {"a\xFF"
         "b",
         3, "a\xFF"},  // a malformed byte weighs as one U+FFFD
    };
    for (const auto& c : cases)
        EXPECT_EQ(Util::SubByte(c.in, c.limit), c.out) << c.in << " / " << c.limit;
}

TEST(UtilText, IndexOfCountsUtf16Units) {
    const std::string smile = "\xF0\x9F\x98\x80";
    EXPECT_EQ(Util::IndexOf("hello", "ll"), 2);
    EXPECT_EQ(Util::IndexOf("hello", "x"), -1);
    EXPECT_EQ(Util::IndexOf("hello", ""), 0);
    EXPECT_EQ(Util::IndexOf("", "a"), -1);
    // The two leading characters take six bytes but two units, so a byte offset would give 6 here.
    EXPECT_EQ(Util::IndexOf("\xE4\xB8\xAD\xE6\x96\x87"
                            "ab",
                            "ab"),
              2);
    // The pair fills units 0 and 1 and "a" is unit 2, which puts "b" at 3; counting code points
    // would give 2.
    EXPECT_EQ(Util::IndexOf(smile + "ab", "b"), 3);
}

TEST(UtilText, HashTimePlatformAndClipboard) {
    EXPECT_EQ(Util::GetHash(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Util::GetHash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Util::GetHash("\xE4\xB8\xAD"), Util::md5("\xE4\xB8\xAD"));
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const auto t = Util::GetTime();
    EXPECT_GE(t, before);
    // Five seconds of slack lets a slow machine pass while still catching a result in the wrong
    // unit, such as microseconds.
    EXPECT_LE(t, before + 5000);
    EXPECT_EQ(Util::GetPlatformName(), "android");
    Util::SystemCopy("copied \xE4\xB8\xAD");
    EXPECT_EQ(engine::Clipboard::Text(), "copied \xE4\xB8\xAD");
}

}  // namespace
