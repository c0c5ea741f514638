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

// Being noreturn, it lets the converters below end in a call to it without returning a value. The
// message carries the id, the field name and the field's code text, so a caller can find the
// offending value in a nested map.
[[noreturn]] void Fail(const MsgDef& def, const MsgField& f, const std::string& what) {
    throw Orvex::Error("EncodeMsg: message " + std::to_string(def.id) + ", field '" + f.name +
                       "' (" + f.codeText + "): " + what);
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed. The
// test does not depend on the locale, and the result is a view into the caller's text.
std::string_view Trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Whole numbers print without a fraction ("12", not "12.0"); others in their shortest form
// that reads back as the same double.
std::string_view FormatNumber(double v, char (&buf)[32]) {
    // No terminator is written, so the length comes from the end pointer. Either form fits in 32
    // characters.
    char* end;
    // The bound is 2^63. It is tested before the cast because converting a double outside the
    // range of int64 is undefined. Infinities, NaN and larger whole numbers take the other branch.
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 9223372036854775808.0) {
        end = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v)).ptr;
    } else {
        end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    }
    return {buf, static_cast<std::size_t>(end - buf)};
}

// Renders a value for error messages. The number's text is copied into a string before buf goes
// out of scope.
std::string Describe(const MsgValue& v) {
    char buf[32];
    if (v.IsNumber()) return std::string(FormatNumber(v.Number(), buf));
    if (v.IsText()) return "'" + v.Text() + "'";
    return std::string(v.KindName());
}

// Converts to an integer within lo..hi, both ends included. Both bounds must be exact as doubles,
// which holds for the types of up to 32 bits that the rows below use. A 64-bit hi would round up
// to 2^63 and let an overflowing cast through.
std::int64_t ToInteger(const MsgDef& def, const MsgField& f, const MsgValue& v, std::int64_t lo,
                       std::int64_t hi) {
    std::int64_t r = 0;
    if (v.IsNumber()) {
        double x = v.Number();
        if (!std::isfinite(x)) Fail(def, f, "value " + Describe(v) + " is not a finite number");
        // Rounding comes before the range test, so for a UInt8 field 254.5 becomes 254 and is
        // accepted, while 255.5 becomes 256 and is rejected.
        double n = Orvex::RoundHalfToEven(x);
        if (n < static_cast<double>(lo) || n > static_cast<double>(hi))
            Fail(def, f, "value " + Describe(v) + " is out of range");
        r = static_cast<std::int64_t>(n);
    } else if (v.IsText()) {
        std::string_view t = Trim(v.Text());
        // std::from_chars does not accept a leading plus sign, so it is removed first.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), r);
        if (ec == std::errc::result_out_of_range)
            Fail(def, f, "value " + Describe(v) + " is out of range");
        // The whole text must be consumed. Text is not rounded as numbers are: "12.5" stops at the
        // point and is rejected, while the number 12.5 is encoded as 12.
        if (ec != std::errc() || end != t.data() + t.size() || t.empty())
            Fail(def, f, "text " + Describe(v) + " is not a decimal integer");
    } else if (v.IsBool()) {
        r = v.Bool() ? 1 : 0;
    } else {
        Fail(def, f, "a " + std::string(v.KindName()) + " value cannot be converted to an integer");
    }
    // Text is parsed as a 64-bit integer, so "300" for a UInt8 field gets this far and is stopped
    // here. Numbers have already passed the same range above.
    if (r < lo || r > hi) Fail(def, f, "value " + Describe(v) + " is out of range");
    return r;
}

// A number passes through unchanged, infinities and NaN included, since the field holds a full
// double. Text may use an exponent, so "1e3" gives 1000, but it must be consumed to its end.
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

// For a number the returned view points into buf, so it is valid only until buf is reused or goes
// out of scope.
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
    // Each turn takes one UTF-8 character: its first byte, then every continuation byte of the
    // form 10xxxxxx. With width 4, "abcdef" stops at 4 characters and 4 bytes, and the rest of the
    // text is not sent.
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
    // A character takes at least one byte, so passing both tests means exactly width bytes. With
    // width 4, "éabc" has 4 characters but 5 bytes and fails here, as does a multi-byte character
    // anywhere among those first characters.
    if (bytes > width)
        Fail(def, f,
             "the first " + std::to_string(width) + " characters take " + std::to_string(bytes) +
                 " bytes, more than the width");
    return text.substr(0, bytes);
}

void CheckFixedString(const MsgDef& def, const MsgField& f, std::string_view text) {
    // The terminator counts towards the width, so a width of 8 holds at most 7 bytes of text.
    if (text.size() + 1 > static_cast<std::uint64_t>(f.param))
        Fail(def, f,
             "the text takes " + std::to_string(text.size()) +
                 " bytes and its terminator, more than the width " + std::to_string(f.param));
}

// Finds the field's value by name. The reference points into msgData, which must outlive its use.
// Both passes call this for every field, so even a field of an unknown code, which writes nothing,
// needs a value in the map.
const MsgValue& Lookup(const MsgDef& def, const MsgField& f, const MsgValue::Map& msgData) {
    if (f.code == FieldCode::Malformed) throw Orvex::Error("EncodeMsg: " + f.problem);
    auto it = msgData.find(f.name);
    if (it == msgData.end()) Fail(def, f, "no value given");
    return it->second;
}

// Runs on entry to each level of both passes and bounds their recursion. The top message has depth
// 0, so depth 32 is still accepted and 33 throws.
void CheckDefinition(const MsgDef& def, int depth) {
    if (!def.problem.empty()) throw Orvex::Error("EncodeMsg: " + def.problem);
    if (depth > XNetWorkMsgDecoder::MaxNesting)
        throw Orvex::Error("EncodeMsg: message " + std::to_string(def.id) +
                           " is nested deeper than " +
                           std::to_string(XNetWorkMsgDecoder::MaxNesting) + " levels");
}

// The sub-message i of an "MT" field and its definition.
const MsgValue::Map& Element(const MsgDef& def, const MsgField& f, const MsgValue& list, int i) {
    // Checked first because both callers dereference f.sub as soon as this function returns.
    if (!f.sub) Fail(def, f, "sub-definition " + std::to_string(f.param) + " has no definition");
    if (!list.IsMap())
        Fail(def, f,
             "the value is a " + std::string(list.KindName()) + ", not a map of sub-messages");
    // Sub-messages are keyed by their decimal index counted from zero: a list of three needs "0",
    // "1" and "2". Entries beyond the count are not looked at.
    const MsgValue* el = list.Find(std::to_string(i));
    if (!el) Fail(def, f, "sub-message \"" + std::to_string(i) + "\" is missing");
    if (!el->IsMap()) Fail(def, f, "sub-message \"" + std::to_string(i) + "\" is not a map");
    return el->MapValue();
}

// Held as 64 bits so that the running sizes are compared in their own type.
constexpr std::int64_t kMaxPacket = XNetWorkMsgDecoder::MaxPacketSize;

// A field's value as it goes on the wire, converted and checked once: sizing and writing both
// start from it.
struct Encoded {
    // Which of integer, number and text is filled depends on the row's reads; the others keep
    // their defaults. The text may view the buffer given to Encode, so a result must be used
    // before the next field is encoded with that buffer.
    std::int64_t integer = 0;
    double number = 0;
    std::string_view text;
    std::int64_t size = 0;
};

using Writer = void (*)(std::span<std::uint8_t>, const MsgField&, const Encoded&, std::size_t&);

}  // namespace

// The writers of the field-type table (friends of the codec, which keeps PushValue private).
struct MsgFieldWriter {
    template <class T>
    static void Integer(std::span<std::uint8_t> b, const MsgField&, const Encoded& e,
                        std::size_t& o) {
        // The cast loses nothing, because ToInteger has checked the value against the limits of
        // this same T taken from the field's row.
        XNetWorkMsgDecoder::PushValue(b, static_cast<T>(e.integer), o);
    }
    static void Double(std::span<std::uint8_t> b, const MsgField&, const Encoded& e,
                       std::size_t& o) {
        XNetWorkMsgDecoder::PushValue(b, e.number, o);
    }
    static void CString(std::span<std::uint8_t> b, const MsgField&, const Encoded& e,
                        std::size_t& o) {
        XNetWorkMsgDecoder::PushValue(b, e.text, o);
    }
    static void FixedString(std::span<std::uint8_t> b, const MsgField& f, const Encoded& e,
                            std::size_t& o) {
        // The true reserves a byte for the terminator within the width.
        XNetWorkMsgDecoder::PushValue(b, e.text, static_cast<std::size_t>(f.param), true, o);
    }
    static void FixedChars(std::span<std::uint8_t> b, const MsgField& f, const Encoded& e,
                           std::size_t& o) {
        // No terminator is reserved here: the text fills the whole width, as the FixedChars check
        // above guarantees.
        XNetWorkMsgDecoder::PushValue(b, e.text, static_cast<std::size_t>(f.param), false, o);
    }
};

namespace {

// One row per field type: how its value is read, its width, its range and its writer.
// Sub-messages, unknown and malformed codes write nothing themselves.
struct FieldType {
    enum class Reads { Integer, Number, Text, Nothing } reads;
    // Bytes on the wire: a fixed width; 0 for the field's own width (its parameter); -1 for
    // the text and its terminator.
    int width;
    // Used for integers alone; the other rows leave both at 0.
    std::int64_t lo, hi;
    // Checks a text against the field's width beyond the range (fixed-width texts).
    std::string_view (*fit)(const MsgDef&, const MsgField&, std::string_view);
    // Null in the row of codes that write nothing, so it must be tested before the call.
    Writer write;
};

// Gives CheckFixedString the signature that fit needs. The text comes back whole, whereas the
// FixedChars check returns a shortened view.
std::string_view FitFixedString(const MsgDef& def, const MsgField& f, std::string_view text) {
    CheckFixedString(def, f, text);
    return text;
}

// Takes width and range from the same T, so T must match the writer's type. A 64-bit unsigned T
// would not compile, since its maximum does not fit the signed hi.
template <class T>
constexpr FieldType IntegerType(Writer write) {
    return {FieldType::Reads::Integer,
            static_cast<int>(sizeof(T)),
            std::numeric_limits<T>::min(),
            std::numeric_limits<T>::max(),
            nullptr,
            write};
}

// The rows are static, so the returned reference stays valid for the whole run. A code without a
// case of its own ends at the row that writes nothing.
const FieldType& TypeOf(FieldCode code) {
    using R = FieldType::Reads;
    static constexpr FieldType kUInt8 =
        IntegerType<std::uint8_t>(MsgFieldWriter::Integer<std::uint8_t>);
    static constexpr FieldType kInt16 =
        IntegerType<std::int16_t>(MsgFieldWriter::Integer<std::int16_t>);
    static constexpr FieldType kUInt16 =
        IntegerType<std::uint16_t>(MsgFieldWriter::Integer<std::uint16_t>);
    static constexpr FieldType kInt32 =
        IntegerType<std::int32_t>(MsgFieldWriter::Integer<std::int32_t>);
    static constexpr FieldType kUInt32 =
        IntegerType<std::uint32_t>(MsgFieldWriter::Integer<std::uint32_t>);
    static constexpr FieldType kDouble = {R::Number, 8, 0, 0, nullptr, MsgFieldWriter::Double};
    static constexpr FieldType kCString = {R::Text, -1, 0, 0, nullptr, MsgFieldWriter::CString};
    static constexpr FieldType kFixedString = {
        R::Text, 0, 0, 0, FitFixedString, MsgFieldWriter::FixedString};
    static constexpr FieldType kFixedChars = {R::Text, 0,          0,
                                              0,       FixedChars, MsgFieldWriter::FixedChars};
    static constexpr FieldType kNothing = {R::Nothing, 0, 0, 0, nullptr, nullptr};
    switch (code) {
        case FieldCode::UInt8:
        // A count travels as a single byte, so a list can announce at most 255 sub-messages.
        case FieldCode::Count:
            return kUInt8;
        case FieldCode::Int16:
            return kInt16;
        case FieldCode::UInt16:
            return kUInt16;
        case FieldCode::Int32:
            return kInt32;
        case FieldCode::UInt32:
            return kUInt32;
        case FieldCode::Double:
            return kDouble;
        case FieldCode::CString:
            return kCString;
        case FieldCode::FixedString:
            return kFixedString;
        case FieldCode::FixedChars:
            return kFixedChars;
        case FieldCode::SubMessages:
        case FieldCode::Unknown:
        case FieldCode::Malformed:
            break;
    }
    return kNothing;
}

// The value of a field other than sub-messages, converted and checked by its type's row.
// `buf` holds a number's text while the result is used.
Encoded Encode(const MsgDef& def, const MsgField& f, const MsgValue& v, char (&buf)[32]) {
    const FieldType& type = TypeOf(f.code);
    Encoded e;
    switch (type.reads) {
        case FieldType::Reads::Integer:
            e.integer = ToInteger(def, f, v, type.lo, type.hi);
            break;
        case FieldType::Reads::Number:
            e.number = ToDouble(def, f, v);
            break;
        case FieldType::Reads::Text:
            e.text = ToText(def, f, v, buf);
            // The fit may shorten the text, so it has to run before the size is taken below.
            if (type.fit) e.text = type.fit(def, f, e.text);
            break;
        case FieldType::Reads::Nothing:
            // Returns with size 0. Going on would read width 0 as the field's own width and count
            // f.param bytes that no writer produces.
            return e;
    }
    // An Int32 takes 4 bytes, a fixed string of width 16 takes 16 whatever its text, and the
    // CString "abc" takes 3 + 1 = 4.
    e.size = type.width > 0    ? type.width
             : type.width == 0 ? f.param
                               : static_cast<std::int64_t>(e.text.size()) + 1;
    return e;
}

}  // namespace

// First pass: measures the body without the head and raises the errors for unusable values before
// a packet is allocated. SerializeMsgBody walks the same fields by the same rules, so a change to
// the count or to a size must be made in both.
std::int64_t XNetWorkMsgDecoder::SizeOf(const MsgDef& def, const MsgValue::Map& msgData,
                                        int depth) {
    CheckDefinition(def, depth);
    std::int64_t size = 0;
    std::int64_t count = 0;
    char buf[32];
    for (const MsgField& f : def.fields) {
        const MsgValue& v = Lookup(def, f, msgData);
        if (f.code == FieldCode::SubMessages) {
            // With a count of 0, or no count field before the list, one sub-message is still
            // encoded and the map must hold "0". The count carries over to later lists until
            // another count field replaces it.
            if (count < 1) count = 1;
            for (int i = 0; i < count; ++i) {
                const MsgValue::Map& el = Element(def, f, v, i);
                size += SizeOf(*f.sub, el, depth + 1);
                // Leaves the loop early on an oversized list; the test after the branch then
                // throws.
                if (size > kMaxPacket) break;
            }
        } else {
            const Encoded e = Encode(def, f, v, buf);
            if (f.code == FieldCode::Count) count = e.integer;
            size += e.size;
        }
        // Leaves room for the head, so a body may take at most 131072 - 10 = 131062 bytes. Nested
        // calls apply the same bound to each sub-message.
        if (size > kMaxPacket - MsgHeadSize)
            throw Orvex::Error("EncodeMsg: message " + std::to_string(def.id) +
                               " does not fit a packet of " + std::to_string(kMaxPacket) +
                               " bytes");
    }
    return size;
}

// Writes 2 + 4 + 4 = 10 bytes, which must equal MsgHeadSize. The argument types select the
// PushValue overloads and with them the layout. msgSize is the whole packet: a body of 5 bytes is
// announced as 15.
void XNetWorkMsgDecoder::SerializeMsgHead(std::span<std::uint8_t> msgBuffer, std::uint16_t msgID,
                                          std::int32_t msgSize, std::size_t& writeOffset) {
    PushValue(msgBuffer, msgID, writeOffset);
    PushValue(msgBuffer, msgSize, writeOffset);
    PushValue(msgBuffer, std::uint32_t{0}, writeOffset);
}

// Second pass: converts each value again and writes it in definition order. writeOffset is shared
// by all levels, so a sub-message's bytes follow directly after what was written before it.
void XNetWorkMsgDecoder::SerializeMsgBody(std::span<std::uint8_t> msgBuffer, const MsgDef& def,
                                          const MsgValue::Map& msgData, std::size_t& writeOffset,
                                          int depth) {
    CheckDefinition(def, depth);
    std::int64_t count = 0;
    char buf[32];
    for (const MsgField& f : def.fields) {
        const MsgValue& v = Lookup(def, f, msgData);
        if (f.code == FieldCode::SubMessages) {
            // Must stay the same as in SizeOf, or the packet would be measured for a different
            // number of sub-messages than are written.
            if (count < 1) count = 1;
            for (int i = 0; i < count; ++i) {
                const MsgValue::Map& el = Element(def, f, v, i);
                SerializeMsgBody(msgBuffer, *f.sub, el, writeOffset, depth + 1);
            }
            // The list adds no bytes of its own, neither a length nor a separator; the reader
            // depends on the count field sent earlier.
            continue;
        }
        const FieldType& type = TypeOf(f.code);
        const Encoded e = Encode(def, f, v, buf);
        if (f.code == FieldCode::Count) count = e.integer;
        if (type.write) type.write(msgBuffer, f, e, writeOffset);
    }
}

namespace {

std::uint8_t* Room(std::span<std::uint8_t> buffer, std::size_t at, std::size_t n) {
    // SizeOf measured the same values, so this holds unless the two passes disagree.
    if (at > buffer.size() || buffer.size() - at < n)
        throw Orvex::Error("EncodeMsg: internal error, a field runs past the packet");
    return buffer.data() + at;
}

// T alone decides how many bytes go out, in little-endian order. The offset moves only after Room
// has accepted the write, so a throw leaves it unchanged.
template <class T>
void PushFixed(std::span<std::uint8_t> buffer, T value, std::size_t& writeOffset) {
    wire::StoreLE(Room(buffer, writeOffset, sizeof(T)), value);
    writeOffset += sizeof(T);
}

}  // namespace

// The double goes out as its 8 bytes in little-endian order, like the integers.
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
    // One byte more than the text, matching the + 1 that Encode counts for a CString.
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
    // The copy below is bounded by this test, not by Room, which checked only the field's width.
    if (n > fixedLength)
        throw Orvex::Error("EncodeMsg: internal error, a text overflows its field");
    std::memcpy(at, value.data(), value.size());
    // Fills the rest of the field, terminator included: "abc" in a width of 8 is followed by 5
    // zero bytes. A text as long as the width leaves nothing to fill.
    std::memset(at + value.size(), 0, fixedLength - value.size());
    writeOffset += fixedLength;
}

// Measures, allocates once, then writes head and body. For a UInt16 field and a CString holding
// "hi" the body is 2 + 3 = 5 bytes and the packet 15.
std::optional<std::vector<std::uint8_t>> XNetWorkMsgDecoder::EncodeMsg(
    std::uint16_t msgID, const MsgValue::Map& msgData) {
    // The local copy keeps the table alive until the return, so def and its sub-definitions stay
    // valid even if another thread publishes or clears the table meanwhile.
    Table table = Snapshot();
    const MsgDef* def = Definition(table, msgID);
    if (!def) return std::nullopt;
    std::int64_t length = SizeOf(*def, msgData, 0) + MsgHeadSize;
    std::vector<std::uint8_t> packet(static_cast<std::size_t>(length));
    std::size_t writeOffset = 0;
    // The cast to 32 bits is exact, because SizeOf has kept length within MaxPacketSize.
    SerializeMsgHead(packet, msgID, static_cast<std::int32_t>(length), writeOffset);
    SerializeMsgBody(packet, *def, msgData, writeOffset, 0);
    return packet;
}
