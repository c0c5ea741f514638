#pragma once
// Writing texts into Lua 5.1 source. Lua 5.1 knows no "\x", "\u{}" or "\z" escapes, and a
// decimal escape takes up to three digits, so "\0" followed by a digit would read as another
// byte: every escape written here is either a named one or exactly three decimal digits.

#include <string>
#include <string_view>

class LuaLiteral {
public:
    // Appends text as a single-quoted Lua 5.1 string literal that evaluates to exactly the same
    // bytes: backslash, single quote, every byte below 0x20 and 0x7F are escaped, all other
    // bytes (UTF-8 sequences included) are copied as they are.
    static void AppendQuoted(std::string& out, std::string_view text);

    // True when name can stand unquoted as a table key in Lua 5.1 source: a letter or "_",
    // then letters, digits or "_", and not a reserved word.
    static bool IsIdentifier(std::string_view name);
};
