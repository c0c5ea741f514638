#include "platform/jni/JavaHome.h"

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace jni {

namespace fs = std::filesystem;

namespace {

#if defined(__x86_64__)
constexpr const char* kArch = "amd64";
constexpr std::uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr const char* kArch = "arm64";
constexpr std::uint16_t kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr const char* kArch = "i386";
constexpr std::uint16_t kMachine = EM_386;
#else
constexpr const char* kArch = "";
constexpr std::uint16_t kMachine = EM_NONE;  // unknown: no library is passed over
#endif

std::string MachineName(std::uint16_t machine) {
    switch (machine) {
        case EM_X86_64:
            return "x86-64";
        case EM_AARCH64:
            return "AArch64";
        case EM_386:
            return "x86";
        case EM_ARM:
            return "ARM";
        case EM_RISCV:
            return "RISC-V";
        case EM_PPC64:
            return "PowerPC 64";
        case EM_S390:
            return "S/390";
        default:
            return "ELF machine " + std::to_string(machine);
    }
}

// e_machine of an ELF file, read in the file's own byte order; none for anything else.
std::optional<std::uint16_t> ElfMachine(const fs::path& file) {
    unsigned char header[EI_NIDENT + 4] = {};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    if (header[EI_MAG0] != ELFMAG0 || header[EI_MAG1] != ELFMAG1 || header[EI_MAG2] != ELFMAG2 ||
        header[EI_MAG3] != ELFMAG3) {
        return std::nullopt;
    }
    // e_type (2 bytes) follows the identification, then e_machine, in both ELF classes.
    const unsigned char* machine = header + EI_NIDENT + 2;
    if (header[EI_DATA] == ELFDATA2LSB)
        return static_cast<std::uint16_t>(machine[0] | machine[1] << 8);
    if (header[EI_DATA] == ELFDATA2MSB)
        return static_cast<std::uint16_t>(machine[1] | machine[0] << 8);
    return std::nullopt;
}

// A repeated path keeps its first, higher-priority place. Paths are compared as written, so a link
// and its target can both be listed.
void AddIfDirectory(std::vector<fs::path>& homes, const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    if (std::find(homes.begin(), homes.end(), dir) == homes.end()) homes.push_back(dir);
}

}  // namespace

std::vector<fs::path> DefaultJavaHomes() {
    std::vector<fs::path> homes;
    if (const char* env = std::getenv("JAVA_HOME"); env != nullptr && *env != '\0') {
        AddIfDirectory(homes, env);
    }
    const fs::path jvmRoot = "/usr/lib/jvm";
    AddIfDirectory(homes, jvmRoot / "default-java");
    if (*kArch != '\0') AddIfDirectory(homes, jvmRoot / (std::string("java-17-openjdk-") + kArch));

    // Directory iteration has no defined order, so matches are collected and sorted before they
    // are added.
    std::vector<fs::path> others;
    std::error_code ec;
    // A missing root sets ec and the loop never runs; an error midway ends the scan but keeps the
    // matches so far.
    for (fs::directory_iterator it(jvmRoot, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("java-17-", 0) == 0) others.push_back(it->path());
    }
    std::sort(others.begin(), others.end());
    for (const auto& dir : others) AddIfDirectory(homes, dir);
    return homes;
}

LibJvmSearch SearchLibJvm(const std::vector<fs::path>& homes) {
    static const char* const kRelative[] = {"lib/server/libjvm.so", "lib/client/libjvm.so",
                                            "jre/lib/server/libjvm.so"};
    LibJvmSearch search;
    for (const auto& home : homes) {
        for (const char* relative : kRelative) {
            std::error_code ec;
            const fs::path candidate = home / relative;
            if (!fs::is_regular_file(candidate, ec)) continue;
            const auto machine = ElfMachine(candidate);
            if (machine && kMachine != EM_NONE && *machine != kMachine) {
                search.skipped.push_back(candidate.string() + " (built for " +
                                         MachineName(*machine) + "; this program is for " +
                                         MachineName(kMachine) + ")");
                continue;
            }
            search.found = candidate;
            return search;
        }
    }
    return search;
}

std::optional<fs::path> FindLibJvm(const std::vector<fs::path>& homes) {
    return SearchLibJvm(homes).found;
}

std::optional<std::string> ElfMachineName(const fs::path& file) {
    const auto machine = ElfMachine(file);
    if (!machine) return std::nullopt;
    return MachineName(*machine);
}

std::string ThisMachineName() {
    return kMachine == EM_NONE ? std::string("unknown") : MachineName(kMachine);
}

}  // namespace jni
