#pragma once
// Turns a game's source tree into a packaged assets directory (docs/orvex-pack.md):
//   SRC/lua/**                 -> OUT/lua/** (plus the binding layer's base script library)
//   SRC/assets/<path>.<ext>    -> OUT/<lower-cased path>.assetbundle, one asset each
//   SRC/config/json/<Name>.json|.txt -> OUT/config/json/<lower-cased name>.assetbundle
//   SRC/orvex.settings         -> OUT/orvex.settings
//   OUT/StreamingAssets        the bundle manifest
//   OUT/files.dat              every other file with its MD5 and size
// The same input always gives byte-identical output.

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/orvex-pack/FileManifest.h"

namespace engine {
class ComponentTypeRegistry;
}

namespace orvex_pack {

// Missing or malformed input, or an output that cannot be written; the message names the file.
class PackError : public std::runtime_error {
public:
    explicit PackError(const std::string& message) : std::runtime_error(message) {}
};

struct PackOptions {
    std::filesystem::path source;
    std::filesystem::path output;
    // Directory whose *.lua files join OUT/lua/. Empty: none are added.
    std::filesystem::path baseLuaDir;
    // Directory of the LuaSocket Lua modules (Debian's lua-socket puts them in
    // /usr/share/lua/5.1): kLuaSocketModules join OUT/lua/ from there, so that `require
    // "socket"` finds them next to the compiled-in socket.core and mime.core. Empty: none.
    std::filesystem::path luaSocketDir;
    // The component types whose field rules scene templates are checked against (values out
    // of range, wrong kinds, unknown fields); not owned. Null: only their texts are checked.
    const engine::ComponentTypeRegistry* componentTypes = nullptr;
    // A template's reference that the package cannot satisfy (a sprite its atlas lacks, a font
    // that is not packed, a child path that names no object) is a warning passed here, or
    // with `strict` a PackError that lists them all (one per line) and packs nothing.
    bool strict = false;
    std::function<void(const std::string&)> warning;
    // Called before each output file is written: (1-based number, total, relative path).
    std::function<void(std::size_t, std::size_t, const std::string&)> progress;
};

// Builds the package. OUT must be absent, empty, or an earlier package (it holds files.dat),
// whose contents are then replaced; OUT and SRC must not contain each other. Returns the
// records written to files.dat. Throws PackError.
std::vector<FileRecord> Pack(const PackOptions& options);

// Packs again, into the earlier package OUT, the one bundle that the source file `changed`
// belongs to (a file under SRC/assets or SRC/config/json; an image of a "<Name>.atlas" folder
// belongs to that atlas), and the bundle manifest, whose dependencies may have changed; their
// lines of OUT/files.dat are updated, the rest of OUT is left alone. Returns the bundle's key
// and request path. Throws PackError: no package at OUT, a file that is no bundle's source, or a
// source tree that does not pack (the same checks as Pack).
struct RepackedBundle {
    std::string key;          // "gui/loginpanel.assetbundle"
    std::string requestPath;  // "GUI/LoginPanel"
};
RepackedBundle RepackBundle(const PackOptions& options, const std::filesystem::path& changed);

// The LuaSocket modules a package carries, as paths under PackOptions::luaSocketDir: socket,
// ltn12, mime, socket.url, socket.http and socket.headers (which socket.http requires).
inline constexpr const char* kLuaSocketModules[] = {"socket.lua",      "ltn12.lua",
                                                    "mime.lua",        "socket/url.lua",
                                                    "socket/http.lua", "socket/headers.lua"};

}  // namespace orvex_pack
