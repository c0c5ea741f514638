#pragma once
// A text asset: the bytes of a .txt, .json or .bytes source file, unchanged.

#include <string>

#include "platform/engine/bundle/Asset.h"

namespace engine {

class TextAsset : public Asset {
public:
    static constexpr AssetType kType = AssetType::Text;

    TextAsset(std::string name, std::string bytes)
        : Asset(std::move(name), AssetType::Text), m_bytes(std::move(bytes)) {}

    // The raw bytes; for text files these are the UTF-8 text.
    const std::string& Bytes() const { return m_bytes; }
    const std::string& Text() const { return m_bytes; }

private:
    std::string m_bytes;
};

}  // namespace engine
