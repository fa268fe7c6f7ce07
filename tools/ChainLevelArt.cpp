// The link pictures of the conveyor chains, drawn with cairo: an oval ring of dark iron seen from the
// side, its hole showing through, with a highlight along the top. The variants differ in wear: the
// ring's thickness, a notch and the strength of the highlight, so that a running chain flickers a
// little as its links pass. The renderer tints the pictures with the chain's depth colour.
#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ChainLevelArt.h"
#include "SpriteSheet.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLinkW = 30, kLinkH = 18;

void ovalPath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

// Variant 0 is the plain link; 1 to 10 are worn copies.
void drawLink(cairo_t* cr, double w, double h, int variant) {
    const double cx = w / 2, cy = h / 2;
    const double wear = variant == 0 ? 0 : 0.5 + 0.5 * std::sin(variant * 2.1);
    const double thick = 4.2 - 1.0 * wear;
    // The ring: an outer oval with the inner one cut away.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    ovalPath(cr, cx, cy, w / 2 - 1, h / 2 - 1);
    ovalPath(cr, cx, cy, w / 2 - 1 - thick, h / 2 - 1 - thick);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.85, 0.85, 0.85, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.45, 0.55, 0.55, 0.55, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.3, 0.3, 0.3, 1);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // A notch worn into the bottom of some links.
    if (variant % 3 == 1) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_rectangle(cr, cx - 2 + (variant - 5) * 0.8, h - 1 - thick * 0.6, 3, thick * 0.6 + 1);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    // The highlight along the top of the ring.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55 - 0.3 * wear);
    cairo_set_line_width(cr, 1.2);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, w / 2 - 2.5, h / 2 - 2.5);
    cairo_arc(cr, 0, 0, 1, kPi * 1.15, kPi * 1.85);
    cairo_restore(cr);
    cairo_stroke(cr);
    // The pin joining it to the next link.
    cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, 1);
    cairo_arc(cr, 3, cy, 1.6, 0, 2 * kPi);
    cairo_arc(cr, w - 3, cy, 1.6, 0, 2 * kPi);
    cairo_fill(cr);
}

}  // namespace

bool writeChainLinkArt(const std::filesystem::path& dir) {
    std::vector<SheetPicture> pictures;
    pictures.push_back({"chains_link.png", kLinkW, kLinkH, [](cairo_t* cr, double w, double h) { drawLink(cr, w, h, 0); }, {}});
    for (int i = 1; i <= 10; ++i)
        pictures.push_back({fmt::format("uusilinkki_{:02d}.png", i), kLinkW, kLinkH,
                            [i](cairo_t* cr, double w, double h) { drawLink(cr, w, h, i); }, {}});
    return writeSheet(dir, "chain_links", pictures);
}

}  // namespace content
