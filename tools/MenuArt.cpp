/*
 * Draws the HUD and menu pictures with cairo and writes them out: single PNGs of stars, skulls and
 * the corner shade, one sprite sheet of hourglass frames and one particle plist for the star
 * burst. Each picture is a DrawFn called with a cairo context and the picture's width and height.
 * Shapes are laid out as fractions of w and h, so one function serves both the 24 and 72 pixel
 * sizes. writeMenuArt runs every write even after a failure and reports whether all of them
 * succeeded.
 */
#include "MenuArt.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Canvas.h"
#include "ParticleFiles.h"
#include "PlistOut.h"
#include "SpriteSheet.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Unpacks a 0xRRGGBB integer into cairo's 0..1 channels, e.g. 0xFF8000 gives red 1, green 128/255
// ≈ 0.5 and blue 0; alpha is passed through unchanged.
void rgb(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a);
}

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner) {
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        // Ten vertices alternate between outer tip and inner notch, π/5 (36°) apart, starting at
        // π/2; y is subtracted because cairo's y grows downward, so vertex 0 is the top tip.
        const double a = kPi / 2 + i * kPi / 5;
        const double x = cx + r * std::cos(a), y = cy - r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// The star's empty outline: a thin white ring of the star shape. The fill is tinted by the game.
DrawFn starOutline() {
    return [](cairo_t* cr, double w, double h) {
        const double line = std::max(1.5, w * 0.07);
        // The centre sits at h*0.53, a little below the middle, because the top tip reaches the
        // full outer radius above it while the two lower tips reach only sin 54° ≈ 0.81 of it
        // below. At w = 24, line is max(1.5, 1.68) = 1.68, the outer radius 10.32 and the inner
        // 4.64.
        starPath(cr, w / 2, h * 0.53, w / 2 - line, (w / 2 - line) * 0.45);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, line);
        rgb(cr, 0xFFFFFF, 0.9);
        cairo_stroke(cr);
    };
}

// Uses the same line width and radii as starOutline, so the filled star lines up with the outline
// at the same size, though nothing is stroked here.
DrawFn starFill() {
    return [](cairo_t* cr, double w, double h) {
        const double line = std::max(1.5, w * 0.07);
        starPath(cr, w / 2, h * 0.53, w / 2 - line, (w / 2 - line) * 0.45);
        rgb(cr, 0xFFFFFF);
        cairo_fill(cr);
    };
}

// Head circle and jaw rectangle as two overlapping sub-paths: the rectangle starts at h*0.55,
// above the circle's bottom at h*0.42 + w*0.38. Callers stroke or fill them.
void skullPath(cairo_t* cr, double w, double h) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, w / 2, h * 0.42, w * 0.38, 0, 2 * kPi);
    cairo_rectangle(cr, w * 0.3, h * 0.55, w * 0.4, h * 0.32);
}

void skullFace(cairo_t* cr, double w, double h) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, w * 0.36, h * 0.45, w * 0.1, 0, 2 * kPi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, w * 0.64, h * 0.45, w * 0.1, 0, 2 * kPi);
}

DrawFn skullOutline() {
    return [](cairo_t* cr, double w, double h) {
        skullPath(cr, w, h);
        cairo_set_line_width(cr, std::max(1.5, w * 0.07));
        rgb(cr, 0xFFFFFF, 0.9);
        cairo_stroke(cr);
    };
}

DrawFn skullFill() {
    return [](cairo_t* cr, double w, double h) {
        // Both sub-paths run the same way round, so non-zero winding keeps their overlap filled
        // where even-odd would cut it out.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        skullPath(cr, w, h);
        rgb(cr, 0xFFFFFF);
        cairo_fill(cr);
        skullFace(cr, w, h);
        // The previous fill consumed the skull path, so this fill covers only the two eyes; CLEAR
        // erases those pixels to full transparency, leaving holes rather than dark paint.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(cr);
    };
}

// A soft dark shade in the upper right corner behind the time.
void drawCornerHighlight(cairo_t* cr, double w, double h) {
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, w / 2);
    // Alpha falls from 0.8 at the centre through 0.5 at 60% of the radius to 0 at the edge.
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 0.6, 0, 0, 0, 0.5);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    // Scaling y by h/w before setting the source squeezes both the circle and the gradient. At
    // 128×96, the circle of radius 64 centred at (64, 64) becomes an ellipse 64 across and 48
    // down, centred at (64, 48), filling the picture.
    cairo_scale(cr, 1, h / w);
    cairo_set_source(cr, p);
    cairo_arc(cr, w / 2, w / 2, w / 2, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// The small hourglass, its sand dropping from the upper bulb as `t` goes from 0 to 1.
DrawFn smallHourglass(double t) {
    return [t](cairo_t* cr, double w, double h) {
        // Two triangles meeting at a waist that runs from w*0.45 to w*0.55 at half height.
        cairo_move_to(cr, w * 0.2, h * 0.1);
        cairo_line_to(cr, w * 0.8, h * 0.1);
        cairo_line_to(cr, w * 0.55, h * 0.5);
        cairo_line_to(cr, w * 0.8, h * 0.9);
        cairo_line_to(cr, w * 0.2, h * 0.9);
        cairo_line_to(cr, w * 0.45, h * 0.5);
        cairo_close_path(cr);
        cairo_set_line_width(cr, 1.5);
        rgb(cr, 0xFFFFFF);
        cairo_stroke(cr);
        rgb(cr, 0xE8C070);
        // The upper sand is anchored at the waist and shrinks from 0.4h, while the lower sand
        // grows up from the base at 0.9h; at t = 0.5 each is 0.2h tall.
        const double top = 0.4 * (1 - t), bottom = 0.4 * t;
        cairo_rectangle(cr, w * 0.3, h * (0.5 - top), w * 0.4, h * top);
        cairo_rectangle(cr, w * 0.25, h * (0.9 - bottom), w * 0.5, h * bottom);
        cairo_fill(cr);
    };
}

// A thin stream of falling sand; frames shift its grains downwards.
DrawFn sandStream(int frame) {
    return [frame](cairo_t* cr, double w, double h) {
        rgb(cr, 0xE8C070);
        for (int i = 0; i < 4; ++i) {
            // Four grains h/4 apart each move 2 pixels per frame and wrap with fmod. At h = 8,
            // frame 1 puts them at 2, 4, 6, 0 and frame 2 at 4, 6, 0, 2, so the pattern repeats
            // every 4 frames. Frame 8 (0, 2, 4, 6) steps straight into frame 1.
            const double y = std::fmod(frame * 2.0 + i * h / 4, h);
            cairo_rectangle(cr, w / 2 - 0.75, y, 1.5, 2);
        }
        cairo_fill(cr);
    };
}

}  // namespace

bool writeMenuArt(const std::filesystem::path& dir) {
    bool ok = true;
    // Each write sits to the left of `&& ok`, so it still runs after an earlier failure, and ok
    // ends false if any write failed.
    ok = render(24, 24, starOutline()).writePng(dir / "FIX_map_tahti_tyhja.png") && ok;
    ok = render(24, 24, starFill()).writePng(dir / "FIX_map_tahti_valkea.png") && ok;
    ok = render(24, 24, skullOutline()).writePng(dir / "dw_kallo_tyhja_5.png") && ok;
    ok = render(24, 24, skullFill()).writePng(dir / "dw_kallo_taysi_5.png") && ok;
    ok = render(72, 72, starOutline()).writePng(dir / "kentanjalkeen_tahti_tyhja_iso.png") && ok;
    ok = render(72, 72, starFill()).writePng(dir / "kentanjalkeen_tahti_valkea_iso.png") && ok;
    ok = render(72, 72, skullOutline()).writePng(dir / "dw_kallo_tyhja_1b.png") && ok;
    ok = render(72, 72, skullFill()).writePng(dir / "dw_kallo_taysi_1.png") && ok;
    ok = render(128, 96, drawCornerHighlight).writePng(dir / "nurkka_aika_korostus.png") && ok;

    // The boss fight's hourglass: 19 steps of the small hourglass and a looping stream of sand.
    std::vector<SheetPicture> hourglass;
    for (int i = 1; i <= 19; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "pikku_tiimalasi_%04d.png", i);
        // Frame i maps to t = (i-1)/18, so frame 1 shows a full upper bulb and frame 19 an empty
        // one.
        hourglass.push_back({name, 14, 20, smallHourglass((i - 1) / 18.0), {}});
    }
    for (int i = 1; i <= 8; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "hiekkakello_%04d.png", i);
        hourglass.push_back({name, 4, 8, sandStream(i), {}});
    }
    ok = writeSheet(dir, "hourglass", hourglass) && ok;

    // The burst of an awarded star: white sparks flying out and fading.
    ParticleEmitterFile burst;
    burst.maxParticles = 40;
    burst.duration = 0.1;
    burst.life = 0.6;
    burst.lifeVariance = 0.2;
    // An angle of 90 with variance 180 spreads directions over the whole circle. With one as the
    // destination factor the sparks add light, and the finish alpha of 0 fades each spark out over
    // its 0.6 ± 0.2 s life.
    burst.angle = 90;
    burst.angleVariance = 180;
    burst.speed = 120;
    burst.speedVariance = 40;
    burst.startSize = 12;
    burst.startSizeVariance = 4;
    burst.finishSize = 2;
    burst.start = Rgba{1, 1, 0.85, 1};
    burst.finish = Rgba{1, 0.9, 0.5, 0};
    burst.blendDestination = kBlendOne;
    burst.texture = "fx_spark.png";
    ok = writePlist(dir / "star_explosion.plist", particleDictionary(burst)) && ok;
    return ok;
}

}  // namespace content
