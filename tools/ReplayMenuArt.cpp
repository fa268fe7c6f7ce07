/*
 * Draws the four round replay-menu buttons with cairo and writes each as a 96 by 96 PNG. Each
 * DrawFn lambda first paints the shared face (a vertically shaded disc with a white ring) in its
 * own colour, then layers glyphs built by camera, arrow and starPath on top. Cairo's fill and
 * stroke consume the current path, so each glyph is filled or stroked before the next one is
 * started. writeReplayMenuArt renders all four even when one write fails, and returns false if any
 * did.
 */
#include "ReplayMenuArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Canvas.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Unpacks 0xRRGGBB into 0..1 channels, e.g. 0xFFD040 gives (1, 0.816, 0.251).
void rgb(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a);
}

// The round face with its white ring, as the other menu buttons have, lit from above.
void face(cairo_t* cr, double w, double h, uint32_t color) {
    // Leaves a 2 px margin: at 96 px the centre is 48 and r is 46.
    const double r = std::min(w, h) / 2 - 2, cx = w / 2, cy = h / 2;
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, cy - r, 0, cy + r);
    const double cr0 = ((color >> 16) & 0xFF) / 255.0, cg0 = ((color >> 8) & 0xFF) / 255.0, cb0 = (color & 0xFF) / 255.0;
    // The top stop is 1.35 times brighter, clamped to 1, and the bottom stop is 0.7 times; for
    // 0x2F4A7A the red channel 0.184 becomes 0.249 at the top and 0.129 at the bottom.
    cairo_pattern_add_color_stop_rgb(shade, 0, std::min(1.0, cr0 * 1.35), std::min(1.0, cg0 * 1.35),
                                     std::min(1.0, cb0 * 1.35));
    cairo_pattern_add_color_stop_rgb(shade, 1, cr0 * 0.7, cg0 * 0.7, cb0 * 0.7);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    cairo_set_line_width(cr, 3);
    rgb(cr, 0xFFFFFF, 0.85);
    // A 3 px line at r - 2 spans r - 3.5 to r - 0.5, so the ring stays inside the disc.
    cairo_arc(cr, cx, cy, r - 2, 0, 2 * kPi);
    cairo_stroke(cr);
}

// Ten vertices alternate between the outer and inner radius, 36 degrees apart, starting straight
// up; y is subtracted because cairo's y grows downward. Only the path is built, and the caller
// sets the colour and fills it.
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner) {
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        const double a = kPi / 2 + i * kPi / 5;
        const double x = cx + r * std::cos(a), y = cy - r * std::sin(a);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// A small video camera: body and lens cone.
void camera(cairo_t* cr, double cx, double cy, double s) {
    rgb(cr, 0xFFFFFF);
    const double bw = s * 1.2, bh = s * 0.8, rad = s * 0.12;
    // The body starts 0.85s left of cx and ends at cx + 0.35s, and the lens reaches cx + 0.9s, so
    // body and lens together sit about centred on cx.
    const double x = cx - s * 0.85, y = cy - bh / 2;
    // Starts a fresh sub-path, so the first arc does not join a line from an earlier current
    // point.
    cairo_new_sub_path(cr);
    // Four quarter arcs, one per corner, trace a rectangle with corners rounded at radius 0.12s.
    cairo_arc(cr, x + bw - rad, y + rad, rad, -kPi / 2, 0);
    cairo_arc(cr, x + bw - rad, y + bh - rad, rad, 0, kPi / 2);
    cairo_arc(cr, x + rad, y + bh - rad, rad, kPi / 2, kPi);
    cairo_arc(cr, x + rad, y + rad, rad, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_move_to(cr, x + bw + s * 0.05, cy);
    cairo_line_to(cr, x + bw + s * 0.55, cy - bh * 0.5);
    cairo_line_to(cr, x + bw + s * 0.55, cy + bh * 0.5);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// An arrow pointing up (dir -1) or down (dir 1) with a thick shaft.
void arrow(cairo_t* cr, double cx, double cy, double s, int dir, uint32_t color) {
    rgb(cr, color);
    const double head = s * 0.55, shaft = s * 0.22;
    // The tip lies 0.6s from the centre in the direction dir, the head's base 0.05s toward it, and
    // the 0.44s-wide shaft runs back to 0.6s on the other side.
    cairo_move_to(cr, cx, cy + dir * s * 0.6);
    cairo_line_to(cr, cx - head, cy + dir * s * 0.05);
    cairo_line_to(cr, cx - shaft, cy + dir * s * 0.05);
    cairo_line_to(cr, cx - shaft, cy - dir * s * 0.6);
    cairo_line_to(cr, cx + shaft, cy - dir * s * 0.6);
    cairo_line_to(cr, cx + shaft, cy + dir * s * 0.05);
    cairo_line_to(cr, cx + head, cy + dir * s * 0.05);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Upload to the top runs: the camera, an upward arrow and a gold star in the upper corner.
DrawFn goldUpload() {
    return [](cairo_t* cr, double w, double h) {
        face(cr, w, h, 0x7A5A1E);
        const double s = w * 0.24;
        camera(cr, w * 0.44, h * 0.6, s);
        arrow(cr, w * 0.42, h * 0.3, s * 0.55, -1, 0xFFFFFF);
        starPath(cr, w * 0.7, h * 0.3, w * 0.15, w * 0.065);
        rgb(cr, 0xFFD040);
        // fill_preserve keeps the star path, so the dark outline strokes the same shape.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.5);
        rgb(cr, 0x5A3A00);
        cairo_stroke(cr);
    };
}

// Upload: the camera under an upward arrow.
DrawFn upload() {
    return [](cairo_t* cr, double w, double h) {
        face(cr, w, h, 0x2F4A7A);
        const double s = w * 0.24;
        camera(cr, w * 0.47, h * 0.62, s);
        arrow(cr, w * 0.45, h * 0.3, s * 0.6, -1, 0xFFFFFF);
    };
}

// Watch again: a play triangle inside a circling arrow.
DrawFn watchAgain() {
    return [](cairo_t* cr, double w, double h) {
        face(cr, w, h, 0x2F7A3A);
        const double cx = w / 2, cy = h / 2, r = w * 0.26;
        rgb(cr, 0xFFFFFF);
        cairo_set_line_width(cr, w * 0.055);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The arc runs 1.8π, from -0.35π round to 1.45π, leaving a 36-degree gap where the
        // arrowhead sits.
        cairo_arc(cr, cx, cy, r, -kPi * 0.35, kPi * 1.45);
        cairo_stroke(cr);
        // The arrowhead is placed at the start of the arc.
        const double a = -kPi * 0.35, tipX = cx + r * std::cos(a), tipY = cy + r * std::sin(a);
        cairo_move_to(cr, tipX + w * 0.1, tipY - w * 0.02);
        cairo_line_to(cr, tipX - w * 0.02, tipY + w * 0.11);
        cairo_line_to(cr, tipX - w * 0.06, tipY - w * 0.07);
        cairo_close_path(cr);
        cairo_fill(cr);
        const double p = r * 0.55;
        cairo_move_to(cr, cx - p * 0.6, cy - p);
        cairo_line_to(cr, cx + p, cy);
        cairo_line_to(cr, cx - p * 0.6, cy + p);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
}

// Save to the device's pictures: a strip of film with a downward arrow.
DrawFn saveToPictures() {
    return [](cairo_t* cr, double w, double h) {
        face(cr, w, h, 0x3A3A44);
        const double x = w * 0.27, y = h * 0.5, fw = w * 0.46, fh = h * 0.26;
        rgb(cr, 0xFFFFFF);
        cairo_rectangle(cr, x, y, fw, fh);
        cairo_fill(cr);
        rgb(cr, 0x3A3A44);
        // The sprocket holes are painted in the face colour so they read as holes; the single fill
        // after the loop fills all ten rectangles at once.
        for (int i = 0; i < 5; ++i) {
            const double hx = x + fw * (0.08 + i * 0.2);
            cairo_rectangle(cr, hx, y + fh * 0.1, fw * 0.08, fh * 0.16);
            cairo_rectangle(cr, hx, y + fh * 0.74, fw * 0.08, fh * 0.16);
        }
        cairo_fill(cr);
        cairo_rectangle(cr, x + fw * 0.12, y + fh * 0.34, fw * 0.76, fh * 0.32);
        cairo_fill(cr);
        arrow(cr, w * 0.5, h * 0.3, w * 0.14, 1, 0xFFFFFF);
    };
}

}  // namespace

bool writeReplayMenuArt(const std::filesystem::path& dir) {
    bool ok = true;
    // render runs before `&& ok`, so every button is drawn and written even after a failure.
    ok = render(96, 96, goldUpload()).writePng(dir / "nappi_iso_unity_rankings.png") && ok;
    ok = render(96, 96, upload()).writePng(dir / "nappi_iso_unity.png") && ok;
    ok = render(96, 96, watchAgain()).writePng(dir / "watch_replay_iso.png") && ok;
    ok = render(96, 96, saveToPictures()).writePng(dir / "dw_lukko_iso_3.png") && ok;
    return ok;
}

}  // namespace content
