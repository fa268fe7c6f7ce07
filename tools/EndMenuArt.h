#pragma once
// Pictures of the end of a run: the level-finished award (its highlight, the record titles, the
// stars and skulls that fly out), the level-end menu's record badges, the soft light behind a
// pressed menu button, and the level-select buttons with their star rings, lock and arrow lights.
#include <filesystem>

namespace content {

bool writeEndMenuArt(const std::filesystem::path& dir);

}  // namespace content
