#pragma once
// Runs a program of this build with arguments and collects its exit status and output.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Emulator.h"

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal
    // `err` has the runner's log stamps taken out ("[1.250 f75 info] x" reads "[info] x"), so
    // that tests match the bare text; `stampedErr` is standard error as written.
    std::string out, err, stampedErr;
};

// "[<seconds> f<frame> " at the start of each line becomes "[".
inline std::string WithoutLogStamps(const std::string& text) {
    static const std::regex stamp(R"((^|\n)\[[0-9]+\.[0-9]{3} f[0-9]+ )");
    return std::regex_replace(text, stamp, "$1[");
}

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& env = {}) {
    namespace fs = std::filesystem;
    static int counter = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("orvex-run-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
    std::string cmd = env + " " + orvex_test::EmulatorPrefix() +
                      ShellQuote(std::string(ORVEX_BINARY_DIR) + "/bin/" + program);
    for (auto& a : args) cmd += " " + ShellQuote(a);
    cmd += " </dev/null >" + ShellQuote((dir / "out").string()) + " 2>" +
           ShellQuote((dir / "err").string());
    int raw = std::system(cmd.c_str());
    ProcessResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    r.out = slurp(dir / "out");
    r.stampedErr = slurp(dir / "err");
    r.err = WithoutLogStamps(r.stampedErr);
    fs::remove_all(dir);
    return r;
}

// The arguments of a repeatable off-screen run of the package in `dir`/package on the data
// directory `dir`/data, without sound, for `frames` frames; a test adds its input and pictures.
inline std::vector<std::string> FastOffscreenRun(const std::filesystem::path& dir,
                                                 long long frames) {
    return {"run",
            "--package",
            (dir / "package").string(),
            "--data",
            (dir / "data").string(),
            "--audio",
            "none",
            "--display",
            "offscreen",
            "--fast",
            "--frames",
            std::to_string(frames)};
}

// Like RunProgram, but hands each line of standard error to `onLine` as the program writes it
// (without its newline), so that a test can act while the program runs; when `onLine` returns
// false the program is killed with SIGKILL. Standard output is discarded.
inline ProcessResult RunProgramWatching(
    const std::string& program, const std::vector<std::string>& args, const std::string& env,
    const std::function<bool(const std::string& line)>& onLine) {
    std::string cmd = env + " " + orvex_test::EmulatorPrefix() +
                      ShellQuote(std::string(ORVEX_BINARY_DIR) + "/bin/" + program);
    for (const std::string& a : args) cmd += " " + ShellQuote(a);
    // exec, so that the kill reaches the program rather than the shell.
    cmd = "exec " + cmd + " </dev/null >/dev/null";
    ProcessResult r;
    int err[2];
    if (::pipe(err) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::close(err[1]);
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);
    if (pid < 0) {
        ::close(err[0]);
        return r;
    }
    std::FILE* in = ::fdopen(err[0], "r");
    char* line = nullptr;
    std::size_t capacity = 0;
    for (ssize_t n; (n = ::getline(&line, &capacity, in)) > 0;) {
        r.stampedErr.append(line, static_cast<std::size_t>(n));
        const std::size_t length = static_cast<std::size_t>(n) - (line[n - 1] == '\n' ? 1 : 0);
        if (!onLine(std::string(line, length))) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    std::free(line);
    std::fclose(in);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.err = WithoutLogStamps(r.stampedErr);
    return r;
}
