#include "src/net/MsgDefTable.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/core/Error.h"
#include "src/net/LuaLiteral.h"

namespace {

using json = nlohmann::json;

FieldCode CodeOf(std::string_view code) {
    if (code.size() == 1) {
        switch (code[0]) {
            case 'b':
                return FieldCode::UInt8;
            case 'B':
                return FieldCode::Count;
            case 'w':
                return FieldCode::Int16;
            case 'W':
                return FieldCode::UInt16;
            case 'i':
                return FieldCode::Int32;
            case 'I':
                return FieldCode::UInt32;
            case 'd':
                return FieldCode::Double;
            case 's':
                return FieldCode::CString;
            case 'S':
                return FieldCode::FixedString;
            case 'N':
                return FieldCode::FixedChars;
            default:
                return FieldCode::Unknown;
        }
    }
    return code == "MT" ? FieldCode::SubMessages : FieldCode::Unknown;
}

bool IsKnown(FieldCode code) {
    return code != FieldCode::Unknown && code != FieldCode::Malformed;
}

// JSON integers (signed or unsigned) that fit 64 bits signed; 2.0 is not an integer here.
bool ReadInteger(const json& v, std::int64_t& out) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    if (v.is_number_integer()) {
        out = v.get<std::int64_t>();
        return true;
    }
    return false;
}

std::string ElementName(std::size_t index) {
    return "element " + std::to_string(index);
}

// Field names are written unquoted into the table text, so one that is not an identifier would
// turn a received message into broken (or different) Lua source.
void CheckFieldNames(const json& doc) {
    for (std::size_t k = 0; k < doc.size(); ++k) {
        const json& el = doc[k];
        if (!el.is_object()) continue;
        auto def = el.find("def");
        if (def == el.end() || !def->is_array()) continue;
        for (const json& entry : *def) {
            if (!entry.is_array() || entry.size() < 2) continue;
            if (!entry[0].is_string() || !entry[1].is_string()) continue;
            if (!IsKnown(CodeOf(entry[1].get_ref<const std::string&>()))) continue;
            const auto& name = entry[0].get_ref<const std::string&>();
            if (!LuaLiteral::IsIdentifier(name)) {
                std::string id = el.contains("id") ? el["id"].dump() : "?";
                throw Orvex::Error("message definitions: field name \"" + name + "\" of message " +
                                   id + " is not a Lua identifier");
            }
        }
    }
}

}  // namespace

const MsgDef* MsgDefTable::Find(std::int64_t id) const {
    if (id < std::numeric_limits<std::int32_t>::min() ||
        id > std::numeric_limits<std::int32_t>::max())
        return nullptr;
    auto it = m_defs.find(static_cast<std::int32_t>(id));
    return it == m_defs.end() ? nullptr : &it->second;
}

MsgDef MsgDefTable::Compile(std::int32_t id, const json& def) {
    MsgDef out;
    out.id = id;
    if (!def.is_array()) {
        out.problem =
            "the definition of message " + std::to_string(id) + " is not a list of entries";
        return out;
    }
    std::unordered_set<std::string> names;
    out.fields.reserve(def.size());
    for (std::size_t k = 0; k < def.size(); ++k) {
        const json& entry = def[k];
        MsgField f;
        std::string where = "entry " + std::to_string(k) + " of message " + std::to_string(id);
        if (!entry.is_array() || entry.size() < 3) {
            f.code = FieldCode::Malformed;
            f.problem = where + " is not a [name, code, parameter] list";
        } else if (!entry[0].is_string()) {
            f.code = FieldCode::Malformed;
            f.problem = where + ": the name is not a string";
        } else if (!entry[1].is_string()) {
            f.code = FieldCode::Malformed;
            f.problem = where + ": the type code is not a string";
        } else if (!ReadInteger(entry[2], f.param)) {
            f.code = FieldCode::Malformed;
            f.problem = where + ": the parameter is not an integer";
        } else {
            f.name = entry[0].get<std::string>();
            f.codeText = entry[1].get<std::string>();
            f.code = CodeOf(f.codeText);
            bool fixed = f.code == FieldCode::FixedString || f.code == FieldCode::FixedChars;
            if (fixed && (f.param < 0 || f.param > std::numeric_limits<std::int32_t>::max())) {
                f.code = FieldCode::Malformed;
                f.problem = where + ": width " + std::to_string(f.param) + " of field '" + f.name +
                            "' is out of range";
            } else if (IsKnown(f.code)) {
                f.repeatedName = !names.insert(f.name).second;
            }
        }
        out.fields.push_back(std::move(f));
    }
    return out;
}

void MsgDefTable::ResolveSubDefinitions() {
    for (auto& [id, def] : m_defs) {
        for (MsgField& f : def.fields) {
            if (f.code == FieldCode::SubMessages) f.sub = Find(f.param);
        }
    }
}

// A sub-message whose definition consumes no byte still costs a decode its text and its
// entry; if such a sub-message holds "MT" fields of its own, the sub-messages multiply level by
// level while the read position stands still (two fields per level double them each level).
// Count what each byte-less definition produces, and refuse a document where that passes the
// limit or never ends.
void MsgDefTable::CheckFreeSubMessages(std::size_t limit) const {
    // The definitions that can be decoded without consuming a byte: every field takes no bytes
    // (unknown codes, zero widths) or is an "MT" of such a definition. Found as the greatest
    // set closed under that rule, so byte-less definitions that refer to each other stay in.
    std::unordered_set<const MsgDef*> free;
    for (const auto& [id, def] : m_defs) free.insert(&def);
    auto takesBytes = [&](const MsgField& f) {
        switch (f.code) {
            case FieldCode::Unknown:
            case FieldCode::Malformed:
                return false;
            case FieldCode::FixedString:
            case FieldCode::FixedChars:
                return f.param > 0;
            case FieldCode::SubMessages:
                return f.sub && !free.contains(f.sub);
            default:
                return true;
        }
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [id, def] : m_defs) {
            if (!free.contains(&def)) continue;
            for (const MsgField& f : def.fields) {
                if (takesBytes(f)) {
                    free.erase(&def);
                    changed = true;
                    break;
                }
            }
        }
    }

    // Sub-messages a byte-less definition produces: no "B" can precede its "MT" fields (a "B"
    // takes a byte), so each yields exactly one sub-message and what that one produces.
    // Saturates just past the limit; a definition that reaches itself counts as past it.
    const std::size_t past = limit + 1;
    std::unordered_map<const MsgDef*, std::size_t> produced;
    std::unordered_set<const MsgDef*> visiting;
    std::function<std::size_t(const MsgDef&)> count = [&](const MsgDef& def) -> std::size_t {
        if (auto it = produced.find(&def); it != produced.end()) return it->second;
        if (!visiting.insert(&def).second) return past;
        std::size_t n = 0;
        for (const MsgField& f : def.fields) {
            if (f.code != FieldCode::SubMessages || !f.sub) continue;
            n = std::min(past, n + 1 + count(*f.sub));
        }
        visiting.erase(&def);
        produced.emplace(&def, n);
        return n;
    };
    std::vector<std::int32_t> offenders;
    for (const auto& [id, def] : m_defs)
        if (free.contains(&def) && count(def) > limit) offenders.push_back(id);
    if (offenders.empty()) return;
    std::sort(offenders.begin(), offenders.end());
    std::string ids;
    for (std::int32_t id : offenders) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    throw Orvex::Error("message definitions: message" +
                       std::string(offenders.size() > 1 ? "s " : " ") + ids +
                       " can produce more than " + std::to_string(limit) +
                       " sub-messages without consuming a byte (nested \"MT\" fields whose "
                       "sub-messages consume no bytes, or that reach themselves)");
}

std::shared_ptr<const MsgDefTable> MsgDefTable::Build(const json& doc,
                                                      std::size_t maxFreeSubMessages,
                                                      std::string& error) {
    error.clear();
    if (!doc.is_array())
        throw Orvex::Error("message definitions: the document is not a JSON array");
    CheckFieldNames(doc);

    auto table = std::make_shared<MsgDefTable>();
    for (std::size_t k = 0; k < doc.size(); ++k) {
        const json& el = doc[k];
        if (!el.is_object() || !el.contains("id")) {
            error = "message definitions: " + ElementName(k) + " has no \"id\"";
            break;
        }
        std::int64_t id = 0;
        if (!ReadInteger(el["id"], id) || id < std::numeric_limits<std::int32_t>::min() ||
            id > std::numeric_limits<std::int32_t>::max()) {
            error =
                "message definitions: the \"id\" of " + ElementName(k) + " is not a 32-bit integer";
            break;
        }
        auto id32 = static_cast<std::int32_t>(id);
        if (table->m_defs.contains(id32)) {
            error = "message definitions: message id " + std::to_string(id) +
                    " is defined twice (" + ElementName(k) + ")";
            break;
        }
        auto def = el.find("def");
        table->m_defs.emplace(id32, Compile(id32, def == el.end() ? json() : *def));
    }
    table->ResolveSubDefinitions();
    table->CheckFreeSubMessages(maxFreeSubMessages);
    return table;
}
