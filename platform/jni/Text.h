#pragma once
// Text conversion between the engine's UTF-8 and Java's UTF-16. JNI's own "UTF" functions speak
// modified UTF-8 (NUL as two bytes, supplementary characters as surrogate pairs of three bytes
// each), which garbles ordinary UTF-8 outside the Basic Multilingual Plane; the bridge therefore
// converts itself and hands Java plain UTF-16.

#include <string>
#include <string_view>

namespace jni {

// Decodes UTF-8 into UTF-16. Each byte of a malformed sequence (stray continuation byte,
// overlong form, surrogate code point, value past U+10FFFF, truncated tail) becomes U+FFFD, so
// outside text can never make the conversion fail. Embedded NULs are kept.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Encodes UTF-16 as UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace jni
