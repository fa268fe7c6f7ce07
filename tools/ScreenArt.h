#pragma once
// Pictures of the screens around play: the tap ring of the touch animations, the black shade of the
// level-start overlay and the pictures between the sections of the end credits.
#include <filesystem>

namespace content {

bool writeScreenArt(const std::filesystem::path& dir);

}  // namespace content
