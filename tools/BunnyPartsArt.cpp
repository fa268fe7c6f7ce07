// Pictures of the exploding bunny's body parts, one per part of each look: white fur, black dummy
// cloth and the final level's metal plates, with the inner parts (bone, organ, flesh) underneath. Each
// picture is the size of the part's box in the template level plus a pixel of edge all round.
#include "BunnyPartsArt.h"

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

// Splits 0xRRGGBB into its three bytes, each divided by 255.
void rgb(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a);
}

void roundedBox(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Clamped to half the shorter side so opposite corner arcs never overlap; the spine (6 x 26,
    // inner box 5 x 25) asks for 2.5 and gets a full capsule.
    r = std::min(r, std::min(w, h) / 2);
    // A new sub-path keeps the first arc from being joined by a line to whatever point the path
    // had before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// kind picks the branch in drawPart; the picture is 2 * half size + 2 pixels each way, e.g. chest
// 18 x 14.
struct Slot {
    const char* name;
    int halfW, halfH;
    enum Kind { kSkin, kBone, kOrgan, kFlesh, kFace, kEar } kind;
};

// The part boxes of the template level (half width, half height).
const Slot kSlots[] = {
    {"face_ru", 4, 4, Slot::kFace},  {"face_lu", 4, 4, Slot::kFace},  {"face_rd", 4, 4, Slot::kSkin},
    {"face_ld", 4, 4, Slot::kSkin},  {"chest", 8, 6, Slot::kSkin},    {"belly", 8, 4, Slot::kSkin},
    {"flank_r", 3, 8, Slot::kSkin},  {"flank_l", 3, 8, Slot::kSkin},  {"hip_r", 5, 4, Slot::kSkin},
    {"hip_l", 5, 4, Slot::kSkin},    {"rump_r", 4, 3, Slot::kSkin},   {"rump_l", 4, 3, Slot::kSkin},
    {"spine", 2, 12, Slot::kBone},   {"organ", 5, 5, Slot::kOrgan},   {"flesh", 5, 4, Slot::kFlesh},
    {"leg_v", 2, 5, Slot::kSkin},    {"leg_o", 2, 5, Slot::kSkin},    {"arm_v", 4, 2, Slot::kSkin},
    {"arm_o", 4, 2, Slot::kSkin},    {"ear_v", 2, 7, Slot::kEar},     {"ear_o", 2, 7, Slot::kEar},
    {"eplate_o", 2, 2, Slot::kSkin}, {"eplate_v", 2, 2, Slot::kSkin},
};

struct Look {
    const char* prefix;
    uint32_t fill, edge, eye;
    bool metal;
};

// prefix goes into each file name; metal switches to small corners, rivets and the cool organ and
// flesh colours.
const Look kLooks[] = {
    {"w", 0xF4EFE8, 0xB8ADA2, 0x201818, false},
    {"b", 0x2A2A30, 0x5A5A66, 0xE8E0D0, false},
    {"t", 0x9AA6B2, 0x4A5560, 0x40F0FF, true},
};

void drawPart(cairo_t* cr, double w, double h, const Look& look, const Slot& slot) {
    // A half-pixel inset puts the 1-pixel stroke on pixel centres, inside the picture.
    const double x = 0.5, y = 0.5, bw = w - 1, bh = h - 1;
    switch (slot.kind) {
        // Bone, organ and flesh take no fill or edge from the look and return early; bone is the
        // same for all three looks.
        case Slot::kBone:
            rgb(cr, 0xE8E0C8);
            roundedBox(cr, x, y, bw, bh, bw / 2);
            cairo_fill(cr);
            return;
        case Slot::kOrgan:
            rgb(cr, look.metal ? 0x3070A0 : 0x8A1020);
            // The organ is a circle just inside the shorter side: 12 x 12 gives radius 5.5.
            cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 0.5, 0, 2 * kPi);
            cairo_fill(cr);
            return;
        case Slot::kFlesh:
            rgb(cr, look.metal ? 0x505860 : 0xC03040);
            roundedBox(cr, x, y, bw, bh, 2);
            cairo_fill(cr);
            return;
        default: break;
    }
    roundedBox(cr, x, y, bw, bh, look.metal ? 1 : 3);
    rgb(cr, look.fill);
    // Preserving the path lets the same outline be stroked with the edge colour.
    cairo_fill_preserve(cr);
    rgb(cr, look.edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (slot.kind == Slot::kEar) {
        rgb(cr, look.metal ? 0x40F0FF : 0xE8A0A8, 0.8);
        // A 1.5-wide stripe down the middle, 2 pixels short of each end: an ear is 6 x 16, so it
        // runs from y 2 to 14.
        roundedBox(cr, w / 2 - 0.75, 2, 1.5, h - 4, 0.75);
        cairo_fill(cr);
    }
    if (slot.kind == Slot::kFace) {
        rgb(cr, look.eye);
        cairo_arc(cr, w / 2, h * 0.6, 1.3, 0, 2 * kPi);
        cairo_fill(cr);
    }
    // Four rivets, one 2 pixels in from each corner; on the 6 x 6 plates they sit at 2 and 4.
    if (look.metal) {
        rgb(cr, 0x303840);
        for (double rx : {2.0, w - 2.0})
            for (double ry : {2.0, h - 2.0}) {
                cairo_arc(cr, rx, ry, 0.6, 0, 2 * kPi);
                cairo_fill(cr);
            }
    }
}

// Where a limb came off: a dark red patch.
void drawWound(cairo_t* cr, double w, double h) {
    rgb(cr, 0x7A0010);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    // Scaling the unit circle gives an ellipse filling the box; restoring before the fill keeps
    // the path's shape while the fill uses normal coordinates. For 6 x 6 both radii are 2.5, and
    // the bright centre is 6 / 5 = 1.2.
    cairo_scale(cr, w / 2 - 0.5, h / 2 - 0.5);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_fill(cr);
    rgb(cr, 0xD02030);
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 5, 0, 2 * kPi);
    cairo_fill(cr);
}

// The texture stretched along a limb strip: fur, lighter down the middle, across the strip's width.
void drawLimbStrip(cairo_t* cr, double w, double h) {
    // The gradient runs across x only, so every one of the strip's 32 rows is the same.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.72, 0.68, 0.64);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 0.97, 0.95, 0.92);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.72, 0.68, 0.64);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

}  // namespace

// Three looks by 23 slots give 69 pictures, named like "bp_w_chest.png", plus the wound: 70 on the
// sheet.
bool writeBunnyPartsArt(const std::filesystem::path& dir) {
    std::vector<SheetPicture> pictures;
    for (const Look& look : kLooks)
        for (const Slot& slot : kSlots) {
            // The lambda captures pointers to the static tables' entries, which outlive the vector
            // and the loop.
            const Look* l = &look;
            const Slot* s = &slot;
            pictures.push_back({std::string("bp_") + look.prefix + "_" + slot.name + ".png", 2 * slot.halfW + 2,
                                2 * slot.halfH + 2, [l, s](cairo_t* cr, double w, double h) { drawPart(cr, w, h, *l, *s); },
                                {}});
        }
    pictures.push_back({"bp_wound.png", 6, 6, drawWound, {}});
    bool ok = writeSheet(dir, "bunnyparts", pictures);
    // With ok placed after the call, every file is written even after an earlier failure, and the
    // result is false if any write failed.
    ok = render(8, 32, drawLimbStrip).writePng(dir / "janisraaja.png") && ok;

    // The final-level and black bunnies' splatter: oil-dark drops with sparks of light.
    ParticleEmitterFile splatter;
    splatter.maxParticles = 150;
    splatter.duration = 0.15;
    splatter.life = 0.7;
    splatter.lifeVariance = 0.25;
    splatter.angleVariance = 30;
    splatter.speed = 150;
    splatter.speedVariance = 75;
    splatter.gravityY = -500;
    splatter.startSize = 8;
    splatter.startSizeVariance = 4;
    splatter.finishSize = 3;
    splatter.positionVarianceX = 3;
    splatter.positionVarianceY = 3;
    splatter.start = Rgba{0.12, 0.14, 0.18, 1};
    splatter.startVariance = Rgba{0.05, 0.1, 0.15, 0};
    // A finish alpha of 0 fades each particle out over its life.
    splatter.finish = Rgba{0.1, 0.5, 0.6, 0};
    splatter.texture = "fx_drop.png";
    ok = writePlist(dir / "bt_blood_splatter_new.plist", particleDictionary(splatter)) && ok;
    return ok;
}

}  // namespace content
