#pragma once
// The world map's pre-rendered tiles for the bundle: the game's own map (its level, strokes and
// pictures as the content tool wrote them into the bundle folder) is built headless, its tile
// pre-render tool paints every tile state, and the pictures ("brush_tile_<n>[_<area>...].png")
// and the tile states ("tile_states.data") are written into the bundle, each only when its bytes
// changed. Pictures of earlier states that no longer exist are removed.
#include <filesystem>
#include <string>
#include <vector>

namespace content {

// The names written (or found up to date) go to `written`. False (logged) on failure.
bool writeMapTiles(const std::filesystem::path& bundleDir, std::vector<std::string>& written);

}  // namespace content
