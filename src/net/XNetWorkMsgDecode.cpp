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

[[noreturn]] void Fail(const MsgDef& def, const MsgField& f, const std::string& what) {
    throw Orvex::Error("DecodeMsg: message " + std::to_string(def.id) + ", field '" + f.name +
                       "' (" + f.codeText + "): " + what);
}

// The n bytes at readOffset; a body shorter than its definition is an error, never a read
// outside it.
const std::uint8_t* Need(const MsgDef& def, const MsgField& f, std::span<const std::uint8_t> buffer,
                         std::size_t readOffset, std::size_t n) {
    if (readOffset > buffer.size() || buffer.size() - readOffset < n)
        Fail(def, f,
             "the body ends after " + std::to_string(buffer.size()) + " bytes, " +
                 std::to_string(n) + " more needed at " + std::to_string(readOffset));
    return buffer.data() + readOffset;
}

// Position of the first 0 byte at or after readOffset, searching to the end of the buffer.
std::size_t Terminator(const MsgDef& def, const MsgField& f, std::span<const std::uint8_t> buffer,
                       std::size_t readOffset) {
    if (readOffset < buffer.size()) {
        const void* z = std::memchr(buffer.data() + readOffset, 0, buffer.size() - readOffset);
        if (z) return static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - buffer.data());
    }
    Fail(def, f, "no 0 byte ends the text before the end of the body");
}

std::int64_t TruncateDouble(const MsgDef& def, const MsgField& f, double d) {
    // Both bounds are exact doubles: -2^63 is representable, 2^63 is the first value too large.
    if (!std::isfinite(d)) Fail(def, f, "the value is not a finite number");
    double t = std::trunc(d);
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        Fail(def, f, "the value is outside the signed 64-bit range");
    return static_cast<std::int64_t>(t);
}

void AppendInteger(std::string& str, std::int64_t v) {
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    str.append(buf, static_cast<std::size_t>(end - buf));
}

}  // namespace

void XNetWorkMsgDecoder::GetItem(std::string& str, std::string_view key, std::string_view value) {
    str += ' ';
    str += key;
    str += " = ";
    str += value;
    str += ',';
}

void XNetWorkMsgDecoder::UnSerializeMsgBody(const MsgDef& def,
                                            std::span<const std::uint8_t> msgBuffer,
                                            std::size_t& readOffset, std::string& str,
                                            DecodedMsg* out, int depth) {
    if (!def.problem.empty()) throw Orvex::Error("DecodeMsg: " + def.problem);
    if (depth > MaxNesting)
        throw Orvex::Error("DecodeMsg: message " + std::to_string(def.id) +
                           " is nested deeper than " + std::to_string(MaxNesting) + " levels");
    str += '{';
    const std::size_t textStart = str.size();
    std::int64_t count = 0;
    if (out) out->fields.reserve(def.fields.size());

    auto integer = [&](const MsgField& f, std::int64_t v) {
        char buf[24];
        char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        GetItem(str, f.name, std::string_view(buf, static_cast<std::size_t>(end - buf)));
        if (out) out->fields.push_back(DecodedField{f.name, v});
    };
    auto text = [&](const MsgField& f, std::size_t at, std::size_t n) {
        std::string_view t(reinterpret_cast<const char*>(msgBuffer.data() + at), n);
        str += ' ';
        str += f.name;
        str += " = ";
        LuaLiteral::AppendQuoted(str, t);
        str += ',';
        if (out) out->fields.push_back(DecodedField{f.name, std::string(t)});
    };

    for (const MsgField& f : def.fields) {
        if (f.code == FieldCode::Malformed) throw Orvex::Error("DecodeMsg: " + f.problem);
        if (f.repeatedName) Fail(def, f, "the definition names this field twice");
        switch (f.code) {
            case FieldCode::UInt8:
                integer(f, *Need(def, f, msgBuffer, readOffset, 1));
                readOffset += 1;
                break;
            case FieldCode::Count:
                count = *Need(def, f, msgBuffer, readOffset, 1);
                integer(f, count);
                readOffset += 1;
                break;
            case FieldCode::Int16:
                integer(f, wire::LoadLE<std::int16_t>(Need(def, f, msgBuffer, readOffset, 2)));
                readOffset += 2;
                break;
            case FieldCode::UInt16:
                integer(f, wire::LoadLE<std::uint16_t>(Need(def, f, msgBuffer, readOffset, 2)));
                readOffset += 2;
                break;
            case FieldCode::Int32:
                integer(f, wire::LoadLE<std::int32_t>(Need(def, f, msgBuffer, readOffset, 4)));
                readOffset += 4;
                break;
            case FieldCode::UInt32:
                integer(f, wire::LoadLE<std::uint32_t>(Need(def, f, msgBuffer, readOffset, 4)));
                readOffset += 4;
                break;
            case FieldCode::Double:
                integer(f,
                        TruncateDouble(
                            def, f, wire::LoadLE<double>(Need(def, f, msgBuffer, readOffset, 8))));
                readOffset += 8;
                break;
            case FieldCode::CString: {
                std::size_t k = Terminator(def, f, msgBuffer, readOffset);
                text(f, readOffset, k - readOffset);
                readOffset = k + 1;
                break;
            }
            case FieldCode::FixedString: {
                std::size_t k = Terminator(def, f, msgBuffer, readOffset);
                auto width = static_cast<std::size_t>(f.param);
                Need(def, f, msgBuffer, readOffset, width);
                text(f, readOffset, k - readOffset);
                readOffset += width;
                break;
            }
            case FieldCode::FixedChars: {
                auto width = static_cast<std::size_t>(f.param);
                Need(def, f, msgBuffer, readOffset, width);
                text(f, readOffset, width);
                readOffset += width;
                break;
            }
            case FieldCode::SubMessages: {
                if (!f.sub)
                    Fail(def, f,
                         "sub-definition " + std::to_string(f.param) + " has no definition");
                str += f.name;
                str += "= {";
                if (count < 1) count = 1;
                std::vector<DecodedMsg>* list = nullptr;
                if (out) {
                    out->fields.push_back(DecodedField{f.name, std::vector<DecodedMsg>{}});
                    list = &std::get<2>(out->fields.back().value);
                    list->reserve(static_cast<std::size_t>(count));
                }
                for (std::int64_t i = 0; i < count; ++i) {
                    str += '[';
                    AppendInteger(str, i);
                    str += "]=";
                    DecodedMsg* sub = nullptr;
                    if (list) sub = &list->emplace_back();
                    UnSerializeMsgBody(*f.sub, msgBuffer, readOffset, str, sub, depth + 1);
                }
                str += "},";
                break;
            }
            case FieldCode::Unknown:
            case FieldCode::Malformed:
                break;
        }
    }
    if (str.size() != textStart) str.pop_back();
    str += "},";
}

bool XNetWorkMsgDecoder::Decode(std::uint16_t msgID, std::int32_t msgSize,
                                std::span<const std::uint8_t> recvBuffers, std::string& luatabla,
                                DecodedMsg* out) {
    Table table = Snapshot();
    const MsgDef* def = Definition(table, msgID);
    if (!def)
        throw Orvex::Error("DecodeMsg: message " + std::to_string(msgID) + " has no definition");
    luatabla += "local ee = ";
    std::size_t readOffset = 0;
    UnSerializeMsgBody(*def, recvBuffers, readOffset, luatabla, out, 0);
    luatabla.pop_back();
    luatabla += "return ee";
    return static_cast<std::int64_t>(msgSize) ==
           static_cast<std::int64_t>(readOffset) + MsgHeadSize;
}

std::optional<DecodedMsg> XNetWorkMsgDecoder::DecodeMsg(std::uint16_t msgID, std::int32_t msgSize,
                                                        std::span<const std::uint8_t> recvBuffers,
                                                        std::string& luatabla) {
    DecodedMsg decoded;
    if (!Decode(msgID, msgSize, recvBuffers, luatabla, &decoded)) return std::nullopt;
    return decoded;
}

bool XNetWorkMsgDecoder::DecodeMsgText(std::uint16_t msgID, std::int32_t msgSize,
                                       std::span<const std::uint8_t> recvBuffers,
                                       std::string& luatabla) {
    return Decode(msgID, msgSize, recvBuffers, luatabla, nullptr);
}
