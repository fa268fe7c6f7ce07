#include "FadeArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Canvas.h"
#include "SpriteSheet.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

void rgb(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a);
}

// One dark corner: black at the lower left, fading out towards the picture's centre and beyond.
void drawVignette(cairo_t* cr, double w, double h) {
    cairo_pattern_t* p = cairo_pattern_create_radial(0, h, 0, 0, h, w * 0.95);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 0, 0, 0, 0.95);
    cairo_pattern_add_color_stop_rgba(p, 0.45, 0, 0, 0, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 0, 0, 0, 0.0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

// A loading picture: a framed panel in the index's colour with a creature-like blob; the English
// version carries lines standing for its caption.
DrawFn loadingPicture(int ndx, bool withCaption) {
    return [ndx, withCaption](cairo_t* cr, double w, double h) {
        static const uint32_t hues[] = {0x3A6EA5, 0x7A4FA0, 0x2F8F6F, 0xA0603A, 0x4F7F2F, 0x8F2F4F};
        const uint32_t hue = hues[ndx % 6];
        cairo_rectangle(cr, 8, 8, w - 16, h - 16);
        rgb(cr, 0x101418);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 6);
        rgb(cr, hue);
        cairo_stroke(cr);
        // The blob, placed by the index.
        const double cx = w * (0.3 + 0.05 * (ndx % 5)), cy = h * 0.55;
        const double r = h * (0.18 + 0.015 * (ndx % 4));
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        rgb(cr, hue, 0.9);
        cairo_fill(cr);
        cairo_arc(cr, cx + r * 0.35, cy - r * 0.25, r * 0.18, 0, 2 * kPi);
        rgb(cr, 0xFFFFFF);
        cairo_fill(cr);
        cairo_arc(cr, cx + r * 0.4, cy - r * 0.25, r * 0.08, 0, 2 * kPi);
        rgb(cr, 0x000000);
        cairo_fill(cr);
        if (withCaption) {
            cairo_set_line_width(cr, 10);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            rgb(cr, 0xE8E2D0);
            for (int i = 0; i < 3; ++i) {
                const double y = h * 0.3 + i * 26;
                cairo_move_to(cr, w * 0.6, y);
                cairo_line_to(cr, w * (0.86 - 0.08 * ((ndx + i) % 3)), y);
                cairo_stroke(cr);
            }
        }
    };
}

// The assessment form: a paper sheet with rows and, on the right, the four bosses' boxes and the
// final approval box, where the check marks land.
constexpr int kFormW = 780, kFormH = 560;

void drawForm(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 4, 4, w - 8, h - 8);
    rgb(cr, 0xEDE6D2);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 4);
    rgb(cr, 0x5A4A38);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 3);
    rgb(cr, 0x8A7A62);
    for (int i = 0; i < 6; ++i) {
        const double y = 110 + i * 36;
        cairo_move_to(cr, 40, y);
        cairo_line_to(cr, w * 0.55, y);
        cairo_stroke(cr);
    }
    // Boxes at the marks' places, measured from the form's centre (y up on screen).
    const double boxes[5][2] = {{334, -67}, {336, -100}, {334, -139}, {334, -187}, {198, -161}};
    for (int i = 0; i < 5; ++i) {
        const double s = i == 4 ? 70 : 26;
        const double x = w / 2 + boxes[i][0] - s / 2, y = h / 2 - boxes[i][1] - s / 2;
        cairo_rectangle(cr, x, y, s, s);
        rgb(cr, 0x5A4A38);
        cairo_stroke(cr);
        if (i < 4) {
            cairo_move_to(cr, x - 70, y + s / 2);
            cairo_line_to(cr, x - 20, y + s / 2);
            cairo_stroke(cr);
        }
    }
}

// A check mark drawn up to `part` (0 to 1) of its stroke, in red pen.
DrawFn checkMark(double part, uint32_t colour) {
    return [part, colour](cairo_t* cr, double w, double h) {
        const double pts[3][2] = {{0.15, 0.55}, {0.42, 0.82}, {0.88, 0.18}};
        const double len1 = std::hypot(pts[1][0] - pts[0][0], pts[1][1] - pts[0][1]);
        const double len2 = std::hypot(pts[2][0] - pts[1][0], pts[2][1] - pts[1][1]);
        double left = part * (len1 + len2);
        cairo_set_line_width(cr, std::max(2.0, w * 0.12));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        rgb(cr, colour);
        cairo_move_to(cr, pts[0][0] * w, pts[0][1] * h);
        const double f1 = std::min(1.0, left / len1);
        cairo_line_to(cr, (pts[0][0] + (pts[1][0] - pts[0][0]) * f1) * w, (pts[0][1] + (pts[1][1] - pts[0][1]) * f1) * h);
        left -= len1;
        if (left > 0) {
            const double f2 = std::min(1.0, left / len2);
            cairo_line_to(cr, (pts[1][0] + (pts[2][0] - pts[1][0]) * f2) * w,
                          (pts[1][1] + (pts[2][1] - pts[1][1]) * f2) * h);
        }
        cairo_stroke(cr);
    };
}

// The final boss's approval: a round stamp pressed in, growing ring by ring.
DrawFn approvalStamp(double part) {
    return [part](cairo_t* cr, double w, double h) {
        cairo_set_line_width(cr, w * 0.07);
        rgb(cr, 0xB02020, std::min(1.0, 0.3 + part));
        cairo_arc(cr, w / 2, h / 2, w * 0.42 * (0.6 + 0.4 * part), 0, 2 * kPi);
        cairo_stroke(cr);
        if (part > 0.5) checkMark((part - 0.5) * 2, 0xB02020)(cr, w, h);
    };
}

// A world's title as a brushed band with a few wavy strokes: no lettering, so no font is needed.
DrawFn worldTitle(uint32_t colour, int seed) {
    return [colour, seed](cairo_t* cr, double w, double h) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        rgb(cr, colour);
        for (int i = 0; i < 4 + seed % 3; ++i) {
            const double x0 = 20 + i * (w - 40) / (4 + seed % 3);
            cairo_set_line_width(cr, h * 0.16);
            cairo_move_to(cr, x0, h * 0.75);
            cairo_curve_to(cr, x0 + 20, h * (0.1 + 0.05 * ((i + seed) % 3)), x0 + 45, h * 0.2, x0 + 60, h * 0.7);
            cairo_stroke(cr);
        }
        cairo_set_line_width(cr, h * 0.08);
        cairo_move_to(cr, 20, h * 0.88);
        cairo_line_to(cr, w - 20, h * 0.84);
        cairo_stroke(cr);
    };
}

// The closing picture, painted over black at the end of the game: a framed dusk over the hills, the
// wrecked machine smoking on the horizon and the creature sitting on the nearest hill, full and
// quiet, under the moon. No text, so the one picture serves every language.
constexpr int kEndW = 860, kEndH = 600;

void drawClosingPicture(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 6, 6, w - 12, h - 12);
    cairo_clip(cr);
    // The sky: deep violet above, a warm band low over the hills.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.10, 0.07, 0.22);
    cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.46, 0.20, 0.34);
    cairo_pattern_add_color_stop_rgb(sky, 0.78, 0.93, 0.55, 0.30);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // Stars, placed by a fixed rule.
    for (int i = 0; i < 40; ++i) {
        const double x = std::fmod(i * 211.7 + 37, w), y = std::fmod(i * 97.3 + 11, h * 0.42);
        rgb(cr, 0xFFF6DA, 0.35 + 0.5 * ((i * 7) % 5) / 4.0);
        cairo_arc(cr, x, y, 1.2 + (i % 3) * 0.7, 0, 2 * kPi);
        cairo_fill(cr);
    }
    // The moon with a soft halo.
    const double mx = w * 0.76, my = h * 0.22, mr = h * 0.075;
    cairo_pattern_t* halo = cairo_pattern_create_radial(mx, my, mr, mx, my, mr * 3.2);
    cairo_pattern_add_color_stop_rgba(halo, 0, 1, 0.95, 0.8, 0.35);
    cairo_pattern_add_color_stop_rgba(halo, 1, 1, 0.95, 0.8, 0);
    cairo_set_source(cr, halo);
    cairo_paint(cr);
    cairo_pattern_destroy(halo);
    rgb(cr, 0xFBF1D0);
    cairo_arc(cr, mx, my, mr, 0, 2 * kPi);
    cairo_fill(cr);
    // Far hills.
    rgb(cr, 0x3B2440);
    cairo_move_to(cr, 0, h * 0.70);
    for (int i = 0; i <= 8; ++i)
        cairo_line_to(cr, w * i / 8.0, h * (0.66 + 0.05 * std::sin(i * 1.7)));
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The wrecked machine on the horizon: a tilted hull, its broken rotor and a thin column of smoke.
    cairo_save(cr);
    cairo_translate(cr, w * 0.24, h * 0.675);
    cairo_rotate(cr, -0.12);
    rgb(cr, 0x1E1424);
    cairo_rectangle(cr, -70, -46, 140, 46);
    cairo_fill(cr);
    cairo_rectangle(cr, -40, -70, 50, 26);
    cairo_fill(cr);
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 40, -46);
    cairo_line_to(cr, 78, -96);
    cairo_move_to(cr, 40, -46);
    cairo_line_to(cr, 98, -58);
    cairo_stroke(cr);
    cairo_restore(cr);
    for (int i = 0; i < 6; ++i) {
        rgb(cr, 0xB8A8B8, 0.28 - 0.04 * i);
        cairo_arc(cr, w * 0.22 - i * 14 + 6 * std::sin(i * 1.3), h * 0.555 - i * 30, 14 + i * 7, 0, 2 * kPi);
        cairo_fill(cr);
    }
    // The near hill, dark, rising to the right.
    rgb(cr, 0x150C18);
    cairo_move_to(cr, 0, h * 0.86);
    cairo_curve_to(cr, w * 0.30, h * 0.84, w * 0.48, h * 0.70, w * 0.66, h * 0.69);
    cairo_curve_to(cr, w * 0.80, h * 0.68, w * 0.92, h * 0.74, w, h * 0.78);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The creature on the hill top, seen from behind, facing the moon: a round body, its tentacles
    // resting on the ground and one curled up, and its eye turned towards the moon.
    const double cx = w * 0.64, cy = h * 0.60, r = h * 0.075;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    rgb(cr, 0x000000);
    for (int i = 0; i < 8; ++i) {
        const double a = kPi * (0.08 + 0.84 * i / 7.0);
        const double ex = cx + std::cos(a) * r * 2.2, ey = h * 0.69 + (i % 2) * 4;
        cairo_move_to(cr, cx, cy);
        cairo_curve_to(cr, cx + std::cos(a) * r * 1.1, cy + r * 1.2, ex - std::cos(a) * r * 0.5, ey - r * 0.2, ex, ey);
        cairo_set_line_width(cr, r * 0.22);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, cx + r * 0.6, cy - r * 0.2);
    cairo_curve_to(cr, cx + r * 1.6, cy - r * 1.2, cx + r * 2.3, cy - r * 0.4, cx + r * 1.9, cy - r * 1.2);
    cairo_set_line_width(cr, r * 0.18);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cr);
    rgb(cr, 0xF4F1E8);
    cairo_arc(cr, cx + r * 0.35, cy - r * 0.3, r * 0.36, 0, 2 * kPi);
    cairo_fill(cr);
    rgb(cr, 0x000000);
    cairo_arc(cr, cx + r * 0.47, cy - r * 0.42, r * 0.17, 0, 2 * kPi);
    cairo_fill(cr);
    // The frame.
    cairo_reset_clip(cr);
    cairo_rectangle(cr, 6, 6, w - 12, h - 12);
    cairo_set_line_width(cr, 8);
    rgb(cr, 0xE8E2D0);
    cairo_stroke(cr);
}

const char* const kEnglish[18] = {
    "latauskuvat_05_1.png", "latauskuvat_07.png", "latauskuvat_06.png", "latauskuvat_01.png",
    "latauskuvat_03.png", "latauskuvat_04.png", "latauskuvat_02.png", "slimeteaches_1024.png",
    "latauskuvat_dw_01.png", "monstermachine_1024.png", "consumo_etanasuu_1024.png", "consumo_1024.png",
    "consumo_luut_1024.png", "tenta_mahohamyri_1024.png", "tentacloid_1024.png", "tentacloid_luut_1024.png",
    "zent_tentaconsu_1024.png", "zent_kaavio_1024.png"};
const char* const kOther[18] = {
    "latauskuvat_05_1_x.png", "latauskuvat_07_x.png", "latauskuvat_06_x.png", "latauskuvat_01_x.png",
    "latauskuvat_03_x.png", "latauskuvat_04_x.png", "latauskuvat_02_x.png", "slimeteaches_1024_x.png",
    "latauskuvat_dw_01_x.png", "monstermachine_1024_x.png", "consumo_etanasuu_1024.png", "consumo_1024_x.png",
    "consumo_luut_1024_x.png", "tenta_mahohamyri_1024.png", "tentacloid_1024_x.png", "tentacloid_luut_1024_x.png",
    "zent_tentaconsu_1024.png", "zent_kaavio_1024_x.png"};

}  // namespace

bool writeFadeArt(const std::filesystem::path& dir) {
    bool ok = true;
    ok = render(256, 256, drawVignette).writePng(dir / "uncontrollable_vignet.png") && ok;
    for (int i = 0; i < 18; ++i) {
        const std::string english = kEnglish[i], other = kOther[i];
        // Pictures without text are the same in every language.
        ok = render(640, 400, loadingPicture(i, english != other)).writePng(dir / english) && ok;
        if (english != other) ok = render(640, 400, loadingPicture(i, false)).writePng(dir / other) && ok;
    }
    ok = render(kFormW, kFormH, drawForm).writePng(dir / "arviointilomakepohja.png") && ok;
    for (int i = 1; i <= 4; ++i)
        ok = render(28, 28, checkMark(1.0, 0xC02828)).writePng(dir / ("a_lomake_check_" + std::to_string(i) + ".png")) &&
             ok;
    const std::pair<const char*, uint32_t> titles[] = {
        {"teksti_forest.png", 0x2E6B2A}, {"teksti_cave.png", 0x5A4A6A}, {"teksti_ruins.png", 0x7A5A32},
        {"teksti_sky.png", 0x3A78B0}};
    int seed = 0;
    for (auto [name, colour] : titles) ok = render(420, 90, worldTitle(colour, seed++)).writePng(dir / name) && ok;
    ok = render(kEndW, kEndH, drawClosingPicture).writePng(dir / "latauskuvat_end_0x.png") && ok;

    // The check mark being drawn, and the final boss's approval stamp, eight frames each.
    std::vector<SheetPicture> check, stamp;
    for (int i = 1; i <= 8; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "a_l_check_%04d.png", i);
        check.push_back({name, 28, 28, checkMark(i / 8.0, 0xC02828), {}});
        std::snprintf(name, sizeof name, "a_l_check_approved_%04d.png", i);
        stamp.push_back({name, 96, 96, approvalStamp(i / 8.0), {}});
    }
    ok = writeSheet(dir, "boss_finished_check_anim", check) && ok;
    ok = writeSheet(dir, "boss_finished_check_anim_big", stamp) && ok;
    return ok;
}

}  // namespace content
