// The picture of the ropes a shot bunny hangs on: "rope_texture.png", 64 x 64, repeated along the
// rope. The rope's strip reads the rows just above the picture's bottom edge (texture v from 0 down
// to -0.109375 wraps to the last 7 rows), so every row carries the same twisted strands, shaded
// darker towards the strip's edges.
#include <cairo.h>

#include <cmath>
#include <cstdint>

#include "BunnyRopeArt.h"
#include "Canvas.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

void drawRope(cairo_t* cr, double w, double h) {
    cairo_surface_t* s = cairo_get_target(cr);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int width = int(w), height = int(h);
    for (int y = 0; y < height; ++y) {
        // Across the strip: the last 7 rows and the first one, lightest in the middle.
        const int row = (y + 1) % 8;  // 0 .. 7 within every band of 8 rows
        const double across = std::sin(kPi * (row + 0.5) / 8);
        for (int x = 0; x < width; ++x) {
            // Strands twisting along the rope: 4 per 64 units, slanted over the strip's width.
            const double twist = 0.5 + 0.5 * std::cos(2 * kPi * (x + 2.0 * row) / 16);
            const double shade = (0.45 + 0.55 * across) * (0.7 + 0.3 * twist);
            const uint8_t r = uint8_t(std::lround(190 * shade)), g = uint8_t(std::lround(150 * shade)),
                          b = uint8_t(std::lround(95 * shade));
            uint32_t* px = reinterpret_cast<uint32_t*>(data + y * stride) + x;
            *px = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;  // opaque, premultiplied
        }
    }
    cairo_surface_mark_dirty(s);
}

}  // namespace

bool writeBunnyRopeArt(const std::filesystem::path& dir) { return render(64, 64, drawRope).writePng(dir / "rope_texture.png"); }

}  // namespace content
