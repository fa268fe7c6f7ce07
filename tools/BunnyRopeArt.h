#pragma once
// The texture of the ropes a shot bunny hangs on.
#include <filesystem>

namespace content {

bool writeBunnyRopeArt(const std::filesystem::path& dir);

}  // namespace content
