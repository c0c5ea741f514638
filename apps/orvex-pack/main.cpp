// orvex-pack: builds a game's packaged assets directory from its source tree.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "apps/orvex-pack/PackComponentTypes.h"
#include "apps/orvex-pack/Packer.h"
#include "apps/orvex-pack/ScriptCheck.h"
#include "apps/orvex-pack/UpdateSet.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"

namespace {

// The two ORVEX_PACK_ macros are joined to their neighbours as adjacent string literals, so the
// build must define them as quoted strings.
constexpr std::string_view kUsage =
    "usage: orvex-pack [--base-lua DIR] [--lua-socket DIR] [--strict] [--version X.Y.Z [--sign "
    "KEYFILE]] SRC OUT\n"
    "       orvex-pack --public-key KEYFILE\n"
    "       orvex-pack --component-fields\n"
    "\n"
    "Builds the packaged assets directory OUT from the game source tree SRC:\n"
    "  SRC/lua/**                      copied to OUT/lua/**, with the base script library\n"
    "  SRC/assets/<path>.<ext>         one bundle OUT/<lower-cased path>.assetbundle each;\n"
    "                                  .prefab .png .wav .ogg .txt .json .bytes .mat\n"
    "  SRC/config/json/<Name>.json|txt OUT/config/json/<lower-cased name>.assetbundle\n"
    "  SRC/orvex.settings              copied to OUT/orvex.settings\n"
    "  OUT/StreamingAssets             the bundle manifest\n"
    "  OUT/files.dat                   md5|path|size of every other file, sorted by path\n"
    "OUT must be absent, empty or an earlier package; its contents are replaced.\n"
    "Every script must compile: a syntax error is reported with its file and line and\n"
    "nothing is packed. Every field of a scene template must take a value its component\n"
    "type accepts (kind, range, UTF-8 text without NUL): a fault is reported with its file,\n"
    "line and field and nothing is packed; so is a component type the client does not\n"
    "know. A misspelt type or field is answered with the nearest known name. A sprite that\n"
    "its atlas lacks, a font that is not packed or a child path that names no object of the\n"
    "template is a warning (a script may still set them), an error with --strict.\n"
    "\n"
    "options:\n"
    "  --base-lua DIR  take the base script library (DIR/*.lua) from DIR instead of\n"
    "                  " ORVEX_PACK_BASE_LUA_DIR
    "\n"
    "  --lua-socket DIR  take the LuaSocket modules (socket, ltn12, mime, socket.url,\n"
    "                  socket.http, socket.headers) that join OUT/lua/ from DIR instead of\n"
    "                  " ORVEX_PACK_LUA_SOCKET_DIR
    "; part of the built-in base library,\n"
    "                  so with --base-lua they are added only when this is given\n"
    "  --version X.Y.Z write OUT/version.txt: the package's resource version, which an\n"
    "                  update set's clients compare with theirs (docs/update.md)\n"
    "  --sign KEYFILE  sign files.dat with the version (Ed25519, PEM private key) into\n"
    "                  OUT/files.sig; needs --version\n"
    "  --public-key KEYFILE\n"
    "                  print the client setting update_public_key for KEYFILE and exit\n"
    "  --component-fields\n"
    "                  print the fields the known component types take (the reference\n"
    "                  of docs/scene-template.md) and exit\n"
    "  --strict        treat the warnings about templates as errors: nothing is packed\n"
    "  --lint          also run luacheck over SRC/lua with the framework's globals (from\n"
    "                  `orvex api --format luacheck`, the runner next to this program);\n"
    "                  any warning is reported and nothing is packed\n"
    "  --lint-globals FILE  take the luacheck globals from FILE instead\n"
    "  --help          show this text\n"
    "\n"
    "exit status: 0 done, 1 missing or malformed input or unwritable output, 2 bad usage\n";

// Runs luacheck and prints its report; false when it found anything.
bool LintPasses(const std::filesystem::path& luaDir, const std::string& globals, const char* self) {
    namespace fs = std::filesystem;
    // argv[0] may be a bare name found through PATH, which says nothing about the directory. The
    // kernel's link gives the real path, and argv[0] serves only when the link cannot be read.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = self;
    // The runner is looked up beside this program: /opt/bin/orvex-pack leads to /opt/bin/orvex.
    const orvex_pack::LintReport report =
        orvex_pack::LintScripts(luaDir, globals, exe.parent_path() / "orvex");
    std::cout << report.text;
    if (!report.clean) std::cerr << "orvex-pack: luacheck reported problems; nothing packed\n";
    return report.clean;
}

// Hands back the exit status, so that main can report bad usage and leave in one return statement.
// The text goes to standard error, unlike that of --help, which is the requested output.
int Usage(const std::string& problem) {
    std::cerr << "orvex-pack: " << problem << "\n" << kUsage;
    return 2;
}

}  // namespace

// Runs in fixed stages: read the arguments, settle the default library directories, lint if asked,
// pack, then add the version and the signature. Each stage returns at its first failure, with
// status 2 for bad usage and 1 for bad input or output, so a later stage can count on the earlier
// ones.
int main(int argc, char** argv) {
    engine::ComponentTypeRegistry componentTypes;
    // The options keep only a pointer to this registry, so it has to be filled before the
    // arguments are read (--component-fields prints from it) and must stay alive until Pack
    // returns.
    orvex_pack::RegisterPackComponentTypes(componentTypes);
    orvex_pack::PackOptions options;
    options.componentTypes = &componentTypes;
    options.baseLuaDir = ORVEX_PACK_BASE_LUA_DIR;
    options.luaSocketDir = ORVEX_PACK_LUA_SOCKET_DIR;
    // The options already hold the built-in directories, so their values cannot tell a default
    // from a choice. These two flags do, and the fallback rules after the loop depend on them.
    bool luaSocketGiven = false;
    bool baseLuaGiven = false;
    std::string version;
    std::string signingKey;
    bool lint = false;
    std::string lintGlobals;
    std::vector<std::string> positional;
    // Arguments take effect in the order given. --help, --public-key and --component-fields end
    // the program as soon as they are reached, so what follows them is not examined, while a bad
    // option before them still ends in status 2.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--base-lua") {
            if (i + 1 >= argc) return Usage("--base-lua needs a directory");
            // The value is consumed here by the increment, so it is taken as it stands even when
            // it begins with "-".
            options.baseLuaDir = argv[++i];
            baseLuaGiven = true;
        } else if (arg == "--lua-socket") {
            if (i + 1 >= argc) return Usage("--lua-socket needs a directory");
            options.luaSocketDir = argv[++i];
            luaSocketGiven = true;
        } else if (arg == "--version") {
            if (i + 1 >= argc) return Usage("--version needs a version");
            version = argv[++i];
        } else if (arg == "--sign") {
            if (i + 1 >= argc) return Usage("--sign needs a key file");
            signingKey = argv[++i];
        } else if (arg == "--public-key") {
            if (i + 1 >= argc) return Usage("--public-key needs a key file");
            // This runs inside the argument loop, ahead of the try block around packing, so it
            // needs its own handler to turn a PackError into a message and status 1.
            try {
                std::cout << orvex_pack::PublicKeyOf(argv[++i]) << "\n";
            } catch (const std::exception& e) {
                std::cerr << "orvex-pack: " << e.what() << "\n";
                return 1;
            }
            return 0;
        } else if (arg == "--component-fields") {
            std::cout << componentTypes.FieldReference();
            return 0;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--lint") {
            lint = true;
        } else if (arg == "--lint-globals") {
            if (i + 1 >= argc) return Usage("--lint-globals needs a file");
            // Naming a globals file asks for the lint run by itself; --lint need not be given as
            // well.
            lint = true;
            lintGlobals = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is one character long and an empty argument has none, so both pass this
            // test and count as positional arguments.
            return Usage("unknown option " + std::string(arg));
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.size() != 2) return Usage("expected SRC and OUT");
    // An empty string stands for an option that was not given. The version is part of the signed
    // message, so a signature without one is refused before any work is done.
    if (!signingKey.empty() && version.empty()) return Usage("--sign needs --version");
    options.source = positional[0];
    options.output = positional[1];

    // The built-in location is only a default: a tree without the base library still packs.
    // The LuaSocket modules belong to the built-in base library: a base library given with
    // --base-lua is taken as it is, with the modules only when --lua-socket names them too.
    if (baseLuaGiven && !luaSocketGiven) options.luaSocketDir.clear();
    // Only the built-in location is probed, with socket.lua standing for the whole set. A
    // directory named with --lua-socket skips this test and goes to Pack unchanged, so a wrong
    // path there is not quietly replaced by "no modules".
    if (!baseLuaGiven && !luaSocketGiven &&
        (options.luaSocketDir.empty() ||
         !std::filesystem::is_regular_file(options.luaSocketDir / "socket.lua"))) {
        std::cerr << "orvex-pack: warning: no LuaSocket modules (Debian package lua-socket); "
                     "require \"socket\" will fail in this package\n";
        options.luaSocketDir.clear();
    }
    // The same rule as for the modules: a missing default directory is dropped with a warning,
    // while one given with --base-lua is left for Pack to deal with.
    if (!baseLuaGiven && !std::filesystem::is_directory(options.baseLuaDir)) {
        std::cerr << "orvex-pack: warning: no base script library at "
                  << options.baseLuaDir.string() << "; none added\n";
        options.baseLuaDir.clear();
    }
    // Linting comes before Pack is called, so a script problem ends the run while an earlier
    // package in OUT still stands. `lintGlobals` is empty unless --lint-globals named a file.
    if (lint) {
        try {
            if (!LintPasses(options.source / "lua", lintGlobals, argv[0])) return 1;
        } catch (const std::exception& e) {
            std::cerr << "orvex-pack: " << e.what() << "\n";
            return 1;
        }
    }
    const bool terminal = isatty(STDERR_FILENO) == 1;
    // On a terminal the cursor may stand at the end of a progress line; the carriage return lets
    // the warning start at the left edge. In a log file it would only be a stray character, so it
    // is left out there.
    options.warning = [terminal](const std::string& text) {
        std::cerr << (terminal ? "\r" : "") << "orvex-pack: warning: " << text << "\n";
    };
    // Without a terminal no progress callback is set, which keeps a redirected log free of one
    // redrawn line per file.
    if (terminal) {
        options.progress = [](std::size_t n, std::size_t total, const std::string& path) {
            std::cerr << "\r[" << n << "/" << total << "] " << path << std::flush;
        };
    }
    try {
        // WriteVersionText checks the text again, but only after packing. Checking here stops a
        // malformed version such as "1..2" before OUT is replaced.
        if (!version.empty()) orvex_pack::CheckVersionText(version);
        orvex_pack::Pack(options);
        // Both files are added after Pack, because Pack replaces the contents of OUT and the
        // signature covers the files.dat it leaves there. The same `version` goes to both calls,
        // so version.txt and the signed message agree.
        if (!version.empty()) orvex_pack::WriteVersionText(options.output, version);
        if (!signingKey.empty()) orvex_pack::SignUpdateSet(options.output, version, signingKey);
    } catch (const std::exception& e) {
        // Ends the progress line, which has no newline of its own, so that the error starts on a
        // fresh line.
        if (terminal) std::cerr << "\n";
        std::cerr << "orvex-pack: " << e.what() << "\n";
        return 1;
    }
    if (terminal) std::cerr << "\n";
    return 0;
}
