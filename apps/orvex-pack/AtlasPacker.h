#pragma once
// Packs a folder of PNG images ("assets/UI/Common.atlas/*.png") into one atlas asset: a texture
// page holding every image and the rectangle of each, named after its file without ".png". An
// optional "borders.txt" in the folder gives nine-slice borders, one sprite per line:
// "<name> <left> <right> <top> <bottom>". The same images always give the same bytes.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace orvex_pack {

// `images` are (sprite name, file) pairs; `borders` the borders file or empty. Throws PackError
// naming the file at fault (a damaged image, a name with spaces, a repeated name, a border line
// for an unknown sprite, images that do not fit the largest page).
std::string PackAtlas(const std::filesystem::path& folder,
                      std::vector<std::pair<std::string, std::filesystem::path>> images,
                      const std::filesystem::path& borders);

}  // namespace orvex_pack
