#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Clipboard.h"
#include "src/util/Util.h"

namespace Orvex {

namespace {

// One code point decoded from UTF-8: its value and byte length. A malformed sequence (bad lead
// or continuation byte, overlong form, encoded surrogate, beyond U+10FFFF, cut short) reads as
// one U+FFFD of one byte, so counting always moves forward.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

CodePoint Decode(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return {0xFFFD, 1};
    }
    if (i + len > s.size()) return {0xFFFD, 1};
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
    return {cp, len};
}

// UTF-16 units of a code point: two (a surrogate pair) above the basic plane.
int Utf16Units(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}

}  // namespace

std::string Util::Uid(std::string_view uid) {
    const std::size_t last = uid.rfind('_');
    return std::string(last == std::string_view::npos ? uid : uid.substr(last + 1));
}

std::int64_t Util::GetTime() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Util::GetHash(std::string_view key) {
    return md5(key);
}

std::string Util::SubByte(std::string_view str, int byteLenght) {
    if (str.empty() || byteLenght <= 0) return {};
    long long weight = 0;
    std::size_t end = 0;
    while (end < str.size()) {
        const CodePoint cp = Decode(str, end);
        // Each unit weighs 1 below U+0080 and 2 otherwise; a pair's two units go together.
        const int w = cp.value < 0x80 ? 1 : 2 * Utf16Units(cp.value);
        if (weight + w > byteLenght) break;
        weight += w;
        end += cp.length;
    }
    return std::string(str.substr(0, end));
}

int Util::IndexOf(std::string_view str, std::string_view find) {
    // Byte search is exact for UTF-8: a well-formed needle can only match on character
    // boundaries. The byte position is then counted out in UTF-16 units.
    const std::size_t at = str.find(find);
    if (at == std::string_view::npos) return -1;
    long long units = 0;
    for (std::size_t i = 0; i < at;) {
        const CodePoint cp = Decode(str, i);
        units += Utf16Units(cp.value);
        i += cp.length;
    }
    return static_cast<int>(units);
}

std::string Util::GetPlatformName() {
    return "android";
}

void Util::SystemCopy(std::string_view value) {
    engine::Clipboard::SetText(value);
}

}  // namespace Orvex
