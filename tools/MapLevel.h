#pragma once
// The world map: its level "mock_world_map" (the level order of the game and every map item: level
// nodes with their buttons, stars, lines, highlights, the forest lock and its drawings, detail
// drawings, camera paths and the brush strokes that paint new nodes and lines in) and its pictures
// (the node, star, lock and highlight sheets, the lens of the level buttons and the level pictures).
#include <filesystem>

namespace content {

bool writeMapLevel(const std::filesystem::path& dir);
bool writeMapArt(const std::filesystem::path& dir);
bool writeMapMenuArt(const std::filesystem::path& dir);

}  // namespace content
