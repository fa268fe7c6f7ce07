#pragma once
// Pictures of the level-end replay menu: the round buttons for uploading the run's video to the
// top-runs list, uploading it without the list, watching the run again, and saving it to the
// device's pictures.
#include <filesystem>

namespace content {

bool writeReplayMenuArt(const std::filesystem::path& dir);

}  // namespace content
