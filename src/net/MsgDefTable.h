#pragma once
// The message definitions in a compiled form: each JSON entry is read once, when the document
// is installed, into a field record. Problems of a single entry (a missing element, a code or
// name that is not a string, a parameter that is not an integer, a field named twice) are not
// raised at installation: they are kept on the record and raised by the encode or decode that
// reaches it, so a malformed entry costs only the messages that use it.
//
// A table is immutable once built and is shared as a snapshot: readers on the I/O thread keep
// the table they started with alive while the main thread installs another.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

enum class FieldCode : std::uint8_t {
    UInt8,        // "b"
    Count,        // "B": an unsigned byte that also sets the repeat count
    Int16,        // "w"
    UInt16,       // "W"
    Int32,        // "i"
    UInt32,       // "I"
    Double,       // "d"
    CString,      // "s"
    FixedString,  // "S": L bytes, zero-terminated inside the field
    FixedChars,   // "N": L bytes, no terminator
    SubMessages,  // "MT"
    Unknown,      // any other code: no bytes, no text
    Malformed,    // an entry that cannot be read; MsgField::problem says why
};

struct MsgDef;

struct MsgField {
    std::string name;
    std::string codeText;
    FieldCode code = FieldCode::Unknown;
    std::int64_t param = 0;       // the width L of "S" and "N", the sub-definition id of "MT"
    const MsgDef* sub = nullptr;  // "MT": the sub-definition in the same table, or null
    bool repeatedName = false;    // an earlier field of a known code has the same name
    std::string problem;          // why a Malformed entry cannot be used
};

struct MsgDef {
    std::int32_t id = 0;
    std::vector<MsgField> fields;
    std::string problem;  // set when "def" is not a list of entries
};

class MsgDefTable {
public:
    // The definition for id, or null. The pointer lives as long as the table.
    const MsgDef* Find(std::int64_t id) const;
    bool Empty() const { return m_defs.empty(); }
    std::size_t Size() const { return m_defs.size(); }

    // Builds a table from a definition document. Throws Orvex::Error when the document is not
    // an array, when a field name of a known code is not a Lua identifier, or when a message
    // can produce more than maxFreeSubMessages sub-messages without consuming a byte (a chain
    // of byte-less sub-messages, or one that reaches itself); the error names the message ids.
    // Otherwise adds the elements in order; at an element without an integer "id", or with an
    // id already added, it stops: the table then holds the elements before it and error says
    // what went wrong (empty when every element was added).
    static std::shared_ptr<const MsgDefTable> Build(const nlohmann::json& doc,
                                                    std::size_t maxFreeSubMessages,
                                                    std::string& error);

private:
    static MsgDef Compile(std::int32_t id, const nlohmann::json& def);
    void ResolveSubDefinitions();
    void CheckFreeSubMessages(std::size_t limit) const;

    // Node-based, so the sub-definition pointers survive rehashing while the table is built.
    std::unordered_map<std::int32_t, MsgDef> m_defs;
};
