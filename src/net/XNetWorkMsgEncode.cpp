// Encoding: values -> packet. Every conversion is range-checked before its cast, and a text
// that does not fit its fixed width is rejected: a packet either says exactly what the values
// say or is not built at all.

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "src/core/Error.h"
#include "src/net/WireBytes.h"
#include "src/net/XNetWorkMsgDecoder.h"
#include "src/util/Rounding.h"

namespace {

[[noreturn]] void Fail(const MsgDef& def, const MsgField& f, const std::string& what) {
    throw Orvex::Error("EncodeMsg: message " + std::to_string(def.id) + ", field '" + f.name +
                       "' (" + f.codeText + "): " + what);
}

std::string_view Trim(std::string_view s) {
    // Strips the space and the characters from tab to carriage return, independent of the locale.
    // The result is a view into the argument and lives no longer than that text.
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Whole numbers print without a fraction ("12", not "12.0"); others in their shortest form
// that reads back as the same double.
std::string_view FormatNumber(double v, char (&buf)[32]) {
    char* end;
    // The bound is 2^63: casting a double that large to int64 would be undefined. Whole numbers
    // from there on, infinities and NaN take the floating-point branch. 12.0 gives "12", 0.5 gives
    // "0.5". Both forms fit well within 32 characters.
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 9223372036854775808.0) {
        end = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v)).ptr;
    } else {
        end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    }
    return {buf, static_cast<std::size_t>(end - buf)};
}

// For error messages only. The quotes tell the text '12' from the number 12; a value that is
// neither number nor text is described by its kind alone.
std::string Describe(const MsgValue& v) {
    char buf[32];
    if (v.IsNumber()) return std::string(FormatNumber(v.Number(), buf));
    if (v.IsText()) return "'" + v.Text() + "'";
    return std::string(v.KindName());
}

// Converts a number, text or bool to an integer within lo..hi, both inclusive, and throws for
// anything else. The bounds must be exact as doubles, since the number branch compares in double;
// the callers here pass at most 32-bit bounds.
std::int64_t ToInteger(const MsgDef& def, const MsgField& f, const MsgValue& v, std::int64_t lo,
                       std::int64_t hi) {
    std::int64_t r = 0;
    if (v.IsNumber()) {
        double x = v.Number();
        if (!std::isfinite(x)) Fail(def, f, "value " + Describe(v) + " is not a finite number");
        // The range check applies to the rounded value and comes before the cast, because casting
        // a double outside the int64 range is undefined.
        double n = Orvex::RoundHalfToEven(x);
        if (n < static_cast<double>(lo) || n > static_cast<double>(hi))
            Fail(def, f, "value " + Describe(v) + " is out of range");
        r = static_cast<std::int64_t>(n);
    } else if (v.IsText()) {
        std::string_view t = Trim(v.Text());
        // from_chars accepts a leading minus but no plus, so one plus is dropped first.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), r);
        if (ec == std::errc::result_out_of_range)
            Fail(def, f, "value " + Describe(v) + " is out of range");
        // The whole trimmed text must be consumed: "12a", "1.5" and a blank text all fail. So a
        // fraction given as text is rejected, while one given as a number is rounded.
        if (ec != std::errc() || end != t.data() + t.size() || t.empty())
            Fail(def, f, "text " + Describe(v) + " is not a decimal integer");
    } else if (v.IsBool()) {
        r = v.Bool() ? 1 : 0;
    } else {
        Fail(def, f, "a " + std::string(v.KindName()) + " value cannot be converted to an integer");
    }
    // This is the check that stops texts: "300" for a one-byte field parses well as an int64 and
    // fails here against hi = 255.
    if (r < lo || r > hi) Fail(def, f, "value " + Describe(v) + " is out of range");
    return r;
}

// The value converted for an integer field of type T, range-checked against T.
template <class T>
T ToIntegral(const MsgDef& def, const MsgField& f, const MsgValue& v) {
    return static_cast<T>(
        ToInteger(def, f, v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Numbers pass through unchanged, with no range or finiteness check, since the field holds a full
// double. Texts follow the same trimming and whole-text rule as in ToInteger, but fractions and
// exponents are allowed: "1e3" gives 1000.
double ToDouble(const MsgDef& def, const MsgField& f, const MsgValue& v) {
    if (v.IsNumber()) return v.Number();
    if (v.IsBool()) return v.Bool() ? 1.0 : 0.0;
    if (v.IsText()) {
        std::string_view t = Trim(v.Text());
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        double d = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        if (ec != std::errc() || end != t.data() + t.size() || t.empty())
            Fail(def, f, "text " + Describe(v) + " is not a decimal number");
        return d;
    }
    Fail(def, f, "a " + std::string(v.KindName()) + " value cannot be converted to a number");
}

// The result owns nothing: it points into v, into buf or at a literal. Both v and buf must outlive
// it, and the next number formatted into the same buf overwrites it.
std::string_view ToText(const MsgDef& def, const MsgField& f, const MsgValue& v, char (&buf)[32]) {
    if (v.IsText()) return v.Text();
    if (v.IsNumber()) return FormatNumber(v.Number(), buf);
    if (v.IsBool()) return v.Bool() ? "true" : "false";
    Fail(def, f, "a " + std::string(v.KindName()) + " value cannot be converted to a text");
}

// The bytes of the first L characters of an "N" value; they must take exactly L bytes.
std::string_view FixedChars(const MsgDef& def, const MsgField& f, std::string_view text) {
    auto width = static_cast<std::size_t>(f.param);
    std::size_t chars = 0, bytes = 0;
    // Each round takes one byte plus the UTF-8 continuation bytes (10xxxxxx) after it, so a
    // character is never split. Text beyond the width is left unread: with width 4, "abcdef"
    // yields "abcd".
    while (bytes < text.size() && chars < width) {
        ++bytes;
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
            ++bytes;
        ++chars;
    }
    if (chars < width)
        Fail(def, f,
             "the text has " + std::to_string(chars) + " characters, fewer than the width " +
                 std::to_string(width));
    // A character takes at least one byte, so bytes is not below width here, and passing this test
    // means exactly width bytes. In effect the characters taken must all be single-byte: with
    // width 4, "éabc" is four characters but five bytes and fails.
    if (bytes > width)
        Fail(def, f,
             "the first " + std::to_string(width) + " characters take " + std::to_string(bytes) +
                 " bytes, more than the width");
    return text.substr(0, bytes);
}

// The width includes the terminating zero, so width 8 holds at most 7 bytes of text. Unlike
// FixedChars, a longer text is an error and is not cut.
void CheckFixedString(const MsgDef& def, const MsgField& f, std::string_view text) {
    if (text.size() + 1 > static_cast<std::uint64_t>(f.param))
        Fail(def, f,
             "the text takes " + std::to_string(text.size()) +
                 " bytes and its terminator, more than the width " + std::to_string(f.param));
}

// A malformed definition entry is reported before the value is looked for. Every field needs a
// value, as there are no defaults; names in msgData that the definition lacks are not noticed. The
// reference points into msgData.
const MsgValue& Lookup(const MsgDef& def, const MsgField& f, const MsgValue::Map& msgData) {
    if (f.code == FieldCode::Malformed) throw Orvex::Error("EncodeMsg: " + f.problem);
    auto it = msgData.find(f.name);
    if (it == msgData.end()) Fail(def, f, "no value given");
    return it->second;
}

void CheckDefinition(const MsgDef& def, int depth) {
    if (!def.problem.empty()) throw Orvex::Error("EncodeMsg: " + def.problem);
    // The outer message has depth 0, so depth 32 still passes and 33 throws. Both passes check
    // this on entry, which bounds the recursion for a definition that contains itself.
    if (depth > XNetWorkMsgDecoder::MaxNesting)
        throw Orvex::Error("EncodeMsg: message " + std::to_string(def.id) +
                           " is nested deeper than " +
                           std::to_string(XNetWorkMsgDecoder::MaxNesting) + " levels");
}

// The sub-message i of an "MT" field and its definition.
const MsgValue::Map& Element(const MsgDef& def, const MsgField& f, const MsgValue& list, int i) {
    if (!f.sub) Fail(def, f, "sub-definition " + std::to_string(f.param) + " has no definition");
    if (!list.IsMap())
        Fail(def, f,
             "the value is a " + std::string(list.KindName()) + ", not a map of sub-messages");
    // Sub-messages are keyed by their decimal index as text: a count of 3 needs "0", "1" and "2".
    // Further keys are not read.
    const MsgValue* el = list.Find(std::to_string(i));
    if (!el) Fail(def, f, "sub-message \"" + std::to_string(i) + "\" is missing");
    if (!el->IsMap()) Fail(def, f, "sub-message \"" + std::to_string(i) + "\" is not a map");
    return el->MapValue();
}

constexpr std::int64_t kMaxPacket = XNetWorkMsgDecoder::MaxPacketSize;

}  // namespace

// First pass of encoding: returns the body length without the head. It runs each conversion just
// to have it throw, so bad values surface before a buffer is allocated. Its switch must add the
// same number of bytes per code as SerializeMsgBody writes; change the two together.
std::int64_t XNetWorkMsgDecoder::SizeOf(const MsgDef& def, const MsgValue::Map& msgData,
                                        int depth) {
    CheckDefinition(def, depth);
    std::int64_t size = 0;
    // Carries the value of the latest Count field to the SubMessages fields after it. It is local
    // to one nesting level, so a sub-message starts again at 0.
    std::int64_t count = 0;
    char buf[32];
    for (const MsgField& f : def.fields) {
        const MsgValue& v = Lookup(def, f, msgData);
        switch (f.code) {
            case FieldCode::UInt8:
                ToInteger(def, f, v, 0, 255);
                size += 1;
                break;
            case FieldCode::Count:
                count = ToInteger(def, f, v, 0, 255);
                size += 1;
                break;
            case FieldCode::Int16:
                ToInteger(def, f, v, INT16_MIN, INT16_MAX);
                size += 2;
                break;
            case FieldCode::UInt16:
                ToInteger(def, f, v, 0, UINT16_MAX);
                size += 2;
                break;
            case FieldCode::Int32:
                ToInteger(def, f, v, INT32_MIN, INT32_MAX);
                size += 4;
                break;
            case FieldCode::UInt32:
                ToInteger(def, f, v, 0, UINT32_MAX);
                size += 4;
                break;
            case FieldCode::Double:
                ToDouble(def, f, v);
                size += 8;
                break;
            case FieldCode::CString:
                size += static_cast<std::int64_t>(ToText(def, f, v, buf).size()) + 1;
                break;
            case FieldCode::FixedString:
                CheckFixedString(def, f, ToText(def, f, v, buf));
                size += f.param;
                break;
            case FieldCode::FixedChars:
                FixedChars(def, f, ToText(def, f, v, buf));
                size += f.param;
                break;
            case FieldCode::SubMessages:
                // A count of 0, or no Count field before the list, still means one sub-message, so
                // element "0" must be present. SerializeMsgBody applies the same rule.
                if (count < 1) count = 1;
                for (int i = 0; i < count; ++i) {
                    const MsgValue::Map& el = Element(def, f, v, i);
                    size += SizeOf(*f.sub, el, depth + 1);
                    // Leaves only the element loop; the size check after the switch then throws.
                    if (size > kMaxPacket) break;
                }
                break;
            // An unknown code adds no bytes, though Lookup has already required a value for it. A
            // malformed field does not get here, because Lookup throws.
            case FieldCode::Unknown:
            case FieldCode::Malformed:
                break;
        }
        // Leaves room for the head, so a body may take at most 131072 - 10 = 131062 bytes.
        // Checking after each field stops an oversized message early.
        if (size > kMaxPacket - MsgHeadSize)
            throw Orvex::Error("EncodeMsg: message " + std::to_string(def.id) +
                               " does not fit a packet of " + std::to_string(kMaxPacket) +
                               " bytes");
    }
    return size;
}

void XNetWorkMsgDecoder::SerializeMsgHead(std::span<std::uint8_t> msgBuffer, std::uint16_t msgID,
                                          std::int32_t msgSize, std::size_t& writeOffset) {
    // The argument types select the widths: 2 bytes of id, 4 of size and 4 of zeros make up the 10
    // of MsgHeadSize. msgSize counts the head too, so a 3-byte body is announced as 13.
    PushValue(msgBuffer, msgID, writeOffset);
    PushValue(msgBuffer, msgSize, writeOffset);
    PushValue(msgBuffer, std::uint32_t{0}, writeOffset);
}

// Second pass: converts the values again and writes them in definition order. writeOffset is
// shared with the nested calls, so each sub-message starts where the previous one ended.
void XNetWorkMsgDecoder::SerializeMsgBody(std::span<std::uint8_t> msgBuffer, const MsgDef& def,
                                          const MsgValue::Map& msgData, std::size_t& writeOffset,
                                          int depth) {
    CheckDefinition(def, depth);
    std::int64_t count = 0;
    char buf[32];
    for (const MsgField& f : def.fields) {
        const MsgValue& v = Lookup(def, f, msgData);
        switch (f.code) {
            case FieldCode::UInt8:
                PushValue(msgBuffer, ToIntegral<std::uint8_t>(def, f, v), writeOffset);
                break;
            case FieldCode::Count:
                count = ToInteger(def, f, v, 0, 255);
                // The byte is written before a zero count is raised to 1 below, so the packet
                // carries the count as given.
                PushValue(msgBuffer, static_cast<std::uint8_t>(count), writeOffset);
                break;
            case FieldCode::Int16:
                PushValue(msgBuffer, ToIntegral<std::int16_t>(def, f, v), writeOffset);
                break;
            case FieldCode::UInt16:
                PushValue(msgBuffer, ToIntegral<std::uint16_t>(def, f, v), writeOffset);
                break;
            case FieldCode::Int32:
                PushValue(msgBuffer, ToIntegral<std::int32_t>(def, f, v), writeOffset);
                break;
            case FieldCode::UInt32:
                PushValue(msgBuffer, ToIntegral<std::uint32_t>(def, f, v), writeOffset);
                break;
            case FieldCode::Double:
                PushValue(msgBuffer, ToDouble(def, f, v), writeOffset);
                break;
            case FieldCode::CString:
                PushValue(msgBuffer, ToText(def, f, v, buf), writeOffset);
                break;
            case FieldCode::FixedString: {
                std::string_view t = ToText(def, f, v, buf);
                CheckFixedString(def, f, t);
                // The flag true reserves a byte for the terminator. FixedChars passes false,
                // because its text fills the whole width and has none.
                PushValue(msgBuffer, t, static_cast<std::size_t>(f.param), true, writeOffset);
                break;
            }
            case FieldCode::FixedChars:
                PushValue(msgBuffer, FixedChars(def, f, ToText(def, f, v, buf)),
                          static_cast<std::size_t>(f.param), false, writeOffset);
                break;
            case FieldCode::SubMessages:
                if (count < 1) count = 1;
                for (int i = 0; i < count; ++i) {
                    const MsgValue::Map& el = Element(def, f, v, i);
                    SerializeMsgBody(msgBuffer, *f.sub, el, writeOffset, depth + 1);
                }
                break;
            case FieldCode::Unknown:
            case FieldCode::Malformed:
                break;
        }
    }
}

namespace {

std::uint8_t* Room(std::span<std::uint8_t> buffer, std::size_t at, std::size_t n) {
    // SizeOf measured the same values, so this holds unless the two passes disagree.
    if (at > buffer.size() || buffer.size() - at < n)
        throw Orvex::Error("EncodeMsg: internal error, a field runs past the packet");
    return buffer.data() + at;
}

template <class T>
void PushFixed(std::span<std::uint8_t> buffer, T value, std::size_t& writeOffset) {
    // The static type of value decides how many bytes are written, 1 for a uint8_t and 8 for a
    // double. The offset moves only after Room has accepted the write.
    wire::StoreLE(Room(buffer, writeOffset, sizeof(T)), value);
    writeOffset += sizeof(T);
}

}  // namespace

void XNetWorkMsgDecoder::PushValue(std::span<std::uint8_t> b, double v, std::size_t& o) {
    PushFixed(b, v, o);
}
void XNetWorkMsgDecoder::PushValue(std::span<std::uint8_t> b, std::int32_t v, std::size_t& o) {
    PushFixed(b, v, o);
}
void XNetWorkMsgDecoder::PushValue(std::span<std::uint8_t> b, std::uint32_t v, std::size_t& o) {
    PushFixed(b, v, o);
}
void XNetWorkMsgDecoder::PushValue(std::span<std::uint8_t> b, std::int16_t v, std::size_t& o) {
    PushFixed(b, v, o);
}
void XNetWorkMsgDecoder::PushValue(std::span<std::uint8_t> b, std::uint16_t v, std::size_t& o) {
    PushFixed(b, v, o);
}
void XNetWorkMsgDecoder::PushValue(std::span<std::uint8_t> b, std::uint8_t v, std::size_t& o) {
    PushFixed(b, v, o);
}

void XNetWorkMsgDecoder::PushValue(std::span<std::uint8_t> msgBuffer, std::string_view value,
                                   std::size_t& writeOffset) {
    // The extra byte is the terminator, matching the + 1 in SizeOf: "abc" takes 4 bytes.
    std::uint8_t* at = Room(msgBuffer, writeOffset, value.size() + 1);
    std::memcpy(at, value.data(), value.size());
    at[value.size()] = 0;
    writeOffset += value.size() + 1;
}

void XNetWorkMsgDecoder::PushValue(std::span<std::uint8_t> msgBuffer, std::string_view value,
                                   std::size_t fixedLength, bool endofZero,
                                   std::size_t& writeOffset) {
    std::uint8_t* at = Room(msgBuffer, writeOffset, fixedLength);
    std::size_t n = value.size() + (endofZero ? 1 : 0);
    if (n > fixedLength)
        throw Orvex::Error("EncodeMsg: internal error, a text overflows its field");
    std::memcpy(at, value.data(), value.size());
    // Zeros fill the rest of the field and also serve as the terminator: "abc" in width 8 is 3
    // bytes of text and 5 zeros.
    std::memset(at + value.size(), 0, fixedLength - value.size());
    writeOffset += fixedLength;
}

std::optional<std::vector<std::uint8_t>> XNetWorkMsgDecoder::EncodeMsg(
    std::uint16_t msgID, const MsgValue::Map& msgData) {
    // Holding the snapshot keeps def valid and gives both passes the same definitions, even if
    // another table is published meanwhile. msgData must likewise stay unchanged during the call,
    // since the second pass relies on the size measured by the first.
    Table table = Snapshot();
    const MsgDef* def = Definition(table, msgID);
    if (!def) return std::nullopt;
    // SizeOf has limited the body, so the total is at most MaxPacketSize and the cast to int32
    // below loses nothing.
    std::int64_t length = SizeOf(*def, msgData, 0) + MsgHeadSize;
    std::vector<std::uint8_t> packet(static_cast<std::size_t>(length));
    std::size_t writeOffset = 0;
    SerializeMsgHead(packet, msgID, static_cast<std::int32_t>(length), writeOffset);
    SerializeMsgBody(packet, *def, msgData, writeOffset, 0);
    return packet;
}
