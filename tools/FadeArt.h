#pragma once
// Pictures of the black screen between scenes: the loading images in their English and text-free
// versions, the boss assessment form with its check marks and their animations, the world titles,
// the closing picture of the game's end, and the corner vignette shown while control is taken away.
#include <filesystem>

namespace content {

bool writeFadeArt(const std::filesystem::path& dir);

}  // namespace content
