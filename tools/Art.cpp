/*
 * Draws the game's pictures procedurally with cairo and writes them out as sprite sheets, as
 * standalone PNG images and as a plist naming the sheets to keep loaded. Each picture is built by
 * `pic` or `bare` as a SheetPicture: a name, a pixel size and a DrawFn called with the cairo
 * context and that size. Drawing is done by plain functions or by factories returning lambdas that
 * capture per-frame values such as blink amount or sway. `allSheets` groups the pictures into
 * named SheetSpecs, `singleImages` lists standalone ones, and `writeArt` walks both and then
 * writes the config. Decoration randomness comes from Lcg with fixed seeds, so every run yields
 * the same pixels.
 */
#include "Art.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "GhostArt.h"
#include "PlistOut.h"
#include "platform/Log.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Unpacks a 0xRRGGBB value into cairo's 0..1 channels, e.g. 0x804020 gives 0.502, 0.251, 0.125;
// bits above the low 24 are ignored.
void rgba(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 255) / 255.0, ((hex >> 8) & 255) / 255.0, (hex & 255) / 255.0, a);
}

void circle(cairo_t* cr, double x, double y, double r) {
    // Starting a new sub-path keeps cairo_arc from joining the circle to the current point with a
    // line, so several circles can pile up in one path and be filled by a single call.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    // Four quarter arcs, clockwise on screen from the top-right corner; cairo_arc draws the
    // straight sides between them. Callers keep r at most half the shorter side; drawBarFrame uses
    // exactly half the height to get full pill ends.
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points) {
    cairo_new_sub_path(cr);
    // Walks 2*points vertices, even ones on the outer radius and odd ones on the inner, starting
    // straight up (-pi/2, y down) and stepping pi/points; for 5 points that is one vertex every 36
    // degrees.
    for (int i = 0; i < points * 2; ++i) {
        double r = (i % 2 == 0) ? outer : inner;
        double a = -kPi / 2 + i * kPi / points;
        double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// A disc fading from `alpha` at its centre to nothing at radius r.
void softDisc(cairo_t* cr, double x, double y, double r, uint32_t hex, double alpha, double hardness = 0.0) {
    // Colour stops: full alpha from the centre out to `hardness` (a fraction of r), then a linear
    // fade to zero at r. With hardness 0 the fade starts at the centre; with 0.82 the inner 82% of
    // the radius is solid.
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
    double cr_ = ((hex >> 16) & 255) / 255.0, cg = ((hex >> 8) & 255) / 255.0, cb = (hex & 255) / 255.0;
    cairo_pattern_add_color_stop_rgba(g, 0, cr_, cg, cb, alpha);
    cairo_pattern_add_color_stop_rgba(g, hardness, cr_, cg, cb, alpha);
    cairo_pattern_add_color_stop_rgba(g, 1, cr_, cg, cb, 0);
    // cairo_set_source takes its own reference to the pattern, so destroying g after the fill is
    // the release of this function's reference.
    cairo_set_source(cr, g);
    circle(cr, x, y, r);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// Small deterministic generator for decoration (never affects play).
struct Lcg {
    // The whole generator state; set it with aggregate initialisation, e.g. Lcg{7}.
    uint32_t s;
    double next() {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / double(1u << 24);
    }
};

// ---- the creature --------------------------------------------------------------------------

void drawEyeWhite(cairo_t* cr, double w, double h) {
    // Hardness 0.82 gives a solid eye white with only a thin soft rim.
    softDisc(cr, w / 2, h / 2, std::min(w, h) / 2, 0xF4F1E8, 1.0, 0.82);
}
void drawPupil(cairo_t* cr, double w, double h) {
    rgba(cr, 0x101010);
    // The pupil fills the picture less one pixel; the white highlight sits up and to the left of
    // centre at a tenth of the size.
    circle(cr, w / 2, h / 2, std::min(w, h) / 2 - 1);
    cairo_fill(cr);
    rgba(cr, 0xFFFFFF, 0.8);
    circle(cr, w * 0.35, h * 0.35, std::min(w, h) * 0.1);
    cairo_fill(cr);
}
void drawEyeGlow(cairo_t* cr, double w, double h) { softDisc(cr, w / 2, h / 2, std::min(w, h) / 2, 0xFFE27A, 0.7); }
void drawLid(cairo_t* cr, double w, double h) {
    rgba(cr, 0x000000);
    // One cubic from the bottom-left corner, with both control points on the top edge, to the
    // bottom-right corner, closed along the bottom: a filled dome.
    cairo_move_to(cr, 0, h);
    cairo_curve_to(cr, w * 0.1, 0, w * 0.9, 0, w, h);
    cairo_close_path(cr);
    cairo_fill(cr);
}
void drawStencil(cairo_t* cr, double w, double h) {
    rgba(cr, 0xFFFFFF);
    circle(cr, w / 2, h / 2, std::min(w, h) / 2 - 1);
    cairo_fill(cr);
}
void drawSlitPupil(cairo_t* cr, double w, double h) {
    // Scaling a unit circle by (w/2 - 1, h/2 - 1) gives an ellipse fitted to the picture; at 12x32
    // the radii are 5 and 15. save/restore keeps the scale from leaking into later drawing.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, w / 2 - 1, h / 2 - 1);
    rgba(cr, 0x101010);
    circle(cr, 0, 0, 1);
    cairo_fill(cr);
    cairo_restore(cr);
}
void drawClomb(cairo_t* cr, double w, double h) { softDisc(cr, w / 2, h / 2, std::min(w, h) / 2, 0x000000, 1.0, 0.6); }
void drawBody(cairo_t* cr, double w, double h) {
    rgba(cr, 0x000000);
    // Black disc inset 2 px, with a soft grey highlight up and to the left.
    circle(cr, w / 2, h / 2, std::min(w, h) / 2 - 2);
    cairo_fill(cr);
    softDisc(cr, w * 0.38, h * 0.34, w * 0.18, 0x3A3A44, 0.6);
}
// One of the three pieces the body bursts into: the slice of the body's disc between the angles
// middle - half and middle + half (radians, counter-clockwise with y up, as in the world), its tip at
// the picture's centre, which is where the piece's body sits. The game tints it black.
DrawFn facePart(double middle, double half) {
    return [middle, half](cairo_t* cr, double w, double h) {
        const double r = std::min(w, h) / 2 - 2;
        // The picture's y runs down: a world angle a is the picture angle -a.
        cairo_move_to(cr, w / 2, h / 2);
        // Negating the world range [middle - half, middle + half] and swapping its ends gives a
        // rising picture range for cairo_arc. For part 2 (30 and 50 degrees), world -20..80
        // becomes picture -80..20 degrees, the same slice.
        cairo_arc(cr, w / 2, h / 2, r, -(middle + half), -(middle - half));
        cairo_close_path(cr);
        rgba(cr, 0x000000);
        cairo_fill(cr);
        // A torn, lighter edge along the cut.
        cairo_set_line_width(cr, 1.5);
        rgba(cr, 0x3A3A44, 0.8);
        // The y terms are subtracted because picture y runs down; these strokes trace the two
        // straight edges of the sector through the centre.
        cairo_move_to(cr, w / 2 + r * std::cos(middle + half), h / 2 - r * std::sin(middle + half));
        cairo_line_to(cr, w / 2, h / 2);
        cairo_line_to(cr, w / 2 + r * std::cos(middle - half), h / 2 - r * std::sin(middle - half));
        cairo_stroke(cr);
    };
}
void drawReach(cairo_t* cr, double w, double h) {
    // A strong ring at the edge plus a faint soft fill inside it.
    double r = std::min(w, h) / 2 - 2;
    cairo_set_line_width(cr, 3);
    rgba(cr, 0xFFFFFF, 0.9);
    circle(cr, w / 2, h / 2, r);
    cairo_stroke(cr);
    softDisc(cr, w / 2, h / 2, r, 0xFFFFFF, 0.15);
}
void drawOutline(cairo_t* cr, double w, double h) {
    cairo_set_line_width(cr, 4);
    rgba(cr, 0xFFFFFF);
    circle(cr, w / 2, h / 2, std::min(w, h) / 2 - 3);
    cairo_stroke(cr);
}

// An eye whose lids are closed by `closed` (0 open .. 1 shut); `dead` draws a cross instead.
DrawFn eyeFrame(double closed, bool dead, double deadAmount) {
    // Captures by value, so each returned DrawFn keeps its own frame's parameters after the
    // factory returns.
    return [=](cairo_t* cr, double w, double h) {
        double r = std::min(w, h) / 2 - 2;
        rgba(cr, 0xF4F1E8);
        circle(cr, w / 2, h / 2, r);
        cairo_fill(cr);
        if (dead) {
            cairo_set_line_width(cr, 4);
            // deadAmount is used as the cross's alpha, clamped to 0..1, so the death frames fade
            // the cross in.
            rgba(cr, 0x101010, std::clamp(deadAmount, 0.0, 1.0));
            double d = r * 0.5;
            cairo_move_to(cr, w / 2 - d, h / 2 - d); cairo_line_to(cr, w / 2 + d, h / 2 + d);
            cairo_move_to(cr, w / 2 + d, h / 2 - d); cairo_line_to(cr, w / 2 - d, h / 2 + d);
            cairo_stroke(cr);
            return;
        }
        rgba(cr, 0x101010);
        circle(cr, w / 2, h / 2, r * 0.45);
        cairo_fill(cr);
        // The lids are two black bands. The top band ends at h/2 - r + lid and the bottom band
        // starts at h/2 + r - lid, so at closed = 1 they meet at the centre. At 64x64 (r = 30) and
        // closed = 0.5, lid is 15 and the bands cover y 0..17 and 47 onwards.
        double lid = closed * r;
        rgba(cr, 0x000000);
        cairo_rectangle(cr, 0, 0, w, h / 2 - r + lid);
        // This band is h tall from its start, so it runs past the bottom edge, and the surface
        // clips it.
        cairo_rectangle(cr, 0, h / 2 + r - lid, w, h);
        cairo_fill(cr);
    };
}

// ---- collectibles, enemies, hazards ----------------------------------------------------------

void drawStar(cairo_t* cr, double w, double h) {
    // Centre moved down a pixel and inner radius at min/4.6. fill_preserve keeps the path for the
    // outline stroke that follows.
    starPath(cr, w / 2, h / 2 + 1, std::min(w, h) / 2 - 2, std::min(w, h) / 4.6, 5);
    rgba(cr, 0xFFC933);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    rgba(cr, 0x8A5A00);
    cairo_stroke(cr);
}
void drawStarEmpty(cairo_t* cr, double w, double h) {
    starPath(cr, w / 2, h / 2 + 1, std::min(w, h) / 2 - 2, std::min(w, h) / 4.6, 5);
    cairo_set_line_width(cr, 3);
    rgba(cr, 0xFFFFFF, 0.8);
    cairo_stroke(cr);
}
void drawCoin(cairo_t* cr, double w, double h) {
    double r = std::min(w, h) / 2 - 2;
    rgba(cr, 0xE8B923);
    circle(cr, w / 2, h / 2, r);
    cairo_fill(cr);
    cairo_set_line_width(cr, 2);
    rgba(cr, 0x7A5500);
    circle(cr, w / 2, h / 2, r * 0.7);
    cairo_stroke(cr);
}
void drawMine(cairo_t* cr, double w, double h) {
    double r = std::min(w, h) / 2;
    rgba(cr, 0x1B1B1F);
    // Eight spikes, one every 45 degrees. Each spike's base spans plus and minus 0.18 rad at 0.6r,
    // and its tip is at r - 1. All spikes go into one path and are filled together before the
    // round body and the red core.
    for (int i = 0; i < 8; ++i) {
        double a = i * kPi / 4;
        cairo_move_to(cr, w / 2 + std::cos(a - 0.18) * r * 0.6, h / 2 + std::sin(a - 0.18) * r * 0.6);
        cairo_line_to(cr, w / 2 + std::cos(a) * (r - 1), h / 2 + std::sin(a) * (r - 1));
        cairo_line_to(cr, w / 2 + std::cos(a + 0.18) * r * 0.6, h / 2 + std::sin(a + 0.18) * r * 0.6);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
    circle(cr, w / 2, h / 2, r * 0.62);
    cairo_fill(cr);
    softDisc(cr, w / 2, h / 2, r * 0.25, 0xFF3020, 1.0, 0.4);
}
void drawBird(cairo_t* cr, double w, double h) {
    rgba(cr, 0x15151A);
    cairo_save(cr);
    cairo_translate(cr, w * 0.45, h * 0.6);
    // Body ellipse from a scaled unit circle. cairo keeps path points in device space, so filling
    // after cairo_restore still fills the ellipse.
    cairo_scale(cr, w * 0.3, h * 0.22);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    cairo_fill(cr);
    circle(cr, w * 0.75, h * 0.45, h * 0.16);
    cairo_fill(cr);
    cairo_move_to(cr, w * 0.86, h * 0.42);
    cairo_line_to(cr, w * 0.99, h * 0.48);
    cairo_line_to(cr, w * 0.86, h * 0.52);
    rgba(cr, 0xF0A020);
    cairo_fill(cr);
    rgba(cr, 0x2A2A33);
    cairo_move_to(cr, w * 0.3, h * 0.55);
    cairo_curve_to(cr, w * 0.35, h * 0.05, w * 0.55, h * 0.1, w * 0.6, h * 0.5);
    cairo_fill(cr);
    rgba(cr, 0xFFFFFF);
    circle(cr, w * 0.78, h * 0.42, h * 0.05);
    cairo_fill(cr);
}
// A strip of steel spikes pointing up: each blade lit on its left flank and shaded on its right,
// with a dark edge, red tips and a dull red glow at their feet, so that they stand out from the black
// ground and grass (their sprites keep these colours instead of the depth colour).
void drawSpikes(cairo_t* cr, double w, double h) {
    // One blade per roughly 0.8h of width, at least one. A 128x32 strip gets int(128 / 25.6) = 5
    // blades of step 25.6.
    const int n = std::max(1, int(w / (h * 0.8)));
    const double step = w / n, top = 2;
    // The glow at the feet, behind the blades.
    cairo_pattern_t* glow = cairo_pattern_create_linear(0, h * 0.35, 0, h);
    cairo_pattern_add_color_stop_rgba(glow, 0, 0.75, 0.08, 0.06, 0);
    cairo_pattern_add_color_stop_rgba(glow, 1, 0.75, 0.08, 0.06, 0.85);
    cairo_set_source(cr, glow);
    cairo_rectangle(cr, 0, h * 0.35, w, h * 0.65);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    for (int i = 0; i < n; ++i) {
        // Each blade spans x0..x1 with its tip in the middle; it is drawn as two triangles split
        // at the tip's vertical.
        const double x0 = i * step, x1 = (i + 1) * step, tip = x0 + step / 2;
        // Lit flank and shaded flank.
        cairo_pattern_t* lit = cairo_pattern_create_linear(0, top, 0, h);
        cairo_pattern_add_color_stop_rgb(lit, 0, 0.97, 0.97, 1.0);
        cairo_pattern_add_color_stop_rgb(lit, 1, 0.62, 0.66, 0.74);
        cairo_set_source(cr, lit);
        cairo_move_to(cr, x0, h);
        cairo_line_to(cr, tip, top);
        cairo_line_to(cr, tip, h);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_pattern_destroy(lit);
        cairo_pattern_t* shade = cairo_pattern_create_linear(0, top, 0, h);
        cairo_pattern_add_color_stop_rgb(shade, 0, 0.66, 0.68, 0.74);
        cairo_pattern_add_color_stop_rgb(shade, 1, 0.3, 0.32, 0.38);
        cairo_set_source(cr, shade);
        cairo_move_to(cr, tip, top);
        cairo_line_to(cr, x1, h);
        cairo_line_to(cr, tip, h);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_pattern_destroy(shade);
        // Red tip.
        const double tipH = (h - top) * 0.3;
        rgba(cr, 0xD81E1A);
        cairo_move_to(cr, tip, top);
        cairo_line_to(cr, tip + step / 2 * tipH / (h - top), top + tipH);
        cairo_line_to(cr, tip - step / 2 * tipH / (h - top), top + tipH);
        cairo_close_path(cr);
        cairo_fill(cr);
        // Dark edge.
        rgba(cr, 0x141418);
        cairo_set_line_width(cr, 1.5);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        // The ends are inset by 0.75 px, half the 1.5 px line width.
        cairo_move_to(cr, x0 + 0.75, h);
        cairo_line_to(cr, tip, top);
        cairo_line_to(cr, x1 - 0.75, h);
        cairo_stroke(cr);
    }
}
void drawRoachBall(cairo_t* cr, double w, double h) {
    double r = std::min(w, h) / 2 - 2;
    rgba(cr, 0x201418);
    circle(cr, w / 2, h / 2, r);
    cairo_fill(cr);
    rgba(cr, 0x5A2A30);
    cairo_set_line_width(cr, 2);
    // Three concentric arcs at quarter, half and three-quarter radius, from 1.1pi to 1.9pi, which
    // is the upper side because y runs down. Each is stroked on its own, so no line joins them.
    for (int i = 1; i < 4; ++i) {
        cairo_arc(cr, w / 2, h / 2, r * i / 4.0, kPi * 1.1, kPi * 1.9);
        cairo_stroke(cr);
    }
    softDisc(cr, w * 0.62, h * 0.4, r * 0.2, 0xFF2A2A, 1.0, 0.5);
}
DrawFn tentacleFrame(int frame, int frames) {
    return [=](cairo_t* cr, double w, double h) {
        // The phase runs 0..2pi over `frames`. Frames 0..frames-1 never reach 2pi, so the last
        // frame leads back into the first without a repeated pose.
        double phase = 2 * kPi * frame / frames;
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        rgba(cr, 0x000000);
        cairo_move_to(cr, 3, h / 2);
        // Seventeen points from x = 3 to w - 3. The wave's amplitude grows with t, so the root
        // stays at h/2 and only the free end swings.
        for (int i = 1; i <= 16; ++i) {
            double t = i / 16.0;
            cairo_line_to(cr, 3 + t * (w - 6), h / 2 + std::sin(phase + t * 5) * h * 0.3 * t);
        }
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
    };
}

// The goal bunny: pale, long-eared, swaying by `sway` (-1..1); `dummy` draws the grey stand-in.
DrawFn bunnyFrame(double sway, bool dummy) {
    return [=](cairo_t* cr, double w, double h) {
        uint32_t fur = dummy ? 0x9A9AA4 : 0xF6F0F2, inner = dummy ? 0x6E6E78 : 0xF2B8C6;
        cairo_save(cr);
        // The origin is moved to the bottom centre and the picture rotated about the feet by sway
        // * 0.08 rad, so negative y is up and |sway| of 1 tilts about 4.6 degrees.
        cairo_translate(cr, w / 2, h);
        cairo_rotate(cr, sway * 0.08);
        // body
        rgba(cr, fur);
        cairo_save(cr);
        cairo_translate(cr, 0, -h * 0.25);
        cairo_scale(cr, w * 0.3, h * 0.24);
        circle(cr, 0, 0, 1);
        cairo_restore(cr);
        cairo_fill(cr);
        // head
        circle(cr, w * 0.05, -h * 0.56, w * 0.2);
        cairo_fill(cr);
        // ears
        for (int side = -1; side <= 1; side += 2) {
            cairo_save(cr);
            cairo_translate(cr, w * 0.05 + side * w * 0.09, -h * 0.7);
            cairo_rotate(cr, side * 0.18 + sway * 0.15);
            cairo_scale(cr, w * 0.07, h * 0.17);
            rgba(cr, fur);
            circle(cr, 0, -1, 1);
            cairo_fill(cr);
            cairo_scale(cr, 0.5, 0.7);
            rgba(cr, inner);
            circle(cr, 0, -1.3, 1);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        // eye and nose
        rgba(cr, 0x201010);
        circle(cr, w * 0.12, -h * 0.58, w * 0.035);
        cairo_fill(cr);
        rgba(cr, inner);
        circle(cr, w * 0.24, -h * 0.54, w * 0.03);
        cairo_fill(cr);
        // tail
        rgba(cr, 0xFFFFFF);
        circle(cr, -w * 0.3, -h * 0.22, w * 0.08);
        cairo_fill(cr);
        cairo_restore(cr);
    };
}

// ---- menus, hints -----------------------------------------------------------------------------

enum class Glyph { Play, Next, Replay, Video, Rankings, Sound, Arrow, ArrowLeft, None };

DrawFn button(Glyph glyph, uint32_t face) {
    return [=](cairo_t* cr, double w, double h) {
        // The face disc is inset 2 px, and s (0.45r) sets the size of every glyph. Glyph::None
        // leaves just the face and ring.
        double r = std::min(w, h) / 2 - 2;
        double cx = w / 2, cy = h / 2;
        rgba(cr, face);
        circle(cr, cx, cy, r);
        cairo_fill(cr);
        cairo_set_line_width(cr, 3);
        rgba(cr, 0xFFFFFF, 0.85);
        circle(cr, cx, cy, r - 2);
        cairo_stroke(cr);
        rgba(cr, 0xFFFFFF);
        double s = r * 0.45;
        switch (glyph) {
            case Glyph::Play:
            case Glyph::Arrow:
                cairo_move_to(cr, cx - s * 0.7, cy - s);
                cairo_line_to(cr, cx + s, cy);
                cairo_line_to(cr, cx - s * 0.7, cy + s);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            case Glyph::ArrowLeft:
                cairo_move_to(cr, cx + s * 0.7, cy - s);
                cairo_line_to(cr, cx - s, cy);
                cairo_line_to(cr, cx + s * 0.7, cy + s);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            case Glyph::Next:
                for (int i = 0; i < 2; ++i) {
                    // Two triangles offset by -0.45s and +0.45s along x, filled together.
                    double o = (i - 0.5) * s * 0.9;
                    cairo_move_to(cr, cx - s * 0.6 + o, cy - s * 0.8);
                    cairo_line_to(cr, cx + s * 0.4 + o, cy);
                    cairo_line_to(cr, cx - s * 0.6 + o, cy + s * 0.8);
                    cairo_close_path(cr);
                }
                cairo_fill(cr);
                break;
            case Glyph::Replay:
                cairo_set_line_width(cr, r * 0.14);
                // The ring runs from -0.3pi to 1.4pi, leaving a gap at the upper right where the
                // filled arrowhead sits.
                cairo_arc(cr, cx, cy, s, -kPi * 0.3, kPi * 1.4);
                cairo_stroke(cr);
                cairo_move_to(cr, cx + s * 0.6, cy - s * 1.1);
                cairo_line_to(cr, cx + s * 1.1, cy - s * 0.2);
                cairo_line_to(cr, cx + s * 0.1, cy - s * 0.3);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            case Glyph::Video:
                roundRect(cr, cx - s, cy - s * 0.6, s * 1.3, s * 1.2, s * 0.2);
                cairo_fill(cr);
                cairo_move_to(cr, cx + s * 0.35, cy);
                cairo_line_to(cr, cx + s, cy - s * 0.5);
                cairo_line_to(cr, cx + s, cy + s * 0.5);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            case Glyph::Rankings:
                for (int i = 0; i < 3; ++i) {
                    // Bar heights use (i + 1) % 3: i = 0 gives 1.3s, i = 1 gives 1.8s and i = 2
                    // gives 0.8s. The middle bar is tallest, and all bars rest on cy + s.
                    double bh = s * (0.8 + 0.5 * ((i + 1) % 3));
                    cairo_rectangle(cr, cx - s + i * s * 0.7, cy + s - bh, s * 0.55, bh);
                }
                cairo_fill(cr);
                break;
            case Glyph::Sound:
                cairo_move_to(cr, cx - s, cy - s * 0.35);
                cairo_line_to(cr, cx - s * 0.45, cy - s * 0.35);
                cairo_line_to(cr, cx + s * 0.1, cy - s * 0.9);
                cairo_line_to(cr, cx + s * 0.1, cy + s * 0.9);
                cairo_line_to(cr, cx - s * 0.45, cy + s * 0.35);
                cairo_line_to(cr, cx - s, cy + s * 0.35);
                cairo_close_path(cr);
                cairo_fill(cr);
                cairo_set_line_width(cr, r * 0.08);
                cairo_arc(cr, cx + s * 0.1, cy, s * 0.6, -0.7, 0.7);
                cairo_stroke(cr);
                cairo_arc(cr, cx + s * 0.1, cy, s * 0.95, -0.7, 0.7);
                cairo_stroke(cr);
                break;
            case Glyph::None:
                break;
        }
    };
}

void drawFinger(cairo_t* cr, double w, double h) {
    rgba(cr, 0xFFFFFF, 0.9);
    roundRect(cr, w * 0.38, h * 0.08, w * 0.24, h * 0.6, w * 0.12);
    cairo_fill(cr);
    roundRect(cr, w * 0.25, h * 0.45, w * 0.55, h * 0.5, w * 0.16);
    cairo_fill(cr);
}
void drawThreeFingers(cairo_t* cr, double w, double h) {
    rgba(cr, 0xFFFFFF, 0.9);
    for (int i = 0; i < 3; ++i) {
        // Three fingers 0.22w apart; the middle one starts 0.06h higher than the outer two.
        roundRect(cr, w * (0.18 + i * 0.22), h * (0.1 + (i == 1 ? 0 : 0.06)), w * 0.18, h * 0.55, w * 0.09);
    }
    cairo_fill(cr);
    roundRect(cr, w * 0.15, h * 0.5, w * 0.7, h * 0.45, w * 0.16);
    cairo_fill(cr);
}
DrawFn tapRings(double filled) {
    return [=](cairo_t* cr, double w, double h) {
        double r = std::min(w, h) / 2 - 3;
        cairo_set_line_width(cr, 3);
        rgba(cr, 0xFFFFFF, 0.9);
        circle(cr, w / 2, h / 2, r);
        cairo_stroke(cr);
        circle(cr, w / 2, h / 2, r * 0.55);
        // A positive `filled` fills the inner disc at that alpha ("press" uses 0.6). Zero or less
        // strokes it as a second ring ("tap").
        if (filled > 0) {
            rgba(cr, 0xFFFFFF, filled);
            cairo_fill(cr);
        } else {
            cairo_stroke(cr);
        }
    };
}
void drawRespawnArrow(cairo_t* cr, double w, double h) {
    rgba(cr, 0xFFFFFF, 0.9);
    // An upward arrow: tip at the top centre, shoulders at half height and a shaft 0.3w wide down
    // to the bottom.
    cairo_move_to(cr, w / 2, 2);
    cairo_line_to(cr, w - 4, h * 0.5);
    cairo_line_to(cr, w * 0.65, h * 0.5);
    cairo_line_to(cr, w * 0.65, h - 3);
    cairo_line_to(cr, w * 0.35, h - 3);
    cairo_line_to(cr, w * 0.35, h * 0.5);
    cairo_line_to(cr, 4, h * 0.5);
    cairo_close_path(cr);
    cairo_fill(cr);
}
void drawHourglass(cairo_t* cr, double w, double h) {
    rgba(cr, 0xFFFFFF, 0.9);
    cairo_set_line_width(cr, 3);
    // The hourglass outline narrows to a 0.04w neck at half height; the filled triangle below it
    // is the sand in the lower bulb.
    cairo_move_to(cr, w * 0.2, h * 0.08);
    cairo_line_to(cr, w * 0.8, h * 0.08);
    cairo_line_to(cr, w * 0.52, h * 0.5);
    cairo_line_to(cr, w * 0.8, h * 0.92);
    cairo_line_to(cr, w * 0.2, h * 0.92);
    cairo_line_to(cr, w * 0.48, h * 0.5);
    cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_move_to(cr, w * 0.3, h * 0.88);
    cairo_line_to(cr, w * 0.7, h * 0.88);
    cairo_line_to(cr, w * 0.5, h * 0.62);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// ---- level pieces -----------------------------------------------------------------------------

void drawMetalPlate(cairo_t* cr, double w, double h) {
    // Diagonal gradient from the top-left to the bottom-right, then a 2 px border inset by one
    // pixel.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.16, 0.17, 0.2);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.07, 0.07, 0.09);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    rgba(cr, 0x4A4E58);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 1, 1, w - 2, h - 2);
    cairo_stroke(cr);
    // Four rivets, 8 px in from each corner, via the nested pairs of x and y values.
    for (double x : {8.0, w - 8}) {
        for (double y : {8.0, h - 8}) {
            rgba(cr, 0x5A5F6A);
            circle(cr, x, y, 3);
            cairo_fill(cr);
        }
    }
}
void drawRock(cairo_t* cr, double w, double h) {
    rgba(cr, 0x000000);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    Lcg rng{7};
    for (int i = 0; i < 14; ++i) {
        // Fourteen dark blotches with radii of 4..14 px. With seed 7 the first draw is about
        // 0.239, so on a 128 tile the first blotch sits near x = 30.6. Adding or reordering next()
        // calls shifts every later blotch.
        double x = rng.next() * w, y = rng.next() * h, r = 4 + rng.next() * 10;
        rgba(cr, 0x1A1A1E, 0.8);
        circle(cr, x, y, r);
        cairo_fill(cr);
    }
}
void drawGrass(cairo_t* cr, double w, double h) {
    rgba(cr, 0x000000);
    Lcg rng{11};
    for (int i = 0; i < 18; ++i) {
        // Eighteen blades evenly spaced, each 6 px wide at the base. The tip is 0.1h..0.6h down
        // from the top and leans up to 5 px either way. The three random draws per blade are taken
        // in a fixed order.
        double x = (i + 0.5) * w / 18, top = h * (0.1 + rng.next() * 0.5), lean = (rng.next() - 0.5) * 10;
        cairo_move_to(cr, x - 3, h);
        cairo_line_to(cr, x + lean, top);
        cairo_line_to(cr, x + 3, h);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
}
// The ground decorations of the other map areas: silhouettes like the grass (the front layer
// draws them black), all rounded or blocky, so that none passes for a row of spikes.
void drawBoulders(cairo_t* cr, double w, double h) {
    rgba(cr, 0x000000);
    Lcg rng{31};
    for (int i = 0; i < 7; ++i) {
        // Seven domes spread across 8%..92% of the width with some jitter, each with a radius of
        // 0.22h..0.52h.
        const double x = w * (0.08 + 0.84 * (i + rng.next() * 0.6) / 7), r = h * (0.22 + 0.3 * rng.next());
        cairo_save(cr);
        cairo_translate(cr, x, h);
        cairo_scale(cr, 1.4, 1.0);
        // Angles pi..2pi form the upper half-circle with y down. Stretched 1.4x in x, it makes a
        // dome resting on the bottom edge.
        cairo_arc(cr, 0, 0, r, kPi, 2 * kPi);
        cairo_restore(cr);
        cairo_fill(cr);
    }
}
void drawRubble(cairo_t* cr, double w, double h) {
    rgba(cr, 0x000000);
    Lcg rng{37};
    for (int i = 0; i < 6; ++i) {  // squared blocks, some tipped over
        const double bw = h * (0.4 + 0.4 * rng.next()), bh = h * (0.25 + 0.35 * rng.next());
        const double x = w * (0.06 + 0.88 * (i + 0.5) / 6), tilt = (rng.next() - 0.5) * 0.5;
        cairo_save(cr);
        cairo_translate(cr, x, h);
        cairo_rotate(cr, tilt);
        // Each block reaches 6 px below its base, so tilted blocks still meet the bottom edge
        // without a gap.
        cairo_rectangle(cr, -bw / 2, -bh, bw, bh + 6);
        cairo_restore(cr);
        cairo_fill(cr);
    }
    // A fallen column drum.
    cairo_rectangle(cr, w * 0.55, h * 0.5, w * 0.22, h * 0.5);
    cairo_fill(cr);
}
void drawReeds(cairo_t* cr, double w, double h) {
    // Thin stalks with a round-ended head on the taller ones.
    rgba(cr, 0xFFFFFF);
    Lcg rng{41};
    // One reed per 22 px of width: 256 gives 11. Below 22 px n is 0 and nothing is drawn.
    const int n = static_cast<int>(w / 22);
    for (int i = 0; i < n; ++i) {
        const double x = (i + 0.3 + 0.4 * rng.next()) * w / n, top = h * (0.05 + 0.45 * rng.next()), lean = (rng.next() - 0.5) * 14;
        cairo_set_line_width(cr, 3);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, x, h);
        cairo_curve_to(cr, x, h - (h - top) * 0.5, x + lean, top + (h - top) * 0.3, x + lean, top);
        cairo_stroke(cr);
        // Even-numbered reeds get a head, capped at 0.2h and at 30% of the stalk's length.
        if (i % 2 == 0) {
            const double headH = std::min(h * 0.2, (h - top) * 0.3);
            roundRect(cr, x + lean - 4, top + 2, 8, headH, 4);
            cairo_fill(cr);
        }
    }
}
void drawPipeStubs(cairo_t* cr, double w, double h) {
    rgba(cr, 0x000000);
    // A low pipe along the floor on its brackets, a valve wheel and a box.
    cairo_rectangle(cr, 0, h * 0.55, w * 0.62, h * 0.28);
    cairo_fill(cr);
    // Three 14 px brackets under the pipe, at 10%, 34% and 58% of the width.
    for (double x : {w * 0.1, w * 0.34, w * 0.58}) {
        cairo_rectangle(cr, x - 7, h * 0.45, 14, h * 0.55);
        cairo_fill(cr);
    }
    circle(cr, w * 0.24, h * 0.4, h * 0.22);
    cairo_fill(cr);
    roundRect(cr, w * 0.7, h * 0.3, w * 0.24, h * 0.7, 5);
    cairo_fill(cr);
}
void drawBubble(cairo_t* cr, double w, double h) {
    // A ring with a glint: hollow, so that it never passes for a drop of slime.
    rgba(cr, 0xFFFFFF, 0.9);
    cairo_set_line_width(cr, 3);
    // A plain arc on an empty path. Stroking clears the path, so the glint arc that follows starts
    // fresh and is not joined to the ring.
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 3, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_arc(cr, w * 0.38, h * 0.36, std::min(w, h) * 0.1, 0, 2 * kPi);
    cairo_fill(cr);
}
void drawTree(cairo_t* cr, double w, double h) {
    rgba(cr, 0x000000);
    cairo_rectangle(cr, w * 0.46, h * 0.45, w * 0.08, h * 0.55);
    cairo_fill(cr);
    Lcg rng{23};
    // Nine canopy circles gathered into one path and filled once on top of the trunk.
    for (int i = 0; i < 9; ++i) {
        circle(cr, w * (0.25 + rng.next() * 0.5), h * (0.12 + rng.next() * 0.38), w * (0.12 + rng.next() * 0.1));
    }
    cairo_fill(cr);
}
void drawCloud(cairo_t* cr, double w, double h) {
    // Five soft discs stepping 0.15w to the right, with odd ones raised 0.12h to form a lumpy top.
    for (int i = 0; i < 5; ++i) softDisc(cr, w * (0.2 + i * 0.15), h * (0.55 - (i % 2) * 0.12), h * 0.38, 0xFFFFFF, 0.55, 0.5);
}
void drawPillar(cairo_t* cr, double w, double h) {
    rgba(cr, 0x000000);
    cairo_rectangle(cr, w * 0.15, 0, w * 0.7, h);
    cairo_fill(cr);
    // Cap and base slabs, each 8% of the height and the full width, around a narrower shaft.
    cairo_rectangle(cr, 0, 0, w, h * 0.08);
    cairo_rectangle(cr, 0, h * 0.92, w, h * 0.08);
    cairo_fill(cr);
}
void drawPistonHead(cairo_t* cr, double w, double h) {
    drawMetalPlate(cr, w, h);
    rgba(cr, 0xC8A020);
    // Yellow slanted stripes every 16 px, int(w / 16) of them, so 192 px gives 12. Each stripe is
    // a parallelogram leaning right from the bottom edge to the top.
    for (int i = 0; i < int(w / 16); ++i) {
        cairo_move_to(cr, i * 16, h);
        cairo_line_to(cr, i * 16 + 8, h);
        cairo_line_to(cr, i * 16 + 16, 0);
        cairo_line_to(cr, i * 16 + 8, 0);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
}

// ---- smoke, slime, particles ------------------------------------------------------------------

DrawFn smokePuff(uint32_t seed, uint32_t color, double alpha) {
    return [=](cairo_t* cr, double w, double h) {
        // A fresh generator per call from the captured seed, so redrawing a frame repeats it.
        // Seven overlapping discs at half the given alpha build up density where they cross.
        Lcg rng{seed};
        for (int i = 0; i < 7; ++i) {
            double x = w * (0.3 + rng.next() * 0.4), y = h * (0.3 + rng.next() * 0.4);
            softDisc(cr, x, y, std::min(w, h) * (0.2 + rng.next() * 0.12), color, alpha * 0.5);
        }
    };
}
DrawFn particle(uint32_t color) {
    return [=](cairo_t* cr, double w, double h) { softDisc(cr, w / 2, h / 2, std::min(w, h) / 2, color, 1.0, 0.2); };
}
void drawSlimeBall(cairo_t* cr, double w, double h) { softDisc(cr, w / 2, h / 2, std::min(w, h) / 2, 0x3A7BFF, 1.0, 0.35); }

// A seamless slime texture: sums of sines whose periods divide the tile, so the edges match.
DrawFn slimeTile(bool swapped) {
    return [=](cairo_t* cr, double w, double h) {
        // Pixels are written straight into the target surface. cairo requires a flush before
        // direct access and mark_dirty after it. The code treats the target as a 4-byte-per-pixel
        // image surface at least w by h and writes opaque pixels.
        cairo_surface_t* s = cairo_get_target(cr);
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        int W = int(w), H = int(h);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // u and v each run one full turn across the tile. Every term uses whole-number
                // frequencies of u and v, so column W would repeat column 0 and the tile wraps
                // seamlessly. `swapped` exchanges the axes, giving the transposed pattern.
                double u = 2 * kPi * (swapped ? y : x) / W, v = 2 * kPi * (swapped ? x : y) / H;
                double n = 0.5 + 0.18 * std::sin(u * 2 + std::sin(v * 3)) + 0.16 * std::sin(v * 3 + 2 * std::cos(u)) +
                           0.1 * std::sin((u + v) * 5);
                n = std::clamp(n, 0.0, 1.0);
                // n in 0..1 maps to green shades: r 40..100, g 110..230, b 40..90. For n = 0.5
                // that is (70, 170, 65).
                uint32_t r = uint32_t(40 + 60 * n), g = uint32_t(110 + 120 * n), b = uint32_t(40 + 50 * n);
                *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        }
        cairo_surface_mark_dirty(s);
    };
}

// ---- loading screen ---------------------------------------------------------------------------

void drawLaunchBackground(cairo_t* cr, double w, double h) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 0.72, 0.80);
    cairo_pattern_add_color_stop_rgb(g, 0.7, 0.22, 0.36, 0.48);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.10, 0.16, 0.24);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // three ranges of hills, darker and nearer towards the bottom
    const uint32_t shades[3] = {0x3E5D70, 0x233847, 0x0A1118};
    // Three hill ranges drawn back to front with seeds 101..103 and baselines at 0.62h, 0.74h and
    // 0.86h, so the darker, nearer ranges cover the ones behind them.
    for (int layer = 0; layer < 3; ++layer) {
        Lcg rng{uint32_t(101 + layer)};
        double base = h * (0.62 + layer * 0.12);
        rgba(cr, shades[layer]);
        cairo_move_to(cr, 0, h);
        cairo_line_to(cr, 0, base);
        // Twenty-nine ridge points across the width: random height rising with the layer, plus a
        // gentle sine.
        for (int i = 0; i <= 28; ++i) {
            double x = w * i / 28.0;
            cairo_line_to(cr, x, base - rng.next() * h * (0.05 + 0.03 * layer) - std::sin(i * 0.7 + layer) * h * 0.03);
        }
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}
void drawLaunchLogo(cairo_t* cr, double w, double h) {
    // the creature: body, nine tentacles, one eye
    double cx = w / 2, cy = h * 0.36, r = h * 0.16;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    rgba(cr, 0x000000);
    // Nine tentacles fanned from 0.05pi to 0.95pi; with y down, all of these point downward. They
    // are stroked before the body disc, which then covers their roots.
    for (int i = 0; i < 9; ++i) {
        double a = kPi * (0.05 + 0.9 * i / 8.0);
        double ex = cx + std::cos(a) * r * 2.6, ey = cy + std::sin(a) * r * 1.9;
        cairo_move_to(cr, cx, cy);
        cairo_curve_to(cr, cx + std::cos(a) * r * 1.2, cy + std::sin(a) * r * 1.6, ex - std::cos(a + 0.6) * r * 0.8,
                       ey - r * 0.3, ex, ey);
        cairo_set_line_width(cr, r * 0.22);
        cairo_stroke(cr);
    }
    circle(cr, cx, cy, r);
    cairo_fill(cr);
    rgba(cr, 0xF4F1E8);
    circle(cr, cx + r * 0.25, cy - r * 0.15, r * 0.42);
    cairo_fill(cr);
    rgba(cr, 0x000000);
    circle(cr, cx + r * 0.38, cy - r * 0.15, r * 0.2);
    cairo_fill(cr);
    // title
    centredTitlePath(cr, "ZENT", cx, h * 0.83, h * 0.26);
    rgba(cr, 0xFFFFFF);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 4);
    rgba(cr, 0x000000);
    cairo_stroke(cr);
}
void drawBarFrame(cairo_t* cr, double w, double h) {
    cairo_set_line_width(cr, 4);
    rgba(cr, 0x000000, 0.5);
    // The radius is half the inner height, giving full round ends; the translucent fill is kept
    // for the white stroke.
    roundRect(cr, 3, 3, w - 6, h - 6, (h - 6) / 2);
    cairo_fill_preserve(cr);
    rgba(cr, 0xFFFFFF);
    cairo_stroke(cr);
}
// The bar filled to `fraction`; the same size as the frame so both centre on one point.
DrawFn barFill(double fraction) {
    return [=](cairo_t* cr, double w, double h) {
        double inner = h - 16;
        // Margins of 8 px. The fill is never narrower than its height, so the smallest fill is a
        // circle. At 520x48, inner is 32: fraction 1/27 gives 18.7, raised to 32, and fraction 1
        // gives 504.
        double fillW = std::max(inner, (w - 16) * fraction);
        roundRect(cr, 8, 8, fillW, inner, inner / 2);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 8, 0, h - 8);
        cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.95, 0.75);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.7, 0.2);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    };
}
void drawSpinner(cairo_t* cr, double w, double h) {
    for (int i = 0; i < 8; ++i) {
        double a = i * kPi / 4;
        // Eight dots around the centre, growing from alpha 0.25 and radius 0.05w to alpha 1 and
        // radius 0.08w.
        rgba(cr, 0xFFFFFF, 0.25 + 0.75 * i / 7.0);
        circle(cr, w / 2 + std::cos(a) * w * 0.36, h / 2 + std::sin(a) * h * 0.36, w * (0.05 + 0.03 * i / 7.0));
        cairo_fill(cr);
    }
}

// Names of the loading-bar images: 01..27 (the screen uses a subset; all are made so any can be shown).
std::string barName(int i) { return fmt::format("loadingbar_sisus_{:02}.png", i); }

SheetPicture pic(std::string name, int w, int h, DrawFn fn, std::vector<std::string> aliases = {}) {
    return SheetPicture{std::move(name), w, h, std::move(fn), std::move(aliases)};
}

// Frames named without an extension are also registered with ".png", which is how some code
// names the same picture.
SheetPicture bare(std::string name, int w, int h, DrawFn fn) {
    std::string alias = name + ".png";
    return pic(std::move(name), w, h, std::move(fn), {alias});
}

// Builds a fresh list on each call. Both allSheets and singleImages use it, so these pictures are
// written into the game_objects sheet and also as standalone files.
std::vector<SheetPicture> gameObjectPictures() {
    return {
        pic("pikkutahti1.png", 48, 48, drawStar),
        pic("karttatahti_taysi.png", 48, 48, drawStar),
        pic("karttatahti_tyhja.png", 48, 48, drawStarEmpty),
        pic("kolikko.png", 40, 40, drawCoin),
        pic("FIX_miina.png", 64, 64, drawMine),
        pic("fairy.png", 48, 36, drawBird),
        pic("bird.png", 64, 48, drawBird),
        pic("spike_strip.png", 128, 32, drawSpikes),
        pic("respawn_arrow.png", 48, 48, drawRespawnArrow),
        pic("finger.png", 64, 96, drawFinger),
        pic("finger_one.png", 64, 96, drawFinger),
        pic("finger_three.png", 96, 96, drawThreeFingers),
        pic("tip_finger_three.png", 96, 96, drawThreeFingers),
        pic("tip_finger_three_02.png", 96, 96, drawThreeFingers),
        pic("tap.png", 96, 96, tapRings(0.0)),
        pic("press.png", 96, 96, tapRings(0.6)),
        pic("hiekkakello_iso.png", 48, 64, drawHourglass),
        pic("nappi_next.png", 96, 96, button(Glyph::Next, 0x2F7A3A)),
        pic("nappi_video.png", 96, 96, button(Glyph::Video, 0x7A2F3A)),
        pic("nappi_rankings.png", 96, 96, button(Glyph::Rankings, 0x2F4A7A)),
        pic("nappi_sound_iso.png", 96, 96, button(Glyph::Sound, 0x3A3A44)),
        pic("musta_nappi_kk.png", 96, 96, button(Glyph::None, 0x101014)),
        pic("xxx_nappi_replay.png", 96, 96, button(Glyph::Replay, 0x3A3A44)),
        pic("unity_nappi_play.png", 128, 128, button(Glyph::Play, 0x2F7A3A)),
        pic("menu_arrow.png", 64, 64, button(Glyph::Arrow, 0x3A3A44)),
        pic("menu_arrow_left.png", 64, 64, button(Glyph::ArrowLeft, 0x3A3A44)),
    };
}

}  // namespace

void centredTitlePath(cairo_t* cr, const char* text, double x, double y, double size, double maxWidth) {
    // The library and face are opened lazily on the first call and kept for later calls. `tried`
    // allows one attempt only, so a missing font is logged once and every later call returns
    // without adding a path.
    static FT_Library lib = nullptr;
    static FT_Face face = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, ZENT_FONT_DIR "/DejaVuSans-Bold.ttf", 0, &face) != 0) {
            zlog::error("cannot open the title font");
            face = nullptr;
        }
    }
    if (!face) return;
    // A cairo font face wrapping the shared FreeType face is made per call; this function's
    // reference to it is dropped at the end.
    cairo_font_face_t* ff = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_save(cr);
    cairo_set_font_face(cr, ff);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* fo = cairo_font_options_create();
    // Hinting is turned off so glyph outlines and metrics are not snapped to the pixel grid and
    // scale smoothly at any size.
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, fo);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    // A horizontal squeeze only when the text is wider than maxWidth: ink 600 wide with maxWidth
    // 400 scales x by about 0.667. Height is unchanged.
    const double squeeze = ext.width > maxWidth ? maxWidth / ext.width : 1.0;
    cairo_translate(cr, x, y);
    cairo_scale(cr, squeeze, 1);
    // Subtracting the bearings places the ink box, not the origin, centred on (x, y).
    cairo_move_to(cr, -ext.width / 2 - ext.x_bearing, -ext.height / 2 - ext.y_bearing);
    cairo_text_path(cr, text);
    // Restoring undoes the transform, font and options set above. The text path itself stays in
    // device space for the caller to fill or stroke.
    cairo_restore(cr);
    cairo_font_options_destroy(fo);
    cairo_font_face_destroy(ff);
}

std::vector<SheetSpec> allSheets() {
    std::vector<SheetSpec> sheets;

    SheetSpec creature{"zent_parts", {}};
    // These sheet names are the ones alwaysActiveSheets lists with ".plist".
    creature.pictures = {
        bare("silma_tausta_pehmea", 64, 64, drawEyeWhite),
        bare("pupilli_13", 28, 28, drawPupil),
        bare("silma_hohka", 96, 96, drawEyeGlow),
        bare("luomi_straight2", 72, 40, drawLid),
        bare("eye_stencil", 64, 64, drawStencil),
        pic("viivapupilli.png", 12, 32, drawSlitPupil),
        pic("tentacle_clomb.png", 32, 32, drawClomb),
        bare("zent_body", 96, 96, drawBody),
        // The pieces of a burst body (middle direction and half-width of each piece's sector).
        pic("zent_face_part1.png", 32, 32, facePart(130 * kPi / 180, 50 * kPi / 180)),
        pic("zent_face_part2.png", 32, 32, facePart(30 * kPi / 180, 50 * kPi / 180)),
        pic("zent_face_part3.png", 32, 32, facePart(-100 * kPi / 180, 80 * kPi / 180)),
    };
    sheets.push_back(std::move(creature));

    SheetSpec eyes{"eye_animations", {}};
    const std::pair<const char*, int> blinks[] = {
        {"eye_close_big", 6}, {"eye_close_2nd", 4}, {"eye_close_3rd", 4}, {"eye_close_4th", 4}};
    // Frame i of n is closed i/n, so each blink ends fully shut. For example,
    // "eye_close_big0003.png" is half closed.
    for (auto [prefix, n] : blinks) {
        for (int i = 1; i <= n; ++i)
            eyes.pictures.push_back(pic(fmt::format("{}{:04}.png", prefix, i), 64, 64, eyeFrame(double(i) / n, false, 0)));
    }
    // Death frames fade the cross in from alpha 1/8 to fully opaque.
    for (int i = 1; i <= 8; ++i)
        eyes.pictures.push_back(pic(fmt::format("eye_death{:04}.png", i), 64, 64, eyeFrame(0, true, i / 8.0)));
    sheets.push_back(std::move(eyes));

    SheetSpec objects{"game_objects", gameObjectPictures()};
    objects.pictures.push_back(pic("rollistajat_pallo.png", 64, 64, drawRoachBall));
    // Names count from 0001, but the phase uses i - 1, so frame 0001 starts at phase 0.
    for (int i = 1; i <= 21; ++i)
        objects.pictures.push_back(pic(fmt::format("pikkulonkero_v2{:04}.png", i), 64, 24, tentacleFrame(i - 1, 21)));
    for (int i = 1; i <= 8; ++i)
        objects.pictures.push_back(pic(fmt::format("jalkavipellys{:04}.png", i), 24, 40, [i](cairo_t* cr, double w, double h) {
            drawGhostWalkFrame(cr, w, h, i - 1, 8);
        }));
    sheets.push_back(std::move(objects));

    SheetSpec bunny{"whitebunny_mini", {}}, dummy{"dummybunny_mini", {}};
    for (int i = 0; i < 12; ++i) {
        // Sway is 0 at frame 0, 1 at frame 3 and -1 at frame 9. Both bunnies share it, so the two
        // sheets move in step frame by frame.
        double sway = std::sin(2 * kPi * i / 12);
        bunny.pictures.push_back(pic(fmt::format("r_SPINE_vurod2-perusheilu_{:03}.png", i), 96, 128, bunnyFrame(sway, false)));
        dummy.pictures.push_back(
            pic(fmt::format("zavovidiz_dummy-reunalla-wiggle_{:03}.png", i), 96, 128, bunnyFrame(sway, true)));
    }
    sheets.push_back(std::move(bunny));
    sheets.push_back(std::move(dummy));

    sheets.push_back({"level_tiles",
                      {pic("metal_plate.png", 128, 128, drawMetalPlate), pic("rock_tile.png", 128, 128, drawRock),
                       pic("grass_tuft.png", 256, 48, drawGrass), pic("tree_silhouette.png", 256, 320, drawTree),
                       pic("cloud.png", 256, 128, drawCloud), pic("pillar.png", 64, 256, drawPillar),
                       pic("piston_head.png", 192, 48, drawPistonHead),
                       pic("spike_strip.png", 128, 32, drawSpikes), pic("boulders.png", 256, 48, drawBoulders),
                       pic("rubble.png", 256, 48, drawRubble), pic("reeds.png", 256, 48, drawReeds),
                       pic("reed_bed.png", 256, 128, drawReeds), pic("pipe_stubs.png", 256, 48, drawPipeStubs),
                       pic("bubble.png", 48, 48, drawBubble)}});

    const std::pair<const char*, uint32_t> smokes[] = {
        {"smoke60", 0xD8D8D8}, {"smoke6000", 0xE8EEF2}, {"smoke9000", 0xF4F8FA}};
    // Each smoke sheet uses the same seeds (31, 62, 93, 124, and 7 for the frame named after the
    // sheet), so the three sheets differ only in colour.
    for (auto [name, color] : smokes) {
        SheetSpec s{name, {}};
        for (int i = 1; i <= 4; ++i)
            s.pictures.push_back(pic(fmt::format("smoke_puff_{:02}.png", i), 128, 128, smokePuff(uint32_t(i * 31), color, 0.8)));
        // The frame the smoke spawners' clouds are made of: named after their layer.
        s.pictures.push_back(pic(std::string(name) + ".png", 128, 128, smokePuff(uint32_t(7), color, 0.8)));
        sheets.push_back(std::move(s));
    }

    sheets.push_back({"slime",
                      {pic("slimeball_100_blue.png", 100, 100, drawSlimeBall),
                       pic("slime_drop.png", 32, 32, particle(0x3A7BFF))}});
    sheets.push_back({"explotest",
                      {pic("green_particle.png", 32, 32, particle(0x59D65A)),
                       pic("blue_particle.png", 32, 32, particle(0x5A8CFF)),
                       pic("particle_test8.png", 32, 32, particle(0xFFFFFF)),
                       pic("blood_drop.png", 24, 24, particle(0xB01818))}});
    return sheets;
}

std::vector<std::string> alwaysActiveSheets() {
    // These match five of the names in allSheets with ".plist" added; they are written in this
    // order to the config.
    return {"zent_parts.plist", "eye_animations.plist", "game_objects.plist", "whitebunny_mini.plist",
            "dummybunny_mini.plist"};
}

std::vector<SheetPicture> singleImages() {
    std::vector<SheetPicture> out = {
        pic("UUSI_launchscreen_tausta_1400x768.png", 1400, 768, drawLaunchBackground),
        pic("UUSI_launchscreen_zent.png", 640, 360, drawLaunchLogo),
        pic("loadingbar_reunus.png", 520, 48, drawBarFrame),
        pic("latauskuva_128.png", 128, 128, drawSpinner),
        pic("limatile256.png", 256, 256, slimeTile(false)),
        pic("limatile256_cw.png", 256, 256, slimeTile(true)),
        pic("zent_reach.png", 256, 256, drawReach),
        pic("mock_outline.png", 128, 128, drawOutline),
        pic("viivapupilli.png", 12, 32, drawSlitPupil),
        pic("tentacle_clomb.png", 32, 32, drawClomb),
    };
    // Twenty-seven bar images filled to i/27, so the last is full.
    for (int i = 1; i <= 27; ++i) out.push_back(pic(barName(i), 520, 48, barFill(i / 27.0)));
    for (auto& p : gameObjectPictures()) out.push_back(std::move(p));
    return out;
}

bool writeArt(const std::filesystem::path& dir) {
    bool ok = true;
    // `ok = ... && ok` evaluates the write first, so a failed sheet does not skip the remaining
    // ones; the result is false if any write fails.
    for (const auto& sheet : allSheets()) ok = writeSheet(dir, sheet.name, sheet.pictures) && ok;
    for (const auto& p : singleImages()) ok = render(p.width, p.height, p.draw).writePng(dir / p.name) && ok;

    PlistValue cfg = PlistValue::dict();
    PlistValue active = PlistValue::array();
    for (const auto& s : alwaysActiveSheets()) active.push(s);
    // The same array is stored under both keys, spelled as they stand.
    cfg.set("allways_active_sheets", active);
    cfg.set("trailer_mode_allways_active_sheets", active);
    ok = writePlist(dir / "included_spritesheets.xml", cfg) && ok;
    return ok;
}

}  // namespace content
