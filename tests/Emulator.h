#pragma once
// A cross build runs its programs under a user-mode emulator (CMAKE_CROSSCOMPILING_EMULATOR,
// handed to tests and benchmarks as ORVEX_TEST_EMULATOR). A test that starts another program of
// the build starts it through the same emulator, so that it runs whether or not the kernel would
// hand the foreign binary to the emulator by itself. Host tools (Xvfb, lighttpd, curl) are
// started as they are: they run on the host.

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
