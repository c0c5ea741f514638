#pragma once
// A font file (.ttf, .otf) from a package. The display reads fonts from files, so the asset
// writes its bytes once to a file named by their digest in the temporary directory and hands out
// that path; the same font from two bundles shares one file.

#include <string>

#include "platform/engine/bundle/Asset.h"

namespace engine {

class FontAsset : public Asset {
public:
    static constexpr AssetType kType = AssetType::Font;

    FontAsset(std::string name, std::string bytes)
        : Asset(std::move(name), AssetType::Font), m_bytes(std::move(bytes)) {}

    const std::string& Bytes() const { return m_bytes; }
    // The path of the extracted file, written on the first call. Throws BundleError naming the
    // asset when the file cannot be written. Main thread.
    const std::string& FilePath() const;

private:
    std::string m_bytes;
    mutable std::string m_path;
};

}  // namespace engine
