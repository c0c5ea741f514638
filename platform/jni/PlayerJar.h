#pragma once
// Where the engine player jar (orvex-player.jar, built from platform/jni/java) is found, so
// that a class path can include it.

#include <filesystem>

namespace jni {

// The first existing of: <executable dir>/../lib/orvex-player.jar,
// <executable dir>/orvex-player.jar, <executable dir>/../share/orvex/orvex-player.jar, then the
// jar of the build tree this library was built in. Empty when none exists. Any thread may call.
std::filesystem::path PlayerJarPath();

}  // namespace jni
