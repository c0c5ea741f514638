#pragma once
// Runs a program of this build with arguments and collects its exit status and output.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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
    std::string cmd = env + " " + ShellQuote(std::string(ORVEX_BINARY_DIR) + "/bin/" + program);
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
