#pragma once
// Packs named pictures into one sheet image and writes it with its frame definitions
// (the framework's sprite-sheet property list, format 2).
#include <filesystem>
#include <string>
#include <vector>

#include "Canvas.h"

namespace content {

struct SheetFrame {
    std::string name;  // frame name as the game asks for it
    int x = 0, y = 0, w = 0, h = 0;
};

struct SheetPicture {
    std::string name;
    int width;
    int height;
    DrawFn draw;
    std::vector<std::string> aliases;  // further frame names for the same picture
};

struct PackedSheet {
    int width = 0;
    int height = 0;
    std::vector<SheetFrame> frames;  // sorted by name
};

// Shelf packing, tallest first, 2 pixels between pictures; the sheet is a power of two wide and high.
PackedSheet packSheet(const std::vector<SheetPicture>& pictures, int maxWidth = 2048);

// Writes "<name>.png" and "<name>.plist" into `dir`. False on failure.
bool writeSheet(const std::filesystem::path& dir, const std::string& name,
                const std::vector<SheetPicture>& pictures);
// The same as a square sheet with frame definitions of format 3 (textureRect, spriteSize,
// spriteOffset, spriteSourceSize), which the world map's drawing batches read.
bool writeSquareSheet3(const std::filesystem::path& dir, const std::string& name,
                       const std::vector<SheetPicture>& pictures);

}  // namespace content
