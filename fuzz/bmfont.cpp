// Bitmap-font descriptions (.fnt text) from outside files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/CCBMFontConfiguration.h"

// Inputs that fail to parse still reach the UTF-8 decoding below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto conf = CCBMFontConfiguration::parse(text)) {
        // Kerning each defined glyph ID with itself runs the pair lookup once per glyph.
        for (const auto& [id, def] : conf->fontDefDictionary) (void)conf->kerningAmount(id, id);
    }
    (void)ccUTF8ToCodepoints(text);
    return 0;
}
