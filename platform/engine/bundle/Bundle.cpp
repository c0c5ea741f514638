/*
 * Opens a zip archive held in memory, checks its index against its entries and decodes assets on
 * request. Open reads the file and hands the bytes to the constructor, which parses the index;
 * LoadAsset later fetches an entry through ReadEntry, decodes it by its type and caches the
 * result. The archive reads straight from m_bytes, so that buffer must stay untouched for as long
 * as m_zip is open. Unload closes the archive but leaves the index in place.
 */
#include "platform/engine/bundle/Bundle.h"

#include <zip.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/WholeFile.h"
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

// Translates file errors into bundle errors. A missing file gets its own type, BundleMissingError,
// so callers can tell it from a file that exists but cannot be used; an oversized one names the
// setting that limits it.
std::string ReadBundleFile(const std::string& path, std::uint64_t maxBytes) {
    try {
        return ReadWholeFile(path, maxBytes);
    } catch (const FileReadError& e) {
        switch (e.kind()) {
            case FileReadError::Kind::Missing:
                throw BundleMissingError(path + ": no such bundle file");
            case FileReadError::Kind::TooLarge:
                throw BundleError(path + ": bundle file of " + e.reason() + " (" +
                                  std::string(BundleLimits::kMaxFileBytesKey) + ")");
            case FileReadError::Kind::Unreadable:
                break;
        }
        throw BundleError(path + ": cannot read bundle file: " + e.reason());
    }
}

// Lets a unique_ptr close the entry on every way out of ReadEntry, the throwing ones included.
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// libzip leaves its error unset when a read simply comes up short (a truncated or lying entry),
// and would then say "No error".
std::string ZipReason(zip_error_t* error, const char* fallback) {
    if (!error || zip_error_code_zip(error) == ZIP_ER_OK) return fallback;
    return zip_error_strerror(error);
}

}  // namespace

std::unique_ptr<Bundle> Bundle::Open(const std::string& path) {
    return FromBytes(ReadBundleFile(path, BundleLimits::Current().maxFileBytes), path);
}

std::unique_ptr<BundleOpenRequest> Bundle::OpenAsync(std::string path) {
    return std::make_unique<BundleOpenRequest>(std::move(path));
}

std::unique_ptr<Bundle> Bundle::FromBytes(std::string bytes, std::string path) {
    return std::unique_ptr<Bundle>(new Bundle(std::move(bytes), std::move(path)));
}

// Either leaves a bundle whose index is parsed and whose listed assets all have an entry, or
// throws. ReadEntry is already used in here, so m_path, m_bytes, m_limits and m_zip must be set
// before the index is read.
Bundle::Bundle(std::string bytes, std::string path)
    : m_path(std::move(path)), m_bytes(std::move(bytes)), m_limits(BundleLimits::Current()) {
    if (m_bytes.empty()) throw BundleError(m_path + ": not a bundle file (the file is empty)");
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: the bytes stay owned by m_bytes and are not
    // copied.
    zip_source_t* source = zip_source_buffer_create(m_bytes.data(), m_bytes.size(), 0, &error);
    if (source) {
        m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        // A successful open takes over the source; after a failed one it is still ours to free.
        if (!m_zip) zip_source_free(source);
    }
    if (!m_zip) {
        // Copied into a string first, because the text may belong to the error that the next line
        // releases.
        std::string reason = ZipReason(&error, "unreadable archive");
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
        // Only the presence of each entry is checked here; its data is read and verified when the
        // asset is first loaded.
        for (const auto& asset : m_index.assets) {
            if (zip_name_locate(m_zip, asset.entry.c_str(), 0) < 0) {
                throw BundleError(m_path + ": asset '" + asset.name + "' has no entry '" +
                                  asset.entry + "'");
            }
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the archive has
        // to be closed here.
        zip_discard(m_zip);
        m_zip = nullptr;
        throw;
    }
}

Bundle::~Bundle() {
    if (m_zip) zip_discard(m_zip);
}

// Returns the entry's full data or throws BundleError. The size the archive declares is not
// believed until it has passed the limit and been compared with the compressed size; after
// reading, the data must end exactly at that size.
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
    // The index has a fixed limit of its own; other entries use the limits copied when the bundle
    // was opened.
    std::uint64_t limit = name == kBundleIndexEntry ? kMaxBundleIndexBytes : m_limits.maxEntryBytes;
    if (st.size > limit) {
        throw fail("declares " + std::to_string(st.size) + " bytes, more than the limit of " +
                   std::to_string(limit));
    }
    // The declared size is checked against the data actually present before it is allocated.
    if (!(st.valid & ZIP_STAT_COMP_SIZE) || !(st.valid & ZIP_STAT_COMP_METHOD))
        throw fail("has no readable compressed size");
    const std::uint64_t held = st.comp_size;
    // A stored entry can yield no more than it holds: 100 bytes held and 101 declared is refused.
    // For other methods the bound is the held size times kMaxDeflateRatio, plus 64. Should a huge
    // held size wrap that product, the test of held against m_bytes.size() still refuses the
    // entry.
    const std::uint64_t reachable =
        st.comp_method == ZIP_CM_STORE ? held : held * kMaxDeflateRatio + 64;
    if (held > m_bytes.size() || st.size > reachable) {
        throw fail("declares " + std::to_string(st.size) + " bytes but holds only " +
                   std::to_string(held));
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(
        zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        throw fail("cannot be opened (" +
                   ZipReason(zip_get_error(m_zip), "the archive refuses the entry") + ")");
    std::string data(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t got = data.empty() ? 0 : zip_fread(file.get(), data.data(), data.size());
    // A last read past the end makes libzip verify the entry's checksum.
    char extra = 0;
    // Tried only after a full read; a short or failed one leaves this at 0 and is reported through
    // got. An empty entry gets this extra read too.
    zip_int64_t more =
        got == static_cast<zip_int64_t>(data.size()) ? zip_fread(file.get(), &extra, 1) : 0;
    if (got < 0 || more < 0) {
        throw fail("is damaged (" +
                   ZipReason(zip_file_get_error(file.get()), "its data cannot be read") + ")");
    }
    if (got != static_cast<zip_int64_t>(data.size())) {
        throw fail("is damaged (its data ends after " + std::to_string(got) + " of " +
                   std::to_string(data.size()) + " declared bytes)");
    }
    // One more byte came out, so the entry holds more than it declares.
    if (more != 0) {
        throw fail("is damaged (its data runs past the " + std::to_string(data.size()) +
                   " declared bytes)");
    }
    return data;
}

std::vector<std::string> Bundle::AssetNames() const {
    std::vector<std::string> names;
    for (const auto& asset : m_index.assets) names.push_back(asset.name);
    return names;
}

// An exact match wins over one that differs in case. If the index lists "Logo" and then "logo",
// asking for "logo" gives the second, while "LOGO" gives the first listed. The result points into
// m_index.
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

// The type is compared before anything is read, so a mismatch costs no decoding. An unknown name
// and a wrong type both give null; a damaged entry throws.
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
    // Keyed by the name in the index, not the one asked for, so requests that differ only in case
    // share one object.
    if (auto it = m_loaded.find(entry->name); it != m_loaded.end()) return it->second;

    std::string data = ReadEntry(entry->entry);
    std::string source = m_path + ":" + entry->name;
    std::shared_ptr<Asset> asset;
    switch (entry->type) {
        case AssetType::Text:
            // The raw bytes are the asset here, so they are moved rather than copied; fonts do the
            // same.
            asset = std::make_shared<TextAsset>(entry->name, std::move(data));
            break;
        case AssetType::SceneTemplate:
            asset = std::make_shared<SceneTemplateAsset>(entry->name,
                                                         SceneTemplate::Parse(data, source));
            break;
        case AssetType::Texture:
            asset = Texture::DecodePng(entry->name, data, source, m_limits.maxTextureSide);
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
    // Reached only when decoding succeeded: a load that throws caches nothing, and the next
    // request reads the entry again.
    m_loaded.emplace(entry->name, asset);
    return asset;
}

std::size_t Bundle::DropUnreferencedAssets() {
    // A count of 1 means the cache holds the only share. Such an asset is decoded anew if it is
    // asked for later.
    return std::erase_if(m_loaded, [](const auto& item) { return item.second.use_count() == 1; });
}

void Bundle::Unload(bool unloadAllLoadedObjects) {
    if (IsUnloaded()) return;
    // Marking must come before the map is cleared, since the map is how the bundle reaches its
    // assets. Without the flag, assets still held elsewhere stay alive and usable; the bundle
    // merely gives up its share.
    if (unloadAllLoadedObjects) {
        for (auto& [name, asset] : m_loaded) asset->MarkUnloaded();
    }
    m_loaded.clear();
    // The archive is closed before m_bytes is released, because it reads from that buffer.
    // Resetting m_zip keeps the destructor from discarding it a second time.
    zip_discard(m_zip);
    m_zip = nullptr;
    m_bytes.clear();
    // clear() alone may keep the capacity; this asks for the memory to be given back while the
    // bundle object lives on.
    m_bytes.shrink_to_fit();
}

}  // namespace engine
