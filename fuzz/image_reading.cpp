// Image files read into the game's texel formats.
#include <cstddef>
#include <cstdint>

#include "platform/Log.h"
#include "render/GLHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    struct Format {
        int code;
        size_t bytesPerPixel;
    };
    for (Format f : {Format{0, 4}, Format{1, 3}, Format{2, 2}, Format{3, 1}, Format{6, 2}, Format{7, 2}}) {
        auto img = GLHelper::imageDataFromBytes(f.code, data, size, size % 2 == 1);
        if (!img) return 0;  // every format refuses the same undecodable input
        // The buffer holds exactly the picture's texels.
        if (img->width() < 1 || img->height() < 1 ||
            img->data().size() != size_t(img->width()) * size_t(img->height()) * f.bytesPerPixel)
            __builtin_trap();
    }
    return 0;
}
