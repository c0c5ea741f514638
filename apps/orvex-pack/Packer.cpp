/*
 * Builds a package from a source tree, or renews one bundle in an existing package. The sources
 * are collected into a map by bundle key, each one read and checked on the way, and their
 * references are resolved to keys and searched for cycles. The map then yields a list of planned
 * outputs, each a relative path and a function that writes it; the output directory is not changed
 * before that list is complete. Each output gets a record of its digest and size once written, and
 * these records become the file manifest.
 */
#include "apps/orvex-pack/Packer.h"

#include "apps/orvex-pack/ScriptCheck.h"
#include "apps/orvex-pack/TemplateCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "apps/orvex-pack/AtlasPacker.h"
#include "platform/engine/WholeFile.h"
#include "platform/engine/bundle/AssetKey.h"
#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/AudioClip.h"
#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/BundleManifest.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/bundle/Material.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "platform/engine/bundle/Texture.h"

namespace orvex_pack {

namespace fs = std::filesystem;
using engine::AssetType;

namespace {

// Filled in stages: the collecting step sets the path, name and type, Load adds the bytes and what
// it finds in them, and ResolveDependencies turns `references` into `dependencies`.
struct SourceAsset {
    fs::path file;
    std::string requestPath;  // "GUI/LaunchPanel"
    std::string name;         // "LaunchPanel"
    AssetType type = AssetType::Text;
    bool compress = true;
    std::string bytes;
    std::vector<std::string> references;                 // request paths, in order of first use
    std::vector<std::string> dependencies;               // bundle keys, resolved from `references`
    std::shared_ptr<const engine::SceneTemplate> scene;  // SceneTemplate: the parsed tree
    std::vector<std::string> sprites;                    // Atlas: its sprite names
};

// One file of OUT, written by `write` into the given absolute path.
struct Output {
    std::string path;
    std::function<void(const fs::path&)> write;
};

std::string ReadFile(const fs::path& file) {
    try {
        return engine::ReadWholeFile(file);
    } catch (const engine::FileReadError& e) {
        throw PackError(e.what());
    }
}

void CopyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw PackError(from.string() + ": cannot copy to " + to.string() + " (" + ec.message() +
                        ")");
}

// Checks lengths and continuation bytes: the top bits of the first byte give the length, and each
// byte after it has to start with the bits 10. For C3 A9, C3 >> 5 is 6, so two bytes are expected,
// and A9 >> 6 is 2, which fits.
bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        // Length 0 stands for a stray continuation byte or a first byte from F8 up; the other test
        // catches a sequence cut off by the end of the text.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        }
        i += length;
    }
    return true;
}

// Paths end up as "|"-separated lines of files.dat and as texts of the JSON manifest, so they
// must be UTF-8 without "|" or line breaks.
void CheckPackagePath(const std::string& relative, const fs::path& file) {
    if (relative.find_first_of("|\r\n") != std::string::npos) {
        throw PackError(file.string() + ": file names may not contain '|' or line breaks");
    }
    if (!IsValidUtf8(relative)) throw PackError(file.string() + ": file name is not UTF-8");
}

// A request path already ending in ".assetbundle" would have the key of another path (keys add
// the extension only when it is missing), so such a source is refused.
void CheckRequestPath(const std::string& requestPath, const fs::path& file) {
    // A source such as "GUI/Panel.assetbundle.json" is refused here, as only its last extension is
    // cut off.
    if (engine::EndsWithBundleExtension(requestPath)) {
        throw PackError(file.string() + ": the request path '" + requestPath +
                        "' ends in \".assetbundle\", which asset keys reserve");
    }
}

// Regular files below `root` in a stable order, as ("/"-separated relative path, file).
std::vector<std::pair<std::string, fs::path>> ListFiles(const fs::path& root) {
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code ec;
    // An error in opening or stepping ends the loop and is reported below it, so a partial list is
    // never returned.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) {
            // A link to a directory counts as a directory and is passed over, since the iterator
            // does not follow such links by default. Sockets, pipes and dangling links end the
            // pack.
            if (!it->is_directory()) throw PackError(it->path().string() + ": not a regular file");
            continue;
        }
        std::string relative = it->path().lexically_relative(root).generic_string();
        CheckPackagePath(relative, it->path());
        files.emplace_back(std::move(relative), it->path());
    }
    if (ec) throw PackError(root.string() + ": cannot list (" + ec.message() + ")");
    // The order of directory entries depends on the file system; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

struct TypeRule {
    std::string_view extension;
    AssetType type;
    bool compress;
};
// Extensions are lower case because CollectAssets lowers a file's own before comparing. PNG and
// Ogg data is compressed already, so those two are stored as they are.
constexpr TypeRule kTypeRules[] = {
    {".prefab", AssetType::SceneTemplate, true},
    {".png", AssetType::Texture, false},
    {".wav", AssetType::AudioClip, true},
    {".ogg", AssetType::AudioClip, false},
    {".txt", AssetType::Text, true},
    {".json", AssetType::Text, true},
    {".bytes", AssetType::Text, true},
    {".mat", AssetType::Material, true},
    {".ttf", AssetType::Font, true},
    {".otf", AssetType::Font, true},
};

// Reads and checks one asset source, noting the paths it references.
void Load(SourceAsset& asset, const engine::ComponentTypeRegistry* componentTypes) {
    // An atlas already has its bytes from PackAtlas, and its `file` is a folder.
    if (asset.type != AssetType::Atlas) asset.bytes = ReadFile(asset.file);
    const std::string source = asset.file.string();
    try {
        switch (asset.type) {
            case AssetType::SceneTemplate: {
                // The parsed tree is kept, because CheckReferences can look at it only when all
                // assets are known.
                auto parsed = std::make_shared<const engine::SceneTemplate>(
                    engine::SceneTemplate::Parse(asset.bytes, source));
                CheckTemplateFields(*parsed, componentTypes, source);
                asset.references = parsed->References();
                asset.scene = std::move(parsed);
            } break;
            case AssetType::Material:
                if (auto m = engine::MaterialDescription::Parse(asset.bytes, source, asset.name);
                    m.texture) {
                    asset.references.push_back(m.texture->path);
                }
                break;
            case AssetType::Texture:
                // Decoded only as a check: a damaged image stops the pack here, and the bytes are
                // packed unchanged.
                engine::Texture::DecodePng(asset.name, asset.bytes, source);
                break;
            case AssetType::AudioClip:
                engine::AudioClip::Decode(asset.name, asset.bytes, source);
                break;
            case AssetType::Atlas: {
                // The names come from the encoded atlas, decoded again, so the encoded form is
                // checked as well.
                const auto atlas = engine::Atlas::Decode(asset.name, asset.bytes, source);
                for (const auto& [name, sprite] : atlas->Sprites()) asset.sprites.push_back(name);
            } break;
            case AssetType::Font: {
                // TrueType, OpenType (CFF) or a collection.
                const std::string_view magic = std::string_view(asset.bytes).substr(0, 4);
                // The length is given because the literal holds zero bytes, at the first of which
                // the view would end. A file under four bytes gives a shorter `magic` and is
                // refused.
                if (magic != std::string_view("\0\1\0\0", 4) && magic != "OTTO" &&
                    magic != "true" && magic != "ttcf")
                    throw PackError(source + ": not a TrueType or OpenType font");
                break;
            }
            case AssetType::Text:
            case AssetType::BundleManifest:
                break;
        }
    } catch (const engine::BundleError& e) {
        throw PackError(e.what());
    }
}

// Good for one run: the maps and lists are filled step by step and never reset.
class Package {
public:
    explicit Package(const PackOptions& options) : m_options(options) {}

    // The order matters. Dependencies can be resolved only when assets and configuration are
    // collected, PlanBundles needs the resolved lists, and PlanCopies compares its files with the
    // bundles planned before. PrepareOutput clears the old package, so it comes after the steps
    // that check the sources.
    std::vector<FileRecord> Run() {
        CheckDirectories();
        CollectAssets();
        CollectConfig();
        ResolveDependencies();
        CheckReferences({});
        PlanBundles();
        PlanCopies();
        PrepareOutput();
        return WriteAll();
    }

    // Writes the bundle that `changed` packs into, and the bundle manifest, over an existing
    // package, and updates their lines of its files.dat.
    RepackedBundle RunOne(const fs::path& changed) {
        CheckDirectories();
        if (!fs::exists(m_options.output / "files.dat"))
            throw PackError(m_options.output.string() + ": not a package (no files.dat)");
        // Everything is collected even for one changed file, because the bundle manifest lists the
        // dependencies of the whole package.
        CollectAssets();
        CollectConfig();
        ResolveDependencies();
        // Both sides are made canonical, so a relative path or one through a link still matches
        // its source.
        const fs::path file = fs::weakly_canonical(changed);
        std::string key;
        for (const auto& [k, asset] : m_assets) {
            const fs::path source = fs::weakly_canonical(asset.file);
            // An atlas is packed from its folder: any of its images repacks it.
            if (source == file || (asset.type == AssetType::Atlas && source == file.parent_path()))
                key = k;
        }
        // Scripts and settings end here too, as m_assets holds only assets and configuration.
        if (key.empty())
            throw PackError(changed.string() + ": not a source of any bundle of " +
                            m_options.source.string());
        CheckReferences(key);
        PlanBundles();
        // The bundle manifest is kept along with the changed bundle, since the change may have
        // altered its dependencies.
        std::erase_if(m_outputs, [&](const Output& o) {
            return o.path != key && o.path != engine::kManifestBundleName;
        });
        // Records are merged by path: files not written now keep their line, and rewritten ones
        // replace theirs.
        std::map<std::string, FileRecord> records;
        for (FileRecord& r : ReadFileManifest(m_options.output / "files.dat"))
            records[r.path] = std::move(r);
        for (FileRecord& r : Write()) records[r.path] = std::move(r);
        std::vector<FileRecord> all;
        all.reserve(records.size());
        for (auto& [path, record] : records) all.push_back(std::move(record));
        WriteManifest(all);
        return {key, m_assets.at(key).requestPath};
    }

private:
    void CheckDirectories() {
        const fs::path& src = m_options.source;
        if (!fs::is_directory(src)) throw PackError(src.string() + ": source directory not found");
        for (const char* module : kLuaSocketModules) {
            if (m_options.luaSocketDir.empty()) break;
            if (!fs::is_regular_file(m_options.luaSocketDir / module))
                throw PackError((m_options.luaSocketDir / module).string() +
                                ": LuaSocket module not found");
        }
        if (!m_options.baseLuaDir.empty() && !fs::is_directory(m_options.baseLuaDir)) {
            throw PackError(m_options.baseLuaDir.string() + ": base script directory not found");
        }
        // weakly_canonical also accepts an output directory that does not exist yet.
        fs::path s = fs::weakly_canonical(src);
        fs::path o = fs::weakly_canonical(m_options.output);
        // Seen from "/src/assets", "/src/assets/out" is "out" and lies inside, while "/src/out" is
        // "../out" and does not. Equal paths give "." and count as inside. An output next to the
        // three source folders, such as "/src/out", is therefore accepted.
        auto inside = [](const fs::path& inner, const fs::path& outer) {
            auto rel = inner.lexically_relative(outer);
            return !rel.empty() && *rel.begin() != "..";
        };
        // Replacing OUT must never delete sources, and sources must never include the output.
        if (inside(s, o) || inside(o, s / "assets") || inside(o, s / "lua") ||
            inside(o, s / "config")) {
            throw PackError(m_options.output.string() + ": output directory overlaps the sources");
        }
    }

    // `emplace` leaves an existing entry alone, so a clash is reported with both files. "Icon.png"
    // and "Icon.txt" in one folder clash, because their request paths are the same without the
    // extension.
    void AddKey(const std::string& key, const fs::path& file) {
        auto [it, added] = m_keyOwners.emplace(key, file);
        if (!added) {
            throw PackError(file.string() + ": packs to the same bundle '" + key + "' as " +
                            it->second.string());
        }
    }

    void CollectAssets() {
        const fs::path root = m_options.source / "assets";
        if (!fs::exists(root)) return;
        struct AtlasSource {
            fs::path folder;
            std::vector<std::pair<std::string, fs::path>> images;
            fs::path borders;
        };
        std::map<std::string, AtlasSource> atlases;  // by the folder's relative path
        for (auto& [relative, file] : ListFiles(root)) {
            std::string extension = engine::AsciiLower(file.extension().string());
            // Files of a "<Name>.atlas" folder become sprites of one atlas asset "<Name>".
            if (const std::size_t at = relative.find(".atlas/"); at != std::string::npos) {
                // For "UI/Common.atlas/ok.png" `at` is 9: the first 9 + 6 characters are the
                // folder "UI/Common.atlas", and from 9 + 7 on comes "ok.png".
                AtlasSource& atlas = atlases[relative.substr(0, at + 6)];
                atlas.folder = root / relative.substr(0, at + 6);
                const std::string inside = relative.substr(at + 7);
                if (inside == "borders.txt") {
                    atlas.borders = file;
                } else if (extension == ".png" && inside.find('/') == std::string::npos) {
                    atlas.images.emplace_back(file.stem().string(), file);
                } else {
                    // Images in a sub-folder of the atlas are refused here as well.
                    throw PackError(file.string() +
                                    ": an atlas folder holds PNG images and borders.txt only");
                }
                continue;
            }
            const TypeRule* rule = nullptr;
            for (const auto& r : kTypeRules) {
                if (r.extension == extension) rule = &r;
            }
            if (!rule) {
                throw PackError(file.string() + ": unknown asset type '" + extension +
                                "' (expected .prefab, .png, .wav, .ogg, .txt, .json, .bytes, .mat, "
                                ".ttf or .otf, "
                                "or PNG images in a <Name>.atlas folder)");
            }
            SourceAsset asset;
            asset.file = file;
            // Lowering changed only the case of the extension, not its length, so "Panel.PNG" is
            // cut to "Panel" too.
            asset.requestPath = relative.substr(0, relative.size() - extension.size());
            asset.name = engine::AssetNameOf(asset.requestPath);
            if (asset.name.empty()) throw PackError(file.string() + ": asset without a name");
            asset.type = rule->type;
            asset.compress = rule->compress;
            CheckRequestPath(asset.requestPath, file);
            std::string key = engine::AssetKeyOf(asset.requestPath);
            AddKey(key, file);
            Load(asset, m_options.componentTypes);
            m_assets.emplace(std::move(key), std::move(asset));
        }
        // An atlas can be packed only after the listing is finished, when all of its images and
        // its borders file are known.
        for (auto& [relative, atlas] : atlases) {
            SourceAsset asset;
            asset.file = atlas.folder;
            asset.requestPath = relative.substr(0, relative.size() - 6);
            asset.name = engine::AssetNameOf(asset.requestPath);
            if (asset.name.empty())
                throw PackError(atlas.folder.string() + ": atlas without a name");
            asset.type = AssetType::Atlas;
            asset.compress = false;  // a PNG page and a few lines of text
            asset.bytes = PackAtlas(atlas.folder, std::move(atlas.images), atlas.borders);
            CheckRequestPath(asset.requestPath, atlas.folder);
            std::string key = engine::AssetKeyOf(asset.requestPath);
            // Atlases share the key space of single files, so "Common.atlas" next to "Common.png"
            // is a clash.
            AddKey(key, atlas.folder);
            Load(asset, m_options.componentTypes);
            m_assets.emplace(std::move(key), std::move(asset));
        }
    }

    void CollectConfig() {
        const fs::path root = m_options.source / "config" / "json";
        if (!fs::exists(root)) return;
        // Sub-folders are refused, as they are not regular files. The iterator's order does not
        // matter for the bundles, because m_assets sorts by key.
        for (const auto& entry : fs::directory_iterator(root)) {
            const fs::path& file = entry.path();
            std::string extension = engine::AsciiLower(file.extension().string());
            if (!entry.is_regular_file() || (extension != ".json" && extension != ".txt")) {
                throw PackError(file.string() +
                                ": configuration files are <Name>.json or <Name>.txt");
            }
            SourceAsset asset;
            asset.file = file;
            asset.name = file.stem().string();
            // "Item.json" becomes "config/json/Item"; an "Item.txt" beside it gets the same path
            // and is refused by AddKey.
            asset.requestPath = "config/json/" + asset.name;
            CheckPackagePath(asset.requestPath, file);
            CheckRequestPath(asset.requestPath, file);
            std::string key = engine::AssetKeyOf(asset.requestPath);
            AddKey(key, file);
            Load(asset, m_options.componentTypes);
            m_assets.emplace(std::move(key), std::move(asset));
        }
    }

    // What a template refers to that the package lacks: warnings, or under `strict` errors.
    // `only` limits the check to one bundle's template ("": all).
    void CheckReferences(const std::string& only) {
        // The index covers the whole package even when `only` is set, as one template may use any
        // atlas or font.
        PackageIndex index;
        for (const auto& [key, asset] : m_assets) {
            if (asset.type == AssetType::Atlas)
                index.atlasSprites[key].insert(asset.sprites.begin(), asset.sprites.end());
            if (asset.type == AssetType::Font) index.fonts.insert(key);
        }
        std::vector<std::string> warnings;
        for (const auto& [key, asset] : m_assets) {
            // Only templates have `scene` set, so with a key of another asset type in `only`
            // nothing is checked.
            if (!asset.scene || (!only.empty() && key != only)) continue;
            for (std::string& w : TemplateWarnings(*asset.scene, m_options.componentTypes, index,
                                                   asset.file.string()))
                warnings.push_back(std::move(w));
        }
        if (warnings.empty()) return;
        if (m_options.strict) {
            // Under `strict` all warnings go into one error, a line each, so that one run shows
            // them together.
            std::string all;
            for (const std::string& w : warnings) all += (all.empty() ? "" : "\n") + w;
            throw PackError(all);
        }
        for (const std::string& w : warnings) {
            if (m_options.warning) m_options.warning(w);
        }
    }

    void ResolveDependencies() {
        for (auto& [key, asset] : m_assets) {
            for (const auto& reference : asset.references) {
                std::string target = engine::AssetKeyOf(reference);
                if (!m_assets.count(target)) {
                    throw PackError(asset.file.string() + ": references '" + reference +
                                    "', which is not an asset under assets/");
                }
                if (target == key) {
                    throw PackError(asset.file.string() + ": references itself ('" + reference +
                                    "')");
                }
                // Two references may lead to one key; it is listed once, at the place of its first
                // use.
                if (std::find(asset.dependencies.begin(), asset.dependencies.end(), target) ==
                    asset.dependencies.end()) {
                    asset.dependencies.push_back(target);
                }
            }
        }
        // A loader waits for every dependency before a bundle, so a cycle would never load.
        std::map<std::string, int> state;  // 1 visiting, 2 done
        std::vector<std::string> trail;
        // A depth-first walk. State 1 marks the keys on the current trail, so meeting one again
        // closes a cycle: if A needs B and B needs A, the walk goes A, B, A and reports "A -> B ->
        // A". State 2 keeps shared dependencies from being walked twice.
        std::function<void(const std::string&)> visit = [&](const std::string& key) {
            int& s = state[key];
            if (s == 2) return;
            if (s == 1) {
                std::string cycle;
                // The trail may begin with keys that only lead to the cycle, so the message starts
                // at the repeated one.
                auto from = std::find(trail.begin(), trail.end(), key);
                for (auto it = from; it != trail.end(); ++it)
                    cycle += m_assets.at(*it).requestPath + " -> ";
                throw PackError(m_assets.at(key).file.string() + ": dependency cycle " + cycle +
                                m_assets.at(key).requestPath);
            }
            s = 1;
            trail.push_back(key);
            for (const auto& dep : m_assets.at(key).dependencies) visit(dep);
            trail.pop_back();
            state[key] = 2;
        };
        for (const auto& [key, asset] : m_assets) visit(key);
    }

    void PlanBundles() {
        engine::BundleManifest::Graph graph;
        for (const auto& [key, asset] : m_assets) {
            graph[key] = asset.dependencies;
            // The writer keeps a pointer into m_assets. A std::map leaves its elements in place,
            // and nothing is added after this step, so the pointer holds until Write.
            const SourceAsset* a = &asset;
            m_outputs.push_back({key, [a, name = key](const fs::path& out) {
                                     engine::BundleWriter writer(name);
                                     writer.AddAsset(a->name, a->type, a->bytes, a->compress);
                                     writer.SetDependencies(a->dependencies);
                                     writer.Write(out.string());
                                 }});
        }
        std::string manifest = engine::BundleManifest::SerializeGraph(graph);
        m_outputs.push_back(
            {std::string(engine::kManifestBundleName), [manifest](const fs::path& out) {
                 engine::BundleWriter writer{std::string(engine::kManifestBundleName)};
                 writer.AddAsset(std::string(engine::kManifestAssetName), AssetType::BundleManifest,
                                 manifest, true);
                 writer.Write(out.string());
             }});
    }

    void PlanCopy(const std::string& relative, const fs::path& from) {
        // Bundles planned earlier are compared too. A base script with the name of one of the
        // project's own scripts stops the pack instead of replacing it.
        for (const auto& output : m_outputs) {
            if (output.path == relative) {
                throw PackError(from.string() + ": collides with another file packed as " +
                                relative);
            }
        }
        m_outputs.push_back({relative, [from](const fs::path& out) { CopyFile(from, out); }});
    }

    void PlanCopies() {
        const fs::path lua = m_options.source / "lua";
        if (fs::exists(lua)) {
            for (const auto& [relative, file] : ListFiles(lua)) PlanCopy("lua/" + relative, file);
        }
        if (!m_options.baseLuaDir.empty()) {
            std::vector<fs::path> base;
            // Only .lua files directly in the base directory are taken; anything else there is
            // passed over.
            for (const auto& entry : fs::directory_iterator(m_options.baseLuaDir)) {
                if (entry.is_regular_file() && entry.path().extension() == ".lua") {
                    base.push_back(entry.path());
                }
            }
            std::sort(base.begin(), base.end());
            for (const auto& file : base) PlanCopy("lua/" + file.filename().string(), file);
        }
        if (!m_options.luaSocketDir.empty()) {
            for (const char* module : kLuaSocketModules)
                PlanCopy(std::string("lua/") + module, m_options.luaSocketDir / module);
        }
        const fs::path settings = m_options.source / "orvex.settings";
        if (fs::exists(settings)) PlanCopy("orvex.settings", settings);
        std::sort(m_outputs.begin(), m_outputs.end(),
                  [](const Output& a, const Output& b) { return a.path < b.path; });
        for (const auto& output : m_outputs) {
            // WriteManifest would overwrite an output of this name.
            if (output.path == "files.dat")
                throw PackError("files.dat: reserved for the file manifest");
        }
    }

    void PrepareOutput() {
        const fs::path& out = m_options.output;
        std::error_code ec;
        if (fs::exists(out)) {
            if (!fs::is_directory(out))
                throw PackError(out.string() + ": exists and is not a directory");
            // files.dat marks an earlier package. Without this test a mistyped path could cost the
            // user unrelated files.
            if (!fs::is_empty(out) && !fs::exists(out / "files.dat")) {
                throw PackError(out.string() +
                                ": not empty and not an earlier package (no files.dat); refusing "
                                "to replace it");
            }
            for (const auto& entry : fs::directory_iterator(out)) fs::remove_all(entry.path(), ec);
            if (ec) throw PackError(out.string() + ": cannot clear (" + ec.message() + ")");
        }
        // An existing directory is no error here.
        fs::create_directories(out, ec);
        if (ec) throw PackError(out.string() + ": cannot create (" + ec.message() + ")");
    }

    // files.dat comes last, so a run that fails half-way leaves no manifest behind.
    std::vector<FileRecord> WriteAll() {
        std::vector<FileRecord> records = Write();
        WriteManifest(records);
        return records;
    }

    // The records may come in any order, since FormatFileManifest sorts them by path.
    void WriteManifest(const std::vector<FileRecord>& records) {
        std::ofstream manifest(m_options.output / "files.dat", std::ios::binary | std::ios::trunc);
        manifest << FormatFileManifest(records);
        // A failed open is noticed here too: the stream stays in its failed state, and flush
        // brings out errors still waiting in the buffer.
        if (!manifest.flush())
            throw PackError((m_options.output / "files.dat").string() + ": cannot write");
    }

    std::vector<FileRecord> Write() {
        std::vector<FileRecord> records;
        const std::size_t total = m_outputs.size();
        for (std::size_t i = 0; i < total; ++i) {
            const Output& output = m_outputs[i];
            // The count starts at 1, so the last call reports `total` of `total`; an unset
            // callback is skipped.
            if (m_options.progress) m_options.progress(i + 1, total, output.path);
            fs::path target = m_options.output / fs::path(output.path);
            std::error_code ec;
            fs::create_directories(target.parent_path(), ec);
            if (ec)
                throw PackError(target.string() + ": cannot create directory (" + ec.message() +
                                ")");
            try {
                output.write(target);
            } catch (const engine::BundleError& e) {
                throw PackError(e.what());
            }
            // Digest and size are read back from the finished file, so the record describes what
            // is on disk.
            records.push_back({output.path, Md5OfFile(target), fs::file_size(target)});
        }
        return records;
    }

    // A reference, so the options have to outlive this object; Pack and RepackBundle use it only
    // within one call.
    const PackOptions& m_options;
    std::map<std::string, SourceAsset> m_assets;  // by bundle key
    std::map<std::string, fs::path> m_keyOwners;
    std::vector<Output> m_outputs;
};

}  // namespace

// Unlike Pack, this does not run CheckScriptSyntax; it writes bundles and the manifests, no
// scripts.
RepackedBundle RepackBundle(const PackOptions& options, const fs::path& changed) {
    try {
        return Package(options).RunOne(changed);
    } catch (const fs::filesystem_error& e) {
        // File system calls made without an error code throw filesystem_error; it becomes a
        // PackError, the same type the other checks use.
        throw PackError(e.path1().string() + ": " + e.code().message());
    }
}

std::vector<FileRecord> Pack(const PackOptions& options) {
    try {
        // Nothing is written for a tree whose scripts do not compile.
        CheckScriptSyntax(options.source / "lua");
        return Package(options).Run();
    } catch (const fs::filesystem_error& e) {
        throw PackError(e.path1().string() + ": " + e.code().message());
    }
}

}  // namespace orvex_pack
