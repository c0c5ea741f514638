#include "platform/engine/bundle/Bundle.h"

#include <zip.h>

#include <fstream>

#include "platform/engine/bundle/AssetKey.h"
#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/AudioClip.h"
#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/BundleManifest.h"
#include "platform/engine/bundle/BundleOpenRequest.h"
#include "platform/engine/bundle/FontAsset.h"
#include "platform/engine/bundle/Material.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "platform/engine/bundle/TextAsset.h"
#include "platform/engine/bundle/Texture.h"

namespace engine {

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw BundleError(path + ": cannot open bundle file");
    std::streamoff size = in.tellg();
    if (size < 0) throw BundleError(path + ": cannot read bundle file");
    if (static_cast<std::uint64_t>(size) > Bundle::kMaxFileBytes) {
        throw BundleError(path + ": bundle file of " + std::to_string(size) +
                          " bytes is larger than the limit");
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) throw BundleError(path + ": cannot read bundle file");
    return bytes;
}

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

std::unique_ptr<Bundle> Bundle::Open(const std::string& path) {
    return FromBytes(ReadWholeFile(path), path);
}

std::unique_ptr<BundleOpenRequest> Bundle::OpenAsync(std::string path) {
    return std::make_unique<BundleOpenRequest>(std::move(path));
}

std::unique_ptr<Bundle> Bundle::FromBytes(std::string bytes, std::string path) {
    return std::unique_ptr<Bundle>(new Bundle(std::move(bytes), std::move(path)));
}

Bundle::Bundle(std::string bytes, std::string path)
    : m_path(std::move(path)), m_bytes(std::move(bytes)) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(m_bytes.data(), m_bytes.size(), 0, &error);
    if (source) {
        m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!m_zip) zip_source_free(source);
    }
    if (!m_zip) {
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw BundleError(m_path + ": not a bundle file or damaged (" + reason + ")");
    }
    zip_error_fini(&error);
    try {
        zip_int64_t entries = zip_get_num_entries(m_zip, 0);
        if (entries < 1 || entries > kMaxEntries) {
            throw BundleError(m_path + ": bundle has " + std::to_string(entries) +
                              " entries, outside 1.." + std::to_string(kMaxEntries));
        }
        m_index = BundleIndex::Parse(ReadEntry(kBundleIndexEntry), m_path);
        for (const auto& asset : m_index.assets) {
            if (zip_name_locate(m_zip, asset.entry.c_str(), 0) < 0) {
                throw BundleError(m_path + ": asset '" + asset.name + "' has no entry '" +
                                  asset.entry + "'");
            }
        }
    } catch (...) {
        zip_discard(m_zip);
        m_zip = nullptr;
        throw;
    }
}

Bundle::~Bundle() {
    if (m_zip) zip_discard(m_zip);
}

std::string Bundle::ReadEntry(std::string_view entryName) const {
    std::string name(entryName);
    auto fail = [&](const std::string& reason) {
        return BundleError(m_path + ": entry '" + name + "' " + reason);
    };
    zip_int64_t index = zip_name_locate(m_zip, name.c_str(), 0);
    if (index < 0) throw fail("is missing");
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE)) {
        throw fail("has no readable size");
    }
    std::uint64_t limit = name == kBundleIndexEntry ? kMaxBundleIndexBytes : kMaxEntryBytes;
    if (st.size > limit) {
        throw fail("declares " + std::to_string(st.size) + " bytes, more than the limit");
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(
        zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0));
    if (!file) throw fail(std::string("cannot be opened (") + zip_strerror(m_zip) + ")");
    std::string data(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t got = data.empty() ? 0 : zip_fread(file.get(), data.data(), data.size());
    // A last read past the end makes libzip verify the entry's checksum.
    char extra = 0;
    zip_int64_t more =
        got == static_cast<zip_int64_t>(data.size()) ? zip_fread(file.get(), &extra, 1) : 0;
    if (got != static_cast<zip_int64_t>(data.size()) || more != 0) {
        const char* reason = zip_file_strerror(file.get());
        throw fail(std::string("is damaged (") + reason + ")");
    }
    return data;
}

std::vector<std::string> Bundle::AssetNames() const {
    std::vector<std::string> names;
    for (const auto& asset : m_index.assets) names.push_back(asset.name);
    return names;
}

const BundleIndex::Entry* Bundle::FindEntry(std::string_view name) const {
    for (const auto& asset : m_index.assets) {
        if (asset.name == name) return &asset;
    }
    for (const auto& asset : m_index.assets) {
        if (AsciiEqualsIgnoreCase(asset.name, name)) return &asset;
    }
    return nullptr;
}

std::optional<AssetType> Bundle::TypeOf(std::string_view name) const {
    const auto* entry = FindEntry(name);
    return entry ? std::optional<AssetType>(entry->type) : std::nullopt;
}

std::shared_ptr<Asset> Bundle::LoadAsset(std::string_view name, AssetType type) {
    if (IsUnloaded()) throw BundleError(m_path + ": bundle is unloaded");
    const auto* entry = FindEntry(name);
    if (!entry || entry->type != type) return nullptr;
    return LoadAsset(name);
}

std::shared_ptr<Asset> Bundle::LoadAsset(std::string_view name) {
    if (IsUnloaded()) throw BundleError(m_path + ": bundle is unloaded");
    const auto* entry = FindEntry(name);
    if (!entry) return nullptr;
    if (auto it = m_loaded.find(entry->name); it != m_loaded.end()) return it->second;

    std::string data = ReadEntry(entry->entry);
    std::string source = m_path + ":" + entry->name;
    std::shared_ptr<Asset> asset;
    switch (entry->type) {
        case AssetType::Text:
            asset = std::make_shared<TextAsset>(entry->name, std::move(data));
            break;
        case AssetType::SceneTemplate:
            asset = std::make_shared<SceneTemplateAsset>(entry->name,
                                                         SceneTemplate::Parse(data, source));
            break;
        case AssetType::Texture:
            asset = Texture::DecodePng(entry->name, data, source);
            break;
        case AssetType::AudioClip:
            asset = AudioClip::Decode(entry->name, data, source);
            break;
        case AssetType::Material:
            asset = std::make_shared<Material>(
                entry->name, MaterialDescription::Parse(data, source, entry->name));
            break;
        case AssetType::Atlas:
            asset = Atlas::Decode(entry->name, data, source);
            break;
        case AssetType::Font:
            asset = std::make_shared<FontAsset>(entry->name, std::move(data));
            break;
        case AssetType::BundleManifest:
            asset = std::make_shared<BundleManifest>(entry->name,
                                                     BundleManifest::ParseGraph(data, source));
            break;
    }
    m_loaded.emplace(entry->name, asset);
    return asset;
}

std::size_t Bundle::DropUnreferencedAssets() {
    return std::erase_if(m_loaded, [](const auto& item) { return item.second.use_count() == 1; });
}

void Bundle::Unload(bool unloadAllLoadedObjects) {
    if (IsUnloaded()) return;
    if (unloadAllLoadedObjects) {
        for (auto& [name, asset] : m_loaded) asset->MarkUnloaded();
    }
    m_loaded.clear();
    zip_discard(m_zip);
    m_zip = nullptr;
    m_bytes.clear();
    m_bytes.shrink_to_fit();
}

}  // namespace engine
