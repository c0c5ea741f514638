/*
 * Reads a value as a number, an engine object or text according to the alternative the variant
 * holds. A kind that does not fit gives 0 or null instead of throwing.
 */
#include "src/core/Value.h"

#include <charconv>

namespace Orvex {

namespace {
// Instantiated per type on purpose: the float 0.1f prints as 0.1, but widened to double first it
// would print as 0.10000000149011612.
template <class T>
std::string ShortestText(T v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}
}  // namespace

double Value::AsNumber() const {
    if (auto* d = std::get_if<double>(&m_v)) return *d;
    if (auto* f = std::get_if<float>(&m_v)) return *f;
    // Integers beyond 2^53 can be rounded: 9007199254740993 becomes 9007199254740992.
    if (auto* i = std::get_if<std::int64_t>(&m_v)) return static_cast<double>(*i);
    return 0;
}

engine::Object* Value::AsEngineObject() const {
    if (auto* h = std::get_if<engine::Handle<engine::Object>>(&m_v)) return h->Get();
    return nullptr;
}

std::string Value::ToString() const {
    struct Printer {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return ShortestText(f); }
        std::string operator()(double d) const { return ShortestText(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const std::shared_ptr<const ValueObject>& o) const {
            return o ? o->ToString() : std::string();
        }
        // A destroyed engine object prints "null", whereas an empty framework object pointer
        // prints nothing.
        std::string operator()(const engine::Handle<engine::Object>& h) const {
            return h ? h->Name() : std::string("null");
        }
    };
    return std::visit(Printer{}, m_v);
}

}  // namespace Orvex
