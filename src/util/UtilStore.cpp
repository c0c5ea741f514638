/*
 * Reads and writes keyed values in the engine's current settings store, looked up afresh on each
 * call. Writes go through a check that throws when no store is open, while reads treat that case
 * like a missing key.
 */
#include "platform/engine/Settings.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace Orvex {

namespace {

// The op text only starts the error message, so that it tells which setter failed.
engine::Settings& Store(const char* op) {
    engine::Settings* s = engine::Settings::Current();
    if (!s || !s->IsOpen()) throw Error(std::string(op) + ": the settings store is not open");
    return *s;
}

// Reads see an absent key when no store is open: nothing can have been stored there.
const engine::Settings* StoreOrNull() {
    const engine::Settings* s = engine::Settings::Current();
    return s && s->IsOpen() ? s : nullptr;
}

}  // namespace

void Util::SetString(const std::string& key, const std::string& value) {
    Store("SetString").SetString(key, value);
}

void Util::SetInt(const std::string& key, std::int32_t value) {
    Store("SetInt").SetInt(key, value);
}

void Util::SetFloat(const std::string& key, float value) {
    Store("SetFloat").SetFloat(key, value);
}

std::optional<std::string> Util::GetString(const std::string& key) {
    const engine::Settings* s = StoreOrNull();
    return s ? s->GetString(key) : std::nullopt;
}

// A stored -1 cannot be told from an absent key here; GetString keeps the two apart through
// nullopt.
std::int32_t Util::GetInt(const std::string& key) {
    const engine::Settings* s = StoreOrNull();
    return s ? s->GetInt(key).value_or(-1) : -1;
}

float Util::GetFloat(const std::string& key) {
    const engine::Settings* s = StoreOrNull();
    return s ? s->GetFloat(key).value_or(-1.0f) : -1.0f;
}

}  // namespace Orvex
