#include "MapLevel.h"

#include <cmath>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "Canvas.h"
#include "ContentFiles.h"
#include "PlistOut.h"
#include "SpriteSheet.h"

namespace content {

namespace {

struct P {
    double x, y;
};

std::string num(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9) return std::to_string(static_cast<long long>(std::llround(v)));
    return fmt::format("{:.2f}", v);
}
std::string vec(P p) { return "{" + num(p.x) + ", " + num(p.y) + "}"; }

struct Node {
    const char* id;
    P pos;
    const char* levelFile;
    const char* ndx;
    const char* title;
    const char* song;
    const char* next;      // on bronze
    const char* branch;    // additional on bronze
    const char* secret;    // on gold
    const char* leaderboard;
    bool boss = false;
    const char* area = "T";
};

// The road through the forest area, then the boss beyond the forest lock.
const Node kNodes[] = {
    {"node_tutorial", {180, 260}, "j_tutorial_01", "1", "First Steps", "zent_tutorial_gm.mp3", "node_level01", "", "",
     "zent_j_tutorial_01"},
    {"node_level01", {400, 380}, "level01", "2", "First Leap", "zent_forest_gm.mp3", "node_level02", "", "node_boss",
     "zent_level01"},
    {"node_level02", {640, 290}, "level02", "3", "Through the Gate", "zent_forest_gm.mp3", "node_level03", "node_boss", "",
     "NONE"},
    {"node_level03", {880, 420}, "level03", "4", "Up to the Shelf", "zent_forest_gm.mp3", "node_level04", "", "",
     "zent_level03"},
    {"node_level04", {1120, 320}, "level04", "5", "Rope Swing", "zent_cave_gm.mp3", "node_level05", "", "", "zent_level04"},
    {"node_level05", {1340, 470}, "level05", "6", "Ferry and Lift", "zent_cave_gm.mp3", "node_level06", "", "",
     "zent_level05"},
    {"node_level06", {1170, 690}, "level06", "7", "Water and Wind", "zent_cave_gm.mp3", "node_level07", "", "",
     "zent_level06"},
    {"node_level07", {920, 790}, "level07", "8", "Chains and Rails", "zent_ruins_gm.mp3", "node_level08", "", "",
     "zent_level07"},
    {"node_level08", {670, 880}, "level08", "9", "The Crawlers", "zent_ruins_gm.mp3", "node_level09", "", "",
     "zent_level08"},
    {"node_level09", {420, 780}, "level09", "10", "Slime Works", "zent_ruins_gm.mp3", "node_boss", "", "", "zent_level09"},
    {"node_boss", {1960, 520}, "final_boss_test_4", "B", "The Machine", "zent_boss_gm.mp3", "", "", "",
     "zent_final_boss_test_4", true, "F"},
};

const P kLockPos{1480, 250};
const P kBossArea{1960, 520};

struct Line {
    const char* id;
    const char* from;
    const char* to;  // a node, or empty for the lock
};
const Line kLines[] = {
    {"line_t_1", "node_tutorial", "node_level01"}, {"line_1_2", "node_level01", "node_level02"},
    {"line_1_boss", "node_level01", "node_boss"},  {"line_1_lock", "node_level01", ""},
    {"line_2_3", "node_level02", "node_level03"},  {"line_2_boss", "node_level02", "node_boss"},
    {"line_3_4", "node_level03", "node_level04"},  {"line_4_5", "node_level04", "node_level05"},
    {"line_5_6", "node_level05", "node_level06"},  {"line_6_7", "node_level06", "node_level07"},
    {"line_7_8", "node_level07", "node_level08"},  {"line_8_9", "node_level08", "node_level09"},
    {"line_9_boss", "node_level09", "node_boss"},
};

const Node* nodeNamed(const std::string& id) {
    for (const Node& n : kNodes)
        if (id == n.id) return &n;
    return nullptr;
}

// A road from a to b that bows gently sideways and stops short of both rings.
std::vector<P> roadPoints(P a, P b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len;
    const double inset = 50, bow = std::min(40.0, len * 0.12);
    std::vector<P> pts;
    for (int i = 0; i <= 8; ++i) {
        const double t = i / 8.0;
        const double along = inset + t * (len - 2 * inset);
        const double side = std::sin(t * M_PI) * bow;
        pts.push_back({a.x + ux * along - uy * side, a.y + uy * along + ux * side});
    }
    return pts;
}

double pathLength(const std::vector<P>& pts) {
    double l = 0;
    for (size_t i = 1; i < pts.size(); ++i) l += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    return l;
}

PlistValue pointList(const std::vector<P>& pts) {
    PlistValue a = PlistValue::array();
    for (P p : pts) a.push(vec(p));
    return a;
}

class MapWriter {
public:
    MapWriter() {
        for (const char* s : {"batch_nodes", "chains", "constructs", "drawings", "level_info", "paths", "sprites",
                              "surface_outlines"})
            root_.set(s, PlistValue::dict());
        root_.findMutable("level_info")->set("world_size", "{{0, 0}, {4750, 1580}}");
    }
    PlistValue& sprite(const std::string& id, const std::string& type, P pos, const std::string& frame,
                       PlistValue custom = PlistValue::dict()) {
        PlistValue s = PlistValue::dict();
        s.set("custom_data", custom);
        s.set("id", id);
        if (!frame.empty()) s.set("lh_sprite_name", frame);
        s.set("pos", vec(pos));
        s.set("rot", "0");
        s.set("scale_x", "1");
        s.set("scale_y", "1");
        s.set("type", type);
        s.set("z_order", "0");
        return root_.findMutable("sprites")->set(id, s);
    }
    PlistValue& construct(const std::string& id, const std::string& type, PlistValue custom) {
        PlistValue c = PlistValue::dict();
        c.set("collisions_enabled", "false");
        c.set("custom_data", custom);
        c.set("id", id);
        c.set("pos", "{0, 0}");
        c.set("shapes", PlistValue::array());
        c.set("type", type);
        c.set("z_order", "0");
        return root_.findMutable("constructs")->set(id, c);
    }
    const PlistValue& root() const { return root_; }

private:
    PlistValue root_ = PlistValue::dict();
};

PlistValue dictOf(std::initializer_list<std::pair<const char*, std::string>> entries) {
    PlistValue d = PlistValue::dict();
    for (const auto& [k, v] : entries)
        if (!v.empty()) d.set(k, v);
    return d;
}

// A brush stroke that paints the highlight channel of the tiles along the points.
PlistValue brush(const std::vector<P>& pts, std::initializer_list<std::pair<const char*, std::string>> extra) {
    PlistValue d = dictOf(extra);
    d.set("brushFile", "brush_round");
    d.set("brushLayerNdx", "BRUSH_HIGHLIGHT");
    d.set("brushLinePoints", pointList(pts));
    d.set("brushPathLength", num(pathLength(pts)));
    d.set("brushScale", "0.9");
    d.set("brushSpacing", "8");
    d.set("brushSizeJitter", "0.2");
    d.set("brushScattering", "6");
    d.set("brushOpacity", "1");
    return d;
}

// A stroke on one channel layer with its own brush, scale, spacing and speed.
PlistValue layerBrush(const std::vector<P>& pts, const char* layer, const char* file, double scale, double spacing,
                      std::initializer_list<std::pair<const char*, std::string>> extra) {
    PlistValue d = brush(pts, extra);
    d.set("brushFile", file);
    d.set("brushLayerNdx", layer);
    d.set("brushScale", num(scale));
    d.set("brushSpacing", num(spacing));
    d.set("brushScattering", "14");
    d.set("brushAngleJitter", "180");
    return d;
}

// Back and forth over a box, `passes` rows from bottom to top.
std::vector<P> zigzag(double x0, double y0, double x1, double y1, int passes) {
    std::vector<P> pts;
    for (int i = 0; i < passes; ++i) {
        const double y = y0 + (y1 - y0) * (passes == 1 ? 0.5 : double(i) / (passes - 1));
        if (i % 2 == 0) {
            pts.push_back({x0, y});
            pts.push_back({x1, y});
        } else {
            pts.push_back({x1, y});
            pts.push_back({x0, y});
        }
    }
    return pts;
}

// The map areas painted by their strokes when they open: the home area "T" west of the forest
// lock, the forest "F" east of it.
struct AreaBox {
    const char* area;
    double x0, y0, x1, y1;
};
const AreaBox kAreas[] = {{"T", 60, 140, 1420, 980}, {"F", 1400, 120, 2360, 900}};

// The map drawings: one picture per tile (its centre is the record's place); the middle tile looks
// different once the forest is open (the gate's road).
struct Drawing {
    const char* id;
    P centre;
    const char* picture;
    const char* openPicture;  // the look once "F" is open, or empty
};
const Drawing kDrawings[] = {{"drawing_west", {512, 512}, "map_drawing_west", ""},
                             {"drawing_middle", {1536, 512}, "map_drawing_middle", "map_drawing_middle_open"},
                             {"drawing_east", {2560, 512}, "map_drawing_east", ""}};

}  // namespace

bool writeMapLevel(const std::filesystem::path& dir) {
    MapWriter m;
    // Level nodes, their stars, highlights, camera paths and brushes.
    for (size_t i = 0; i < std::size(kNodes); ++i) {
        const Node& n = kNodes[i];
        const std::string id = n.id;
        PlistValue c = dictOf({{"ambientSong", "zent_ambient_gm.mp3"},
                               {"dwLevelSong", "zent_dark_world_gm.mp3"},
                               {"leaderboardID", n.leaderboard},
                               {"levelFile", n.levelFile},
                               {"levelImageFile", std::string("level_icon_") + n.levelFile},
                               {"levelNdxString", n.ndx},
                               {"levelNodeArea", n.area},
                               {"levelScreenName", n.title},
                               {"levelSong", n.song},
                               {"nextLevelOnBronze", n.next},
                               {"addiotionalNextLevelOnBronze", n.branch},
                               {"nextLevelOnGold", n.secret},
                               {"bronzeCameraPath", "cam_" + id}});
        if (n.boss) c.set("isBossFight", "true");
        if (id == "node_level01") {
            c.set("dwLevelFile", "level01_dw");
            c.set("dwLevelScreenName", "Dark Ground");
            c.set("DWLeaderboardID", "zent_level01_dw");
        }
        if (id == "node_level01" || id == "node_tutorial") c.set("leadsToLock", "lock_forest");
        m.sprite(id, "MAP_LEVEL_NODE_DRAWING", n.pos, "karttarinkula.png", c);
        // Stars beside the ring (one crown for the boss).
        const char* colours[] = {"BRONZE", "SILVER", "GOLD"};
        const P offsets[] = {{-34, -52}, {0, -60}, {34, -52}};
        for (int s = 0; s < (n.boss ? 1 : 3); ++s) {
            PlistValue sc = dictOf({{"pathParent", id}, {"starColor", colours[s]}});
            m.sprite(id + "_star_" + std::to_string(s), "MAP_STAR_TAG",
                     n.boss ? P{n.pos.x, n.pos.y - 58} : P{n.pos.x + offsets[s].x, n.pos.y + offsets[s].y}, "", sc);
        }
        m.sprite(id + "_highlight", "MAP_LEVEL_HIGHLIGHT", n.pos, "level_highlight.png", dictOf({{"pathParent", id}}));
        // The camera path that starts at the node and heads for the next one.
        const Node* next = n.next[0] ? nodeNamed(n.next) : nullptr;
        P to = next ? next->pos : P{n.pos.x + 200, n.pos.y};
        if (next && next->boss) to = {n.pos.x + 150, n.pos.y};
        m.construct("cam_" + id, "MAP_CAMERA_PATH",
                    [&] {
                        PlistValue d = dictOf({{"accelerationDistance", "150"}, {"delay", "0.3"}, {"minSpeed", "40"},
                                               {"topSpeed", "500"}});
                        d.set("pathPoints", pointList({n.pos, to}));
                        return d;
                    }());
        // The ring is painted in with a circle around it.
        std::vector<P> ring;
        for (int k = 0; k <= 24; ++k) {
            const double a = k / 24.0 * 2 * M_PI;
            ring.push_back({n.pos.x + 34 * std::cos(a), n.pos.y + 34 * std::sin(a)});
        }
        m.construct("brush_" + id, "BRUSH_LEVEL_NODE_TAG", brush(ring, {{"brushLevelNode", id}}));
    }
    // Lines and their brushes.
    for (const Line& l : kLines) {
        const Node* from = nodeNamed(l.from);
        const Node* to = l.to[0] ? nodeNamed(l.to) : nullptr;
        const P end = to ? to->pos : kLockPos;
        const std::vector<P> pts = roadPoints(from->pos, end);
        PlistValue c = dictOf({{"fromLevel", l.from}, {"lineTexture", "line_road"}, {"lineWidth", "22"}});
        if (to) c.set("toLevel", l.to);
        else c.set("toLock", "lock_forest");
        c.set("linePoints", pointList(pts));
        m.construct(l.id, "LEVEL_LINE_TAG", c);
        m.construct(std::string("brush_") + l.id, "BRUSH_LEVEL_LINE_TAG",
                    brush(pts, {{"brushLevelLine", l.id}, {"brushLevelNode", to ? l.to : ""}}));
    }
    // The forest lock, its drawings and the flight that shows the forest when it opens.
    m.sprite("lock_forest", "LOCK_STAR_TAG", kLockPos, "lukko.png",
             dictOf({{"cameraPath", "cam_forest"}, {"nStarsRequired", "4"}, {"worldKey", "F"}}));
    m.sprite("lockdraw_forest", "MAP_LOCK_DRAWING", kLockPos, "lukko.png",
             dictOf({{"areaKey", "F"}, {"showLockedAnimation", "true"}}));
    m.sprite("lockdraw_forest_stars", "MAP_LOCK_DRAWING", {kLockPos.x, kLockPos.y - 70}, "lukko_teksti_4.png",
             dictOf({{"areaKey", "F"}, {"inWhiteLayer", "true"}}));
    m.sprite("lock_forest_highlight", "MAP_LEVEL_HIGHLIGHT", kLockPos, "level_highlight.png",
             dictOf({{"pathParent", "lock_forest"}}));
    m.construct("cam_forest", "MAP_CAMERA_PATH", [&] {
        PlistValue d = dictOf({{"accelerationDistance", "200"}, {"delay", "0.2"}, {"minSpeed", "60"}, {"topSpeed", "700"}});
        d.set("pathPoints", pointList({kLockPos, {1700, 420}, kBossArea}));
        return d;
    }());
    // Details beside the road.
    m.sprite("detail_tree", "MAP_DETAIL_DRAWING_TAG", {300, 200}, "detail_tree.png",
             dictOf({{"nodeName", "node_level01"}, {"worldKey", "T"}}));
    m.sprite("detail_rock", "MAP_DETAIL_DRAWING_TAG", {2080, 620}, "detail_rock.png",
             dictOf({{"nodeName", "node_boss"}, {"worldKey", "F"}}));
    m.sprite("detail_hill", "MAP_DETAIL_DRAWING_TAG", {1020, 600}, "detail_hill.png",
             dictOf({{"nodeName", "node_level05"}, {"worldKey", "T"}}));
    // Strokes that draw the new details in beside their nodes.
    const std::pair<const char*, P> details[] = {{"detail_tree", {300, 200}}, {"detail_rock", {2080, 620}},
                                                 {"detail_hill", {1020, 600}}};
    for (const auto& [id, at] : details)
        m.construct(std::string("brush_") + id, "BRUSH_DETAIL_DRAWING_TAG",
                    brush(zigzag(at.x - 110, at.y - 50, at.x + 110, at.y + 50, 3), {{"brushDrawing", id}}));
    // The lock: a stroke draws it in when it appears, an eraser wipes it away when it opens.
    m.construct("brush_lock_forest_draw", "BRUSH_LOCK_LOCK_TAG",
                brush(zigzag(kLockPos.x - 60, kLockPos.y - 100, kLockPos.x + 60, kLockPos.y + 60, 4),
                      {{"brushLock", "lock_forest"}}));
    m.construct("brush_lock_forest_erase", "BRUSH_LOCK_ERASER_ZIGZAG_TAG",
                layerBrush(zigzag(kLockPos.x - 80, kLockPos.y - 110, kLockPos.x + 80, kLockPos.y + 70, 5), "BRUSH_ERASER",
                           "brush_rough", 1.4, 10, {{"brushLock", "lock_forest"}, {"brushLockEraserMode", "true"}}));
    // The map drawings and the polygons they are drawn in (each its whole tile).
    for (const Drawing& d : kDrawings) {
        m.sprite(d.id, "FADING_SPRITE_TAG", d.centre, "", dictOf({{"spriteFileName", d.picture}}));
        if (d.openPicture[0])
            m.sprite(std::string(d.id) + "_open", "FADING_SPRITE_ALTERNATE_TAG", d.centre, "",
                     dictOf({{"pathParent", d.id}, {"spriteFileName", d.openPicture}, {"drawingEnabledInState", "F"}}));
        const double x0 = d.centre.x - 512, y0 = d.centre.y - 512, x1 = x0 + 1024, y1 = y0 + 1024;
        PlistValue poly = dictOf({{"textureSprite", d.id}});
        poly.set("polyVerts", pointList({{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}}));
        m.construct(std::string("poly_") + d.id, "MAP_POLY_DRAWING", poly);
    }
    // The area strokes: background, fill and outline channels, each a sweep over the area; the
    // forest's background stroke switches the drawings to their opened look when it ends.
    for (const AreaBox& a : kAreas) {
        const std::string area = a.area;
        const double w = a.x1 - a.x0;
        m.construct("brush_area_" + area + "_bg", "BRUSH_LINE_TAG",
                    layerBrush(zigzag(a.x0, a.y0, a.x1, a.y1, 7), "BRUSH_BACKGROUND", "brush_rough", 1.9, 26,
                               {{"brushActivateOnUnlock", area},
                                {"brushSpeed", num(w * 7 / 2.2)},
                                {"brushSwapTilesOnceFinished", area == "F" ? "true" : ""}}));
        m.construct("brush_area_" + area + "_fill", "BRUSH_LINE_TAG",
                    layerBrush(zigzag(a.x0 + 30, a.y0 + 20, a.x1 - 30, a.y1 - 20, 8), "BRUSH_FILL", "brush_dry", 1.6, 22,
                               {{"brushActivateOnUnlock", area}, {"brushSpeed", num(w * 8 / 2.6)}}));
        m.construct("brush_area_" + area + "_outline", "BRUSH_LINE_TAG",
                    layerBrush(zigzag(a.x0 + 10, a.y0 + 10, a.x1 - 10, a.y1 - 10, 8), "BRUSH_OUTLINE", "brush_round", 1.5, 18,
                               {{"brushActivateOnUnlock", area}, {"brushSpeed", num(w * 8 / 3.0)}}));
    }
    return writePlist(dir / "mock_world_map.cpd", m.root());
}

// ---- pictures ---------------------------------------------------------------------------------------------

namespace {

void star(cairo_t* cr, double cx, double cy, double r, double inner) {
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 ? r * inner : r;
        if (i == 0) cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

DrawFn starPic(bool filled, double r, double g, double b) {
    return [=](cairo_t* cr, double w, double h) {
        star(cr, w / 2, h / 2, w * 0.45, 0.45);
        cairo_set_source_rgba(cr, r, g, b, 1);
        if (filled) cairo_fill_preserve(cr);
        cairo_set_line_width(cr, std::max(1.5, w * 0.07));
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_stroke(cr);
    };
}

DrawFn skullPic(bool filled) {
    return [=](cairo_t* cr, double w, double h) {
        cairo_arc(cr, w / 2, h * 0.42, w * 0.34, 0, 2 * M_PI);
        cairo_rectangle(cr, w * 0.32, h * 0.55, w * 0.36, h * 0.3);
        cairo_set_source_rgba(cr, 0.85, 0.2, 0.2, 1);
        if (filled) cairo_fill_preserve(cr);
        cairo_set_line_width(cr, std::max(1.5, w * 0.07));
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_stroke(cr);
        cairo_arc(cr, w * 0.38, h * 0.42, w * 0.08, 0, 2 * M_PI);
        cairo_arc(cr, w * 0.62, h * 0.42, w * 0.08, 0, 2 * M_PI);
        cairo_fill(cr);
    };
}

DrawFn crownPic(bool filled) {
    return [=](cairo_t* cr, double w, double h) {
        cairo_move_to(cr, w * 0.1, h * 0.8);
        cairo_line_to(cr, w * 0.1, h * 0.3);
        cairo_line_to(cr, w * 0.3, h * 0.55);
        cairo_line_to(cr, w * 0.5, h * 0.2);
        cairo_line_to(cr, w * 0.7, h * 0.55);
        cairo_line_to(cr, w * 0.9, h * 0.3);
        cairo_line_to(cr, w * 0.9, h * 0.8);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 0.95, 0.75, 0.2, 1);
        if (filled) cairo_fill_preserve(cr);
        cairo_set_line_width(cr, std::max(1.5, w * 0.06));
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_stroke(cr);
    };
}

// Map drawings are white shapes: the map tints them (white or dark) as it draws them.
void ring(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 7);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 8, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 20, 0, 2 * M_PI);
    cairo_fill(cr);
}

void tree(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    for (int i = 0; i < 3; ++i) {
        const double x = w * (0.25 + 0.25 * i), base = h * (0.85 - 0.05 * (i % 2));
        cairo_move_to(cr, x, h * 0.12 + 8 * (i % 2));
        cairo_line_to(cr, x + w * 0.14, base);
        cairo_line_to(cr, x - w * 0.14, base);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

void rock(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_move_to(cr, w * 0.05, h * 0.9);
    cairo_line_to(cr, w * 0.3, h * 0.3);
    cairo_line_to(cr, w * 0.55, h * 0.45);
    cairo_line_to(cr, w * 0.75, h * 0.15);
    cairo_line_to(cr, w * 0.95, h * 0.9);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void hill(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 6);
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, w * (0.25 + 0.25 * i), h * 0.95, w * (0.18 + 0.04 * (i % 2)), M_PI, 2 * M_PI);
        cairo_stroke(cr);
    }
}

void lockPic(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 9);
    cairo_arc(cr, w / 2, h * 0.42, w * 0.22, M_PI, 2 * M_PI);
    cairo_line_to(cr, w * 0.72, h * 0.5);
    cairo_move_to(cr, w * 0.28, h * 0.5);
    cairo_line_to(cr, w * 0.28, h * 0.42);
    cairo_stroke(cr);
    cairo_rectangle(cr, w * 0.18, h * 0.48, w * 0.64, h * 0.44);
    cairo_fill(cr);
}

void lockText(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, h * 0.7);
    cairo_move_to(cr, w * 0.12, h * 0.78);
    cairo_show_text(cr, "4");
    star(cr, w * 0.68, h * 0.5, h * 0.36, 0.45);
    cairo_fill(cr);
}

void highlight(cairo_t* cr, double w, double h) {
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, w / 2);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.8, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.45, 1, 0.95, 0.6, 0.8);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.9, 0.5, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

void disc(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 1, 0, 2 * M_PI);
    cairo_fill(cr);
}

void lensFrame(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 0.95, 0.92, 0.85, 1);
    cairo_set_line_width(cr, 10);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 8, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, 1);
    cairo_set_line_width(cr, 3);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 2, 0, 2 * M_PI);
    cairo_stroke(cr);
}

// A level's picture: a small landscape in a disc, coloured by the level.
DrawFn levelIcon(int i) {
    return [i](cairo_t* cr, double w, double h) {
        const double hue = std::fmod(0.13 * i + 0.05, 1.0);
        auto rgb = [&](double l, double& r, double& g, double& b) {
            r = l * (0.6 + 0.4 * std::cos(2 * M_PI * hue));
            g = l * (0.6 + 0.4 * std::cos(2 * M_PI * (hue - 0.33)));
            b = l * (0.6 + 0.4 * std::cos(2 * M_PI * (hue - 0.66)));
        };
        cairo_arc(cr, w / 2, h / 2, w / 2 - 1, 0, 2 * M_PI);
        cairo_clip(cr);
        double r, g, b;
        rgb(0.9, r, g, b);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_paint(cr);
        for (int layer = 0; layer < 3; ++layer) {
            rgb(0.6 - 0.2 * layer, r, g, b);
            cairo_set_source_rgb(cr, r, g, b);
            cairo_move_to(cr, 0, h);
            for (int x = 0; x <= 20; ++x)
                cairo_line_to(cr, w * x / 20,
                              h * (0.45 + 0.15 * layer) + 12 * std::sin(x * 0.7 + i * 1.3 + layer * 2.1));
            cairo_line_to(cr, w, h);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
        cairo_arc(cr, w * (0.3 + 0.05 * (i % 5)), h * 0.62, w * 0.07, 0, 2 * M_PI);
        cairo_fill(cr);
    };
}

SheetPicture pic(const std::string& name, int w, int h, DrawFn f) { return SheetPicture{name, w, h, std::move(f), {}}; }

void whiteFill(cairo_t* cr, double, double) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_paint(cr);
}

// The menu bar's button glow: a soft light disc.
void buttonGlow(cairo_t* cr, double w, double h) {
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, w / 2);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(g, 0.6, 1, 1, 1, 0.25);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

// A small padlock in light grey.
void smallLock(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 0.85, 0.85, 0.85, 1);
    cairo_set_line_width(cr, w * 0.1);
    cairo_arc(cr, w / 2, h * 0.42, w * 0.2, M_PI, 2 * M_PI);
    cairo_move_to(cr, w * 0.3, h * 0.42);
    cairo_line_to(cr, w * 0.3, h * 0.5);
    cairo_move_to(cr, w * 0.7, h * 0.42);
    cairo_line_to(cr, w * 0.7, h * 0.5);
    cairo_stroke(cr);
    cairo_rectangle(cr, w * 0.2, h * 0.5, w * 0.6, h * 0.38);
    cairo_fill(cr);
}

// A speaker with two sound waves.
void speaker(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 0.9, 0.9, 0.9, 1);
    cairo_move_to(cr, w * 0.15, h * 0.38);
    cairo_line_to(cr, w * 0.32, h * 0.38);
    cairo_line_to(cr, w * 0.52, h * 0.2);
    cairo_line_to(cr, w * 0.52, h * 0.8);
    cairo_line_to(cr, w * 0.32, h * 0.62);
    cairo_line_to(cr, w * 0.15, h * 0.62);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_line_width(cr, w * 0.06);
    for (int i = 0; i < 2; ++i) {
        cairo_arc(cr, w * 0.52, h * 0.5, w * (0.16 + 0.14 * i), -M_PI / 4, M_PI / 4);
        cairo_stroke(cr);
    }
}

// The dark-world opening: a black disc, a big lock and a big skull.
void blackDisc(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.92);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 2, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.75, 0.1, 0.1, 1);
    cairo_set_line_width(cr, 6);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 6, 0, 2 * M_PI);
    cairo_stroke(cr);
}

void bigLock(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 0.92, 0.92, 0.92, 1);
    cairo_set_line_width(cr, w * 0.09);
    cairo_arc(cr, w / 2, h * 0.4, w * 0.2, M_PI, 2 * M_PI);
    cairo_move_to(cr, w * 0.3, h * 0.4);
    cairo_line_to(cr, w * 0.3, h * 0.48);
    cairo_move_to(cr, w * 0.7, h * 0.4);
    cairo_line_to(cr, w * 0.7, h * 0.48);
    cairo_stroke(cr);
    cairo_rectangle(cr, w * 0.22, h * 0.48, w * 0.56, h * 0.36);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_arc(cr, w / 2, h * 0.62, w * 0.05, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_rectangle(cr, w * 0.48, h * 0.62, w * 0.04, h * 0.12);
    cairo_fill(cr);
}

}  // namespace

// A map drawing's picture: red marks the land (background), green the fills (fields, woods), blue
// the outlines; `x0` is where the forest begins in the tile (the home land lies west of it).
DrawFn mapDrawing(int seed, double forestFrom, bool gateRoad) {
    return [=](cairo_t* cr, double w, double h) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 1, 0, 0, 1);
        cairo_paint(cr);
        auto rnd = [k = uint32_t(seed * 7919 + 17)](void) mutable {
            k = k * 1103515245u + 12345u;
            return double((k >> 8) & 0xFFFF) / 65536.0;
        };
        // Fields in the home land, tree clumps in the forest.
        for (int i = 0; i < 28; ++i) {
            const double x = rnd() * w, y = rnd() * h;
            const bool forest = x >= forestFrom;
            const double r = forest ? 22 + 26 * rnd() : 40 + 50 * rnd();
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_scale(cr, 1, forest ? 1.0 : 0.55);
            cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
            cairo_restore(cr);
            cairo_set_source_rgba(cr, 0, 1, 0, 1);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0, 0, 1, 1);
            cairo_set_line_width(cr, 6);
            cairo_stroke(cr);
            if (forest)
                for (int t = 0; t < 3; ++t) {
                    const double tx = x - r * 0.5 + t * r * 0.5;
                    cairo_move_to(cr, tx, y - r * 0.6);
                    cairo_line_to(cr, tx + 10, y + r * 0.3);
                    cairo_line_to(cr, tx - 10, y + r * 0.3);
                    cairo_close_path(cr);
                    cairo_fill(cr);
                }
        }
        // Rivers in outline.
        cairo_set_source_rgba(cr, 0, 0, 1, 1);
        cairo_set_line_width(cr, 9);
        double py = h * (0.3 + 0.2 * rnd());
        cairo_move_to(cr, 0, py);
        for (int i = 1; i <= 4; ++i) {
            const double ny = h * (0.3 + 0.4 * rnd());
            cairo_curve_to(cr, w * (i - 0.5) / 4, py, w * (i - 0.5) / 4, ny, w * i / 4, ny);
            py = ny;
        }
        cairo_stroke(cr);
        if (gateRoad) {
            // The road through the opened gate: a filled band with outlines.
            cairo_set_line_width(cr, 60);
            cairo_set_source_rgba(cr, 0, 0, 1, 1);
            cairo_move_to(cr, forestFrom - 150, h - 250);
            cairo_curve_to(cr, forestFrom, h - 300, forestFrom + 200, h - 500, w, h - 520);
            cairo_stroke_preserve(cr);
            cairo_set_line_width(cr, 44);
            cairo_set_source_rgba(cr, 0, 1, 0, 1);
            cairo_stroke(cr);
        }
    };
}

bool writeMapDrawings(const std::filesystem::path& dir) {
    bool ok = render(1024, 1024, mapDrawing(1, 2000, false)).writePng(dir / "map_drawing_west.png");
    ok = render(1024, 1024, mapDrawing(2, 376, false)).writePng(dir / "map_drawing_middle.png") && ok;
    ok = render(1024, 1024, mapDrawing(2, 376, true)).writePng(dir / "map_drawing_middle_open.png") && ok;
    ok = render(1024, 1024, mapDrawing(3, 0, false)).writePng(dir / "map_drawing_east.png") && ok;
    return ok;
}

// The pictures of the map's menu bar and of the dark-world opening.
bool writeMapMenuArt(const std::filesystem::path& dir) {
    bool ok = render(40, 40, starPic(true, 1, 0.85, 0.3)).writePng(dir / "FIX_linssi_tahti_umpi_02.png");
    ok = render(40, 40, skullPic(true)).writePng(dir / "FIX_dw_kallo_taysi_3.png") && ok;
    ok = render(34, 28, crownPic(true)).writePng(dir / "kruunu_alapalkki.png") && ok;
    ok = render(64, 64, whiteFill).writePng(dir / "shade_white.png") && ok;
    ok = render(64, 64, skullPic(true)).writePng(dir / "dw_kallo_kartta.png") && ok;
    ok = render(64, 64, buttonGlow).writePng(dir / "alapalkki_tausta.png") && ok;
    ok = render(64, 64, smallLock).writePng(dir / "dw_lukko_pieni_20.png") && ok;
    ok = render(64, 64, speaker).writePng(dir / "map_alapalkki_sound.png") && ok;
    ok = render(420, 420, blackDisc).writePng(dir / "dw_esittely_musta.png") && ok;
    ok = render(300, 300, bigLock).writePng(dir / "dw_esittely_lukko.png") && ok;
    ok = render(300, 300, skullPic(true)).writePng(dir / "dw_esittely_kallo.png") && ok;
    ok = writeMapDrawings(dir) && ok;
    return ok;
}

namespace {

}  // namespace

bool writeMapArt(const std::filesystem::path& dir) {
    bool ok = writeSquareSheet3(dir, "karttarinkulat_default",
                                {pic("karttarinkula.png", 76, 76, ring), pic("karttatahti_taysi.png", 26, 26, starPic(true, 1, 0.85, 0.3)),
                                 pic("karttatahti_tyhja.png", 26, 26, starPic(false, 1, 1, 1)),
                                 pic("karttakallo_taysi.png", 26, 26, skullPic(true)),
                                 pic("karttakallo_tyhja.png", 26, 26, skullPic(false)),
                                 pic("crown_fill.png", 34, 28, crownPic(true)), pic("crown_outline.png", 34, 28, crownPic(false)),
                                 pic("detail_tree.png", 140, 110, tree), pic("detail_rock.png", 120, 90, rock),
                                 pic("detail_hill.png", 220, 80, hill)});
    ok = writeSquareSheet3(dir, "lukkotekstit_default",
                           {pic("lukko.png", 90, 100, lockPic), pic("lukko_teksti_4.png", 90, 44, lockText)}) && ok;
    ok = writeSquareSheet3(dir, "level_highlights", {pic("level_highlight.png", 150, 150, highlight)}) && ok;
    ok = writeSquareSheet3(dir, "map_overlay",
                           {pic("linssi_tahti_umpi_02.png", 40, 40, starPic(true, 1, 0.85, 0.3)),
                            pic("linssi_tahti_reunus_02.png", 40, 40, starPic(false, 1, 1, 1)),
                            pic("kruunu_linssiin_fill.png", 52, 42, crownPic(true)),
                            pic("kruunu_linssiin_outline.png", 52, 42, crownPic(false)),
                            pic("dw_kallo_taysi_4.png", 40, 40, skullPic(true)), pic("dw_kallo_tyhja_4.png", 40, 40, skullPic(false))}) &&
         ok;
    ok = writeSquareSheet3(dir, "map_node_lights", {pic("node_light.png", 32, 32, highlight)}) && ok;
    ok = render(150, 150, disc).writePng(dir / "lens_background.png") && ok;
    ok = render(164, 164, lensFrame).writePng(dir / "Kartta_nappula_layout.png") && ok;
    ok = render(140, 140, levelIcon(0)).writePng(dir / "mock.png") && ok;
    const char* levels[] = {"j_tutorial_01", "level01", "level02", "level03", "level04", "level05",
                            "level06",       "level07", "level08", "level09", "final_boss_test_4"};
    for (int i = 0; i < int(std::size(levels)); ++i)
        ok = render(140, 140, levelIcon(i + 1)).writePng(dir / (std::string("level_icon_") + levels[i] + ".png")) && ok;
    return ok;
}

}  // namespace content
