#include "SubMenuArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Canvas.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

void rgb(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a);
}

// A rectangle with fully rounded ends.
void pill(cairo_t* cr, double x, double y, double w, double h) {
    const double r = h / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, kPi / 2);
    cairo_arc(cr, x + r, y + r, r, kPi / 2, 3 * kPi / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
}

// The slider's track: a dark groove with a light rim, as long as the picture.
void drawSliderBar(cairo_t* cr, double w, double h) {
    pill(cr, 1, 1, w - 2, h - 2);
    rgb(cr, 0x1A1C22, 0.85);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    rgb(cr, 0xD8DCE4, 0.9);
    cairo_stroke(cr);
}

// The slider's knob: a white disc with a shaded ring and a dark centre dot.
void drawSliderHandle(cairo_t* cr, double w, double h) {
    const double r = std::min(w, h) / 2 - 2;
    circle(cr, w / 2, h / 2, r);
    cairo_pattern_t* shade = cairo_pattern_create_radial(w * 0.4, h * 0.35, 1, w / 2, h / 2, r);
    cairo_pattern_add_color_stop_rgba(shade, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0.72, 0.75, 0.8, 1);
    cairo_set_source(cr, shade);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(shade);
    cairo_set_line_width(cr, 2);
    rgb(cr, 0x30343C);
    cairo_stroke(cr);
    circle(cr, w / 2, h / 2, r * 0.25);
    rgb(cr, 0x30343C, 0.8);
    cairo_fill(cr);
}

// The switch's frame: a white rounded outline over a dark inside.
void drawToggleOutline(cairo_t* cr, double w, double h) {
    pill(cr, 2, 2, w - 4, h - 4);
    rgb(cr, 0x1A1C22, 0.8);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    rgb(cr, 0xFFFFFF, 0.9);
    cairo_stroke(cr);
}

// The switch's handle: half the frame's width, filled, without an outline.
void drawToggleHandle(cairo_t* cr, double w, double h) {
    pill(cr, 6, 6, w - 12, h - 12);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 6, 0, h - 6);
    cairo_pattern_add_color_stop_rgba(shade, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0.75, 0.78, 0.84, 1);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
}

// A round service button: coloured face, white rim, and a glyph drawn by `glyph`.
template <class Glyph>
void drawServiceButton(cairo_t* cr, double w, double h, uint32_t face, Glyph glyph) {
    const double r = std::min(w, h) / 2 - 2, cx = w / 2, cy = h / 2;
    rgb(cr, face);
    circle(cr, cx, cy, r);
    cairo_fill(cr);
    cairo_set_line_width(cr, 3);
    rgb(cr, 0xFFFFFF, 0.85);
    circle(cr, cx, cy, r - 2);
    cairo_stroke(cr);
    rgb(cr, 0xFFFFFF);
    glyph(cx, cy, r * 0.45);
}

// The leaderboard service: a trophy.
void drawLeaderboardButton(cairo_t* cr, double w, double h) {
    drawServiceButton(cr, w, h, 0x7A5A1E, [cr](double cx, double cy, double s) {
        // The cup, its handles, stem and foot.
        cairo_move_to(cr, cx - s, cy - s);
        cairo_line_to(cr, cx + s, cy - s);
        cairo_curve_to(cr, cx + s, cy + s * 0.2, cx + s * 0.4, cy + s * 0.45, cx, cy + s * 0.45);
        cairo_curve_to(cr, cx - s * 0.4, cy + s * 0.45, cx - s, cy + s * 0.2, cx - s, cy - s);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_line_width(cr, s * 0.16);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx - s, cy - s * 0.55, s * 0.35, kPi / 2, 3 * kPi / 2);
        cairo_stroke(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + s, cy - s * 0.55, s * 0.35, -kPi / 2, kPi / 2);
        cairo_stroke(cr);
        cairo_rectangle(cr, cx - s * 0.12, cy + s * 0.4, s * 0.24, s * 0.4);
        cairo_fill(cr);
        cairo_rectangle(cr, cx - s * 0.55, cy + s * 0.8, s * 1.1, s * 0.25);
        cairo_fill(cr);
    });
}

// The video service: a film frame with a play mark.
void drawVideoServiceButton(cairo_t* cr, double w, double h) {
    drawServiceButton(cr, w, h, 0x1E5A7A, [cr](double cx, double cy, double s) {
        cairo_rectangle(cr, cx - s * 1.1, cy - s * 0.8, s * 2.2, s * 1.6);
        cairo_fill(cr);
        rgb(cr, 0x1E5A7A);
        for (int i = 0; i < 4; ++i) {
            const double x = cx - s * 0.9 + i * s * 0.55;
            cairo_rectangle(cr, x, cy - s * 0.7, s * 0.25, s * 0.2);
            cairo_rectangle(cr, x, cy + s * 0.5, s * 0.25, s * 0.2);
        }
        cairo_fill(cr);
        cairo_move_to(cr, cx - s * 0.3, cy - s * 0.35);
        cairo_line_to(cr, cx + s * 0.4, cy);
        cairo_line_to(cr, cx - s * 0.3, cy + s * 0.35);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
}

// The play button's highlight: a soft white glow the size of the button.
void drawPlayHighlight(cairo_t* cr, double w, double h) {
    const double r = std::min(w, h) / 2;
    circle(cr, w / 2, h / 2, r);
    cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, r);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(glow, 0.7, 1, 1, 1, 0.8);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

// The divider between the rankings' columns: a thin vertical line fading out at both ends.
void drawDivider(cairo_t* cr, double w, double h) {
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(fade, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(fade, 0.2, 1, 1, 1, 0.8);
    cairo_pattern_add_color_stop_rgba(fade, 0.8, 1, 1, 1, 0.8);
    cairo_pattern_add_color_stop_rgba(fade, 1, 1, 1, 1, 0);
    cairo_set_source(cr, fade);
    cairo_rectangle(cr, w / 2 - 1, 0, 2, h);
    cairo_fill(cr);
    cairo_pattern_destroy(fade);
}

}  // namespace

bool writeSubMenuArt(const std::filesystem::path& dir) {
    bool ok = true;
    // The bar is as long as the slider's travel (326 pixels).
    ok = render(326, 12, drawSliderBar).writePng(dir / "slider_viiva.png") && ok;
    ok = render(36, 36, drawSliderHandle).writePng(dir / "slider_nappi.png") && ok;
    // The handle travels 48 pixels: half of the frame.
    ok = render(96, 40, drawToggleOutline).writePng(dir / "toggle_nappi_reunus.png") && ok;
    ok = render(48, 40, drawToggleHandle).writePng(dir / "toggle_nappi_reunaton.png") && ok;
    ok = render(96, 96, drawLeaderboardButton).writePng(dir / "bt_gc_nappi_iso.png") && ok;
    ok = render(96, 96, drawVideoServiceButton).writePng(dir / "ep_nappi_iso_unity.png") && ok;
    ok = render(128, 128, drawPlayHighlight).writePng(dir / "unity_nappi_play_tausta.png") && ok;
    ok = render(4, 180, drawDivider).writePng(dir / "rajaviiva_2.png") && ok;
    return ok;
}

}  // namespace content
