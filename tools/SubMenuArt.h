#pragma once
// Pictures of the sound-settings and rankings sub-menus: the volume slider's bar and handle, the
// music/ambience switch's outline and handle, the two service buttons of the rankings, the
// video lines' play-button highlight and the divider between the rankings' columns.
#include <filesystem>

namespace content {

bool writeSubMenuArt(const std::filesystem::path& dir);

}  // namespace content
