/*
 * Two script checks used before packing: one compiles each Lua file in-process, the other hands
 * the whole directory to luacheck as a child process. The syntax check gathers the failures of all
 * scripts and throws them as a single PackError. The lint check works through three temporary
 * files in order: the framework's globals, a configuration built from them, and luacheck's report.
 * Those files live only as long as the call, so the report is returned as text.
 */
#include "apps/orvex-pack/ScriptCheck.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "apps/orvex-pack/Packer.h"
#include "platform/engine/WholeFile.h"
#include "platform/lua/Syntax.h"

extern char** environ;

namespace orvex_pack {
namespace {

namespace fs = std::filesystem;

// Turns the engine's read error into PackError, the one error type that callers of this tool
// expect.
std::string ReadAll(const fs::path& path) {
    try {
        return engine::ReadWholeFile(path);
    } catch (const engine::FileReadError& e) {
        throw PackError(e.what());
    }
}

// A file of our own in the temporary directory, removed when it goes.
struct TempFile {
    TempFile() {
        std::string pattern = (fs::temp_directory_path() / "orvex-pack-XXXXXX").string();
        // mkstemp overwrites the X's inside `pattern`, which afterwards holds the real name. Only
        // the name is kept, as later users reopen the file by path.
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw PackError("cannot create a temporary file");
        close(fd);
        path = pattern;
    }
    ~TempFile() {
        // The error_code overload keeps the destructor from throwing, for instance while a
        // PackError is already unwinding.
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    fs::path path;
};

// Runs `argv` (no shell; argv[0] searched on PATH) with standard output and error going to
// `out`; returns its exit status, or -1 when it could not be started or did not exit.
int Run(const std::vector<std::string>& args, const fs::path& out) {
    std::vector<char*> argv;
    argv.reserve(argv.size() + args.size() + 1);
    // The pointers borrow from `args`, which outlives the spawn call; the list must end in a null
    // pointer.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Spawn actions run in the order added, so standard error joins the file that standard output
    // has just been opened on.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait, so EINTR means wait again, not failure.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void CheckScriptSyntax(const fs::path& luaDir) {
    if (!fs::is_directory(luaDir)) return;
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::recursive_directory_iterator(luaDir))
        if (entry.is_regular_file() && entry.path().extension() == ".lua")
            scripts.push_back(entry.path());
    // Directory iteration has no defined order; sorting keeps the error list the same from run to
    // run.
    std::sort(scripts.begin(), scripts.end());
    std::string errors;
    for (const auto& script : scripts) {
        const std::string name = (fs::path("lua") / fs::relative(script, luaDir)).generic_string();
        const std::string error = lua::SyntaxError(ReadAll(script), name);
        if (!error.empty()) errors += "\n  " + error;
    }
    if (!errors.empty()) throw PackError("scripts that do not compile:" + errors);
}

LintReport LintScripts(const fs::path& luaDir, const fs::path& globalsFile,
                       const fs::path& runner) {
    TempFile generated;
    // With a globals file given, the runner is never started and `generated` stays empty.
    if (globalsFile.empty() &&
        Run({runner.string(), "api", "--format", "luacheck"}, generated.path) != 0)
        throw PackError(runner.string() + " api --format luacheck failed");
    TempFile config;
    {
        // The inner block closes the stream, so the settings are on disk before luacheck opens
        // them.
        std::ofstream out(config.path);
        out << ReadAll(globalsFile.empty() ? generated.path : globalsFile)
            << "\nstd = \"lua51\"\n"
               "-- A game's modules and entry points are globals defined at the top of a file,\n"
               "-- and the framework calls them (Main, Network.OnSocket): never \"unused\".\n"
               "allow_defined_top = true\n"
               "ignore = { \"131\" }\n";
        if (!out) throw PackError(config.path.string() + ": cannot be written");
    }
    TempFile report;
    const int status = Run(
        {"luacheck", "--no-color", "--codes", "--config", config.path.string(), luaDir.string()},
        report.path);
    // 0: clean, 1: warnings, 2: errors; anything else means luacheck did not run.
    if (status < 0 || status > 2)
        throw PackError("luacheck could not be run (install the lua-check package)");
    // Warnings and errors both come back as a report that is not clean, not as an exception.
    return {status == 0, ReadAll(report.path)};
}

}  // namespace orvex_pack
