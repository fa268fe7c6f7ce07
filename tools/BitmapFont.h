#pragma once
// Bitmap fonts in the AngelCode text format (".fnt" plus one page image), rendered with FreeType
// from a Debian font: white glyphs with a black border of the given width.
#include <filesystem>
#include <string>
#include <vector>

namespace content {

struct FontSpec {
    std::string name;  // file name without extension: "<name>.fnt" and "<name>.png"
    int pixelSize;
    int border;
};

// Every bitmap font the game names.
std::vector<FontSpec> allFonts();

// Renders one font into `dir`. False (logged) when the font file cannot be read or written.
bool writeBitmapFont(const std::filesystem::path& dir, const FontSpec& spec,
                     const std::filesystem::path& ttf = ZENT_FONT_DIR "/DejaVuSans-Bold.ttf");

bool writeFonts(const std::filesystem::path& dir);

}  // namespace content
