#pragma once
// The message codec: encodes a message's values into a whole packet (10-byte head plus body)
// and decodes a received body into values and into a table text, Lua source that evaluates to
// the message as a table. Both are driven by the message definitions, field entry by field
// entry.
//
// Threads: EncodeMsg and DecodeMsg may run on any thread, also while the main thread installs
// or clears the definitions: each takes the table current when it starts (an immutable
// snapshot) and finishes with it. InitAllMsgDef, Clear, InstallMsgDef and jarrayList belong
// to the main thread.
//
// Errors are thrown as Orvex::Error with a message naming the message id and the field.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "src/net/DecodedMsg.h"
#include "src/net/MsgDefTable.h"
#include "src/net/MsgValue.h"
#include "src/net/NetLimits.h"
#include "src/net/NetworkMsgDefine.h"

class XNetWorkMsgDecoder {
public:
    XNetWorkMsgDecoder() = delete;

    static constexpr std::int32_t MsgHeadSize = 10;
    // "MT" fields nest at most this deep; a definition that refers to itself fails here.
    static constexpr int MaxNesting = 32;
    // No packet on the wire is larger, in either direction (the receive buffer's size).
    static constexpr std::int32_t MaxPacketSize = 131072;

    // The definition document, put here before InitAllMsgDef; null is "none". Main thread.
    static nlohmann::json jarrayList;

    // An installed table; immutable, shared with the decodes still using it.
    using Table = std::shared_ptr<const MsgDefTable>;

    // Builds the definition table from jarrayList, unless the table already holds a definition
    // or jarrayList is none. Throws when the document is not an array, a field name is not a
    // Lua identifier, or a definition can produce sub-messages without consuming bytes beyond
    // Limits().maxFreeSubMessages (nothing installed, the error names the message ids), or at
    // an element without an integer id or with a repeated one (the elements before it stay
    // installed).
    static void InitAllMsgDef();

    // Drops the table and jarrayList; until InitAllMsgDef installs a document again, every
    // encode and decode throws.
    static void Clear();

    // Parses text as a definition document, builds its whole table and only then replaces the
    // current table and jarrayList with it. Throws, naming what is wrong (the message id and
    // the field where there is one), for text that is not JSON and for everything
    // InitAllMsgDef rejects; the current table then stays as it was.
    static void InstallMsgDef(std::string_view text);

    // The limits of decoding and of installation; the defaults until set. Main thread sets,
    // any thread reads.
    static void SetLimits(const NetLimits& limits);
    static NetLimits Limits();

    // The table current now (null after Clear), for callers that decode many packets with one
    // table (the socket client takes one per read).
    static Table CurrentTable();

    // Whether the current table has a definition for msgID.
    static bool HasMsgDef(std::uint16_t msgID);

    // The whole packet for msgData, head included, exactly as long as the packet; nullopt when
    // msgID has no definition. Throws for a value that cannot be converted to its field, a text
    // that does not fit its fixed width, a packet beyond MaxPacketSize, and when the definitions
    // have been cleared.
    static std::optional<std::vector<std::uint8_t>> EncodeMsg(std::uint16_t msgID,
                                                              const MsgValue::Map& msgData);

    // Decodes recvBuffers (the body alone) and appends the table text to luatabla. Returns the
    // values when the definition consumed exactly msgSize - 10 bytes, nullopt otherwise (the
    // text stays appended either way). Throws for an id without a definition, a body too short,
    // an "s"/"S" without terminator, a field named twice, a "d" that is no 64-bit integer.
    static std::optional<DecodedMsg> DecodeMsg(std::uint16_t msgID, std::int32_t msgSize,
                                               std::span<const std::uint8_t> recvBuffers,
                                               std::string& luatabla);

    // DecodeMsg without building the values, for callers that need only the text (the socket
    // client). Returns whether the sizes matched; throws as DecodeMsg does.
    static bool DecodeMsgText(std::uint16_t msgID, std::int32_t msgSize,
                              std::span<const std::uint8_t> recvBuffers, std::string& luatabla);
    // The same with a table taken earlier and explicit limits. A decode that would pass the
    // limits throws, naming the message, the field and the limit.
    static bool DecodeMsgText(const Table& table, const DecodeLimits& limits, std::uint16_t msgID,
                              std::int32_t msgSize, std::span<const std::uint8_t> recvBuffers,
                              std::string& luatabla);

private:
    struct DecodeState;
    // The encoder's field-type table writes through PushValue.
    friend struct MsgFieldWriter;

    static Table Snapshot();
    static void Publish(Table table);
    static const MsgDef* Definition(const Table& table, std::uint16_t msgID);

    static std::int64_t SizeOf(const MsgDef& def, const MsgValue::Map& msgData, int depth);
    static void SerializeMsgHead(std::span<std::uint8_t> msgBuffer, std::uint16_t msgID,
                                 std::int32_t msgSize, std::size_t& writeOffset);
    static void SerializeMsgBody(std::span<std::uint8_t> msgBuffer, const MsgDef& def,
                                 const MsgValue::Map& msgData, std::size_t& writeOffset, int depth);

    static void PushValue(std::span<std::uint8_t> msgBuffer, double value,
                          std::size_t& writeOffset);
    static void PushValue(std::span<std::uint8_t> msgBuffer, std::int32_t value,
                          std::size_t& writeOffset);
    static void PushValue(std::span<std::uint8_t> msgBuffer, std::uint32_t value,
                          std::size_t& writeOffset);
    static void PushValue(std::span<std::uint8_t> msgBuffer, std::int16_t value,
                          std::size_t& writeOffset);
    static void PushValue(std::span<std::uint8_t> msgBuffer, std::uint16_t value,
                          std::size_t& writeOffset);
    static void PushValue(std::span<std::uint8_t> msgBuffer, std::uint8_t value,
                          std::size_t& writeOffset);
    static void PushValue(std::span<std::uint8_t> msgBuffer, std::string_view value,
                          std::size_t& writeOffset);
    static void PushValue(std::span<std::uint8_t> msgBuffer, std::string_view value,
                          std::size_t fixedLength, bool endofZero, std::size_t& writeOffset);

    // Decodes one message or sub-message; out may be null when only the text is wanted.
    static void UnSerializeMsgBody(const MsgDef& def, DecodeState& s, DecodedMsg* out, int depth);
    // The steps of one field: a number of any integer code (or "d"), a text, an "MT" list.
    static std::int64_t ReadInteger(const MsgDef& def, const MsgField& f, DecodeState& s);
    static void ReadText(const MsgDef& def, const MsgField& f, DecodeState& s, DecodedMsg* out);
    static void ReadSubMessages(const MsgDef& def, const MsgField& f, std::int64_t count,
                                DecodeState& s, DecodedMsg* out, int depth);
    static void CheckTextBound(const MsgDef& def, const MsgField& f, const DecodeState& s);
    // Appends " " + key + " = " + value + ",".
    static void GetItem(std::string& str, std::string_view key, std::string_view value);

    static bool Decode(const Table& table, const DecodeLimits& limits, std::uint16_t msgID,
                       std::int32_t msgSize, std::span<const std::uint8_t> recvBuffers,
                       std::string& luatabla, DecodedMsg* out);
};
