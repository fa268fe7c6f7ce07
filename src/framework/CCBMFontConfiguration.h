#pragma once
// Bitmap-font descriptions in the AngelCode text format (".fnt"): glyph rectangles on page
// images, line metrics and kerning pairs. Parsing is GL-free; the label turns glyphs into sprites.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/CCGeometry.h"
#include "platform/Ref.h"

struct ccBMFontDef {
    uint32_t charID = 0;
    CCRect rect;           // in page pixels, y down from the page's top
    int xOffset = 0;
    int yOffset = 0;
    int xAdvance = 0;
    int page = 0;
};

struct ccBMFontPadding {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class CCBMFontConfiguration : public Ref {
public:
    std::unordered_map<uint32_t, ccBMFontDef> fontDefDictionary;
    std::map<uint64_t, int> kerningDictionary;  // key: first << 32 | second
    int commonHeight = 0;                       // "lineHeight"
    int base = 0;
    int scaleW = 0, scaleH = 0;
    ccBMFontPadding padding;
    std::vector<std::string> pages;             // page image file names by page id
    std::string atlasName;                      // page 0, the image the label draws from

    // Parses the text of a .fnt file. Malformed content (no "common" line, no page 0, bad numbers,
    // out-of-range ids or sizes) gives nothing, with the reason in `error`.
    static std::optional<CCBMFontConfiguration> parse(std::string_view text, std::string* error = nullptr);

    // Loads a .fnt file from the bundle, cached by file name. Null (and a logged error) when the
    // file is missing or malformed.
    static CCBMFontConfiguration* configurationWithFNTFile(const std::string& fntFile);
    static void purgeCachedData();

    int kerningAmount(uint32_t first, uint32_t second) const;
    const ccBMFontDef* definition(uint32_t charID) const;
};

// Decodes UTF-8 into code points; malformed sequences become U+FFFD.
std::vector<uint32_t> ccUTF8ToCodepoints(std::string_view text);
