#pragma once
// Pictures of the painted world map's brush engine: the brush images the strokes stamp
// ("brush_round", "brush_rough", "brush_dry"), the paper pattern multiplied into every painted
// area ("karttatextuuri"), and the level-line textures ("line_road", "line_dots").
#include <filesystem>

namespace content {

bool writeBrushArt(const std::filesystem::path& dir);

}  // namespace content
