/*
 * Draws, with cairo, the art of the level-finished award, the level-end menu's record badges, the
 * level timer's small badges, round button lights and the level select's ring buttons, and writes
 * each as a PNG. Shape helpers (rounded rectangle, star, skull, gold gradient) build paths and
 * patterns that the draw functions then stroke and fill. Functions taking text or colours return
 * DrawFn lambdas that capture them, and writeEndMenuArt renders each drawing at a fixed size
 * through writeOne. Every image is attempted even after a failure; the result is false if any
 * write failed.
 */
#include "EndMenuArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Art.h"
#include "Canvas.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Splits a 0xRRGGBB value into cairo's 0–1 channels, e.g. 0x5A3208 gives red 90/255 ≈ 0.35; `a` is
// the alpha.
void rgb(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a);
}

// Adds a closed rounded-rectangle sub-path, clockwise from the top-right corner. The radius is
// clamped to half the smaller side, so a radius of h/2 gives a pill with fully round ends.
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Traces a closed five-pointed star of ten vertices 36° apart, alternating outer and inner radii.
// The sine is subtracted because cairo's y grows downward, so the first point (a = 90°) lands
// straight above the centre at cy − outer.
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner) {
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        const double a = kPi / 2 + i * kPi / 5;
        const double x = cx + r * std::cos(a), y = cy - r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// The outline of a skull: a round cranium over a jaw with two notches for the teeth.
void skullPath(cairo_t* cr, double w, double h) {
    cairo_new_sub_path(cr);
    // Angles grow clockwise on screen, so the arc runs from 144° (lower left) over the top to 396°
    // (lower right). The two lines then drop to the jaw's corners at 86% of the height, and the
    // close returns to the arc's start.
    cairo_arc(cr, w / 2, h * 0.42, w * 0.36, kPi * 0.80, kPi * 2.20);
    cairo_line_to(cr, w * 0.70, h * 0.86);
    cairo_line_to(cr, w * 0.30, h * 0.86);
    cairo_close_path(cr);
}

// Adds the eye sockets, the nose triangle and three tooth gaps as separate sub-paths over
// skullPath's outline; under drawAwardSkull's even-odd rule they become holes. The gaps start at
// 0.385w, 0.475w and 0.565w, each 0.035w wide, and run from 0.75h down to the jaw's bottom edge at
// 0.86h.
void skullHoles(cairo_t* cr, double w, double h) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, w * 0.36, h * 0.46, w * 0.095, 0, 2 * kPi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, w * 0.64, h * 0.46, w * 0.095, 0, 2 * kPi);
    cairo_move_to(cr, w * 0.5, h * 0.58);
    cairo_line_to(cr, w * 0.45, h * 0.67);
    cairo_line_to(cr, w * 0.55, h * 0.67);
    cairo_close_path(cr);
    for (int i = 0; i < 3; ++i) cairo_rectangle(cr, w * (0.385 + i * 0.09), h * 0.75, w * 0.035, h * 0.11);
}

// A gold gradient from top to bottom of the box.
cairo_pattern_t* goldGradient(double top, double bottom) {
    // Returns a new pattern that the caller must destroy. It runs vertically from pale yellow at
    // `top`, through orange-gold at 45%, to dark amber at `bottom`, and is constant along x.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, bottom);
    cairo_pattern_add_color_stop_rgb(g, 0.0, 1.00, 0.96, 0.70);
    cairo_pattern_add_color_stop_rgb(g, 0.45, 1.00, 0.80, 0.25);
    cairo_pattern_add_color_stop_rgb(g, 1.0, 0.78, 0.50, 0.10);
    return g;
}

// ---- the level-finished award -----------------------------------------------------------------

// The award's big title: letters in `top`..`bottom` colours with a dark rim and a soft shadow.
DrawFn awardTitle(const char* text, uint32_t top, uint32_t bottom) {
    return [=](cairo_t* cr, double w, double h) {
        const double size = h * 0.62;
        // The shadow is drawn first inside save/restore, shifted down by 6% of the height, as a
        // wide translucent black stroke; restore undoes the shift before the title is traced again
        // in place.
        cairo_save(cr);
        cairo_translate(cr, 0, h * 0.06);
        centredTitlePath(cr, text, w / 2, h / 2, size, w - 16);
        rgb(cr, 0x000000, 0.45);
        cairo_set_line_width(cr, 8);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        cairo_restore(cr);
        // Traced again because cairo_stroke consumed the shadow's path. The dark rim is stroked
        // with preserve so that the same path can then be filled with the gradient.
        centredTitlePath(cr, text, w / 2, h / 2, size, w - 16);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 5);
        rgb(cr, 0x2A1606);
        cairo_stroke_preserve(cr);
        // The gradient spans only 20%–80% of the height; cairo pads linear gradients, so above and
        // below that band the colour stays flat at `top` and `bottom`.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, h * 0.2, 0, h * 0.8);
        cairo_pattern_add_color_stop_rgb(g, 0, ((top >> 16) & 0xFF) / 255.0, ((top >> 8) & 0xFF) / 255.0,
                                         (top & 0xFF) / 255.0);
        cairo_pattern_add_color_stop_rgb(g, 1, ((bottom >> 16) & 0xFF) / 255.0, ((bottom >> 8) & 0xFF) / 255.0,
                                         (bottom & 0xFF) / 255.0);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    };
}

// The light behind the award: a warm glow with soft rays.
void drawAwardHighlight(cairo_t* cr, double w, double h) {
    const double cx = w / 2, cy = h / 2;
    cairo_save(cr);
    // The translate and the uneven scale map a circle of radius w/2 onto an ellipse that fills the
    // whole image; at 360×200, for example, y is squashed by 200/360. All paths and patterns below
    // are in these units.
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 1, h / w);
    cairo_pattern_t* rays = cairo_pattern_create_radial(0, 0, 0, 0, 0, w / 2);
    cairo_pattern_add_color_stop_rgba(rays, 0, 1, 0.95, 0.7, 0.55);
    cairo_pattern_add_color_stop_rgba(rays, 1, 1, 0.85, 0.4, 0);
    // Sixteen thin wedges, 22.5° apart and each π/20 (9°) wide, run from the centre to the rim.
    // All are filled at once with a radial fade to transparent.
    for (int i = 0; i < 16; ++i) {
        const double a = i * kPi / 8, spread = kPi / 40;
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, std::cos(a - spread) * w / 2, std::sin(a - spread) * w / 2);
        cairo_line_to(cr, std::cos(a + spread) * w / 2, std::sin(a + spread) * w / 2);
        cairo_close_path(cr);
    }
    cairo_set_source(cr, rays);
    cairo_fill(cr);
    cairo_pattern_destroy(rays);
    // The glow disc is painted over the rays and is brightest at the centre, so the rays show
    // mostly toward the rim.
    cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, w / 2);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.97, 0.8, 0.85);
    cairo_pattern_add_color_stop_rgba(glow, 0.35, 1, 0.85, 0.45, 0.45);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.7, 0.2, 0);
    cairo_arc(cr, 0, 0, w / 2, 0, 2 * kPi);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    cairo_restore(cr);
}

// The award's star, filled gold with a darker rim and a shine on its upper left.
void drawAwardStar(cairo_t* cr, double w, double h) {
    // The star is inset 4 px from half the width so that its 4 px rim (2 px on each side of the
    // path) stays inside the image. The inner radius is 47% of the outer: 24 and about 11.3 for
    // the 56 px image.
    const double outer = w / 2 - 4, inner = outer * 0.47;
    starPath(cr, w / 2, h * 0.53, outer, inner);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 4);
    rgb(cr, 0x5A3208);
    // The rim is stroked before the fill, so the gold covers the stroke's inner half and only an
    // outer 2 px edge remains.
    cairo_stroke_preserve(cr);
    cairo_pattern_t* g = goldGradient(h * 0.1, h * 0.95);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The shine is a smaller star at 55% of the size, nudged left and up and filled with
    // translucent white.
    starPath(cr, w / 2 - outer * 0.08, h * 0.50, outer * 0.55, inner * 0.55);
    rgb(cr, 0xFFFFFF, 0.35);
    cairo_fill(cr);
}

// An award star not won: its rim only, white and a little transparent.
void drawAwardStarOutline(cairo_t* cr, double w, double h) {
    const double outer = w / 2 - 4, inner = outer * 0.47;
    starPath(cr, w / 2, h * 0.53, outer, inner);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // A 5 px dark translucent stroke under a 3 px white one on the same path leaves a 1 px dark
    // edge on each side of the white line.
    cairo_set_line_width(cr, 5);
    rgb(cr, 0x000000, 0.4);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 3);
    rgb(cr, 0xFFFFFF, 0.9);
    cairo_stroke(cr);
}

void drawAwardSkull(cairo_t* cr, double w, double h) {
    // With the even-odd rule, each hole sub-path from skullHoles cuts through the cranium rather
    // than being filled.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    skullPath(cr, w, h);
    skullHoles(cr, w, h);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 3);
    rgb(cr, 0x200810);
    // The stroke also outlines every hole. The fill runs from bone white at the top to a dark red
    // at the bottom.
    cairo_stroke_preserve(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, h * 0.1, 0, h * 0.9);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.98, 0.93, 0.88);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.70, 0.20, 0.22);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void drawAwardSkullOutline(cairo_t* cr, double w, double h) {
    // Only the outer outline is traced, with the same 5-over-3 px rims as the star outline, so the
    // holes do not show.
    skullPath(cr, w, h);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 5);
    rgb(cr, 0x000000, 0.4);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 3);
    rgb(cr, 0xFFFFFF, 0.9);
    cairo_stroke(cr);
}

// ---- the level-end menu's record badge --------------------------------------------------------

// A ribbon with a glow around it, a star at each end and the title on it.
DrawFn recordBadge(const char* text, uint32_t ribbon, uint32_t ribbonDark) {
    return [=](cairo_t* cr, double w, double h) {
        // glow
        cairo_save(cr);
        // Uses the same squashing as the award highlight. Since the glow's inner circle has radius
        // w*0.2, the first stop's alpha holds out to a fifth of the width before it fades.
        cairo_translate(cr, w / 2, h / 2);
        cairo_scale(cr, 1, h / w);
        cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, w * 0.2, 0, 0, w / 2);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.9, 0.5, 0.6);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.8, 0.3, 0);
        cairo_arc(cr, 0, 0, w / 2, 0, 2 * kPi);
        cairo_set_source(cr, glow);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
        cairo_restore(cr);
        // ribbon with folded ends
        const double rh = h * 0.56, top = (h - rh) / 2, inset = h * 0.55;
        rgb(cr, ribbonDark);
        // Each folded tail is a dark pentagon from 35% of the inset to 6 px inside the face. It
        // hangs below the face, down to 1.2 × rh from the top, and has an 8 px notch at its outer
        // end; side 1 mirrors side 0, and both are filled at once.
        for (int side = 0; side < 2; ++side) {
            const double x0 = side == 0 ? inset * 0.35 : w - inset * 0.35;
            const double x1 = side == 0 ? inset + 6 : w - inset - 6;
            cairo_move_to(cr, x0, top + rh * 0.25);
            cairo_line_to(cr, x1, top + rh * 0.25);
            cairo_line_to(cr, x1, top + rh * 1.2);
            cairo_line_to(cr, x0, top + rh * 1.2);
            cairo_line_to(cr, x0 + (side == 0 ? 8 : -8), top + rh * 0.72);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        // The face is drawn after the tails, so it covers their inner ends.
        roundRect(cr, inset, top, w - 2 * inset, rh, 5);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, top + rh);
        cairo_pattern_add_color_stop_rgb(g, 0, ((ribbon >> 16) & 0xFF) / 255.0 * 1.0, ((ribbon >> 8) & 0xFF) / 255.0,
                                         (ribbon & 0xFF) / 255.0);
        cairo_pattern_add_color_stop_rgb(g, 1, ((ribbonDark >> 16) & 0xFF) / 255.0, ((ribbonDark >> 8) & 0xFF) / 255.0,
                                         (ribbonDark & 0xFF) / 255.0);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        cairo_set_line_width(cr, 2);
        rgb(cr, 0xFFF2C0, 0.9);
        cairo_stroke(cr);
        // stars at the ends
        for (int side = 0; side < 2; ++side) {
            const double cx = side == 0 ? inset : w - inset;
            starPath(cr, cx, h / 2, rh * 0.62, rh * 0.28);
            cairo_set_line_width(cr, 2);
            rgb(cr, 0x5A3208);
            cairo_stroke_preserve(cr);
            cairo_pattern_t* s = goldGradient(h / 2 - rh * 0.6, h / 2 + rh * 0.6);
            cairo_set_source(cr, s);
            cairo_fill(cr);
            cairo_pattern_destroy(s);
        }
        // title
        centredTitlePath(cr, text, w / 2, h / 2, rh * 0.62, w - 2 * inset - rh * 1.1);
        rgb(cr, 0x000000, 0.5);
        cairo_set_line_width(cr, 3);
        cairo_stroke_preserve(cr);
        rgb(cr, 0xFFFFFF);
        cairo_fill(cr);
    };
}

// ---- buttons ----------------------------------------------------------------------------------

// The light behind a pressed or highlighted round button: a soft warm disc, brightest at its rim.
void drawButtonLight(cairo_t* cr, double w, double h) {
    // The radius is half the smaller side, so the disc fits images that are not square. Alpha
    // rises from 0.55 at the centre to 0.85 at 78% of the radius, then fades to nothing at the
    // rim, which gives the bright ring.
    const double r = std::min(w, h) / 2;
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, r);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.95, 0.75, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 0.78, 1, 0.92, 0.6, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 0.9, 1, 0.85, 0.45, 0.5);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.8, 0.3, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, w / 2, h / 2, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A level button of the level select: a dark disc in a light ring, three star slots along its lower
// rim with `stars` of them gold. The game writes the level's number in the middle.
DrawFn levelRing(int stars) {
    return [stars](cairo_t* cr, double w, double h) {
        // The disc is inset 3 px so that its 4 px ring stroke stays inside the image: at 80 px, r
        // = 37 and the stroke reaches 39.
        const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 3;
        // The gradient's focus sits up and to the left of the centre, which lights the face's
        // upper left.
        cairo_pattern_t* face = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, 0, cx, cy, r);
        cairo_pattern_add_color_stop_rgb(face, 0, 0.30, 0.36, 0.42);
        cairo_pattern_add_color_stop_rgb(face, 1, 0.10, 0.12, 0.16);
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        cairo_set_source(cr, face);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(face);
        cairo_set_line_width(cr, 4);
        rgb(cr, 0xE8ECEF);
        cairo_stroke(cr);
        for (int i = 0; i < 3; ++i) {
            // The slots sit at 90° and 90° ± 0.55 rad; with y downward, 90° is straight below the
            // centre. Index 0 falls on the left, so with stars = 2 the left and middle slots are
            // gold.
            const double a = kPi / 2 - (i - 1) * 0.55;
            // At 98% of r, the slots straddle the ring's line.
            const double sx = cx + std::cos(a) * r * 0.98, sy = cy + std::sin(a) * r * 0.98;
            starPath(cr, sx, sy, r * 0.2, r * 0.09);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_width(cr, 2);
            rgb(cr, 0x1A1206);
            cairo_stroke_preserve(cr);
            // A `stars` value above 3 or below 1 simply gives all or no gold slots.
            if (i < stars) {
                cairo_pattern_t* g = goldGradient(sy - r * 0.2, sy + r * 0.2);
                cairo_set_source(cr, g);
                cairo_fill(cr);
                cairo_pattern_destroy(g);
            } else {
                rgb(cr, 0x56606A);
                cairo_fill(cr);
            }
        }
    };
}

// A locked level: a grey ring with a padlock at its top; the game writes the stars needed below.
void drawLockedRing(cairo_t* cr, double w, double h) {
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 3;
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    rgb(cr, 0x1A1C20, 0.85);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 4);
    rgb(cr, 0x7A8088);
    cairo_stroke(cr);
    // The padlock body is half the radius wide and 38% of it tall, with its top edge halfway
    // between the centre and the ring's top; r = 37 gives an 18.5 × 14.06 body whose top is 18.5
    // above the centre.
    const double lw = r * 0.5, lh = r * 0.38, lx = cx - lw / 2, ly = cy - r * 0.5;
    cairo_set_line_width(cr, r * 0.09);
    rgb(cr, 0xB8BEC6);
    // The shackle is the upper half-circle (π to 2π is the top side with y downward), with a
    // radius of 30% of the body width and centred on the body's top edge. It is stroked before the
    // body is filled over its ends.
    cairo_arc(cr, cx, ly, lw * 0.3, kPi, 2 * kPi);
    cairo_stroke(cr);
    roundRect(cr, lx, ly, lw, lh, 3);
    cairo_fill(cr);
    // The keyhole is a dark dot just below the body's middle.
    rgb(cr, 0x1A1C20);
    cairo_arc(cr, cx, ly + lh * 0.45, lh * 0.14, 0, 2 * kPi);
    cairo_fill(cr);
}

// Renders `fn` at w×h and writes it to `dir`/`name`; the result is whether the write succeeded.
bool writeOne(const std::filesystem::path& dir, const char* name, int w, int h, const DrawFn& fn) {
    return render(w, h, fn).writePng(dir / name);
}

// The level timer's small record badge: a rounded pill in `hex` with `text` in white across it.
DrawFn timerBadge(const char* text, uint32_t hex) {
    return [=](cairo_t* cr, double w, double h) {
        // The half-pixel inset and a radius of (h − 1)/2 give the pill fully round ends: 6.5 for
        // the 14 px-high badges.
        roundRect(cr, 0.5, 0.5, w - 1, h - 1, (h - 1) / 2);
        rgb(cr, hex);
        cairo_fill(cr);
        // The text is 68% of the height, about 9.5 px on these badges.
        centredTitlePath(cr, text, w / 2, h / 2, h * 0.68, w - h * 0.8);
        rgb(cr, 0xFFFFFF);
        cairo_fill(cr);
    };
}

}  // namespace

bool writeEndMenuArt(const std::filesystem::path& dir) {
    bool ok = true;
    // The award of the level-finished overlay.
    ok = writeOne(dir, "new_record_korostus.png", 360, 200, drawAwardHighlight) && ok;
    ok = writeOne(dir, "new_record_tahti_t.png", 56, 56, drawAwardStar) && ok;
    ok = writeOne(dir, "new_record_tahti_reuna.png", 56, 56, drawAwardStarOutline) && ok;
    ok = writeOne(dir, "new_record_kallo_t.png", 56, 56, drawAwardSkull) && ok;
    ok = writeOne(dir, "new_record_kallo_reuna.png", 56, 56, drawAwardSkullOutline) && ok;
    ok = writeOne(dir, "new_wr_iso.png", 520, 72, awardTitle("NEW WORLD RECORD", 0xFFF6C8, 0xF0A020)) && ok;
    ok = writeOne(dir, "new_r_iso.png", 340, 72, awardTitle("NEW RECORD", 0xFFFFFF, 0xF0C040)) && ok;
    // The record badge of the level-end menu.
    ok = writeOne(dir, "new_world_record_glow.png", 320, 54, recordBadge("NEW WORLD RECORD", 0xD8402C, 0x8A1C14)) && ok;
    ok = writeOne(dir, "new_record_glow.png", 244, 54, recordBadge("NEW RECORD", 0x3C7AC8, 0x1C3E78)) && ok;
    // The record badges of the level timer.
    ok = writeOne(dir, "new_r_pieni.png", 72, 14, timerBadge("NEW RECORD", 0xC03030)) && ok;
    ok = writeOne(dir, "new_wr_pieni.png", 72, 14, timerBadge("WORLD RECORD", 0xD09020)) && ok;
    // Button lights and the level select's buttons.
    ok = writeOne(dir, "meu_nappi_tausta.png", 96, 96, drawButtonLight) && ok;
    // The same light is written under four names at three sizes.
    ok = writeOne(dir, "lsm_button_background.png", 80, 80, drawButtonLight) && ok;
    ok = writeOne(dir, "menu_arrow_bg.png", 64, 64, drawButtonLight) && ok;
    ok = writeOne(dir, "menu_arrow_bg_left.png", 64, 64, drawButtonLight) && ok;
    // Writes keha0.png to keha3.png, one for each count of gold star slots.
    for (int stars = 0; stars <= 3; ++stars)
        ok = writeOne(dir, ("keha" + std::to_string(stars) + ".png").c_str(), 80, 80, levelRing(stars)) && ok;
    ok = writeOne(dir, "kehalukko.png", 80, 80, drawLockedRing) && ok;
    return ok;
}

}  // namespace content
