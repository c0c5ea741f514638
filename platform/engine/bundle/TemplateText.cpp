/*
 * Cuts lines of text into typed tokens and converts tokens to values. A reader calls SplitLines,
 * drops lines with IsBlankOrComment, then calls Tokenize, where the first character of a token
 * picks its kind and its helper; the helpers share a position and leave it just after what they
 * consumed. The conversion functions then accept or refuse a token for the use at hand. Nothing is
 * kept between calls, and malformed input ends in LineContext::Fail, which throws with the source
 * and line number.
 */
#include "platform/engine/bundle/TemplateText.h"

#include <charconv>
#include <cmath>

#include "platform/engine/bundle/BundleError.h"

namespace engine::text {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at line[pos] == '"'; leaves pos after the closing quote.
std::string ReadQuoted(std::string_view line, std::size_t& pos, const LineContext& at) {
    std::string out;
    ++pos;
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == '"') return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape; leaving the loop reports it as a
        // missing closing quote.
        if (pos >= line.size()) break;
        char e = line[pos++];
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                at.Fail(std::string("unknown escape \\") + e + " in text");
        }
    }
    at.Fail("text is missing its closing quote");
}

// Stops at blanks only, so quotes, commas and brackets inside a word belong to it. The result is
// empty when nothing follows, as after a lone '#' or '@'.
std::string ReadWord(std::string_view line, std::size_t& pos) {
    std::size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    return std::string(line.substr(start, pos - start));
}

// The whole word must be a number: "1.5x" stops early and fails. from_chars takes no leading '+',
// hence the skip, and does accept "inf" and "nan", hence the isfinite test. On false, `out` may
// have been written and must not be used.
bool ParseDouble(std::string_view word, double& out) {
    if (word.empty()) return false;
    const char* first = word.data();
    if (*first == '+') ++first;
    auto [end, ec] = std::from_chars(first, word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// An optional sign and at least one digit: "-12" passes, "-" and "1.0" do not. The range is left
// to ToInteger.
bool LooksInteger(std::string_view word) {
    std::size_t i = (!word.empty() && (word[0] == '-' || word[0] == '+')) ? 1 : 0;
    if (i == word.size()) return false;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
    }
    return true;
}

TemplateColor ReadColor(const std::string& word, const LineContext& at) {
    // word excludes the leading '#'
    if (word.size() != 6 && word.size() != 8) {
        at.Fail("colour #" + word + " must have 6 or 8 hexadecimal digits");
    }
    // Alpha stays 1 when there are six digits: "ff8000" gives 1, 128/255 (about 0.502), 0 and 1.
    // The length test above guarantees whole pairs, so word[i + 1] exists.
    float parts[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < word.size(); i += 2) {
        int hi = HexDigit(word[i]);
        int lo = HexDigit(word[i + 1]);
        if (hi < 0 || lo < 0) at.Fail("colour #" + word + " is not hexadecimal");
        parts[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

// Takes everything up to the first ')'. Commas count as blanks, so "(1, 2, 3)" and "(1 2 3)" are
// the same vector.
TemplateVector ReadVector(std::string_view line, std::size_t& pos, const LineContext& at) {
    std::size_t close = line.find(')', pos);
    if (close == std::string_view::npos) at.Fail("vector is missing its closing parenthesis");
    std::string_view inside = line.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    TemplateVector vec;
    std::size_t i = 0;
    while (true) {
        while (i < inside.size() && (IsBlank(inside[i]) || inside[i] == ',')) ++i;
        if (i >= inside.size()) break;
        std::size_t start = i;
        while (i < inside.size() && !IsBlank(inside[i]) && inside[i] != ',') ++i;
        std::string_view word = inside.substr(start, i - start);
        double value = 0;
        if (!ParseDouble(word, value)) {
            at.Fail("vector component '" + std::string(word) + "' is not a number");
        }
        // Tested before the write, because a fifth number would land past the end of `v`.
        if (vec.size == 4) at.Fail("a vector has at most 4 components");
        vec.v[static_cast<std::size_t>(vec.size++)] = value;
    }
    if (vec.size < 2) at.Fail("a vector has at least 2 components");
    return vec;
}

}  // namespace

void LineContext::Fail(const std::string& reason) const {
    throw TextParseError(source, line, reason);
}

std::vector<Token> Tokenize(std::string_view line, const LineContext& at) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (true) {
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        if (pos >= line.size()) break;
        Token token;
        char c = line[pos];
        if (c == '"') {
            token.kind = Token::Kind::String;
            token.text = ReadQuoted(line, pos, at);
        } else if (c == '(') {
            token.kind = Token::Kind::Vector;
            token.vector = ReadVector(line, pos, at);
        } else if (c == '#') {
            ++pos;
            token.kind = Token::Kind::Color;
            token.color = ReadColor(ReadWord(line, pos), at);
        } else if (c == '@') {
            ++pos;
            token.kind = Token::Kind::Reference;
            token.text = pos < line.size() && line[pos] == '"' ? ReadQuoted(line, pos, at)
                                                               : ReadWord(line, pos);
            if (token.text.empty()) at.Fail("reference without a path");
        } else {
            token.text = ReadWord(line, pos);
        }
        // Quoted texts and vectors end at their closing character, not at a blank; without this
        // test (1 2)3 would pass as two tokens.
        if (pos < line.size() && !IsBlank(line[pos])) {
            at.Fail("missing blank after a value");
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

double ToNumber(const Token& token, const LineContext& at) {
    double value = 0;
    if (token.kind != Token::Kind::Word || !ParseDouble(token.text, value)) {
        at.Fail("expected a number, found '" + token.text + "'");
    }
    return value;
}

std::int64_t ToInteger(const Token& token, const LineContext& at) {
    std::int64_t value = 0;
    std::string_view word = token.text;
    // from_chars takes no leading '+' for integers either. Requiring the end of the word below
    // refuses "12.5" and "12a".
    if (!word.empty() && word[0] == '+') word.remove_prefix(1);
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (token.kind != Token::Kind::Word || word.empty() || ec != std::errc() ||
        end != word.data() + word.size()) {
        at.Fail("expected an integer, found '" + token.text + "'");
    }
    return value;
}

bool ToBool(const Token& token, const LineContext& at) {
    if (token.kind == Token::Kind::Word && token.text == "true") return true;
    if (token.kind == Token::Kind::Word && token.text == "false") return false;
    at.Fail("expected true or false, found '" + token.text + "'");
}

std::string ToName(const Token& token, const LineContext& at) {
    if (token.kind != Token::Kind::Word && token.kind != Token::Kind::String) {
        at.Fail("expected a name");
    }
    return token.text;
}

TemplateValue ToValue(const Token& token, const LineContext& at) {
    switch (token.kind) {
        case Token::Kind::String:
            return token.text;
        case Token::Kind::Vector:
            return token.vector;
        case Token::Kind::Color:
            return token.color;
        case Token::Kind::Reference:
            return AssetReference{token.text};
        case Token::Kind::Word:
            break;
    }
    // The order matters for bare words: true and false, then integers, then reals. "12" becomes an
    // int64 and "12.0" a double. An integer too large for int64 fails in ToInteger and does not
    // fall through to a rounded double. A quoted "true" has already been returned as a text.
    if (token.text == "true" || token.text == "false") return token.text == "true";
    if (LooksInteger(token.text)) return ToInteger(token, at);
    double value = 0;
    if (ParseDouble(token.text, value)) return value;
    at.Fail("'" + token.text + "' is not a value (texts are written in double quotes)");
}

// The lines are views into `text`, which must outlive them. Blank lines are kept, since callers
// derive line numbers from the index.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // A final line end closes the last line; it does not open an empty one.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Counting stops at the first character that is neither space nor tab, so tabs further on are left
// alone.
int Indentation(std::string_view line, const LineContext& at) {
    int n = 0;
    for (char c : line) {
        if (c == ' ') {
            ++n;
        } else if (c == '\t') {
            at.Fail("tab in indentation (indent with two spaces per level)");
        } else {
            break;
        }
    }
    return n;
}

// A '#' starts a comment only as the first non-blank character; later in a line Tokenize reads it
// as a colour.
bool IsBlankOrComment(std::string_view line) {
    for (char c : line) {
        if (IsBlank(c) || c == '\r') continue;
        return c == '#';
    }
    return true;
}

}  // namespace engine::text
