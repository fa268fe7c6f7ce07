// Skeleton texture atlases (text) from outside files: parse, then place an attachment on every
// region, which reads the region's sizes and texture coordinates.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/skeleton/SkeletonAtlas.h"
#include "framework/skeleton/SkeletonData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto atlas = skel::Atlas::parse(text);
    if (!atlas) return 0;
    for (const auto& region : atlas->regions()) {
        if (size_t(region.page) >= atlas->pages().size()) __builtin_trap();
        if (atlas->findRegion(region.name) == nullptr) __builtin_trap();
        skel::Attachment attachment;
        attachment.width = 10;
        attachment.height = 10;
        attachment.updateOffset(region);
        for (float v : attachment.offset)
            if (!std::isfinite(v)) __builtin_trap();
    }
    return 0;
}
