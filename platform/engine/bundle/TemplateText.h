#pragma once
// Line tokenizer shared by the scene template and material readers (internal to the bundle
// layer). A line is a sequence of tokens separated by blanks:
//   word           any run of non-blank characters not starting with one of  " ( # @
//   "text"         with the escapes \" \\ \n \r \t
//   (1 2 3)        a vector of 2 to 4 numbers
//   #rrggbb[aa]    a colour in hexadecimal
//   @path @"path"  a reference to an asset by request path
// Every error is a TextParseError carrying the source name and line number.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/bundle/TemplateValue.h"

namespace engine::text {

struct Token {
    enum class Kind { Word, String, Vector, Color, Reference };
    Kind kind = Kind::Word;
    std::string text;  // word, string contents or reference path
    TemplateVector vector;
    TemplateColor color;
};

// Where a line came from, for error messages.
struct LineContext {
    const std::string& source;
    int line;
    [[noreturn]] void Fail(const std::string& reason) const;
};

std::vector<Token> Tokenize(std::string_view line, const LineContext& at);

// The value a token stands for: true/false, an integer, a real number, a text, a colour, a
// vector or a reference. Any other bare word is an error.
TemplateValue ToValue(const Token& token, const LineContext& at);

// A finite number written as a word.
double ToNumber(const Token& token, const LineContext& at);
std::int64_t ToInteger(const Token& token, const LineContext& at);
bool ToBool(const Token& token, const LineContext& at);
// A word or a quoted text.
std::string ToName(const Token& token, const LineContext& at);

// Splits a text into lines (LF or CRLF); line n of the text is element n - 1.
std::vector<std::string_view> SplitLines(std::string_view text);

// Number of leading spaces; a tab in the indentation is an error.
int Indentation(std::string_view line, const LineContext& at);

// True for blank lines and comments (first non-blank character "#").
bool IsBlankOrComment(std::string_view line);

}  // namespace engine::text
