/*
 * Scans fields in order; the pointer returned holds only while that vector stays unchanged.
 */
#include "src/net/DecodedMsg.h"

const DecodedField* DecodedMsg::Find(std::string_view name) const {
    for (const DecodedField& f : fields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}
