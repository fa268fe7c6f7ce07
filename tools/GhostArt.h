#pragma once
// The pictures of the ghost runs that no sprite sheet holds.
#include <filesystem>

namespace content {

// "mini_zent_rope.png": the texture of a ghost's rope.
bool writeGhostArt(const std::filesystem::path& dir);

}  // namespace content
