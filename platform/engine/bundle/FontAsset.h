#pragma once
// A font file (.ttf, .otf) from a package. The display reads fonts from files, so the asset
// writes its bytes once to a file named by their SHA-256 and hands out that path; the same font
// from two bundles shares one file. The file lives in "font-cache" under the writable data
// directory, or, when none is set, in a private directory of the user's under the temporary
// directory (created 0700; one that is not private is refused).

#include <string>

#include "platform/engine/bundle/Asset.h"

namespace engine {

class FontAsset : public Asset {
public:
    static constexpr AssetType kType = AssetType::Font;

    FontAsset(std::string name, std::string bytes)
        : Asset(std::move(name), AssetType::Font), m_bytes(std::move(bytes)) {}

    const std::string& Bytes() const { return m_bytes; }
    // The path of the extracted file, written on the first call unless a file with the same
    // content is there already. Throws BundleError naming the asset when the file cannot be
    // written or the directory is not private. Main thread.
    const std::string& FilePath() const;

private:
    std::string m_bytes;
    mutable std::string m_path;
};

}  // namespace engine
