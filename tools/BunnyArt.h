#pragma once
// The goal bunny's three skeletons (white, black dummy, final level) and the intro's machine with its
// electricity and explosion, each a skeleton JSON file, its atlas and the atlas page image, drawn
// with cairo.
#include <filesystem>
#include <string>
#include <vector>

namespace content {

// Base names of the skeletons: "<name>.json", "<name>.atlas", "<name>.png".
std::vector<std::string> bunnySkeletonNames();

// Writes the bunny's three skeletons and the intro's three into `dir`.
bool writeBunnyArt(const std::filesystem::path& dir);

}  // namespace content
