// Decoding: body -> values and table text. The text is appended straight into the caller's
// string; building the values is optional, so the socket client pays only for the text.

#include <charconv>
#include <cmath>
#include <cstring>

#include "src/core/Error.h"
#include "src/net/LuaLiteral.h"
#include "src/net/WireBytes.h"
#include "src/net/XNetWorkMsgDecoder.h"

namespace {

// Being noreturn, this lets callers such as Terminator and ReadInteger end on it without returning
// a value.
[[noreturn]] void Fail(const MsgDef& def, const MsgField& f, const std::string& what) {
    throw Orvex::Error("DecodeMsg: message " + std::to_string(def.id) + ", field '" + f.name +
                       "' (" + f.codeText + "): " + what);
}

// The n bytes at readOffset; a body shorter than its definition is an error, never a read
// outside it.
const std::uint8_t* Need(const MsgDef& def, const MsgField& f, std::span<const std::uint8_t> buffer,
                         std::size_t readOffset, std::size_t n) {
    // The offset is tested first because the subtraction is unsigned: with 10 bytes and an offset
    // of 12 it would wrap to a huge number and the check would pass. Subtracting, rather than
    // adding n to the offset, also keeps a huge n from overflowing the sum.
    if (readOffset > buffer.size() || buffer.size() - readOffset < n)
        Fail(def, f,
             "the body ends after " + std::to_string(buffer.size()) + " bytes, " +
                 std::to_string(n) + " more needed at " + std::to_string(readOffset));
    return buffer.data() + readOffset;
}

// Position of the first 0 byte at or after readOffset, searching to the end of the buffer.
std::size_t Terminator(const MsgDef& def, const MsgField& f, std::span<const std::uint8_t> buffer,
                       std::size_t readOffset) {
    // An offset at the very end leaves nothing to search and falls through to the error, so even
    // an empty text needs its 0 byte.
    if (readOffset < buffer.size()) {
        const void* z = std::memchr(buffer.data() + readOffset, 0, buffer.size() - readOffset);
        if (z) return static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - buffer.data());
    }
    Fail(def, f, "no 0 byte ends the text before the end of the body");
}

std::int64_t TruncateDouble(const MsgDef& def, const MsgField& f, double d) {
    // Both bounds are exact doubles: -2^63 is representable, 2^63 is the first value too large.
    if (!std::isfinite(d)) Fail(def, f, "the value is not a finite number");
    // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2. The range test has to come
    // before the cast, because converting a double that does not fit is undefined behaviour.
    double t = std::trunc(d);
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        Fail(def, f, "the value is outside the signed 64-bit range");
    return static_cast<std::int64_t>(t);
}

void AppendInteger(std::string& str, std::int64_t v) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and its error code needs no check.
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    str.append(buf, static_cast<std::size_t>(end - buf));
}

}  // namespace

// Each item ends in a comma, and UnSerializeMsgBody relies on that when it removes the last one
// before the closing brace.
void XNetWorkMsgDecoder::GetItem(std::string& str, std::string_view key, std::string_view value) {
    str += ' ';
    str += key;
    str += " = ";
    str += value;
    str += ',';
}

// Where one decode stands, and what it may still produce: the work of a decode is bounded by
// its sub-messages and its text, both relative to the packet and absolute, so that a small
// packet cannot make the socket thread build gigabytes.
struct XNetWorkMsgDecoder::DecodeState {
    std::span<const std::uint8_t> buffer;
    // A reference to Decode's local: nested sub-messages advance the same offset, and Decode
    // compares the final position with the packet size.
    std::size_t& readOffset;
    std::string& str;
    std::size_t textEnd;          // str may not grow past this size
    // Shared by all nesting levels: 10 sub-messages that each hold 10 more use up 110.
    std::size_t subMessagesLeft;  // sub-messages this decode may still produce
    const DecodeLimits& limits;
    std::int32_t packetSize;
};

// Runs after text has been appended, so the string can pass the bound by the last piece written
// before the decode is abandoned. Reaching the bound exactly is still allowed.
void XNetWorkMsgDecoder::CheckTextBound(const MsgDef& def, const MsgField& f,
                                        const DecodeState& s) {
    if (s.str.size() > s.textEnd)
        Fail(def, f,
             "the table text would exceed " + std::to_string(s.limits.TextBytesFor(s.packetSize)) +
                 " bytes for a packet of " + std::to_string(s.packetSize) + " bytes");
}

// Widens every numeric field to a signed 64-bit value, so a UInt32 of 4294967295 stays positive.
// The offset moves only after Need has accepted the bytes. A Count is a single byte, which limits
// a repeat to 255.
std::int64_t XNetWorkMsgDecoder::ReadInteger(const MsgDef& def, const MsgField& f, DecodeState& s) {
    auto take = [&](std::size_t n) {
        const std::uint8_t* p = Need(def, f, s.buffer, s.readOffset, n);
        s.readOffset += n;
        return p;
    };
    switch (f.code) {
        case FieldCode::UInt8:
        case FieldCode::Count:
            return *take(1);
        case FieldCode::Int16:
            return wire::LoadLE<std::int16_t>(take(2));
        case FieldCode::UInt16:
            return wire::LoadLE<std::uint16_t>(take(2));
        case FieldCode::Int32:
            return wire::LoadLE<std::int32_t>(take(4));
        case FieldCode::UInt32:
            return wire::LoadLE<std::uint32_t>(take(4));
        case FieldCode::Double:
            return TruncateDouble(def, f, wire::LoadLE<double>(take(8)));
        default:
            Fail(def, f, "is not an integer field");
    }
}

void XNetWorkMsgDecoder::ReadText(const MsgDef& def, const MsgField& f, DecodeState& s,
                                  DecodedMsg* out) {
    // "s" ends at its terminator; "S" searches to the end of the body like "s" but always
    // advances its width; "N" is its width, 0 bytes included.
    std::size_t at = s.readOffset, n = 0;
    // For the bytes a, b, 0, x, y and a width of 5, FixedChars yields all five bytes, FixedString
    // yields "ab" and moves on 5, and CString yields "ab" and moves on 3.
    if (f.code == FieldCode::FixedChars) {
        n = static_cast<std::size_t>(f.param);
        Need(def, f, s.buffer, at, n);
        s.readOffset += n;
    } else {
        n = Terminator(def, f, s.buffer, at) - at;
        if (f.code == FieldCode::CString) {
            // The extra 1 steps over the terminator, so an empty text still consumes one byte.
            s.readOffset += n + 1;
        } else {
            Need(def, f, s.buffer, at, static_cast<std::size_t>(f.param));
            s.readOffset += static_cast<std::size_t>(f.param);
        }
    }
    std::string_view t(reinterpret_cast<const char*>(s.buffer.data() + at), n);
    s.str += ' ';
    s.str += f.name;
    s.str += " = ";
    LuaLiteral::AppendQuoted(s.str, t);
    s.str += ',';
    // The text is copied because t points into the packet buffer, which the decoded message must
    // not depend on.
    if (out) out->fields.push_back(DecodedField{f.name, std::string(t)});
}

// Writes the sub-messages as a table with explicit indexes from 0. Two of them with a field a,
// under the name list, give "list= {[0]={ a = 1},[1]={ a = 2},},".
void XNetWorkMsgDecoder::ReadSubMessages(const MsgDef& def, const MsgField& f, std::int64_t count,
                                         DecodeState& s, DecodedMsg* out, int depth) {
    if (!f.sub) Fail(def, f, "sub-definition " + std::to_string(f.param) + " has no definition");
    s.str += f.name;
    s.str += "= {";
    std::vector<DecodedMsg>* list = nullptr;
    if (out) {
        out->fields.push_back(DecodedField{f.name, std::vector<DecodedMsg>{}});
        // The pointer stays valid through the loop because nothing is added to out->fields
        // meanwhile; nested calls fill the fields of their own sub-message.
        list = &std::get<2>(out->fields.back().value);
        list->reserve(static_cast<std::size_t>(count));
    }
    for (std::int64_t i = 0; i < count; ++i) {
        // The budget is tested before each sub-message is decoded: with 3 left and a count of 5,
        // three are decoded and the fourth throws.
        if (s.subMessagesLeft == 0)
            Fail(def, f,
                 "more than " + std::to_string(s.limits.SubMessagesFor(s.packetSize)) +
                     " sub-messages for a packet of " + std::to_string(s.packetSize) + " bytes");
        --s.subMessagesLeft;
        s.str += '[';
        AppendInteger(s.str, i);
        s.str += "]=";
        DecodedMsg* sub = list ? &list->emplace_back() : nullptr;
        UnSerializeMsgBody(*f.sub, s, sub, depth + 1);
        // Needed besides the check after each field, since a sub-message without fields still adds
        // its index and braces.
        CheckTextBound(def, f, s);
    }
    s.str += "},";
}

// Decodes one message level by walking the definition's fields in order, and recurses through
// ReadSubMessages. It leaves "{...}," at the end of the text, and the caller deals with the
// trailing comma.
void XNetWorkMsgDecoder::UnSerializeMsgBody(const MsgDef& def, DecodeState& s, DecodedMsg* out,
                                            int depth) {
    if (!def.problem.empty()) throw Orvex::Error("DecodeMsg: " + def.problem);
    // Decode starts at depth 0, so sub-messages may sit at depths 1 to MaxNesting. The limit also
    // bounds the recursion on the stack.
    if (depth > MaxNesting)
        throw Orvex::Error("DecodeMsg: message " + std::to_string(def.id) +
                           " is nested deeper than " + std::to_string(MaxNesting) + " levels");
    s.str += '{';
    const std::size_t textStart = s.str.size();
    std::int64_t count = 0;  // the repeat count: set by "B", raised to 1 by "MT"
    if (out) out->fields.reserve(def.fields.size());

    for (const MsgField& f : def.fields) {
        if (f.code == FieldCode::Malformed) throw Orvex::Error("DecodeMsg: " + f.problem);
        if (f.repeatedName) Fail(def, f, "the definition names this field twice");
        switch (f.code) {
            case FieldCode::CString:
            case FieldCode::FixedString:
            case FieldCode::FixedChars:
                ReadText(def, f, s, out);
                break;
            case FieldCode::SubMessages:
                // The count belongs to this level and keeps its value until the next Count field,
                // so later sub-message fields reuse it. A count of 0, or no Count field before
                // this one, still reads one sub-message.
                count = std::max<std::int64_t>(count, 1);
                ReadSubMessages(def, f, count, s, out, depth);
                break;
            case FieldCode::Unknown:
            case FieldCode::Malformed:
                // An unknown field writes no text and consumes no bytes, so the next field is read
                // from the same offset. Malformed has already thrown above.
                continue;
            default: {
                const std::int64_t v = ReadInteger(def, f, s);
                if (f.code == FieldCode::Count) count = v;
                char buf[24];
                char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
                GetItem(s.str, f.name, std::string_view(buf, static_cast<std::size_t>(end - buf)));
                if (out) out->fields.push_back(DecodedField{f.name, v});
                break;
            }
        }
        CheckTextBound(def, f, s);
    }
    // Drops the last item's comma. When no field wrote anything, the last character is the opening
    // brace, which must stay so that the result is "{},".
    if (s.str.size() != textStart) s.str.pop_back();
    s.str += "},";
}

// Builds a Lua chunk around the message: one field a holding 5 gives "local ee = { a = 5}return
// ee". An id without a definition throws before luatabla is touched; a later error leaves the
// partial text in it, so the caller has to discard that.
bool XNetWorkMsgDecoder::Decode(const Table& table, const DecodeLimits& limits, std::uint16_t msgID,
                                std::int32_t msgSize, std::span<const std::uint8_t> recvBuffers,
                                std::string& luatabla, DecodedMsg* out) {
    const MsgDef* def = Definition(table, msgID);
    if (!def)
        throw Orvex::Error("DecodeMsg: message " + std::to_string(msgID) + " has no definition");
    luatabla += "local ee = ";
    std::size_t readOffset = 0;
    // The text limit is counted from the current length, so neither what the caller already had in
    // luatabla nor the "local ee = " prefix uses any of it.
    DecodeState state{recvBuffers,
                      readOffset,
                      luatabla,
                      luatabla.size() + limits.TextBytesFor(msgSize),
                      limits.SubMessagesFor(msgSize),
                      limits,
                      msgSize};
    UnSerializeMsgBody(*def, state, out, 0);
    // Removes the comma that UnSerializeMsgBody puts after its closing brace, which would be a
    // syntax error before "return".
    luatabla.pop_back();
    luatabla += "return ee";
    // False means that the fields consumed more or fewer bytes than the packet size announces,
    // head included. The complete text has been appended by then all the same.
    return static_cast<std::int64_t>(msgSize) ==
           static_cast<std::int64_t>(readOffset) + MsgHeadSize;
}

std::optional<DecodedMsg> XNetWorkMsgDecoder::DecodeMsg(std::uint16_t msgID, std::int32_t msgSize,
                                                        std::span<const std::uint8_t> recvBuffers,
                                                        std::string& luatabla) {
    DecodedMsg decoded;
    // A size mismatch discards the values but not the text already appended to luatabla.
    if (!Decode(Snapshot(), Limits().decode, msgID, msgSize, recvBuffers, luatabla, &decoded))
        return std::nullopt;
    return decoded;
}

bool XNetWorkMsgDecoder::DecodeMsgText(std::uint16_t msgID, std::int32_t msgSize,
                                       std::span<const std::uint8_t> recvBuffers,
                                       std::string& luatabla) {
    // The null output skips building the values; sub-messages are still walked, for their text.
    return Decode(Snapshot(), Limits().decode, msgID, msgSize, recvBuffers, luatabla, nullptr);
}

bool XNetWorkMsgDecoder::DecodeMsgText(const Table& table, const DecodeLimits& limits,
                                       std::uint16_t msgID, std::int32_t msgSize,
                                       std::span<const std::uint8_t> recvBuffers,
                                       std::string& luatabla) {
    // Uses the caller's table and limits instead of fetching the current ones, so a caller can
    // decode several packets against the same pair.
    return Decode(table, limits, msgID, msgSize, recvBuffers, luatabla, nullptr);
}
