/*
 * Sends texts through Util::SystemCopy and checks that the engine's clipboard keeps the latest one
 * whether or not a system clipboard function is installed, and that an installed function gets
 * each text unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Clipboard.h"
#include "src/util/Util.h"

namespace {

class ClipboardTest : public ::testing::Test {
protected:
    // The function is static and captures a local vector by reference, so it must not outlast the
    // test.
    void TearDown() override { engine::Clipboard::SetSystemClipboard(nullptr); }
};

TEST_F(ClipboardTest, KeepsTheTextWithoutASystemClipboard) {
    Orvex::Util::SystemCopy("one");
    EXPECT_EQ(engine::Clipboard::Text(), "one");
    Orvex::Util::SystemCopy("");
    EXPECT_EQ(engine::Clipboard::Text(), "");
}

TEST_F(ClipboardTest, HandsEachTextToTheSystemClipboardVerbatim) {
    std::vector<std::string> seen;
    engine::Clipboard::SetSystemClipboard([&](const std::string& text) { seen.push_back(text); });
    // Shell characters, quotes, UTF-8 bytes and a line break must all pass untouched. The zero
    // byte is appended as a char, because a string built from a literal would end there.
    const std::string text = std::string("$(touch x); 'q' \"d\" `x` \xE4\xB8\xAD\n") + '\0' + "z";
    Orvex::Util::SystemCopy(text);
    Orvex::Util::SystemCopy("two");
    EXPECT_EQ(seen, (std::vector<std::string>{text, "two"}));
    EXPECT_EQ(engine::Clipboard::Text(), "two");

    engine::Clipboard::SetSystemClipboard(nullptr);
    Orvex::Util::SystemCopy("three");
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(engine::Clipboard::Text(), "three");
}

}  // namespace
