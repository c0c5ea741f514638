/*
 * Checks the conversions between UTF-8 and UTF-16 against tables of texts. Well-formed text has to
 * survive in both directions, while malformed input must still give a result, with U+FFFD in place
 * of what cannot be decoded.
 */
#include "platform/jni/Text.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* label;
    std::string utf8;
    std::u16string utf16;
};

TEST(JniText, RoundTripsWellFormedText) {
    // The nul case passes explicit lengths, since a plain literal would end at the nul.
    const Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"empty", "", u""},
        {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two-byte", "\xC3\xA9", u"\u00E9"},
        {"chinese", "\xE7\x99\xBB\xE5\xBD\x95", u"\u767B\u5F55"},
        {"emoji (surrogate pair)", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jni::Utf8ToUtf16(c.utf8), c.utf16) << c.label;
        EXPECT_EQ(jni::Utf16ToUtf8(c.utf16), c.utf8) << c.label;
    }
}

// Each byte that cannot be decoded gives its own U+FFFD: the cut-off E7 99 gives two, the encoded
// surrogate ED A0 80 three.
TEST(JniText, MalformedUtf8BecomesReplacementCharacters) {
    const Case cases[] = {
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated tail", "a\xE7\x99", u"a\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead", "\xFF!", u"\uFFFD!"},
    };
    for (const Case& c : cases) EXPECT_EQ(jni::Utf8ToUtf16(c.utf8), c.utf16) << c.label;
}

TEST(JniText, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(jni::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(jni::Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'x'}), "\xEF\xBF\xBDx");
    // A high surrogate without its low half must not swallow the unit after it, so the x survives.
    EXPECT_EQ(jni::Utf16ToUtf8(std::u16string{char16_t(0xD83D), u'x'}), "\xEF\xBF\xBDx");
}

}  // namespace
