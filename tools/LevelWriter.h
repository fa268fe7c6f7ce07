#pragma once
// The building blocks of the levels made from code: outlines, a writer of the level file's records
// (constructs, surface outlines, sprites, batch nodes, paths, goals, colours) and the common scenery
// (walls, sky, three depth layers of hills and trees, clouds). Each generated level is one function
// that fills a LevelWriter and returns its text, with the text of the run that finishes it.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/PropertyList.h"

namespace content {

struct Pt {
    double x, y;
};
using Poly = std::vector<Pt>;

inline std::string num(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9) return fmt::format("{}", static_cast<long long>(std::llround(v)));
    return fmt::format("{:.3f}", v);
}
inline std::string vec(Pt p) { return "{" + num(p.x) + ", " + num(p.y) + "}"; }

inline PlistValue points(const Poly& poly) {
    PlistValue a = PlistValue::array();
    for (Pt p : poly) a.push(vec(p));
    return a;
}

inline double cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

inline bool inside(Pt p, Pt a, Pt b, Pt c) {
    // Inside (or on) the clockwise triangle abc.
    return cross(a, b, p) <= 0 && cross(b, c, p) <= 0 && cross(c, a, p) <= 0;
}

// Ear clipping of a simple clockwise polygon (y up).
inline std::vector<Poly> triangulate(const Poly& poly) {
    std::vector<Poly> out;
    std::vector<size_t> idx(poly.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    size_t guard = 0;
    while (idx.size() > 3 && guard++ < 100000) {
        bool clipped = false;
        for (size_t k = 0; k < idx.size(); ++k) {
            size_t i0 = idx[(k + idx.size() - 1) % idx.size()], i1 = idx[k], i2 = idx[(k + 1) % idx.size()];
            Pt a = poly[i0], b = poly[i1], c = poly[i2];
            if (cross(a, b, c) >= 0) continue;  // reflex or flat corner (clockwise turns right)
            bool empty = true;
            for (size_t j : idx) {
                if (j == i0 || j == i1 || j == i2) continue;
                if (inside(poly[j], a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            out.push_back({a, b, c});
            idx.erase(idx.begin() + static_cast<long>(k));
            clipped = true;
            break;
        }
        if (!clipped) break;
    }
    if (idx.size() == 3) out.push_back({poly[idx[0]], poly[idx[1]], poly[idx[2]]});
    return out;
}

inline Poly box(double x0, double y0, double x1, double y1) { return {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}; }

inline Pt centre(const Poly& poly) {
    double minX = poly[0].x, maxX = poly[0].x, minY = poly[0].y, maxY = poly[0].y;
    for (Pt p : poly) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    return {std::round((minX + maxX) / 2), std::round((minY + maxY) / 2)};
}

// A skyline silhouette: the ground line of `top` (left to right) closed down to `bottom`.
inline Poly skyline(const std::vector<Pt>& top, double bottom) {
    Poly p = top;
    p.push_back({top.back().x, bottom});
    p.push_back({top.front().x, bottom});
    return p;
}

// The height of deterministic hills at x: a sum of sines.
inline double hillHeight(double x, double base, double amp, double phase) {
    return base + amp * (0.6 * std::sin(x / 310.0 + phase) + 0.3 * std::sin(x / 97.0 + 2 * phase) +
                         0.1 * std::sin(x / 41.0 + 3 * phase));
}

// The hills sampled every `step` points from x0 to x1.
inline std::vector<Pt> hills(double x0, double x1, double step, double base, double amp, double phase) {
    std::vector<Pt> out;
    for (double x = x0; x <= x1 + 1e-9; x += step) out.push_back({x, std::round(hillHeight(x, base, amp, phase))});
    return out;
}

enum class Area;

class LevelWriter {
public:
    LevelWriter(double width, double height) : width_(width), height_(height) {
        for (const char* s : {"batch_nodes", "chains", "constructs", "drawings", "level_info", "paths", "sprites",
                              "surface_outlines"})
            root_.set(s, PlistValue::dict());
        root_.findMutable("level_info")->set("world_size", fmt::format("{{{{0, 0}}, {{{}, {}}}}}", num(width), num(height)));
        batch("ground_holes", "level_tiles", 0, "HOLE_LAYER_TAG");
        PlistValue box = construct("camera_box", "CAMERA_BOX_TAG", content::box(0, 0, width, height), 0);
        box.set("collisions_enabled", "false");
        constructs().set("camera_box", box);
    }

    PlistValue& constructs() { return *root_.findMutable("constructs"); }
    PlistValue& sprites() { return *root_.findMutable("sprites"); }

    PlistValue construct(const std::string& id, const std::string& type, const Poly& poly, int z) {
        PlistValue r = PlistValue::dict();
        r.set("id", id);
        r.set("pos", vec(centre(poly)));
        PlistValue shapes = PlistValue::array();
        shapes.push(points(poly));
        r.set("shapes", shapes);
        PlistValue tris = PlistValue::array();
        for (const Poly& t : triangulate(poly)) tris.push(points(t));
        r.set("triangles", tris);
        r.set("type", type);
        r.set("z_order", std::to_string(z));
        return r;
    }

    // A grabbable surface with its surface outline.
    PlistValue& metal(const std::string& id, const Poly& poly, PlistValue custom = {}) {
        PlistValue r = construct(id, "METAL_AREA_TAG", poly, 0);
        if (!custom.isNull()) r.set("custom_data", custom);
        // Only metal that never moves can be joined to the frame.
        if (custom.isNull()) still_.push_back({id, poly});
        PlistValue ids = PlistValue::array();
        ids.push(id + "_outline");
        r.set("surface_outline_ids", ids);
        PlistValue o = PlistValue::dict();
        o.set("edgeType", "METAL_AREA_TAG");
        o.set("edges", points(poly));
        o.set("id", id + "_outline");
        PlistValue shapes = PlistValue::array();
        shapes.push(id);
        o.set("shapes", shapes);
        root_.findMutable("surface_outlines")->set(id + "_outline", o);
        return constructs().set(id, r);
    }

    PlistValue& area(const std::string& id, const std::string& type, const Poly& poly, PlistValue custom = {}) {
        PlistValue r = construct(id, type, poly, 0);
        if (!custom.isNull()) r.set("custom_data", custom);
        return constructs().set(id, r);
    }

    // A silhouette behind (negative z: depth colour) or in front of the play plane.
    void fill(const std::string& id, const Poly& poly, int z, int addSat = 0, int addBright = 0) {
        PlistValue r = construct(id, "FILL_TAG", poly, z);
        r.set("collisions_enabled", "false");
        if (addSat || addBright) {
            PlistValue c = PlistValue::dict();
            c.set("additionalBrightness", std::to_string(addBright));
            c.set("additionalSaturation", std::to_string(addSat));
            r.set("custom_data", c);
        }
        constructs().set(id, r);
    }

    void batch(const std::string& id, const std::string& sheet, int z, const std::string& type = "") {
        PlistValue b = PlistValue::dict();
        b.set("id", id);
        b.set("pixelFormat", "RGBA_8888");
        b.set("sheet_name", sheet);
        if (!type.empty()) b.set("type", type);
        b.set("z_order", std::to_string(z));
        root_.findMutable("batch_nodes")->set(id, b);
    }

    PlistValue& sprite(const std::string& id, const std::string& type, Pt pos, PlistValue custom = {}) {
        PlistValue s = PlistValue::dict();
        if (!custom.isNull()) s.set("custom_data", custom);
        s.set("id", id);
        s.set("pos", vec(pos));
        s.set("rot", "0");
        s.set("scale_x", "1");
        s.set("scale_y", "1");
        s.set("type", type);
        s.set("z_order", "0");
        return sprites().set(id, s);
    }

    // A picture of the "level_tiles" sheet on the batch node `sheet`, drawn at the node's depth.
    void deco(const std::string& id, const std::string& frame, const std::string& sheet, int z, Pt pos,
              double scale = 1, double rot = 0, bool flip = false) {
        PlistValue& s = sprite(id, "SPRITE_TAG", pos);
        s.set("lh_sprite_name", frame);
        s.set("parent_sheet", sheet);
        s.set("rot", num(rot));
        s.set("scale_x", num(flip ? -scale : scale));
        s.set("scale_y", num(scale));
        s.set("z_order", std::to_string(z));
    }

    // A spike area and the spike pictures that show it, in the play plane: strips along the area's
    // long side, pointing up, or, for an area standing on its end, pointing left (`towardsLeft`).
    // The pictures keep their own steel and red (no depth colour), so that spikes never pass for the
    // black grass and ground around them.
    void spikes(const std::string& id, double x0, double y0, double x1, double y1, bool towardsLeft = false) {
        area(id, "SPIKE_TAG", content::box(x0, y0, x1, y1));
        const double length = towardsLeft ? y1 - y0 : x1 - x0, depth = towardsLeft ? x1 - x0 : y1 - y0;
        const int n = std::max(1, static_cast<int>(std::ceil(length / 128.0)));
        const double each = length / n;
        for (int i = 0; i < n; ++i) {
            const Pt at = towardsLeft ? Pt{(x0 + x1) / 2, y0 + (i + 0.5) * each} : Pt{x0 + (i + 0.5) * each, (y0 + y1) / 2};
            PlistValue ownColours = PlistValue::dict();
            ownColours.set("affectColors", "false");
            PlistValue& s = sprite(fmt::format("{}_picture_{}", id, i), "SPRITE_TAG", {std::round(at.x), std::round(at.y)},
                                   ownColours);
            s.set("lh_sprite_name", "spike_strip.png");
            s.set("parent_sheet", "tiles_front");
            s.set("rot", towardsLeft ? "90" : "0");  // degrees, counter-clockwise
            s.set("scale_x", num(each / 128.0));
            s.set("scale_y", num(std::round(depth / 32.0 * 1000) / 1000));
            s.set("z_order", "1");
        }
    }

    void path(const std::string& id, const Poly& pts) {
        PlistValue p = PlistValue::dict();
        p.set("id", id);
        p.set("points", points(pts));
        root_.findMutable("paths")->set(id, p);
    }

    // The goal set: the bunny is bronze; silver a time, gold the level's star, or (`timeForGold`)
    // silver the star and gold the time.
    void goals(double seconds, bool timeForGold = false) {
        PlistValue time = PlistValue::dict();
        time.set("goalTimeLimit", "true");
        time.set("timeLimit", num(seconds));
        PlistValue star = PlistValue::dict();
        star.set("goalStar", "true");
        PlistValue& s = sprite("goal_silver", "SILVER_GOAL_SETTINGS_TAG", {100, height_ - 200}, timeForGold ? star : time);
        s.erase("rot"), s.erase("scale_x"), s.erase("scale_y"), s.erase("z_order");
        PlistValue& g = sprite("goal_gold", "GOLD_GOAL_SETTINGS_TAG", {100, height_ - 200}, timeForGold ? time : star);
        g.erase("rot"), g.erase("scale_x"), g.erase("scale_y"), g.erase("z_order");
    }

    // Sky and depth colours: upper and lower gradient colours by hue, saturation and brightness curves.
    void colours(double hueTop, double hueBottom, double satTop, double satBottom, double brightTop, double brightBottom) {
        auto curve = [](double a, double b) {
            PlistValue c = PlistValue::array();
            c.push(vec({0, a}));
            c.push(vec({1, b}));
            return c;
        };
        PlistValue c = PlistValue::dict();
        c.set("bgBottomColor", bottom_);
        c.set("bgTopColor", top_);
        c.set("lBrightCurvePoints", curve(brightBottom, std::min(1.0, brightBottom + 0.3)));
        c.set("lHueCurvePoints", curve(hueBottom, hueBottom));
        c.set("lSatCurvePoints", curve(satBottom, satBottom * 0.4));
        c.set("reachOpacity", "0.1");
        c.set("uBrightCurvePoints", curve(brightTop, std::min(1.0, brightTop + 0.3)));
        c.set("uHueCurvePoints", curve(hueTop, hueTop));
        c.set("uSatCurvePoints", curve(satTop, satTop * 0.4));
        sprite("color_settings", "COLOR_SETTINGS_TYPE", {100, height_ - 150}, c);
    }

    // The sky: the gradient from the bottom of the screen to its top (colour texts).
    void sky(const std::string& bottom, const std::string& top) {
        bottom_ = bottom;
        top_ = top;
    }

    // The frame of the level: walls on both sides and a ceiling, `thickness` thick, in metal. Where
    // the ground meets both walls, ground, walls and ceiling get one surface outline (see
    // joinFrame): a walk along the ground goes on up a wall and along the ceiling, and never down
    // the ground's side hidden in a wall, out of the world.
    void frame(double thickness = 60) {
        frameThickness_ = thickness;
        const double w = width_, h = height_, t = thickness;
        for (const auto& [id, poly] : {std::pair<const char*, Poly>{"wall_left", content::box(0, 0, t, h - t)},
                                       {"wall_right", content::box(w - t, 0, w, h - t)},
                                       {"ceiling", content::box(0, h - t, w, h)}})
            constructs().set(id, construct(id, "METAL_AREA_TAG", poly, 0));
    }

    std::string text() const {
        PlistValue root = root_;
        if (frameThickness_ > 0) joinFrame(root);
        std::vector<uint8_t> bytes = Plist::toXml(root);
        return std::string(bytes.begin(), bytes.end());
    }

    double width() const { return width_; }
    double height() const { return height_; }

    // The map area whose looks the level's scenery has (set by `scenery`).
    Area mapArea() const { return area_; }
    void setMapArea(Area a) { area_ = a; }

    // The outline of the room inside the frame, on the ground `poly` (clockwise) when that ground
    // meets both walls: the ground's top from the left wall to the right one, up the right wall,
    // along the ceiling and down the left wall. The metal lies outside this loop, so it runs the
    // other way round than the outline of a solid block and its normals face into the room. The
    // rest of the ground (down its sides and along the bottom of the world) is hidden and left out.
    // Empty when the ground does not meet both walls or shows anywhere else.
    static Poly roomOutline(const Poly& poly, double left, double right, double top) {
        const size_t n = poly.size();
        auto onWall = [&](double wallX) {
            size_t best = n;
            for (size_t i = 0; i < n; ++i)
                if (poly[i].x == wallX && poly[i].y > 0 && poly[i].y < top && (best == n || poly[i].y > poly[best].y)) best = i;
            return best;
        };
        const size_t l = onWall(left), r = onWall(right);
        if (l == n || r == n) return {};
        Poly room;
        for (size_t i = l;; i = (i + 1) % n) {
            room.push_back(poly[i]);
            if (i == r) break;
        }
        for (size_t i = (r + 1) % n; i != l; i = (i + 1) % n)
            if (poly[i].x != left && poly[i].x != right && poly[i].y > 0) return {};
        room.push_back({right, top});
        room.push_back({left, top});
        return room;
    }

    // Gives the frame its surface outline: joined to the first still metal that meets both walls,
    // or, without one, an outline round the walls and the ceiling alone.
    void joinFrame(PlistValue& root) const {
        const double t = frameThickness_, w = width_, h = height_;
        PlistValue& outlines = *root.findMutable("surface_outlines");
        for (const auto& [id, poly] : still_) {
            Poly room = roomOutline(poly, t, w - t, h - t);
            if (room.empty()) continue;
            PlistValue* o = outlines.findMutable(id + "_outline");
            if (!o) continue;
            o->set("edges", points(room));
            PlistValue shapes = PlistValue::array();
            for (const std::string& name : {id, std::string("wall_left"), std::string("wall_right"), std::string("ceiling")})
                shapes.push(name);
            o->set("shapes", shapes);
            return;
        }
        PlistValue o = PlistValue::dict();
        o.set("edgeType", "METAL_AREA_TAG");
        o.set("edges", points({{0, 0}, {0, h}, {w, h}, {w, 0}, {w - t, 0}, {w - t, h - t}, {t, h - t}, {t, 0}}));
        o.set("id", "frame_outline");
        PlistValue shapes = PlistValue::array();
        for (const char* name : {"wall_left", "ceiling", "wall_right"}) shapes.push(name);
        o.set("shapes", shapes);
        outlines.set("frame_outline", o);
        PlistValue ids = PlistValue::array();
        ids.push("frame_outline");
        root.findMutable("constructs")->findMutable("wall_left")->set("surface_outline_ids", ids);
    }

private:
    PlistValue root_ = PlistValue::dict();
    double width_, height_;
    double frameThickness_ = 0;
    // The metal without custom data (nothing moves it), by id, in the order written.
    std::vector<std::pair<std::string, Poly>> still_;
    std::string bottom_ = "{0.93, 0.74, 0.58, 1}", top_ = "{0.22, 0.3, 0.52, 1}";
    Area area_ = {};
};

inline Poly circle(Pt c, double r, int n = 14) {
    Poly p;
    for (int i = 0; i < n; ++i) {
        const double a = -2 * M_PI * i / n;  // clockwise
        p.push_back({std::round(c.x + r * std::cos(a)), std::round(c.y + r * std::sin(a))});
    }
    return p;
}

// A tree silhouette in a depth layer: a trunk and a crown of three overlapping discs.
inline void tree(LevelWriter& l, const std::string& id, Pt foot, double size, int z) {
    const double trunkW = std::max(6.0, std::round(size * 0.09)), height = std::round(size * 1.1);
    l.fill(id + "_trunk", box(foot.x - trunkW / 2, foot.y - 40, foot.x + trunkW / 2, foot.y + height), z);
    l.fill(id + "_crown_a", circle({foot.x, foot.y + height + size * 0.15}, size * 0.42), z);
    l.fill(id + "_crown_b", circle({foot.x - size * 0.3, foot.y + height - size * 0.05}, size * 0.3), z);
    l.fill(id + "_crown_c", circle({foot.x + size * 0.3, foot.y + height - size * 0.02}, size * 0.32), z);
}

// The three depth layers of the scenery, far to near: hills of this base height and amplitude, at the
// level's phase plus the layer's offset, with trees of this size.
struct SceneryLayer {
    const char* name;
    int z;
    double base, amp, phaseOffset, treeSize;
};
inline constexpr SceneryLayer kSceneryLayers[] = {
    {"far", -7000, 470, 80, 0, 60}, {"mid", -4000, 370, 100, 1.7, 95}, {"near", -1500, 250, 60, 3.1, 130}};

// The looks of the map's areas: each has its own sky, depth colours, scenery shapes and
// decorations (AreaScenery.cpp).
//   Forest: hills with round trees and pines, clouds, grass.
//   Cave: a dark vault, rock layers with stalagmites, stalactites hanging from the rock above,
//     boulders on the ground.
//   Ruins: a dusty sky, flat hills with broken columns and arches, rubble on the ground.
//   Swamp: a murky green haze, low banks with dead trees and reeds, bubbles rising from the
//     water in the distance, reeds on the ground.
//   Factory: no hills: a skyline of sheds and chimneys, trusses, pipes and machines, pipes on the
//     floor.
enum class Area { Forest, Cave, Ruins, Swamp, Factory };

// The picture standing on the ground in front of the play plane in an area (drawn black, like the
// ground; never a pointed shape but the forest's grass, so that nothing passes for spikes).
const char* groundTuft(Area area);

// Decorations in front of the play plane, standing on the given ground points: the area's ground
// tufts (grass in the forest, boulders in the cave, rubble in the ruins, reeds in the swamp, pipe
// stubs in the factory), the area the level's scenery was made for (`scenery`).
template <size_t N>
inline void grassTufts(LevelWriter& l, const double (&feet)[N][2]) {
    for (size_t i = 0; i < N; ++i)
        l.deco(fmt::format("grass_{}", i), groundTuft(l.mapArea()), "tiles_front", 1, {feet[i][0], feet[i][1] + 12}, 0.8);
}

// The frame of the level (walls and ceiling, LevelWriter::frame), the area's sky and colour
// settings, and its scenery in three depth layers (pale and far to dark and near): in the forest
// and the cave the near layer's ground line is the near hill line of `kSceneryLayers` (the ghost
// runs walk on it), the ruins and the swamp flatten their hills; `trees` is the number of upright shapes (trees, stalagmites,
// columns, dead trees) in the far layer, two more in each nearer one. A level may set its own sky
// or colours after this call.
void scenery(LevelWriter& l, double phase, int trees, Area area = Area::Forest);

// A shape of a level's own scenery in depth layer `layer` (0 far, 1 middle, 2 near), in the depth
// colours of the level's area (after `scenery`).
void sceneryFill(LevelWriter& l, const std::string& id, const Poly& poly, int layer);

// Mist: a smoke spawner whose faint clouds drift slowly along the path from `from` to `to` in the
// middle depth layer.
inline void mist(LevelWriter& l, const std::string& id, Pt from, Pt to, const std::string& alpha = "0.3") {
    PlistValue m = PlistValue::dict();
    for (auto [key, value] : {std::pair<const char*, std::string>{"pathName", "path_" + id}, {"delayBetweenClouds", "7"},
                              {"delayVariance", "2"}, {"speed", "9"}, {"speedVariance", "2"}, {"rotSpeed", "0"},
                              {"rotSpeedVariance", "0.05"}, {"alpha", alpha}, {"alphaVariance", "0.08"}, {"scale", "2.4"},
                              {"z", "-6000"}})
        m.set(key, value);
    l.sprite(id, "SMOKE_SPAWNER_TAG", {std::round(from.x + 700), from.y}, m);
    l.path("path_" + id, {from, to});
}

// One generated level: its name (the level file without ".cpd"), the function that writes the level
// file, the recorded run that finishes it (RecordedRuns.h), and any other bundle files the level
// needs (its script, say), by file name.
struct LevelDef {
    const char* name;
    std::function<std::string()> file;
    const char* run;
    std::function<std::map<std::string, std::string>()> extraFiles = {};
};

// The levels of the later parts of the level order, each in a file of its own.
LevelDef waterLevel();  // level06: water, wind and triggers with a level script
LevelDef chainLevel();  // level07: chains, rails and hinged platforms
LevelDef enemyLevel();  // level08: enemies and a spawner
LevelDef slimeLevel();  // level09: slime shooters, droppers and slime areas
LevelDef bossLevel();   // final_boss_test_4: the boss fight
LevelDef tutorialLevel01();  // j_tutorial_01: walking and jumping, with hints
LevelDef tutorialLevel10();  // j_tutorial_10: the rope, with hints

// A spike strip of LevelWriter::spikes, as a level's harder form adds them.
struct SpikeStrip {
    double x0, y0, x1, y1;
    bool towardsLeft = false;
};

// Each strip as a spike area with its pictures, named "more_spikes_<n>".
inline void moreSpikes(LevelWriter& l, const std::vector<SpikeStrip>& strips) {
    for (size_t i = 0; i < strips.size(); ++i) {
        const SpikeStrip& s = strips[i];
        l.spikes(fmt::format("more_spikes_{}", i), s.x0, s.y0, s.x1, s.y1, s.towardsLeft);
    }
}

// Grass tufts as grassTufts, leaving out every tuft that would stand over one of the ground's spike
// strips (a tuft is 205 points wide), so that the spikes show at a glance. Without strips, the same
// tufts as grassTufts.
template <size_t N>
inline void grassTuftsClearOf(LevelWriter& l, const double (&feet)[N][2], const std::vector<SpikeStrip>& strips) {
    constexpr double kHalfTuft = 256 * 0.8 / 2;
    for (size_t i = 0; i < N; ++i) {
        const double x = feet[i][0];
        const bool overSpikes = std::any_of(strips.begin(), strips.end(), [&](const SpikeStrip& s) {
            return !s.towardsLeft && x + kHalfTuft > s.x0 && x - kHalfTuft < s.x1;
        });
        if (!overSpikes)
            l.deco(fmt::format("grass_{}", i), "grass_tuft.png", "tiles_front", 1, {feet[i][0], feet[i][1] + 12}, 0.8);
    }
}

// A level's colours: the sky gradient (none: the writer's default) and the depth colour curves of
// LevelWriter::colours. The sky is set before the colour settings, which carry it.
struct LevelColours {
    const char* skyBottom = nullptr;
    const char* skyTop = nullptr;
    double hueTop, hueBottom, satTop, satBottom, brightTop, brightBottom;
    void apply(LevelWriter& l) const {
        if (skyBottom) l.sky(skyBottom, skyTop);
        l.colours(hueTop, hueBottom, satTop, satBottom, brightTop, brightBottom);
    }
};

// The forms of the levels that have a harder twin in the dark world: what the twin changes. The
// defaults are the light level's.
struct Level03Form {
    double pitLeft = 1600, pitRight = 1720;  // the spike pit in the plateau
    Pt star{1660, 330};
    double silverSeconds = 25;
    std::vector<SpikeStrip> moreSpikes;
    LevelColours colours{nullptr, nullptr, 0.58, 0.08, 0.45, 0.35, 0.62, 0.85};
};
struct Level05Form {
    Pt star{2700, 668};
    double silverSeconds = 45;
    std::vector<SpikeStrip> moreSpikes;
    LevelColours colours{"{0.9, 0.78, 0.6, 1}", "{0.2, 0.28, 0.5, 1}", 0.57, 0.1, 0.45, 0.3, 0.62, 0.88};
};
std::string level03(const Level03Form& form = {});  // walking and jumping
std::string level05(const Level05Form& form = {});  // moving parts

// The dark-world twins (DarkLevels.cpp): harder forms of level01, level03 and level05.
LevelDef darkGroundLevel();  // level01_dw
LevelDef darkShelfLevel();   // level03_dw
LevelDef darkFerryLevel();   // level05_dw

}  // namespace content
