// The goal bunny's skeletons. All three share one rig (hip, body, head with two ears, two feet, a paw
// and a tail) and differ in their fur and in their idle animations:
//   SPINE_vurod2     white bunny    "perusheilu" (sway), "kyykky" (squat), "voltti" (back flip)
//   zavovidiz_dummy  black dummy    "wiggle" (ears and hips), "spagaati" (the splits)
//   ff_bt_idle       final level    "ff_bt_idle_1" .. "ff_bt_idle_4"
// The skeleton's origin is between the feet: the game draws it 42 units below the bunny's centre.
//
// Also the intro's boss machine, in three skeletons that the intro plays together from one origin
// (near the screen's lower left corner, the ground 100 units above it, the frozen creature at about
// (145, 180)):
//   zavovidiz_robo_alkuvideo  "robolento"  the machine flies in from the upper right, hovers over the
//                                          creature, dips to fire at the ground before it, recoils and
//                                          flies off to the upper left
//   sahkoa_O                  "animation"  its electricity: arcs crackling under it while it hovers,
//                                          then the bolt to the ground
//   alkuvideo_rajahdys        "rajahdys"   the explosion where the bolt strikes: flash, shock ring,
//                                          flying chunks and rising smoke
#include "BunnyArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "Canvas.h"
#include "ContentFiles.h"

namespace content {
namespace {

using ojson = nlohmann::ordered_json;

constexpr double kPi = 3.14159265358979323846;
// Every part of each bunny look is drawn onto one page of this size, and atlasText declares the
// same size. So each region in kRegions must fit inside it: the paw ends at x 176, and the tallest
// part, the body, is 52 high.
constexpr int kPageW = 256, kPageH = 64;

// Colours are 0xRRGGBB values read by color(). `shade` fills the belly and the feet, and also the
// dummy's tail. `inner` fills the ear lining and the nose. `eye` colours the eye or the dummy's
// cross, and `line` colours the outlines and the seams.
struct Fur {
    uint32_t fur, shade, inner, eye, line;
    bool stitches;  // the dummy's seams and cross eye
    bool glow;      // the final bunny's glowing eye and collar
};

// The name is matched as a string by drawPage, skins and atlasText. This makes it both the atlas
// region name and the attachment name in the skeleton, so renaming it in one place breaks the
// lookup in the others.
struct Region {
    const char* name;
    int x, y, w, h;
};

// Where each part lies on the page (left to right, 2 pixels apart).
const Region kRegions[] = {
    {"body", 0, 0, 60, 52}, {"head", 62, 0, 48, 42}, {"ear", 112, 0, 18, 44},
    {"foot", 132, 0, 28, 14}, {"tail", 132, 16, 20, 20}, {"paw", 162, 0, 14, 26},
};

// Splits the 0xRRGGBB value into three bytes and scales each to 0..1 for cairo. For example,
// 0x4A4E58 gives a red of 0x4A/255, about 0.29. The alpha is passed through unchanged.
void color(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a);
}

// An ellipse filling the box with a one-pixel margin, filled and outlined.
void blob(cairo_t* cr, double x, double y, double w, double h, uint32_t fill, uint32_t line) {
    // The path is built under a scaled transform and the transform is restored before stroking.
    // This keeps the ellipse's shape while drawing the 1.5-wide outline in unscaled units, so the
    // line is not stretched with the ellipse. The radius, one pixel less than half the box, keeps
    // most of the stroke inside the box.
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2 - 1, h / 2 - 1);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    color(cr, fill);
    cairo_fill_preserve(cr);
    color(cr, line, 0.8);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

// With n = 4, stitches sit at t = 0.25, 0.5 and 0.75, which gives three stitches between the ends.
// Each is a 4×4 diagonal centred on the seam. The colour and the width 1 set for the seam line
// carry over to them.
void seam(cairo_t* cr, double x0, double y0, double x1, double y1, uint32_t c) {
    color(cr, c, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    // Cross stitches along the seam.
    const int n = 4;
    for (int i = 1; i < n; ++i) {
        const double t = double(i) / n, cx = x0 + (x1 - x0) * t, cy = y0 + (y1 - y0) * t;
        cairo_move_to(cr, cx - 2, cy - 2);
        cairo_line_to(cr, cx + 2, cy + 2);
        cairo_stroke(cr);
    }
}

// Draws every part of one look into its region of the page (image y down; parts drawn upright).
void drawPage(cairo_t* cr, const Fur& f) {
    // Regions are handled by name, so a region added to kRegions without a branch here stays empty
    // on the page while still getting an atlas entry.
    for (const Region& r : kRegions) {
        const std::string name = r.name;
        const double x = r.x, y = r.y, w = r.w, h = r.h;
        // The belly is a second blob in the shade colour, outlined in the same colour so no dark
        // rim shows. It is offset right and down so it sits toward the front and bottom of the
        // body.
        if (name == "body") {
            blob(cr, x, y, w, h, f.fur, f.line);
            // a lighter belly
            blob(cr, x + w * 0.35, y + h * 0.3, w * 0.45, h * 0.6, f.shade, f.shade);
            if (f.stitches) seam(cr, x + w * 0.5, y + 4, x + w * 0.5, y + h - 4, f.line);
            // The glow looks get a 4-pixel yellow band along the top of the body region.
            if (f.glow) {
                color(cr, 0xFFD24A);
                cairo_rectangle(cr, x + w * 0.2, y + 2, w * 0.6, 4);
                cairo_fill(cr);
            }
        } else if (name == "head") {
            blob(cr, x, y, w, h, f.fur, f.line);
            // eye, looking right
            const double ex = x + w * 0.66, ey = y + h * 0.4;
            // Stitched looks get a cross for an eye and a seam down the head, and skip the round
            // eye and its glow entirely. This is why the glow branch only lies in the other case.
            if (f.stitches) {
                color(cr, f.eye);
                cairo_set_line_width(cr, 2);
                cairo_move_to(cr, ex - 4, ey - 4);
                cairo_line_to(cr, ex + 4, ey + 4);
                cairo_move_to(cr, ex + 4, ey - 4);
                cairo_line_to(cr, ex - 4, ey + 4);
                cairo_stroke(cr);
                seam(cr, x + w * 0.2, y + h * 0.2, x + w * 0.3, y + h * 0.85, f.line);
            } else {
                // The glow is painted before the eye so the dark pupil and its highlight sit on
                // top of it. Its radial gradient runs from radius 1 to 9 and fades to zero alpha
                // at the rim.
                if (f.glow) {
                    cairo_pattern_t* g = cairo_pattern_create_radial(ex, ey, 1, ex, ey, 9);
                    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.85, 0.3, 0.9);
                    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.85, 0.3, 0);
                    cairo_set_source(cr, g);
                    cairo_arc(cr, ex, ey, 9, 0, 2 * kPi);
                    cairo_fill(cr);
                    cairo_pattern_destroy(g);
                }
                color(cr, f.eye);
                cairo_arc(cr, ex, ey, 4, 0, 2 * kPi);
                cairo_fill(cr);
                color(cr, 0xFFFFFF);
                cairo_arc(cr, ex + 1.5, ey - 1.5, 1.3, 0, 2 * kPi);
                cairo_fill(cr);
            }
            // nose
            color(cr, f.inner);
            cairo_arc(cr, x + w - 5, y + h * 0.55, 3, 0, 2 * kPi);
            cairo_fill(cr);
        } else if (name == "ear") {
            blob(cr, x, y, w, h, f.fur, f.line);
            blob(cr, x + w * 0.25, y + h * 0.12, w * 0.5, h * 0.7, f.inner, f.inner);
        } else if (name == "foot") {
            blob(cr, x, y, w, h, f.shade, f.line);
        } else if (name == "tail") {
            // The tail is pure white unless the look is stitched, in which case it takes the shade
            // colour. So the glow look and the plain look both get a white tail.
            blob(cr, x, y, w, h, f.stitches ? f.shade : 0xFFFFFF, f.line);
        } else if (name == "paw") {
            blob(cr, x, y, w, h, f.fur, f.line);
        }
    }
}

// ---- the rig ----

ojson bone(const char* name, const char* parent, double x, double y, double rotation = 0) {
    // Zero offsets and rotations are left out of the JSON rather than written as 0, and a null
    // parent leaves out the "parent" key, which is how the root bone is made. Non-zero values are
    // written as given.
    ojson b = {{"name", name}};
    if (parent) b["parent"] = parent;
    if (x != 0) b["x"] = x;
    if (y != 0) b["y"] = y;
    if (rotation != 0) b["rotation"] = rotation;
    return b;
}

// Offsets are relative to each parent. The head hangs from the hip, so hip rotations in the
// animations also swing the head and both ears. The feet hang from the root, so they stay planted
// when the hip moves.
ojson bones() {
    return ojson::array({
        bone("root", nullptr, 0, 0),
        bone("hip", "root", 0, 28),
        bone("head", "hip", 8, 30),
        bone("earBack", "head", -8, 16, 12),
        bone("earFront", "head", 6, 16, -8),
        bone("footBack", "root", -12, 7),
        bone("footFront", "root", 14, 7),
        bone("tail", "hip", -30, -4),
        bone("paw", "hip", 18, -4),
    });
}

// Slots in draw order (back to front) with their bone and region.
struct SlotSpec {
    // x and y are the attachment's offset from its bone and are written into the skin. Slot, bone
    // and region are separate because both feet and both ears reuse one region each.
    const char* slot;
    const char* bone;
    const char* region;
    double x, y;
};
// The array order is the draw order: the back ear, back foot and tail come before the body, and
// the head and front ear come last so they cover it. The same order drives both slots() and
// skins().
const SlotSpec kSlots[] = {
    {"earBack", "earBack", "ear", 0, 20}, {"footBack", "footBack", "foot", 0, 0}, {"tail", "tail", "tail", 0, 0},
    {"body", "hip", "body", 0, 0},        {"footFront", "footFront", "foot", 0, 0}, {"paw", "paw", "paw", 0, -8},
    {"head", "head", "head", 0, 4},       {"earFront", "earFront", "ear", 0, 20},
};

// Each slot starts showing the attachment named after its region, which skins() also keys by the
// region name.
ojson slots() {
    ojson out = ojson::array();
    for (const SlotSpec& s : kSlots) out.push_back({{"name", s.slot}, {"bone", s.bone}, {"attachment", s.region}});
    return out;
}

// Width and height are looked up from the region of the same name. If no region matched, they
// would stay 0. The skin is keyed by slot, then by attachment name, as the skeleton JSON expects.
ojson skins() {
    ojson def = ojson::object();
    for (const SlotSpec& s : kSlots) {
        int w = 0, h = 0;
        for (const Region& r : kRegions)
            if (std::string(r.name) == s.region) w = r.w, h = r.h;
        def[s.slot] = {{s.region, {{"x", s.x}, {"y", s.y}, {"width", w}, {"height", h}}}};
    }
    return {{"default", def}};
}

// Key frames of one bone: rotations in degrees, translations and scales by time.
struct Key {
    // What a and b hold depends on the writer. rotateKeys writes a as the angle and ignores b.
    // translateKeys and scaleKeys write a and b as x and y.
    double time, a, b;
};
ojson rotateKeys(std::initializer_list<Key> keys) {
    ojson out = ojson::array();
    for (const Key& k : keys) out.push_back({{"time", k.time}, {"angle", k.a}});
    return out;
}
ojson translateKeys(std::initializer_list<Key> keys) {
    ojson out = ojson::array();
    for (const Key& k : keys) out.push_back({{"time", k.time}, {"x", k.a}, {"y", k.b}});
    return out;
}
// Writes exactly the same JSON as translateKeys. The two differ only in whether the caller files
// the result under "translate" or "scale".
ojson scaleKeys(std::initializer_list<Key> keys) {
    ojson out = ojson::array();
    for (const Key& k : keys) out.push_back({{"time", k.time}, {"x", k.a}, {"y", k.b}});
    return out;
}

// ---- animations ----

ojson sway(double seconds, double hipAngle, double earAngle) {
    // The hip tips one way at a quarter of the cycle and the other way at three quarters. The ears
    // swing in opposite directions at the half. Every track starts and ends at 0, so the loop
    // joins without a jump. For example, sway(1.2, 5, 10) reaches 5° at 0.3 s, −5° at 0.9 s and
    // returns to 0 at 1.2 s.
    const double t = seconds;
    return {{"bones",
             {{"hip", {{"rotate", rotateKeys({{0, 0, 0}, {t / 4, hipAngle, 0}, {3 * t / 4, -hipAngle, 0}, {t, 0, 0}})}}},
              {"earBack", {{"rotate", rotateKeys({{0, 0, 0}, {t / 2, earAngle, 0}, {t, 0, 0}})}}},
              {"earFront", {{"rotate", rotateKeys({{0, 0, 0}, {t / 2, -earAngle, 0}, {t, 0, 0}})}}}}}};
}

// At the half, the hip sinks by `depth` and squashes to 1.1 wide by 0.85 tall, while both ears
// fold back by 30° and 25°. Everything returns to its setup pose at the end.
ojson squat(double seconds, double depth) {
    const double t = seconds;
    return {{"bones",
             {{"hip",
               {{"translate", translateKeys({{0, 0, 0}, {t / 2, 0, -depth}, {t, 0, 0}})},
                {"scale", scaleKeys({{0, 1, 1}, {t / 2, 1.1, 0.85}, {t, 1, 1}})}}},
              {"earBack", {{"rotate", rotateKeys({{0, 0, 0}, {t / 2, 30, 0}, {t, 0, 0}})}}},
              {"earFront", {{"rotate", rotateKeys({{0, 0, 0}, {t / 2, 25, 0}, {t, 0, 0}})}}}}}};
}

// The root lifts by `height` at the half, carrying the whole body with it. Meanwhile the hip turns
// a full 360° in four 90° steps, so each segment between keys is one quarter turn. The hip also
// rises 10 units mid-jump. For example, flip(1.0, 46) peaks 46 up at 0.5 s.
ojson flip(double seconds, double height) {
    const double t = seconds;
    return {{"bones",
             {{"root", {{"translate", translateKeys({{0, 0, 0}, {t / 2, 0, height}, {t, 0, 0}})}}},
              {"hip",
               {{"rotate", rotateKeys({{0, 0, 0}, {t / 4, 90, 0}, {t / 2, 180, 0}, {3 * t / 4, 270, 0}, {t, 360, 0}})},
                {"translate", translateKeys({{0, 0, 0}, {t / 2, 0, 10}, {t, 0, 0}})}}}}}};
}

// The feet spread apart by `spread` each way over the first third and hold there until two thirds.
// The hip drops 14 units and the paw rises 120° over the same span, and then everything returns.
ojson splits(double seconds, double spread) {
    const double t = seconds;
    return {{"bones",
             {{"footBack", {{"translate", translateKeys({{0, 0, 0}, {t / 3, -spread, 0}, {2 * t / 3, -spread, 0}, {t, 0, 0}})}}},
              {"footFront", {{"translate", translateKeys({{0, 0, 0}, {t / 3, spread, 0}, {2 * t / 3, spread, 0}, {t, 0, 0}})}}},
              {"hip", {{"translate", translateKeys({{0, 0, 0}, {t / 3, 0, -14}, {2 * t / 3, 0, -14}, {t, 0, 0}})}}},
              {"paw", {{"rotate", rotateKeys({{0, 0, 0}, {t / 3, 120, 0}, {2 * t / 3, 120, 0}, {t, 0, 0}})}}}}}};
}

// The paw rises to 150°, dips to 110° and rises again to wave, then drops back to 0 at the end.
// The head nods 10° at the half.
ojson wave(double seconds) {
    const double t = seconds;
    return {{"bones",
             {{"paw", {{"rotate", rotateKeys({{0, 0, 0}, {t / 4, 150, 0}, {t / 2, 110, 0}, {3 * t / 4, 150, 0}, {t, 0, 0}})}}},
              {"head", {{"rotate", rotateKeys({{0, 0, 0}, {t / 2, 10, 0}, {t, 0, 0}})}}}}}};
}

struct Look {
    const char* name;
    Fur fur;
    ojson animations;
};

// Fur values in order are fur, shade, inner, eye and line colours, then the stitches and glow
// flags. Only the second look is stitched and only the third glows. These names are also the file
// names and must match bunnySkeletonNames.
std::vector<Look> looks() {
    return {
        {"SPINE_vurod2",
         {0xF6F0F2, 0xFFFFFF, 0xF2B8C6, 0x201010, 0x8A7A80, false, false},
         {{"perusheilu", sway(1.2, 5, 10)}, {"kyykky", squat(1.0, 12)}, {"voltti", flip(1.0, 46)}}},
        {"zavovidiz_dummy",
         {0x34343C, 0x4A4A54, 0x6E6E78, 0xD8D8E0, 0x101014, true, false},
         {{"wiggle", sway(0.8, 9, 25)}, {"spagaati", splits(1.4, 18)}}},
        {"ff_bt_idle",
         {0xE4DCEC, 0xFFFFFF, 0xB070C8, 0x3A1040, 0x5A3A6A, false, true},
         {{"ff_bt_idle_1", sway(1.6, 4, 8)},
          {"ff_bt_idle_2", squat(1.4, 10)},
          {"ff_bt_idle_3", wave(1.6)},
          {"ff_bt_idle_4", flip(1.8, 40)}}},
    };
}

// The text is a Spine-style atlas: one page header and then one entry per region. orig equals size
// and offset is 0 because regions are drawn untrimmed. The leading newline starts the page block.
std::string atlasText(const std::string& name) {
    std::string s = "\n" + name + ".png\nsize: " + std::to_string(kPageW) + "," + std::to_string(kPageH) +
                    "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    for (const Region& r : kRegions) {
        const std::string size = std::to_string(r.w) + ", " + std::to_string(r.h);
        s += std::string(r.name) + "\n  rotate: false\n  xy: " + std::to_string(r.x) + ", " + std::to_string(r.y) +
             "\n  size: " + size + "\n  orig: " + size + "\n  offset: 0, 0\n  index: -1\n";
    }
    return s;
}


// ---- the intro's machine ----

// One picture of a page and where it lies.
struct Part {
    const char* name;
    int x, y, w, h;
    // Called with the part's own box on the page. writeRig wraps each call in save/restore, so the
    // cairo state a part sets, such as line caps or sources, does not reach the next part.
    std::function<void(cairo_t*, double, double, double, double)> draw;
};

// The skeleton of one rig: its page, atlas and JSON, each part one slot on its own bone (or on the
// bone named), with the slot's setup colour.
struct SlotOf {
    const char* slot;
    const char* bone;
    const char* part;
    double x, y, rotation;
    // A null colour leaves the slot's setup colour out of the JSON. The electricity and explosion
    // rigs set "ffffff00" so their slots start fully transparent until their animations key them
    // on.
    const char* color;  // rrggbbaa
};

// Writes three files named after `name`: the page PNG, its atlas and the skeleton JSON. Every
// write is attempted even after a failure, and the result is true only if all three succeed.
bool writeRig(const std::filesystem::path& dir, const std::string& name, int pageW, int pageH,
              const std::vector<Part>& parts, const ojson& rigBones, const std::vector<SlotOf>& rigSlots,
              const ojson& animations) {
    bool ok = render(pageW, pageH,
                     [&](cairo_t* cr, double, double) {
                         for (const Part& p : parts) {
                             cairo_save(cr);
                             p.draw(cr, p.x, p.y, p.w, p.h);
                             cairo_restore(cr);
                         }
                     })
                  .writePng(dir / (name + ".png"));
    // The atlas is built the same way as in atlasText, with the page size and the parts' boxes in
    // place of kPageW, kPageH and kRegions.
    std::string atlas = "\n" + name + ".png\nsize: " + std::to_string(pageW) + "," + std::to_string(pageH) +
                        "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    for (const Part& p : parts) {
        const std::string size = std::to_string(p.w) + ", " + std::to_string(p.h);
        atlas += std::string(p.name) + "\n  rotate: false\n  xy: " + std::to_string(p.x) + ", " + std::to_string(p.y) +
                 "\n  size: " + size + "\n  orig: " + size + "\n  offset: 0, 0\n  index: -1\n";
    }
    ok = writeFile(dir / (name + ".atlas"), atlas) && ok;
    ojson slotList = ojson::array(), skin = ojson::object();
    for (const SlotOf& s : rigSlots) {
        ojson slot = {{"name", s.slot}, {"bone", s.bone}, {"attachment", s.part}};
        // Slot data and skin data come from the same loop, so every slot listed also gets its
        // attachment offset, as long as a part of that name exists. A slot whose part name has no
        // match gets no skin entry. If two parts shared a name, the last one would win.
        if (s.color) slot["color"] = s.color;
        slotList.push_back(slot);
        for (const Part& p : parts)
            if (std::string(p.name) == s.part) {
                ojson a = {{"x", s.x}, {"y", s.y}, {"width", p.w}, {"height", p.h}};
                if (s.rotation != 0) a["rotation"] = s.rotation;
                skin[s.slot] = {{s.part, a}};
            }
    }
    // The "hash" field is simply the rig's name. The 400×400 size is fixed for every rig this
    // writes.
    ojson skeleton = {
        {"skeleton", {{"hash", name}, {"spine", "2.1.27"}, {"width", 400}, {"height", 400}}},
        {"bones", rigBones},
        {"slots", slotList},
        {"skins", {{"default", skin}}},
        {"animations", animations},
    };
    return writeFile(dir / (name + ".json"), skeleton.dump(1) + "\n") && ok;
}

// The flight of the machine, in seconds from the animation's start: in from the upper right, a
// hover with a slow bob over the creature, the dip to fire at 9.6 s, the recoil, a second hover and
// the way out to the upper left, where it stays.
constexpr double kFlightEnd = 19.9, kFireAt = 9.6, kStrikeAt = 10.0;
// The machine dips to y 420 at kFireAt and to 416 at kStrikeAt, both at x kStrikeX. The
// electricity rig's strike length and the explosion's blast bone are derived from these two
// values, so moving the firing point means changing them here.
constexpr double kStrikeX = 360, kGroundY = 100;

// The keys are translations of the machine bone, in seconds. It arrives from (900, 700) at t = 0
// and reaches the hover point (380, 440) at 2.6 s.
ojson flightKeys() {
    ojson out = ojson::array();
    auto key = [&](double t, double x, double y) { out.push_back({{"time", t}, {"x", x}, {"y", y}}); };
    key(0, 900, 700);
    key(1.4, 640, 540);
    key(2.6, 380, 440);
    // Twelve hover keys 0.5 s apart, from 3.1 s to 8.6 s. x wobbles by up to 6 units, and y
    // alternates between 10 above and 8 below 440. For example, i = 1 gives about (385.8, 450).
    for (int i = 1; i <= 12; ++i) key(2.6 + i * 0.5, 380 + 6 * std::sin(i * 1.3), 440 + (i % 2 ? 10 : -8));
    key(kFireAt, kStrikeX, 420);
    key(kStrikeAt, kStrikeX, 416);
    key(10.4, 420, 490);
    // The second hover runs five keys from 10.9 s to 12.9 s around (420, 490). Here odd keys dip 9
    // and even keys rise 9.
    for (int i = 1; i <= 5; ++i) key(10.4 + i * 0.5, 420 + 5 * std::sin(i * 1.7), 490 + (i % 2 ? -9 : 9));
    // Off to (−450, 900) by 14.4 s, and the key repeated at kFlightEnd holds it there. This way
    // the track lasts exactly as long as the electricity and explosion animations.
    key(14.4, -450, 900);
    key(kFlightEnd, -450, 900);
    return out;
}

// Stepped colour keys: the slot shows (white) or not (clear) from each key on.
ojson blinkKeys(const std::vector<std::pair<double, bool>>& keys) {
    // Each key is marked "stepped", so the colour jumps at the key's time and holds until the next
    // key, instead of fading in between. For example, {3.0, true}, {3.1, false} shows the slot for
    // 0.1 s.
    ojson out = ojson::array();
    for (const auto& [t, on] : keys) out.push_back({{"time", t}, {"color", on ? "ffffffff" : "ffffff00"}, {"curve", "stepped"}});
    return out;
}

// A soft radial glow filling the box.
void glow(cairo_t* cr, double x, double y, double w, double h, double r, double g, double b) {
    // The radius is half the box's shorter side. The gradient is fully opaque at the centre, drops
    // to 0.6 alpha at 40% of the radius and fades to zero at the rim, so the corners of the filled
    // rectangle stay clear.
    cairo_pattern_t* p = cairo_pattern_create_radial(x + w / 2, y + h / 2, 0, x + w / 2, y + h / 2, std::min(w, h) / 2);
    cairo_pattern_add_color_stop_rgba(p, 0, r, g, b, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.4, r, g, b, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1, r, g, b, 0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A jagged bolt from the top of the box to its bottom.
void bolt(cairo_t* cr, double x, double y, double w, double h, int seed) {
    // Round caps and joins soften the sharp corners of the zigzag path on both passes.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The same path is stroked twice, because cairo_stroke clears it. The first pass is a wide,
    // translucent blue halo at half the box's width. The second is a thin, near-white core at
    // least 2 wide.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_move_to(cr, x + w / 2, y + 2);
        const int n = 7;
        for (int i = 1; i <= n; ++i) {
            // The offset ((i*7 + seed*3) % 5 − 2) ranges from −2 to 2, times 0.18 of the width.
            // For example, seed 1 and i = 1 give 10 % 5 − 2 = −2, which is −8.64 for a 24-wide
            // arc. The last point has no offset, so every bolt ends at the bottom centre.
            const double jag = (i == n) ? 0 : ((i * 7 + seed * 3) % 5 - 2) * w * 0.18;
            cairo_line_to(cr, x + w / 2 + jag, y + 2 + (h - 4) * i / n);
        }
        if (pass == 0) {
            cairo_set_source_rgba(cr, 0.45, 0.75, 1.0, 0.55);
            cairo_set_line_width(cr, w * 0.5);
        } else {
            cairo_set_source_rgba(cr, 0.92, 0.97, 1.0, 1);
            cairo_set_line_width(cr, std::max(2.0, w * 0.14));
        }
        cairo_stroke(cr);
    }
}

bool writeMachine(const std::filesystem::path& dir) {
    // The parts are laid out on a 256×96 page: the hull at the left top, the rotor under it, then
    // the mast, the claw and the flame side by side. Each box must stay inside the page and must
    // not overlap another.
    const std::vector<Part> parts = {
        {"hull", 0, 0, 150, 76,
         [](cairo_t* cr, double x, double y, double w, double h) {
             // A squat armoured body with a hazard band and a red lamp eye looking down-left.
             cairo_move_to(cr, x + 14, y + 8);
             cairo_line_to(cr, x + w - 14, y + 8);
             cairo_line_to(cr, x + w - 2, y + h * 0.55);
             cairo_line_to(cr, x + w - 22, y + h - 2);
             cairo_line_to(cr, x + 22, y + h - 2);
             cairo_line_to(cr, x + 2, y + h * 0.55);
             cairo_close_path(cr);
             color(cr, 0x4A4E58);
             cairo_fill_preserve(cr);
             color(cr, 0x1A1C22);
             cairo_set_line_width(cr, 3);
             cairo_stroke(cr);
             // Seven slanted quads 16 apart, each 12 wide at the top and shifted 6 to the left at
             // the bottom, alternate between yellow and the dark outline colour to make the hazard
             // band.
             for (int i = 0; i < 7; ++i) {
                 color(cr, i % 2 ? 0x1A1C22 : 0xE8B828);
                 cairo_move_to(cr, x + 20 + i * 16, y + h * 0.62);
                 cairo_line_to(cr, x + 32 + i * 16, y + h * 0.62);
                 cairo_line_to(cr, x + 26 + i * 16, y + h * 0.78);
                 cairo_line_to(cr, x + 14 + i * 16, y + h * 0.78);
                 cairo_close_path(cr);
                 cairo_fill(cr);
             }
             // The red glow is painted before the lamp, centred on it at (x+50, y+29), so the lamp
             // and its small highlight sit on top.
             glow(cr, x + 30, y + 12, 40, 34, 1.0, 0.25, 0.15);
             color(cr, 0xE03020);
             cairo_arc(cr, x + 50, y + 29, 8, 0, 2 * kPi);
             cairo_fill(cr);
             color(cr, 0xFFD0C0);
             cairo_arc(cr, x + 47, y + 32, 2.5, 0, 2 * kPi);
             cairo_fill(cr);
             // rivets
             color(cr, 0x8A8E98);
             for (int i = 0; i < 5; ++i) {
                 cairo_arc(cr, x + 80 + i * 12, y + 18, 2, 0, 2 * kPi);
                 cairo_fill(cr);
             }
         }},
        {"rotor", 0, 78, 120, 14,
         [](cairo_t* cr, double x, double y, double w, double h) {
             cairo_rectangle(cr, x + 2, y + 3, w - 4, h - 6);
             color(cr, 0x2A2C32);
             cairo_fill(cr);
             color(cr, 0xE8B828);
             cairo_rectangle(cr, x + 2, y + 3, 10, h - 6);
             cairo_rectangle(cr, x + w - 12, y + 3, 10, h - 6);
             cairo_fill(cr);
         }},
        {"mast", 152, 0, 14, 30,
         [](cairo_t* cr, double x, double y, double w, double h) {
             cairo_rectangle(cr, x + 3, y, w - 6, h);
             color(cr, 0x2A2C32);
             cairo_fill(cr);
         }},
        {"claw", 168, 0, 18, 56,
         [](cairo_t* cr, double x, double y, double w, double h) {
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
             color(cr, 0x33363E);
             cairo_set_line_width(cr, 7);
             cairo_move_to(cr, x + w / 2, y + 4);
             cairo_line_to(cr, x + w / 2, y + h - 16);
             cairo_stroke(cr);
             cairo_set_line_width(cr, 5);
             cairo_move_to(cr, x + 3, y + h - 3);
             cairo_line_to(cr, x + w / 2, y + h - 16);
             cairo_line_to(cr, x + w - 3, y + h - 3);
             cairo_stroke(cr);
         }},
        {"flame", 188, 0, 28, 40,
         [](cairo_t* cr, double x, double y, double w, double h) {
             cairo_move_to(cr, x + 2, y + 2);
             cairo_curve_to(cr, x + 2, y + h * 0.5, x + w * 0.4, y + h * 0.7, x + w / 2, y + h - 2);
             cairo_curve_to(cr, x + w * 0.6, y + h * 0.7, x + w - 2, y + h * 0.5, x + w - 2, y + 2);
             cairo_close_path(cr);
             cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
             cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.95, 0.7, 1);
             cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 0.55, 0.15, 0.9);
             cairo_pattern_add_color_stop_rgba(p, 1, 0.9, 0.2, 0.05, 0);
             cairo_set_source(cr, p);
             cairo_fill(cr);
             cairo_pattern_destroy(p);
         }},
    };
    // The hull's centre on the machine bone; the rotor on a mast above it, claws and thrusters under it.
    const ojson rigBones = ojson::array({
        bone("root", nullptr, 0, 0),
        bone("machine", "root", 0, 0),
        bone("hull", "machine", 0, 0),
        bone("mast", "hull", 0, 36),
        bone("rotor", "mast", 0, 30),
        bone("clawBack", "hull", -34, -34),
        bone("clawFront", "hull", 30, -34),
        bone("thrusterBack", "hull", -52, -26),
        bone("thrusterFront", "hull", 52, -26),
    });
    // Listed back to front: the thrusters, back claw, mast and rotor are behind the hull, and only
    // the front claw is drawn over it. Both thrusters share the flame part and both claws share
    // the claw part.
    const std::vector<SlotOf> rigSlots = {
        {"thrusterBack", "thrusterBack", "flame", 0, -18, 0, nullptr},
        {"thrusterFront", "thrusterFront", "flame", 0, -18, 0, nullptr},
        {"clawBack", "clawBack", "claw", 0, -26, 0, nullptr},
        {"mast", "mast", "mast", 0, 14, 0, nullptr},
        {"rotor", "rotor", "rotor", 0, 0, 0, nullptr},
        {"hull", "hull", "hull", 0, 0, 0, nullptr},
        {"clawFront", "clawFront", "claw", 0, -26, 0, nullptr},
    };
    // The rotor seen from the side: its width swings through zero four times a second; the thrusters
    // flicker; the claws sway and snap forward as it fires; the hull leans into its flight.
    ojson rotor = ojson::array(), flames = ojson::array();
    // Keys every 0.125 s up to kFlightEnd, which gives i = 0 to 159 with the last key at 19.875 s.
    // The small epsilon keeps a key that lands exactly on the end from being lost to rounding.
    for (int i = 0; i * 0.125 <= kFlightEnd + 1e-9; ++i) {
        const double t = i * 0.125;
        // The x scale cycles 1, 0.15, −1, 0.15 every four keys, which is 0.5 s. The negative scale
        // mirrors the rotor, so the width passes through zero between each sign change.
        rotor.push_back({{"time", t}, {"x", i % 2 ? 0.15 : (i % 4 ? -1.0 : 1.0)}, {"y", 1}});
        // The y scale cycles 0.75, 1.05, 0.9 over three keys. The same array drives both
        // thrusters, so their flames flicker together.
        flames.push_back({{"time", t}, {"x", 1}, {"y", 0.75 + 0.3 * ((i * 5) % 3) / 2.0}});
    }
    // The hull tilts −14° on arrival, levels out at the hover, leans 8° into the dip at kFireAt,
    // jerks back to −10° at 10.4 s on the recoil, and leans 18° as it leaves, holding that until
    // the end.
    const ojson hullTilt = rotateKeys({{0, -14, 0}, {2.6, 0, 0}, {kFireAt, 8, 0}, {kStrikeAt, 6, 0}, {10.4, -10, 0},
                                       {11.4, 0, 0}, {12.9, 0, 0}, {14.4, 18, 0}, {kFlightEnd, 18, 0}});
    // The sign mirrors the sway between the two claws. Both claws fall to 0 just before firing,
    // snap to ∓35° at kFireAt, hold until 10.6 s and settle back by 11.6 s.
    auto clawSway = [](double sign) {
        return rotateKeys({{0, 0, 0},
                           {2.6, 14 * sign, 0},
                           {4.6, -6 * sign, 0},
                           {6.6, 10 * sign, 0},
                           {kFireAt - 0.4, 0, 0},
                           {kFireAt, -35 * sign, 0},
                           {10.6, -35 * sign, 0},
                           {11.6, 8 * sign, 0},
                           {kFlightEnd, 0, 0}});
    };
    const ojson robolento = {
        {"bones",
         {{"machine", {{"translate", flightKeys()}}},
          {"hull", {{"rotate", hullTilt}}},
          {"rotor", {{"scale", rotor}}},
          {"thrusterBack", {{"scale", flames}}},
          {"thrusterFront", {{"scale", flames}}},
          {"clawBack", {{"rotate", clawSway(1)}}},
          {"clawFront", {{"rotate", clawSway(-1)}}}}}};
    return writeRig(dir, "zavovidiz_robo_alkuvideo", 256, 96, parts, rigBones, rigSlots, {{"robolento", robolento}});
}

// This rig uses flightKeys() on its own machine bone, from the same root origin as the machine
// rig. Its arcs and bolt therefore line up with the machine's hull at every moment of the flight.
bool writeElectricity(const std::filesystem::path& dir) {
    const std::vector<Part> parts = {
        {"arc", 0, 0, 24, 100, [](cairo_t* cr, double x, double y, double w, double h) { bolt(cr, x, y, w, h, 1); }},
        {"arc2", 26, 0, 24, 100, [](cairo_t* cr, double x, double y, double w, double h) { bolt(cr, x, y, w, h, 4); }},
        {"strike", 52, 0, 40, 128, [](cairo_t* cr, double x, double y, double w, double h) { bolt(cr, x, y, w, h, 2); }},
        {"spark", 94, 0, 32, 32,
         [](cairo_t* cr, double x, double y, double w, double h) { glow(cr, x, y, w, h, 0.75, 0.9, 1.0); }},
    };
    // Its bones follow the machine's flight, so the arcs hang under the machine wherever it is.
    const ojson rigBones = ojson::array({
        bone("root", nullptr, 0, 0),
        bone("machine", "root", 0, 0),
        bone("arcBack", "machine", -34, -60),
        bone("arcFront", "machine", 30, -60),
        bone("strike", "machine", 0, -40),
        bone("spark", "machine", 0, -40),
    });
    // Each slot starts with the clear colour "ffffff00". Nothing shows until a colour key turns it
    // on, which is why every track below begins with {0, false}.
    const std::vector<SlotOf> rigSlots = {
        {"arcBack", "arcBack", "arc", 0, -50, 0, "ffffff00"},
        {"arcFront", "arcFront", "arc2", 0, -50, 0, "ffffff00"},
        {"spark", "spark", "spark", 0, 0, 0, "ffffff00"},
        {"strike", "strike", "strike", 0, -64, 0, "ffffff00"},
    };
    // The crackle while it hovers: each arc flashes on and off in its own broken rhythm.
    std::vector<std::pair<double, bool>> back = {{0, false}}, front = {{0, false}}, spark = {{0, false}};
    // Keys run every 0.1 s from 3.0 s through 9.5 s, 66 in all. The back arc is on when (i*7) % 5
    // < 2, which holds for i = 0, 3 and 5. The front arc is on when (i*3 + 1) % 4 == 0, which
    // holds for i = 1, 5 and 9. The spark is on whenever either arc is.
    for (int i = 0; 3.0 + i * 0.1 < kFireAt; ++i) {
        const double t = 3.0 + i * 0.1;
        back.push_back({t, (i * 7) % 5 < 2});
        front.push_back({t, (i * 3 + 1) % 4 == 0});
        spark.push_back({t, (i * 7) % 5 < 2 || (i * 3 + 1) % 4 == 0});
    }
    // The bolt: both arcs and the spark lit while it charges, then the strike reaching the ground.
    for (auto* keys : {&back, &front, &spark}) {
        // All three turn on together at kFireAt and stay lit through the strike, switching off at
        // 10.3 s.
        keys->push_back({kFireAt, true});
        keys->push_back({kStrikeAt + 0.3, false});
    }
    // The strike shows from 9.85 s, blinks off at 10.05 s and back on at 10.1 s, and is gone at
    // 10.3 s, the same moment the arcs go out.
    const ojson strikeColor = blinkKeys({{0, false}, {kStrikeAt - 0.15, true}, {kStrikeAt + 0.05, false}, {kStrikeAt + 0.1, true},
                                         {kStrikeAt + 0.3, false}});
    // Long enough to reach the ground from the machine's height when it fires.
    const double reach = (416 - 40 - kGroundY) / 128.0;
    // The strike's y scale is 276/128 ≈ 2.16. That is the drop from the machine's y of 416 at the
    // strike, less the strike bone's 40-unit offset, down to kGroundY of 100, divided by the
    // part's 128-pixel height. The −64 slot offset hangs the whole bolt below its bone.
    const ojson animation = {
        {"bones",
         {{"machine", {{"translate", flightKeys()}}},
          {"strike", {{"scale", scaleKeys({{0, 1, reach}, {kFlightEnd, 1, reach}})}}},
          {"spark", {{"scale", scaleKeys({{0, 1, 1}, {kFireAt, 1.4, 1.4}, {kStrikeAt, 2.4, 2.4}, {kStrikeAt + 0.3, 1, 1}})}}}}},
        {"slots",
         {{"arcBack", {{"color", blinkKeys(back)}}},
          {"arcFront", {{"color", blinkKeys(front)}}},
          {"spark", {{"color", blinkKeys(spark)}}},
          {"strike", {{"color", strikeColor}}}}}};
    return writeRig(dir, "sahkoa_O", 128, 128, parts, rigBones, rigSlots, {{"animation", animation}});
}

// The blast bone sits at (kStrikeX, kGroundY), where the electricity rig's bolt ends. Every piece
// of the explosion hangs from it.
bool writeExplosion(const std::filesystem::path& dir) {
    const std::vector<Part> parts = {
        {"flash", 0, 0, 128, 128,
         [](cairo_t* cr, double x, double y, double w, double h) { glow(cr, x, y, w, h, 1.0, 0.85, 0.45); }},
        {"ring", 130, 0, 96, 96,
         [](cairo_t* cr, double x, double y, double w, double h) {
             cairo_set_line_width(cr, 7);
             cairo_set_source_rgba(cr, 1.0, 0.9, 0.7, 0.85);
             cairo_arc(cr, x + w / 2, y + h / 2, w / 2 - 6, 0, 2 * kPi);
             cairo_stroke(cr);
         }},
        {"chunk", 228, 0, 20, 20,
         [](cairo_t* cr, double x, double y, double w, double h) {
             cairo_move_to(cr, x + 3, y + 6);
             cairo_line_to(cr, x + w - 4, y + 2);
             cairo_line_to(cr, x + w - 2, y + h - 6);
             cairo_line_to(cr, x + 6, y + h - 3);
             cairo_close_path(cr);
             color(cr, 0x2A1E18);
             cairo_fill(cr);
         }},
        {"smoke", 130, 98, 48, 48,
         [](cairo_t* cr, double x, double y, double w, double h) { glow(cr, x, y, w, h, 0.45, 0.42, 0.48); }},
    };
    // Everything at the point where the bolt strikes the ground.
    const ojson rigBones = ojson::array({
        bone("root", nullptr, 0, 0),
        bone("blast", "root", kStrikeX, kGroundY),
        bone("smoke", "blast", 0, 20),
        bone("flash", "blast", 0, 10),
        bone("ring", "blast", 0, 10),
        bone("chunkA", "blast", 0, 8),
        bone("chunkB", "blast", 0, 8),
        bone("chunkC", "blast", 0, 8),
    });
    const std::vector<SlotOf> rigSlots = {
        {"smoke", "smoke", "smoke", 0, 0, 0, "ffffff00"},  {"flash", "flash", "flash", 0, 0, 0, "ffffff00"},
        {"ring", "ring", "ring", 0, 0, 0, "ffffff00"},     {"chunkA", "chunkA", "chunk", 0, 0, 0, "ffffff00"},
        {"chunkB", "chunkB", "chunk", 0, 0, 0, "ffffff00"}, {"chunkC", "chunkC", "chunk", 0, 0, 0, "ffffff00"},
    };
    // Every track is timed from the strike. Before `s`, the keys hold each bone in its setup pose.
    const double s = kStrikeAt;
    // Shown from `from`, gone by `to`, and kept clear until the machine's flight ends, so that the
    // three animations last alike.
    auto fade = [](double from, double to, const char* rgb) {
        // The first key is stepped, so the slot stays clear and then jumps to full at `from`. It
        // then fades linearly to clear at `to` and holds clear until kFlightEnd.
        return ojson::array({{{"time", 0}, {"color", std::string(rgb) + "00"}, {"curve", "stepped"}},
                             {{"time", from}, {"color", std::string(rgb) + "ff"}},
                             {{"time", to}, {"color", std::string(rgb) + "00"}},
                             {{"time", kFlightEnd}, {"color", std::string(rgb) + "00"}}});
    };
    // A chunk holds still until the strike, flies out to 0.55·dx and `up` by 0.45 s after it, and
    // lands at dx, 10 below its start, at 1.1 s. Meanwhile it spins to `spin` and then to twice
    // that. For example, chunkA peaks near (−82.5, 130) at 10.45 s and ends at (−150, −10) having
    // turned 600°.
    auto chunk = [&](double dx, double up, double spin) {
        return ojson{{"translate", translateKeys({{0, 0, 0}, {s, 0, 0}, {s + 0.45, dx * 0.55, up}, {s + 1.1, dx, -10}})},
                     {"rotate", rotateKeys({{0, 0, 0}, {s, 0, 0}, {s + 0.55, spin, 0}, {s + 1.1, spin * 2, 0}})}};
    };
    // The flash scales from 0.3 to 2.6×2.2 within 0.25 s. The ring starts flattened at 0.2×0.12
    // and spreads to 3.6×1.4, so it reads as a ring lying on the ground. The smoke rises 220 units
    // and grows to 3.4 over three seconds.
    const ojson rajahdys = {
        {"bones",
         {{"flash", {{"scale", scaleKeys({{0, 0.3, 0.3}, {s, 0.3, 0.3}, {s + 0.25, 2.6, 2.2}, {s + 1.0, 3.0, 2.6}})}}},
          {"ring", {{"scale", scaleKeys({{0, 0.2, 0.2}, {s, 0.2, 0.12}, {s + 0.7, 3.6, 1.4}})}}},
          {"smoke",
           {{"translate", translateKeys({{0, 0, 0}, {s + 0.2, 0, 0}, {s + 3.2, 24, 220}})},
            {"scale", scaleKeys({{0, 1, 1}, {s + 0.2, 1, 1}, {s + 3.2, 3.4, 3.4}})}}},
          {"chunkA", chunk(-150, 130, 300)},
          {"chunkB", chunk(60, 170, -240)},
          {"chunkC", chunk(170, 110, 400)}}},
        {"slots",
         {{"flash", {{"color", fade(s, s + 1.0, "ffffff")}}},
          {"ring", {{"color", fade(s, s + 0.7, "ffffff")}}},
          {"smoke", {{"color", fade(s + 0.2, s + 3.2, "ffffff")}}},
          {"chunkA", {{"color", fade(s, s + 1.1, "ffffff")}}},
          {"chunkB", {{"color", fade(s, s + 1.1, "ffffff")}}},
          {"chunkC", {{"color", fade(s, s + 1.1, "ffffff")}}}}}};
    return writeRig(dir, "alkuvideo_rajahdys", 256, 148, parts, rigBones, rigSlots, {{"rajahdys", rajahdys}});
}

}  // namespace

// This list is written separately and not derived from looks(), so the names must be kept
// identical to the looks' names.
std::vector<std::string> bunnySkeletonNames() { return {"SPINE_vurod2", "zavovidiz_dummy", "ff_bt_idle"}; }

// Each look writes a page PNG, an atlas and a skeleton JSON named after it, followed by the three
// intro rigs. Every write is attempted whatever failed before it, and true is returned only if all
// succeeded.
bool writeBunnyArt(const std::filesystem::path& dir) {
    bool ok = true;
    for (const Look& look : looks()) {
        // The look's fur is copied into a local so the render callback can capture it by reference
        // while it draws the page.
        const Fur fur = look.fur;
        ok = render(kPageW, kPageH, [&](cairo_t* cr, double, double) { drawPage(cr, fur); })
                 .writePng(dir / (std::string(look.name) + ".png")) &&
             ok;
        ok = writeFile(dir / (std::string(look.name) + ".atlas"), atlasText(look.name)) && ok;
        ojson skeleton = {
            {"skeleton", {{"hash", look.name}, {"spine", "2.1.27"}, {"width", 100}, {"height", 110}}},
            {"bones", bones()},
            {"slots", slots()},
            {"skins", skins()},
            {"animations", look.animations},
        };
        ok = writeFile(dir / (std::string(look.name) + ".json"), skeleton.dump(1) + "\n") && ok;
    }
    // The calls are placed before `&& ok` so that an earlier failure never skips these writes.
    ok = writeMachine(dir) && ok;
    ok = writeElectricity(dir) && ok;
    ok = writeExplosion(dir) && ok;
    return ok;
}

}  // namespace content
