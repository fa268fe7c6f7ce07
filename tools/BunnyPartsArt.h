#pragma once
// The exploding bunny's body-part pictures (sheet "bunnyparts"), its limb-strip picture and the
// final-level bunny's splatter particles.
#include <filesystem>

namespace content {

bool writeBunnyPartsArt(const std::filesystem::path& dir);

}  // namespace content
