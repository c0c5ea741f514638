/*
 * Puts a map behind a shared pointer to const, so copies of a value share one map and lookups hand
 * out pointers into it.
 */
#include "src/net/MsgValue.h"

MsgValue::MsgValue(Map v) : m_v(std::make_shared<const Map>(std::move(v))) {}

const MsgValue* MsgValue::Find(const std::string& key) const {
    if (!IsMap()) return nullptr;
    const Map& map = MapValue();
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Follows the alternatives' order in m_v; reordering the variant changes these names.
std::string_view MsgValue::KindName() const {
    switch (m_v.index()) {
        case 0:
            return "none";
        case 1:
            return "boolean";
        case 2:
            return "number";
        case 3:
            return "text";
        default:
            return "map";
    }
}
