#pragma once
// A cross build runs its programs under a user-mode emulator (CMAKE_CROSSCOMPILING_EMULATOR,
// handed to tests and benchmarks as ORVEX_TEST_EMULATOR). A test that starts another program of
// the build starts it through the same emulator, so that it runs whether or not the kernel would
// hand the foreign binary to the emulator by itself. Host tools (Xvfb, lighttpd, curl) are
// started as they are: they run on the host.

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef ORVEX_TEST_EMULATOR
#define ORVEX_TEST_EMULATOR ""
#endif

namespace orvex_test {

// The emulator's command line, split at spaces; empty in a native build.
inline std::vector<std::string> EmulatorCommand() {
    std::vector<std::string> words;
    std::istringstream in(ORVEX_TEST_EMULATOR);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// For a shell command line: the emulator's words, each quoted, and a space; nothing in a native
// build.
inline std::string EmulatorPrefix() {
    std::string prefix;
    for (const std::string& word : EmulatorCommand()) {
        prefix += "'";
        for (char c : word) prefix += c == '\'' ? std::string("'\\''") : std::string(1, c);
        prefix += "' ";
    }
    return prefix;
}

// `argv` of a program of the build, with the emulator in front of it in a cross build.
inline std::vector<std::string> EmulatedArgv(std::vector<std::string> argv) {
    std::vector<std::string> all = EmulatorCommand();
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
}

// The directory to put first on a shell's PATH so that a command line naming a program of the
// build by name starts it: `binDir` itself in a native build; under emulation a directory beside
// it of one small script per program, each running its program through the emulator, so that a
// machine whose kernel does not hand foreign binaries to the emulator still runs them.
inline std::string ProgramsOnPath(const std::string& binDir) {
    if (EmulatorCommand().empty()) return binDir;
    namespace fs = std::filesystem;
    const fs::path wrappers = fs::path(binDir).parent_path() / "bin-emulated";
    fs::create_directories(wrappers);
    for (const fs::directory_entry& e : fs::directory_iterator(binDir)) {
        if (!e.is_regular_file()) continue;
        const fs::path script = wrappers / e.path().filename();
        const fs::path temporary = script.string() + ".tmp";
        {
            std::ofstream out(temporary);
            out << "#!/bin/sh\nexec " << EmulatorPrefix() << "'" << e.path().string()
                << "' \"$@\"\n";
        }
        fs::permissions(temporary, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
        // Renamed into place, so that a test running beside this one never starts a half-written
        // script.
        fs::rename(temporary, script);
    }
    return wrappers.string();
}

// qemu reports a guest killed by a signal on the guest's standard error, one line of its own
// ("qemu: uncaught target signal 11 (Segmentation fault) - core dumped"). Under emulation that
// exact line is taken out, so that a test still sees everything the program itself wrote; in a
// native build the text is returned as it is.
inline std::string WithoutEmulatorSignalLine(const std::string& text) {
    if (EmulatorCommand().empty()) return text;
    static const std::regex line(
        R"((^|\n)qemu: uncaught target signal [0-9]+ \([^)\n]*\) - (core dumped|exiting)\n)");
    return std::regex_replace(text, line, "$1");
}

}  // namespace orvex_test
