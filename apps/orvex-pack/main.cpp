// orvex-pack: builds a game's packaged assets directory from its source tree.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "apps/orvex-pack/Packer.h"

namespace {

constexpr std::string_view kUsage =
    "usage: orvex-pack [--base-lua DIR] SRC OUT\n"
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
    "\n"
    "options:\n"
    "  --base-lua DIR  take the base script library (DIR/*.lua) from DIR instead of\n"
    "                  " ORVEX_PACK_BASE_LUA_DIR
    "\n"
    "  --help          show this text\n"
    "\n"
    "exit status: 0 done, 1 missing or malformed input or unwritable output, 2 bad usage\n";

int Usage(const std::string& problem) {
    std::cerr << "orvex-pack: " << problem << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    orvex_pack::PackOptions options;
    options.baseLuaDir = ORVEX_PACK_BASE_LUA_DIR;
    bool baseLuaGiven = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--base-lua") {
            if (i + 1 >= argc) return Usage("--base-lua needs a directory");
            options.baseLuaDir = argv[++i];
            baseLuaGiven = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option " + std::string(arg));
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.size() != 2) return Usage("expected SRC and OUT");
    options.source = positional[0];
    options.output = positional[1];

    // The built-in location is only a default: a tree without the base library still packs.
    if (!baseLuaGiven && !std::filesystem::is_directory(options.baseLuaDir)) {
        std::cerr << "orvex-pack: warning: no base script library at "
                  << options.baseLuaDir.string() << "; none added\n";
        options.baseLuaDir.clear();
    }
    const bool terminal = isatty(STDERR_FILENO) == 1;
    if (terminal) {
        options.progress = [](std::size_t n, std::size_t total, const std::string& path) {
            std::cerr << "\r[" << n << "/" << total << "] " << path << std::flush;
        };
    }
    try {
        orvex_pack::Pack(options);
    } catch (const std::exception& e) {
        if (terminal) std::cerr << "\n";
        std::cerr << "orvex-pack: " << e.what() << "\n";
        return 1;
    }
    if (terminal) std::cerr << "\n";
    return 0;
}
