// Sprite-sheet property lists from outside files.
#include <cstddef>
#include <cstdint>

#include "framework/CCSpriteFrameCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bytes that are not a property list end the run here.
    auto value = Plist::parse(data, size);
    if (!value) return 0;
    if (auto sheet = CCSpriteFrameCache::parseSheet(*value)) {
        // The test is a negated >=, so a NaN width or height traps as well as a negative one.
        for (const auto& f : sheet->frames)
            if (!(f.rect.size.width >= 0 && f.rect.size.height >= 0)) __builtin_trap();
    }
    return 0;
}
