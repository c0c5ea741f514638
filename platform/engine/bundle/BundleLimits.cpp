#include "platform/engine/bundle/BundleLimits.h"

#include <limits>
#include <string>

#include "platform/engine/AppSettings.h"

namespace engine {

namespace {

template <class T>
void Read(const AppSettings& settings, std::string_view key, T& into) {
    const auto value = settings.GetInt(key);
    if (!value) return;
    if (*value < 1 || static_cast<std::uint64_t>(*value) > std::numeric_limits<T>::max())
        throw AppSettingsError("the setting \"" + std::string(key) +
                               "\" must be a positive integer in range");
    into = static_cast<T>(*value);
}

}  // namespace

BundleLimits BundleLimits::From(const AppSettings* settings) {
    BundleLimits limits;
    const AppSettings environmentOnly;
    if (!settings) settings = &environmentOnly;
    Read(*settings, kMaxFileBytesKey, limits.maxFileBytes);
    Read(*settings, kMaxEntryBytesKey, limits.maxEntryBytes);
    Read(*settings, kMaxTextureSideKey, limits.maxTextureSide);
    Read(*settings, kOpenThreadsKey, limits.openThreads);
    return limits;
}

BundleLimits BundleLimits::Current() {
    return From(AppSettings::Current());
}

}  // namespace engine
