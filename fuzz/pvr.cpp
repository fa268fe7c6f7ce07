// PVR texture containers from outside files.
#include <cstddef>
#include <cstdint>

#include "framework/CCImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto pvr = CCPVRImage::parse(data, size)) {
        // Every level must lie inside the copied texels.
        for (const auto& level : pvr->levels)
            if (level.offset + level.size > pvr->data.size()) __builtin_trap();
    }
    (void)CCImage::decodePNG(data, size);
    return 0;
}
