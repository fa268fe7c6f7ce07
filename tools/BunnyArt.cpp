// The goal bunny's skeletons. All three share one rig (hip, body, head with two ears, two feet, a paw
// and a tail) and differ in their fur and in their idle animations:
//   SPINE_vurod2     white bunny    "perusheilu" (sway), "kyykky" (squat), "voltti" (back flip)
//   zavovidiz_dummy  black dummy    "wiggle" (ears and hips), "spagaati" (the splits)
//   ff_bt_idle       final level    "ff_bt_idle_1" .. "ff_bt_idle_4"
// The skeleton's origin is between the feet: the game draws it 42 units below the bunny's centre.
#include "BunnyArt.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "Canvas.h"
#include "ContentFiles.h"

namespace content {
namespace {

using ojson = nlohmann::ordered_json;

constexpr double kPi = 3.14159265358979323846;
constexpr int kPageW = 256, kPageH = 64;

struct Fur {
    uint32_t fur, shade, inner, eye, line;
    bool stitches;  // the dummy's seams and cross eye
    bool glow;      // the final bunny's glowing eye and collar
};

struct Region {
    const char* name;
    int x, y, w, h;
};

// Where each part lies on the page (left to right, 2 pixels apart).
const Region kRegions[] = {
    {"body", 0, 0, 60, 52}, {"head", 62, 0, 48, 42}, {"ear", 112, 0, 18, 44},
    {"foot", 132, 0, 28, 14}, {"tail", 132, 16, 20, 20}, {"paw", 162, 0, 14, 26},
};

void color(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a);
}

// An ellipse filling the box with a one-pixel margin, filled and outlined.
void blob(cairo_t* cr, double x, double y, double w, double h, uint32_t fill, uint32_t line) {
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
    for (const Region& r : kRegions) {
        const std::string name = r.name;
        const double x = r.x, y = r.y, w = r.w, h = r.h;
        if (name == "body") {
            blob(cr, x, y, w, h, f.fur, f.line);
            // a lighter belly
            blob(cr, x + w * 0.35, y + h * 0.3, w * 0.45, h * 0.6, f.shade, f.shade);
            if (f.stitches) seam(cr, x + w * 0.5, y + 4, x + w * 0.5, y + h - 4, f.line);
            if (f.glow) {
                color(cr, 0xFFD24A);
                cairo_rectangle(cr, x + w * 0.2, y + 2, w * 0.6, 4);
                cairo_fill(cr);
            }
        } else if (name == "head") {
            blob(cr, x, y, w, h, f.fur, f.line);
            // eye, looking right
            const double ex = x + w * 0.66, ey = y + h * 0.4;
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
            blob(cr, x, y, w, h, f.stitches ? f.shade : 0xFFFFFF, f.line);
        } else if (name == "paw") {
            blob(cr, x, y, w, h, f.fur, f.line);
        }
    }
}

// ---- the rig ----

ojson bone(const char* name, const char* parent, double x, double y, double rotation = 0) {
    ojson b = {{"name", name}};
    if (parent) b["parent"] = parent;
    if (x != 0) b["x"] = x;
    if (y != 0) b["y"] = y;
    if (rotation != 0) b["rotation"] = rotation;
    return b;
}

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
    const char* slot;
    const char* bone;
    const char* region;
    double x, y;
};
const SlotSpec kSlots[] = {
    {"earBack", "earBack", "ear", 0, 20}, {"footBack", "footBack", "foot", 0, 0}, {"tail", "tail", "tail", 0, 0},
    {"body", "hip", "body", 0, 0},        {"footFront", "footFront", "foot", 0, 0}, {"paw", "paw", "paw", 0, -8},
    {"head", "head", "head", 0, 4},       {"earFront", "earFront", "ear", 0, 20},
};

ojson slots() {
    ojson out = ojson::array();
    for (const SlotSpec& s : kSlots) out.push_back({{"name", s.slot}, {"bone", s.bone}, {"attachment", s.region}});
    return out;
}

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
ojson scaleKeys(std::initializer_list<Key> keys) {
    ojson out = ojson::array();
    for (const Key& k : keys) out.push_back({{"time", k.time}, {"x", k.a}, {"y", k.b}});
    return out;
}

// ---- animations ----

ojson sway(double seconds, double hipAngle, double earAngle) {
    const double t = seconds;
    return {{"bones",
             {{"hip", {{"rotate", rotateKeys({{0, 0, 0}, {t / 4, hipAngle, 0}, {3 * t / 4, -hipAngle, 0}, {t, 0, 0}})}}},
              {"earBack", {{"rotate", rotateKeys({{0, 0, 0}, {t / 2, earAngle, 0}, {t, 0, 0}})}}},
              {"earFront", {{"rotate", rotateKeys({{0, 0, 0}, {t / 2, -earAngle, 0}, {t, 0, 0}})}}}}}};
}

ojson squat(double seconds, double depth) {
    const double t = seconds;
    return {{"bones",
             {{"hip",
               {{"translate", translateKeys({{0, 0, 0}, {t / 2, 0, -depth}, {t, 0, 0}})},
                {"scale", scaleKeys({{0, 1, 1}, {t / 2, 1.1, 0.85}, {t, 1, 1}})}}},
              {"earBack", {{"rotate", rotateKeys({{0, 0, 0}, {t / 2, 30, 0}, {t, 0, 0}})}}},
              {"earFront", {{"rotate", rotateKeys({{0, 0, 0}, {t / 2, 25, 0}, {t, 0, 0}})}}}}}};
}

ojson flip(double seconds, double height) {
    const double t = seconds;
    return {{"bones",
             {{"root", {{"translate", translateKeys({{0, 0, 0}, {t / 2, 0, height}, {t, 0, 0}})}}},
              {"hip",
               {{"rotate", rotateKeys({{0, 0, 0}, {t / 4, 90, 0}, {t / 2, 180, 0}, {3 * t / 4, 270, 0}, {t, 360, 0}})},
                {"translate", translateKeys({{0, 0, 0}, {t / 2, 0, 10}, {t, 0, 0}})}}}}}};
}

ojson splits(double seconds, double spread) {
    const double t = seconds;
    return {{"bones",
             {{"footBack", {{"translate", translateKeys({{0, 0, 0}, {t / 3, -spread, 0}, {2 * t / 3, -spread, 0}, {t, 0, 0}})}}},
              {"footFront", {{"translate", translateKeys({{0, 0, 0}, {t / 3, spread, 0}, {2 * t / 3, spread, 0}, {t, 0, 0}})}}},
              {"hip", {{"translate", translateKeys({{0, 0, 0}, {t / 3, 0, -14}, {2 * t / 3, 0, -14}, {t, 0, 0}})}}},
              {"paw", {{"rotate", rotateKeys({{0, 0, 0}, {t / 3, 120, 0}, {2 * t / 3, 120, 0}, {t, 0, 0}})}}}}}};
}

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

}  // namespace

std::vector<std::string> bunnySkeletonNames() { return {"SPINE_vurod2", "zavovidiz_dummy", "ff_bt_idle"}; }

bool writeBunnyArt(const std::filesystem::path& dir) {
    bool ok = true;
    for (const Look& look : looks()) {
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
    return ok;
}

}  // namespace content
