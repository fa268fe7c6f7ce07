// Pictures of the state-machine enemies: the roach (one image for all its states) and the small
// flying shredder blade, and the boss shredders' sparks. The game loads them by file name.
#include <cairo.h>

#include <cmath>
#include <cstdint>

#include "Canvas.h"
#include "ParticleFiles.h"
#include "PlistOut.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

void rgb(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a);
}

// A dark beetle seen from the side, facing right: round shell, small head, three legs below, two
// feelers. The body fills the middle of the picture, as the enemy's circle fills its sprite.
void drawRoach(cairo_t* cr, double w, double h) {
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) * 0.36;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // legs
    rgb(cr, 0x1A1012);
    cairo_set_line_width(cr, w * 0.05);
    for (int i = -1; i <= 1; ++i) {
        const double x = cx + i * r * 0.55;
        cairo_move_to(cr, x, cy + r * 0.4);
        cairo_line_to(cr, x + r * 0.25, cy + r * 0.85);
        cairo_line_to(cr, x + r * 0.05, h - 1.5);
        cairo_stroke(cr);
    }
    // shell
    cairo_save(cr);
    cairo_translate(cr, cx - r * 0.1, cy);
    cairo_scale(cr, r, r * 0.8);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.4, cy - r * 0.4, r * 0.1, cx, cy, r * 1.1);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 0.27, 0.22);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.16, 0.07, 0.07);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // shell seam
    rgb(cr, 0x120809, 0.8);
    cairo_set_line_width(cr, w * 0.03);
    cairo_move_to(cr, cx - r * 0.1, cy - r * 0.78);
    cairo_curve_to(cr, cx - r * 0.2, cy - r * 0.2, cx - r * 0.2, cy + r * 0.3, cx - r * 0.1, cy + r * 0.78);
    cairo_stroke(cr);
    // head
    rgb(cr, 0x1A1012);
    cairo_arc(cr, cx + r * 0.95, cy + r * 0.1, r * 0.38, 0, 2 * kPi);
    cairo_fill(cr);
    // eye
    rgb(cr, 0xFF3A2A);
    cairo_arc(cr, cx + r * 1.08, cy, r * 0.11, 0, 2 * kPi);
    cairo_fill(cr);
    // feelers
    rgb(cr, 0x1A1012);
    cairo_set_line_width(cr, w * 0.025);
    cairo_move_to(cr, cx + r * 1.1, cy - r * 0.2);
    cairo_curve_to(cr, cx + r * 1.3, cy - r * 0.9, cx + r * 1.2, cy - r * 1.1, w - 1, cy - r * 1.2);
    cairo_stroke(cr);
    cairo_move_to(cr, cx + r * 1.0, cy - r * 0.25);
    cairo_curve_to(cr, cx + r * 0.9, cy - r * 0.9, cx + r * 0.7, cy - r * 1.1, cx + r * 0.45, cy - r * 1.25);
    cairo_stroke(cr);
}

// A round saw blade: a steel disc with eight hooked teeth and a dark hub.
void drawShredder(cairo_t* cr, double w, double h) {
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 1;
    const int teeth = 8;
    cairo_new_path(cr);
    for (int i = 0; i < teeth; ++i) {
        const double a0 = 2 * kPi * i / teeth, a1 = 2 * kPi * (i + 0.7) / teeth, a2 = 2 * kPi * (i + 1) / teeth;
        if (i == 0) cairo_move_to(cr, cx + std::cos(a0) * r * 0.72, cy + std::sin(a0) * r * 0.72);
        cairo_line_to(cr, cx + std::cos(a1) * r, cy + std::sin(a1) * r);
        cairo_line_to(cr, cx + std::cos(a2) * r * 0.72, cy + std::sin(a2) * r * 0.72);
    }
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.92, 0.93, 0.95);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.45, 0.47, 0.52);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    rgb(cr, 0x2A2C33);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // hub and its bolt
    rgb(cr, 0x2A2C33);
    cairo_arc(cr, cx, cy, r * 0.28, 0, 2 * kPi);
    cairo_fill(cr);
    rgb(cr, 0xB8BCC6);
    cairo_arc(cr, cx, cy, r * 0.1, 0, 2 * kPi);
    cairo_fill(cr);
}

}  // namespace

bool writeEnemyArt(const std::filesystem::path& dir) {
    bool ok = render(32, 32, drawRoach).writePng(dir / "monkija.png");
    ok = render(40, 40, drawShredder).writePng(dir / "small_shredder.png") && ok;

    // What the boss machine's shredders spray where they cut: a steady stream of sparks (the slime
    // they cut reads the same file and shades it as slime). The game points it along the swing and
    // adds the shredder's speed to the particle speed.
    ParticleEmitterFile shredder;
    shredder.maxParticles = 120;
    shredder.life = 0.45;
    shredder.lifeVariance = 0.15;
    shredder.angle = 0;
    shredder.angleVariance = 50;
    shredder.speed = 200;
    shredder.speedVariance = 70;
    shredder.gravityY = -600;
    shredder.startSize = 10;
    shredder.startSizeVariance = 3;
    shredder.finishSize = 3;
    shredder.positionVarianceX = 6;
    shredder.positionVarianceY = 6;
    shredder.start = Rgba{1, 0.9, 0.5, 1};
    shredder.startVariance = Rgba{0, 0.1, 0.1, 0};
    shredder.finish = Rgba{1, 0.35, 0.1, 0};
    shredder.blendDestination = kBlendOne;
    shredder.texture = "fx_spark.png";
    ok = writePlist(dir / "shredder.plist", particleDictionary(shredder)) && ok;
    return ok;
}

}  // namespace content
