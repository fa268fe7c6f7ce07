#pragma once
// The game's pictures, drawn with cairo: which sheets exist, what they hold, and the single images
// (loading screen, loading bar, spinner, slime tiles) the game loads by file name.
#include <cairo.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "SpriteSheet.h"

namespace content {

struct SheetSpec {
    std::string name;  // without extension: "<name>.png" and "<name>.plist"
    std::vector<SheetPicture> pictures;
};

// Every sprite sheet of the bundle.
std::vector<SheetSpec> allSheets();

// Sheets loaded at start and kept ("included_spritesheets.xml").
std::vector<std::string> alwaysActiveSheets();

// Single images written as their own files (including copies of the small game-object pictures
// that code asks for by file name).
std::vector<SheetPicture> singleImages();

// Adds the path of `text` in DejaVu Sans Bold at `size` pixels, centred at (x, y) and squeezed
// sideways to at most `maxWidth`, to the current path (the titles of the loading screen and the
// level-end awards).
void centredTitlePath(cairo_t* cr, const char* text, double x, double y, double size,
                      double maxWidth = std::numeric_limits<double>::infinity());

// Writes every sheet, single image and "included_spritesheets.xml" into `dir`.
bool writeArt(const std::filesystem::path& dir);

}  // namespace content
