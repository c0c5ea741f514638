#pragma once
// Where the bridge looks for the JVM library. The client must run where no Java is installed,
// so libjvm.so is never linked: it is looked up and loaded when a JVM is first started.

#include <filesystem>
#include <optional>
#include <vector>

namespace jni {

// The Java homes searched by default, in this order:
//   1. $JAVA_HOME, when set and not empty;
//   2. /usr/lib/jvm/default-java (Debian's link to the default runtime);
//   3. /usr/lib/jvm/java-17-openjdk-<arch> (the JDK the project builds with), then any other
//      /usr/lib/jvm/java-17-* directory, in name order.
// Directories that do not exist are left out. Any thread may call this.
std::vector<std::filesystem::path> DefaultJavaHomes();

// The first libjvm.so found under the given homes (each tried as lib/server, lib/client, then
// jre/lib/server for older layouts), or none. Any thread may call this.
std::optional<std::filesystem::path> FindLibJvm(const std::vector<std::filesystem::path>& homes);

}  // namespace jni
