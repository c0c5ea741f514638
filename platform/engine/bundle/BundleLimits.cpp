/*
 * Builds a set of bundle bounds by starting from the struct's defaults and letting each setting
 * that is present replace its own bound.
 */
#include "platform/engine/bundle/BundleLimits.h"

#include <limits>
#include <string>

#include "platform/engine/AppSettings.h"

namespace engine {

namespace {

template <class T>
void Read(const AppSettings& settings, std::string_view key, T& into,
          std::uint64_t max = std::numeric_limits<T>::max()) {
    // The current value doubles as the fallback, so an absent key keeps the default.
    into = static_cast<T>(settings.GetPositiveOr(key, static_cast<std::uint64_t>(into), max));
}

}  // namespace

BundleLimits BundleLimits::From(const AppSettings* settings) {
    BundleLimits limits;
    // Declared at function scope because settings may point at it during the reads below.
    const AppSettings environmentOnly;
    if (!settings) settings = &environmentOnly;
    Read(*settings, kMaxFileBytesKey, limits.maxFileBytes);
    Read(*settings, kMaxEntryBytesKey, limits.maxEntryBytes);
    Read(*settings, kMaxTextureSideKey, limits.maxTextureSide);
    Read(*settings, kOpenThreadsKey, limits.openThreads, kMaxOpenThreads);
    return limits;
}

BundleLimits BundleLimits::Current() {
    return From(AppSettings::Current());
}

}  // namespace engine
