/*
 * Extracts a font to a temporary file on the first request for its path and remembers that path
 * for later calls. A file of the expected name and size is reused; otherwise the bytes go to a
 * partial file that is renamed into place.
 */
#include "platform/engine/bundle/FontAsset.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/engine/bundle/BundleError.h"

namespace engine {

const std::string& FontAsset::FilePath() const {
    if (!m_path.empty()) return m_path;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path(ec) / "orvex-fonts";
    fs::create_directories(dir, ec);
    // The digest names the content, so a file already there holds these very bytes.
    const std::size_t digest = std::hash<std::string>{}(m_bytes);
    // "OTTO" at the very start marks an OpenType font with CFF outlines, which gets ".otf"; other
    // data gets ".ttf".
    const fs::path file = dir / (std::to_string(digest) + "-" + std::to_string(m_bytes.size()) +
                                 (m_bytes.rfind("OTTO", 0) == 0 ? ".otf" : ".ttf"));
    if (!fs::exists(file, ec) || fs::file_size(file, ec) != m_bytes.size()) {
        // Written under another name first, so an interrupted write does not leave a cut-off file
        // under the final name. The inner scope closes the stream before the rename.
        const fs::path partial = file.string() + ".part";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
            if (!out) throw BundleError(Name() + ": cannot write the font file " + file.string());
        }
        fs::rename(partial, file, ec);
        if (ec) throw BundleError(Name() + ": cannot write the font file " + file.string());
    }
    m_path = file.string();
    return m_path;
}

}  // namespace engine
