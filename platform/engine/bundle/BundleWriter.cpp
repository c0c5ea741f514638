/*
 * Collects assets in memory and writes them out as one zip archive through libzip. Adding an asset
 * extends the index and the payload list together, and writing pairs them again by position. No
 * file is touched until Write, which leaves the writer unchanged and can therefore be called again
 * for another path.
 */
#include "platform/engine/bundle/BundleWriter.h"

#include <zip.h>

#include "platform/engine/bundle/BundleError.h"

namespace engine {

namespace {

// 2000-01-01 00:00:00 in MS-DOS form; set directly so the local time zone cannot change it.
constexpr zip_uint16_t kDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;

// Adds one entry without copying its bytes: the buffer source just points at them, and libzip
// reads them when the archive is closed. `bytes` must therefore outlive this call and stay
// unmodified until then.
void AddEntry(zip_t* archive, const std::string& name, const std::string& bytes, bool compress,
              const std::string& path) {
    auto fail = [&](const std::string& what) {
        return BundleError(path + ": cannot " + what + " entry '" + name + "' (" +
                           zip_strerror(archive) + ")");
    };
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (!source) throw fail("create");
    zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive takes over the source only when the add succeeds; after a failure it still
        // belongs to this function.
        zip_source_free(source);
        throw fail("add");
    }
    auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, at, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 compress ? 9 : 0) != 0 ||
        zip_file_set_dostime(archive, at, kDosTime, kDosDate, 0) != 0) {
        throw fail("set up");
    }
}

}  // namespace

BundleWriter::BundleWriter(std::string bundleKey) {
    m_index.name = std::move(bundleKey);
}

void BundleWriter::AddAsset(std::string name, AssetType type, std::string bytes, bool compress) {
    if (name.empty()) throw BundleError(m_index.name + ": asset without a name");
    for (const auto& asset : m_index.assets) {
        if (asset.name == name)
            throw BundleError(m_index.name + ": asset '" + name + "' added twice");
    }
    // Built before `name` is moved away on the next line.
    std::string entry = "assets/" + name;
    // The two pushes belong together: Write takes the entry name from position i of one list and
    // the bytes from position i of the other.
    m_index.assets.push_back({std::move(name), type, std::move(entry)});
    m_payloads.push_back({std::move(bytes), compress});
}

void BundleWriter::SetDependencies(std::vector<std::string> dependencyKeys) {
    m_index.dependencies = std::move(dependencyKeys);
}

void BundleWriter::Write(const std::string& path) const {
    const std::string index = m_index.Serialize();
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw BundleError(path + ": cannot create bundle file (" + reason + ")");
    }
    try {
        AddEntry(archive, std::string(kBundleIndexEntry), index, true, path);
        for (std::size_t i = 0; i < m_payloads.size(); ++i) {
            AddEntry(archive, m_index.assets[i].entry, m_payloads[i].bytes, m_payloads[i].compress,
                     path);
        }
    } catch (...) {
        // Closing would try to write the incomplete archive; discarding frees it and drops the
        // pending entries.
        zip_discard(archive);
        throw;
    }
    // The sources point into `index` and m_payloads, which live until here.
    if (zip_close(archive) != 0) {
        // A failed close leaves the archive allocated, so its error text is copied first and the
        // archive is then discarded.
        std::string reason = zip_strerror(archive);
        zip_discard(archive);
        throw BundleError(path + ": cannot write bundle file (" + reason + ")");
    }
}

}  // namespace engine
