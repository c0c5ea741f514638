/*
 * Converts text between UTF-8 and UTF-16 in both directions. Each conversion first copies the
 * leading ASCII run, then decodes one code point at a time and hands it to the append helper of
 * the other encoding. Malformed input is replaced, never rejected.
 */
#include "platform/jni/Text.h"

#include <cstdint>

namespace jni {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a valid code point. U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D and lower ten
// bits 0x200 give the pair D83D DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: sequences of one to three bytes give one unit, four bytes give two,
    // and a malformed byte gives one.
    out.reserve(utf8.size());
    // Most texts are ASCII (names, keys, JSON); copy that run without decoding.
    std::size_t i = 0;
    while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
    out.resize(i);
    for (std::size_t k = 0; k < i; ++k) out[k] = static_cast<unsigned char>(utf8[k]);
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        // The lead byte sets the length, its payload bits and the smallest code point that needs
        // that length. A stray continuation byte matches no branch and keeps length 0, which marks
        // it invalid.
        if ((lead & 0xE0) == 0xC0) {
            length = 2, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, cp = lead & 0x07, minimum = 0x10000;
        }
        // Checking the length first keeps the loop from reading past the end of a truncated
        // sequence.
        bool valid = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(utf8[i + k]);
            if (!IsContinuation(c)) {
                valid = false;
            } else {
                cp = (cp << 6) | (c & 0x3F);
            }
        }
        // C0 80 decodes to 0, below the minimum 0x80, so it is overlong; ED A0 80 decodes to the
        // surrogate D800.
        if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
            valid = false;
        }
        if (!valid) {
            out.push_back(static_cast<char16_t>(kReplacement));
            // Only one byte is skipped, so a good character after a broken lead survives: C3 41
            // becomes U+FFFD and then A.
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += length;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // Only a starting size, since one unit can need up to three bytes.
    out.reserve(utf16.size());
    std::size_t i = 0;
    while (i < utf16.size() && utf16[i] < 0x80) ++i;
    out.resize(i);
    for (std::size_t k = 0; k < i; ++k) out[k] = static_cast<char>(utf16[k]);
    for (; i < utf16.size(); ++i) {
        char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Consumes the low half as well. D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // U+1F600.
            const char32_t low = utf16[++i];
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace jni
