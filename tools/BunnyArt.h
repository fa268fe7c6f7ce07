#pragma once
// The goal bunny's three skeletons (white, black dummy, final level), each a skeleton JSON file, its
// atlas and the atlas page image, drawn with cairo.
#include <filesystem>
#include <string>
#include <vector>

namespace content {

// Base names of the skeletons: "<name>.json", "<name>.atlas", "<name>.png".
std::vector<std::string> bunnySkeletonNames();

// Writes the three skeletons into `dir`.
bool writeBunnyArt(const std::filesystem::path& dir);

}  // namespace content
