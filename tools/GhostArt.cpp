// The pictures of the ghost runs. The rope a ghost swings on: "mini_zent_rope.png", 16 x 16. A ghost's rope quad spans the
// texture's width across the rope and its height along the whole rope, so the picture only varies
// across: an opaque core that fades out towards both edges. The ghost layer tints by the texture's
// alpha alone, so the colour is plain white.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Canvas.h"
#include "GhostArt.h"

namespace content {
namespace {

void drawRope(cairo_t* cr, double w, double h) {
    cairo_surface_t* s = cairo_get_target(cr);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int width = int(w), height = int(h);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // 0 at the centre line, 1 at the edges.
            const double across = std::fabs((x + 0.5) - w / 2) / (w / 2);
            const double a = across < 0.5 ? 1.0 : std::max(0.0, 1.0 - (across - 0.5) / 0.5);
            const auto alpha = uint32_t(std::lround(255 * a * a * (3 - 2 * a)));
            uint32_t* px = reinterpret_cast<uint32_t*>(data + y * stride) + x;
            *px = (alpha << 24) | (alpha << 16) | (alpha << 8) | alpha;  // white, premultiplied
        }
    }
    cairo_surface_mark_dirty(s);
}

}  // namespace

void drawGhostWalkFrame(cairo_t* cr, double w, double h, int frame, int frames) {
    constexpr double kPi = 3.14159265358979323846;
    const double phase = 2 * kPi * frame / frames;
    const double r = w * 0.42;
    const double cx = w / 2, cy = r + 2 + 1.5 * std::sin(2 * phase);  // the body bobs twice a cycle
    cairo_set_source_rgba(cr, 0x20 / 255.0, 0x14 / 255.0, 0x18 / 255.0, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.5);
    // Six legs from under the body to the ground; each foot swings forward and back, neighbours
    // half a step apart.
    for (int k = 0; k < 6; ++k) {
        const double base = cx + (k - 2.5) * r * 0.3;
        const double step = std::sin(phase + k * kPi);
        const double lift = std::max(0.0, std::cos(phase + k * kPi)) * 3;
        const double footX = base + step * w * 0.18, footY = h - 1.5 - lift;
        cairo_move_to(cr, base, cy + r * 0.6);
        cairo_curve_to(cr, base + step * 2, cy + r * 1.2, footX - step * 2, footY - 4, footX, footY);
        cairo_stroke(cr);
    }
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cr);
}

bool writeGhostArt(const std::filesystem::path& dir) { return render(16, 16, drawRope).writePng(dir / "mini_zent_rope.png"); }

}  // namespace content
