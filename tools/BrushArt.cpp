#include "BrushArt.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>

#include "Canvas.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A small fixed generator, so every run draws the same bristles.
struct Lcg {
    uint32_t s;
    double next() {
        s = s * 1664525u + 1013904223u;
        return double(s >> 8) / double(1u << 24);
    }
};

// A soft round dab: white, opaque in the middle, fading to nothing at the rim.
void roundBrush(cairo_t* cr, double w, double h) {
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, w / 2);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 1, 1, 1, 1.0);
    cairo_pattern_add_color_stop_rgba(p, 0.55, 1, 1, 1, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

// A rough dab: many small blots scattered over a disc, denser towards its middle.
DrawFn roughBrush(uint32_t seed, int blots, double blotSize) {
    return [=](cairo_t* cr, double w, double h) {
        Lcg r{seed};
        for (int i = 0; i < blots; ++i) {
            const double a = r.next() * 2 * kPi, d = std::sqrt(r.next()) * w * 0.42;
            const double x = w / 2 + std::cos(a) * d, y = h / 2 + std::sin(a) * d;
            const double s = blotSize * (0.4 + r.next());
            cairo_arc(cr, x, y, s, 0, 2 * kPi);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.25 + 0.5 * (1 - d / (w * 0.42)));
            cairo_fill(cr);
        }
    };
}

// A dry stroke: parallel bristle lines across the dab, broken here and there.
void dryBrush(cairo_t* cr, double w, double h) {
    Lcg r{77};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double y = h * 0.12; y < h * 0.88; y += 3) {
        double x = w * (0.1 + 0.1 * r.next());
        const double end = w * (0.8 + 0.1 * r.next());
        while (x < end) {
            const double len = w * (0.1 + 0.3 * r.next());
            cairo_move_to(cr, x, y + r.next() * 1.5);
            cairo_line_to(cr, std::min(x + len, end), y + r.next() * 1.5);
            cairo_set_line_width(cr, 1.2 + r.next() * 1.4);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.5 + 0.5 * r.next());
            cairo_stroke(cr);
            x += len + w * 0.04 * r.next();
        }
    }
}

// The paper pattern: white with a fine, soft grain in its alpha (small specks and a few long
// fibres only a little lighter or darker than the paper), so the map reads as paper and not as
// noise; it repeats seamlessly because the grain is drawn wrapped around the edges.
void paperPattern(cairo_t* cr, double w, double h) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.82);
    cairo_paint(cr);
    Lcg r{2024};
    auto wrapped = [&](auto draw) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) draw(dx * w, dy * h);
    };
    for (int i = 0; i < 900; ++i) {
        const double x = r.next() * w, y = r.next() * h, s = 0.5 + r.next() * 1.1;
        const double a = 0.82 + (r.next() - 0.5) * 0.12;
        wrapped([&](double ox, double oy) {
            cairo_arc(cr, x + ox, y + oy, s, 0, 2 * kPi);
            cairo_set_source_rgba(cr, 1, 1, 1, a);
            cairo_fill(cr);
        });
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 60; ++i) {
        const double x = r.next() * w, y = r.next() * h, ang = r.next() * 2 * kPi, len = 6 + r.next() * 16;
        const double a = 0.82 + (r.next() - 0.5) * 0.08;
        wrapped([&](double ox, double oy) {
            cairo_move_to(cr, x + ox, y + oy);
            cairo_curve_to(cr, x + ox + std::cos(ang) * len * 0.5, y + oy + std::sin(ang + 0.4) * len * 0.5,
                           x + ox + std::cos(ang) * len, y + oy + std::sin(ang) * len, x + ox + std::cos(ang) * len,
                           y + oy + std::sin(ang) * len);
            cairo_set_line_width(cr, 0.8);
            cairo_set_source_rgba(cr, 1, 1, 1, a);
            cairo_stroke(cr);
        });
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// A road: a solid band with soft edges, repeating along its length.
void roadTexture(cairo_t* cr, double w, double h) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.25, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.75, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Dots along the line, one per texture length.
void dotsTexture(cairo_t* cr, double w, double h) {
    cairo_arc(cr, w / 2, h / 2, h * 0.3, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
}

}  // namespace

bool writeBrushArt(const std::filesystem::path& dir) {
    bool ok = render(128, 128, roundBrush).writePng(dir / "brush_round.png");
    ok = render(128, 128, roughBrush(11, 900, 3.5)).writePng(dir / "brush_rough.png") && ok;
    ok = render(128, 128, dryBrush).writePng(dir / "brush_dry.png") && ok;
    ok = render(256, 256, paperPattern).writePng(dir / "karttatextuuri.png") && ok;
    ok = render(64, 32, roadTexture).writePng(dir / "line_road.png") && ok;
    ok = render(32, 32, dotsTexture).writePng(dir / "line_dots.png") && ok;
    return ok;
}

}  // namespace content
