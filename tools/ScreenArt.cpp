#include "ScreenArt.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "Canvas.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

void rgb(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a);
}

// A thin white ring with a soft edge on both sides, filling the picture; the game tints it and grows it
// as it fades. (The control feedback draws the same ring under the same name.)
void drawThinRing(cairo_t* cr, double w, double h) {
    const double cx = w / 2, cy = h / 2, r = w / 2 - 6;
    cairo_set_line_width(cr, 7);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_stroke(cr);
    (void)h;
}

void drawBlack(cairo_t* cr, double, double) {
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
}

// One picture of the credits: a scene of the creature in a framed, softly lit panel. The index picks
// the light, the ground and what the creature does.
struct CreditsPicture {
    const char* name;
    uint32_t sky, ground, creature;
    int pose;  // 0 standing, 1 swinging on a rope, 2 reaching up a wall, 3 resting with a bunny
};

const CreditsPicture kCreditsPictures[] = {
    {"latauskuvat_dw_08.png", 0x2B3A55, 0x1C2418, 0x6FA83C, 0},
    {"latauskuvat_05_2.png", 0x4E3B5E, 0x2A1E26, 0x8FC046, 1},
    {"latauskuvat_dw_04.png", 0x1F4B4A, 0x13201C, 0x74B04A, 2},
    {"latauskuvat_dw_06.png", 0x5A3A2A, 0x241812, 0x86B848, 3},
    {"latauskuvat_dw_02.png", 0x30304F, 0x181822, 0x6AA040, 1},
    {"latauskuvat_dw_03.png", 0x203A2E, 0x101A14, 0x7CB442, 0},
};

void tentacle(cairo_t* cr, double x0, double y0, double x1, double y1, double bend, double width) {
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x0, y0);
    const double mx = (x0 + x1) / 2 - (y1 - y0) * bend, my = (y0 + y1) / 2 + (x1 - x0) * bend;
    cairo_curve_to(cr, mx, my, mx, my, x1, y1);
    cairo_stroke(cr);
}

DrawFn creditsPicture(const CreditsPicture& p) {
    return [p](cairo_t* cr, double w, double h) {
        // Panel with a vertical light.
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgb(sky, 0, ((p.sky >> 16) & 0xFF) / 200.0, ((p.sky >> 8) & 0xFF) / 200.0,
                                         (p.sky & 0xFF) / 200.0);
        cairo_pattern_add_color_stop_rgb(sky, 1, ((p.sky >> 16) & 0xFF) / 600.0, ((p.sky >> 8) & 0xFF) / 600.0,
                                         (p.sky & 0xFF) / 600.0);
        cairo_rectangle(cr, 10, 10, w - 20, h - 20);
        cairo_set_source(cr, sky);
        cairo_fill(cr);
        cairo_pattern_destroy(sky);
        // Hills.
        const double groundY = h * 0.72;
        rgb(cr, p.ground);
        cairo_move_to(cr, 10, groundY);
        for (int i = 0; i <= 8; ++i) {
            const double x = 10 + (w - 20) * i / 8.0;
            cairo_line_to(cr, x, groundY - 14 * std::sin(i * 1.7 + p.pose));
        }
        cairo_line_to(cr, w - 10, h - 10);
        cairo_line_to(cr, 10, h - 10);
        cairo_close_path(cr);
        cairo_fill(cr);

        // The creature: a round body with tentacles, one eye.
        double cx = w * 0.45, cy = groundY - 48, r = 40;
        if (p.pose == 1) {  // hanging from a rope out of the top of the picture
            cx = w * 0.55;
            cy = h * 0.42;
            cairo_set_line_width(cr, 3);
            rgb(cr, 0xD8C8A0);
            cairo_move_to(cr, w * 0.32, 10);
            cairo_line_to(cr, cx - 10, cy - r + 4);
            cairo_stroke(cr);
        } else if (p.pose == 2) {  // on a wall to the right
            rgb(cr, 0x3A3030);
            cairo_rectangle(cr, w * 0.7, 10, w * 0.3 - 10, groundY - 6);
            cairo_fill(cr);
            cx = w * 0.7 - r;
            cy = h * 0.45;
        }
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        rgb(cr, p.creature, 0.9);
        for (int i = 0; i < 9; ++i) {
            const double a = kPi * (0.15 + 0.7 * i / 8.0);
            const double len = r * (1.5 + 0.3 * std::sin(i * 2.3 + p.pose));
            tentacle(cr, cx, cy, cx + std::cos(a) * len * (i % 2 ? 1.0 : -1.0) * 0.9, cy + std::sin(a) * len, 0.25,
                     9 - i * 0.4);
        }
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        rgb(cr, p.creature);
        cairo_fill(cr);
        cairo_arc(cr, cx + r * 0.3, cy - r * 0.2, r * 0.3, 0, 2 * kPi);
        rgb(cr, 0xFFFFFF);
        cairo_fill(cr);
        cairo_arc(cr, cx + r * 0.38, cy - r * 0.2, r * 0.13, 0, 2 * kPi);
        rgb(cr, 0x101010);
        cairo_fill(cr);
        if (p.pose == 3) {  // a small pale bunny beside it
            const double bx = w * 0.72, by = groundY - 22;
            rgb(cr, 0xEDE4D8);
            cairo_arc(cr, bx, by, 20, 0, 2 * kPi);
            cairo_fill(cr);
            cairo_save(cr);
            cairo_translate(cr, bx - 6, by - 32);
            cairo_scale(cr, 0.35, 1);
            cairo_arc(cr, 0, 0, 16, 0, 2 * kPi);
            cairo_restore(cr);
            cairo_fill(cr);
        }
        // Frame.
        cairo_rectangle(cr, 10, 10, w - 20, h - 20);
        cairo_set_line_width(cr, 6);
        rgb(cr, 0xD8D0B8);
        cairo_stroke(cr);
    };
}

}  // namespace

bool writeScreenArt(const std::filesystem::path& dir) {
    bool ok = render(72, 72, drawThinRing).writePng(dir / "thin_ring2.png");
    ok = render(64, 64, drawBlack).writePng(dir / "shade_black.png") && ok;
    for (const CreditsPicture& p : kCreditsPictures) ok = render(600, 360, creditsPicture(p)).writePng(dir / p.name) && ok;
    return ok;
}

}  // namespace content
