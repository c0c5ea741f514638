#pragma once
// Where the bridge looks for the JVM library. The client must run where no Java is installed,
// so libjvm.so is never linked: it is looked up and loaded when a JVM is first started.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace jni {

// The Java homes searched by default, in this order:
//   1. $JAVA_HOME, when set and not empty;
//   2. /usr/lib/jvm/default-java (Debian's link to the default runtime);
//   3. /usr/lib/jvm/java-17-openjdk-<arch> (the JDK the project builds with), then any other
//      /usr/lib/jvm/java-17-* directory, in name order.
// Directories that do not exist are left out. Any thread may call this.
std::vector<std::filesystem::path> DefaultJavaHomes();

// What a search for libjvm.so found. A multiarch machine may hold JVMs of several architectures
// side by side (/usr/lib/jvm/java-17-openjdk-amd64 and -arm64); a library whose ELF header
// names another machine than this program's cannot be loaded, so it is passed over and named in
// `skipped` ("PATH (built for x86-64; this program is for AArch64)") rather than chosen.
struct LibJvmSearch {
    std::optional<std::filesystem::path> found;
    std::vector<std::string> skipped;
};

// The first libjvm.so under the given homes (each tried as lib/server, lib/client, then
// jre/lib/server for older layouts) that is not built for another machine. A file that is not
// ELF at all is still taken, so that loading it reports what is wrong. Any thread may call this.
LibJvmSearch SearchLibJvm(const std::vector<std::filesystem::path>& homes);

// SearchLibJvm's `found`. Any thread may call this.
std::optional<std::filesystem::path> FindLibJvm(const std::vector<std::filesystem::path>& homes);

// The name of the machine an ELF file is built for ("x86-64", "AArch64", ...), or none when the
// file cannot be read or is not ELF.
std::optional<std::string> ElfMachineName(const std::filesystem::path& file);

// The name of the machine this program is built for, in ElfMachineName's terms.
std::string ThisMachineName();

}  // namespace jni
