#pragma once
// Pictures of the HUD and menus: goal stars and skulls in two sizes, the level timer's corner
// highlight, record badges and boss-fight hourglass, and the burst of an awarded star.
#include <filesystem>

namespace content {

bool writeMenuArt(const std::filesystem::path& dir);

}  // namespace content
