/*
 * Writes byte strings as Lua string literals and tests whether a name can do without quotes as a
 * table key. A table built at compile time marks the bytes that need escapes; AppendQuoted copies
 * the runs between them whole and passes each marked byte to AppendEscape.
 */
#include "src/net/LuaLiteral.h"

#include <algorithm>
#include <array>

namespace {

// 0: copied as is; 1: escaped.
constexpr std::array<bool, 256> MakeEscapeTable() {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    t[0x7F] = true;
    t['\\'] = true;
    t['\''] = true;
    return t;
}
constexpr std::array<bool, 256> kEscape = MakeEscapeTable();

void AppendEscape(std::string& out, unsigned char c) {
    switch (c) {
        case '\\':
            out += "\\\\";
            return;
        case '\'':
            out += "\\'";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    // Leading zeros are kept: byte 0 before the character '1' becomes \0001, which Lua reads back
    // as byte 0 and then '1', and 0x1F becomes \031.
    char digits[4] = {'\\', static_cast<char>('0' + c / 100), static_cast<char>('0' + c / 10 % 10),
                      static_cast<char>('0' + c % 10)};
    out.append(digits, 4);
}

bool IsAlpha(char c) {
    // Plain ASCII ranges, so the locale has no say and the bytes of UTF-8 letters fail.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void LuaLiteral::AppendQuoted(std::string& out, std::string_view text) {
    out += '\'';
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        // For the text it's, the runs are it and s, with \' between them. The unsigned cast keeps
        // bytes from 0x80 up from becoming a negative index.
        const char* run = p;
        while (p < end && !kEscape[static_cast<unsigned char>(*p)]) ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        if (p < end) AppendEscape(out, static_cast<unsigned char>(*p++));
    }
    out += '\'';
}

bool LuaLiteral::IsIdentifier(std::string_view name) {
    static constexpr std::string_view kReserved[] = {
        "and", "break",    "do",     "else", "elseif", "end",   "false",
        "for", "function", "if",     "in",   "local",  "nil",   "not",
        "or",  "repeat",   "return", "then", "true",   "until", "while"};
    if (name.empty() || !IsAlpha(name[0])) return false;
    if (!std::all_of(name.begin(), name.end(), [](char c) { return IsAlpha(c) || IsDigit(c); }))
        return false;
    return std::find(std::begin(kReserved), std::end(kReserved), name) == std::end(kReserved);
}
