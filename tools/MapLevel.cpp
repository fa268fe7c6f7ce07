/*
 * Builds the world map from fixed tables: writeMapLevel turns the nodes, locks, roads, areas and
 * details into a property-list level of sprites and constructs, and the picture writers draw with
 * cairo every frame, sheet, icon and tile image that level names. Both sides build names from the
 * same tables and format strings, so a frame or file named in the level matches a picture written
 * here, for example "lukko_teksti_{stars}.png" or "level_icon_" plus a level file. The tile
 * pictures come from one world-wide feature list, built once from a fixed seed, so neighbouring
 * tiles continue each other's shapes across their edges. Each public writer keeps writing after a
 * failed file and returns whether every write succeeded.
 */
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

// A point in map coordinates; world y grows upward, as TileFrame's flip into picture pixels shows.
struct P {
    double x, y;
};

// Whole values (within 1e-9) print with no decimal point and others with two decimals: 760.0 gives
// "760", 4454.5454 gives "4454.55", and -1e-12 rounds to "0".
std::string num(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9) return std::to_string(static_cast<long long>(std::llround(v)));
    return fmt::format("{:.2f}", v);
}
// Writes a point in the list's "{x, y}" form, e.g. {1330, 760} becomes "{1330, 760}".
std::string vec(P p) { return "{" + num(p.x) + ", " + num(p.y) + "}"; }

// A node's dark-world twin. An empty levelFile means the node has none; writeMapLevel tests only
// its first character.
struct DarkTwin {
    const char* levelFile;
    const char* screenName;
};

struct Node {
    // The node sprite's id. Roads, stars, highlights, camera paths and brushes build their own ids
    // from it, and the other tables name nodes by it.
    const char* id;
    P pos;
    const char* levelFile;
    // Written as levelNdxString: a number, or "B" for the boss.
    const char* ndx;
    const char* title;
    const char* song;
    const char* next;      // on bronze
    const char* branch;    // additional on bronze
    const char* secret;    // on the silver goal
    const char* leaderboard;
    // Written as levelNodeArea; it uses the same keys as kLocks and kAreas ("T", "F", "C", "S",
    // "P").
    const char* area;
    const char* lock = "";  // the lock the node's bronze goal leads to
    // With the default empty file, no skull, padlock, dark icon or dw keys are written for the
    // node.
    DarkTwin dark = {"", ""};
    // Gives the node a single star place and the isBossFight key.
    bool boss = false;
};

// The world from west to east: the home forest "T", the cave "F" behind the first lock, the ruins
// "C" that the cave's last level opens, the slime swamp "S" and the boss's factory "P", each behind
// a lock of its own.
const Node kNodes[] = {
    {"node_tutorial", {200, 300}, "j_tutorial_01", "1", "First Steps", "zent_tutorial_gm.mp3", "node_level01", "", "",
     "zent_j_tutorial_01", "T"},
    {"node_level01", {440, 500}, "level01", "2", "First Leap", "zent_forest_gm.mp3", "node_level02", "", "",
     "zent_level01", "T", "", {"level01_dw", "Dark Ground"}},
    {"node_level02", {720, 340}, "level02", "3", "Through the Gate", "zent_forest_gm.mp3", "node_level03", "", "", "NONE",
     "T"},
    {"node_level03", {1000, 560}, "level03", "4", "Up to the Shelf", "zent_forest_gm.mp3", "node_tutorial10", "", "",
     "zent_level03", "T", "lock_cave", {"level03_dw", "Dark Shelf"}},
    // The rope is taught before the first level that needs it: the cave opens on its tutorial.
    {"node_tutorial10", {1720, 560}, "j_tutorial_10", "5", "Drawn Paths", "zent_tutorial_gm.mp3", "node_level04", "", "",
     "NONE", "F"},
    {"node_level04", {1760, 1140}, "level04", "6", "Rope Swing", "zent_cave_gm.mp3", "node_level05", "", "", "zent_level04",
     "F"},
    {"node_level05", {2000, 820}, "level05", "7", "Ferry and Lift", "zent_cave_gm.mp3", "node_level06", "", "",
     "zent_level05", "F", "", {"level05_dw", "Dark Ferry"}},
    {"node_level06", {2280, 620}, "level06", "8", "Water and Wind", "zent_cave_gm.mp3", "node_level07", "", "node_level08",
     "zent_level06", "F"},
    {"node_level07", {2640, 700}, "level07", "9", "Chains and Rails", "zent_ruins_gm.mp3", "node_level08", "", "",
     "zent_level07", "C"},
    {"node_level08", {3000, 1100}, "level08", "10", "The Crawlers", "zent_ruins_gm.mp3", "node_level09", "", "",
     "zent_level08", "C", "lock_swamp"},
    {"node_level09", {3640, 760}, "level09", "11", "Slime Works", "zent_ruins_gm.mp3", "node_boss", "", "",
     "zent_level09", "S", "lock_factory"},
    {"node_boss", {4360, 1120}, "final_boss_test_4", "B", "The Machine", "zent_boss_gm.mp3", "", "", "",
     "zent_final_boss_test_4", "P", "", {"", ""}, true},
};

// The star locks: each stands at the end of a road from the node that leads to it and opens one
// area. The star counts lie below what the bundled runs collect before each lock.
struct Lock {
    const char* id;
    const char* area;
    P pos;
    // Written as nStarsRequired and also drawn as the number on the lock's text picture, whose
    // frame name is built from this count.
    int stars;
    const char* fromNode;
    std::vector<P> flight;  // the camera's flight over the opened area, from the lock
};
// Each flight begins at its own lock's pos and ends at a node of the area it opens: node_level05,
// node_level09 and node_boss.
const Lock kLocks[] = {
    {"lock_cave", "F", {1330, 760}, 6, "node_level03", {{1330, 760}, {1700, 700}, {2000, 820}}},
    {"lock_swamp", "S", {3160, 880}, 18, "node_level08", {{3160, 880}, {3450, 820}, {3640, 760}}},
    {"lock_factory", "P", {3930, 960}, 24, "node_level09", {{3930, 960}, {4200, 1060}, {4360, 1120}}},
};

// `from` must name a node in kNodes. When `to` is empty, that node's lock field must name an entry
// of kLocks, since writeMapLevel finds the road's end through it.
struct Line {
    const char* id;
    const char* from;
    const char* to;    // a node, or empty for the lock of `from`
    std::vector<P> via;  // points the road bends through, besides its ends
};
// Three roads end at locks, from node_level03, node_level08 and node_level09, the three nodes that
// have a lock. A via point only bends the road: line_3_t10 passes {1330, 620}, beneath the cave
// lock at {1330, 760}.
const Line kLines[] = {
    {"line_t_1", "node_tutorial", "node_level01", {}},
    {"line_1_2", "node_level01", "node_level02", {}},
    {"line_2_3", "node_level02", "node_level03", {}},
    {"line_3_lock", "node_level03", "", {}},
    {"line_3_t10", "node_level03", "node_tutorial10", {{1330, 620}}},
    {"line_t10_4", "node_tutorial10", "node_level04", {}},
    {"line_4_5", "node_level04", "node_level05", {}},
    {"line_5_6", "node_level05", "node_level06", {}},
    {"line_6_7", "node_level06", "node_level07", {}},
    {"line_6_8", "node_level06", "node_level08", {{2560, 980}}},
    {"line_7_8", "node_level07", "node_level08", {}},
    {"line_8_lock", "node_level08", "", {}},
    {"line_8_9", "node_level08", "node_level09", {{3300, 1040}}},
    {"line_9_lock", "node_level09", "", {}},
    {"line_9_boss", "node_level09", "node_boss", {{4000, 860}}},
};

// Linear search of kNodes by id; an unknown id gives null. An empty id matches nothing, because
// every node id is non-empty.
const Node* nodeNamed(const std::string& id) {
    for (const Node& n : kNodes)
        if (id == n.id) return &n;
    return nullptr;
}

// The same search over kLocks. writeMapLevel passes it a node's lock field when a road has no
// target node.
const Lock* lockNamed(const std::string& id) {
    for (const Lock& l : kLocks)
        if (id == l.id) return &l;
    return nullptr;
}

// Where a node's stars sit, below its ring (one crown for the boss).
std::vector<P> starPlaces(const Node& n) {
    // The boss gets one place 58 under its centre. Other nodes get three in an arc whose middle
    // sits 60 under the centre and whose sides sit 52 under it and 34 to each side. writeMapLevel
    // colours them bronze, silver and gold in this order.
    if (n.boss) return {{n.pos.x, n.pos.y - 58}};
    return {{n.pos.x - 34, n.pos.y - 52}, {n.pos.x, n.pos.y - 60}, {n.pos.x + 34, n.pos.y - 52}};
}

// How far a road keeps from an end: past the ring, and past the stars when it leaves downwards
// through them.
double endInset(P end, P toward) {
    // The road's heading from `end`, in radians with y up. Between about -2.55 and -0.6 (roughly
    // -146° to -34°) it heads down into the star arc. From node_level04 {1760, 1140} toward
    // node_level05 {2000, 820}, atan2(-320, 240) ≈ -0.93, so the inset is 96; from node_level01
    // toward node_level02, atan2(-160, 280) ≈ -0.52, so it is 50.
    const double a = std::atan2(toward.y - end.y, toward.x - end.x);
    const bool throughStars = a < -0.6 && a > -2.55;
    return throughStars ? 96 : 50;
}

// A road through `pts` (its ends the two places it joins) that bows gently and stops short of both.
std::vector<P> roadPoints(const std::vector<P>& pts, bool endIsNode) {
    std::vector<P> out;
    // Segments are the consecutive pairs of pts, which holds the two ends and any bends between
    // them.
    const size_t segments = pts.size() - 1;
    for (size_t s = 0; s < segments; ++s) {
        P a = pts[s], b = pts[s + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        const double ux = dx / len, uy = dy / len;
        // Only the first segment stops short of its start and only the last short of its end.
        // Inner joints keep an inset of 0, so consecutive segments meet exactly at the bend. A
        // lock end always keeps a fixed 60 instead of the angle test.
        const double startInset = s == 0 ? endInset(a, b) : 0;
        const double endInsetHere = s + 1 == segments ? (endIsNode ? endInset(b, a) : 60) : 0;
        // The bow is at most 30 and at most a tenth of the segment's length, and it flips side on
        // every other segment, so a bent road weaves. A 322-long segment bows the full 30.
        const double bow = std::min(30.0, len * 0.1) * (s % 2 ? -1 : 1);
        // Roughly one point per 60 units of length, with at least 4 steps.
        const int steps = std::max(4, int(len / 60));
        // Later segments skip i = 0, because their start is the last point already pushed for the
        // previous segment.
        for (int i = s == 0 ? 0 : 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            // `along` runs from startInset to len - endInsetHere. The sideways offset sin(tπ)·bow
            // is zero at both ends and largest in the middle, along the normal (-uy, ux). For
            // line_1_2 from {440, 500} to {720, 340}: len ≈ 322.5, steps 5, both insets 50, so six
            // points lie from 50 to 272.5 along the road, bowing up to 30.
            const double along = startInset + t * (len - startInset - endInsetHere);
            const double side = std::sin(t * M_PI) * bow;
            out.push_back({a.x + ux * along - uy * side, a.y + uy * along + ux * side});
        }
    }
    return out;
}

// Sum of the straight distances between consecutive points; 0 for fewer than two points.
double pathLength(const std::vector<P>& pts) {
    double l = 0;
    for (size_t i = 1; i < pts.size(); ++i) l += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    return l;
}

// The points as an array of "{x, y}" strings, in order.
PlistValue pointList(const std::vector<P>& pts) {
    PlistValue a = PlistValue::array();
    for (P p : pts) a.push(vec(p));
    return a;
}

// Holds the map's root dictionary. sprite and construct file each entry under its id in "sprites"
// or "constructs" and return the stored entry, so callers can add keys to it.
class MapWriter {
public:
    // Creates the eight top-level sections up front; any section not filled below is written as an
    // empty dictionary.
    MapWriter() {
        for (const char* s : {"batch_nodes", "chains", "constructs", "drawings", "level_info", "paths", "sprites",
                              "surface_outlines"})
            root_.set(s, PlistValue::dict());
        // 4750 × 1580 is the same range worldFeatures scatters over. The 5 × 2 tiles of 1024 (5120
        // × 2048) cover it.
        root_.findMutable("level_info")->set("world_size", "{{0, 0}, {4750, 1580}}");
    }
    PlistValue& sprite(const std::string& id, const std::string& type, P pos, const std::string& frame,
                       PlistValue custom = PlistValue::dict()) {
        PlistValue s = PlistValue::dict();
        s.set("custom_data", custom);
        s.set("id", id);
        // Sprites given an empty frame, such as the stars and the map drawings, are written
        // without lh_sprite_name.
        if (!frame.empty()) s.set("lh_sprite_name", frame);
        s.set("pos", vec(pos));
        s.set("rot", "0");
        s.set("scale_x", "1");
        s.set("scale_y", "1");
        s.set("type", type);
        s.set("z_order", "0");
        return root_.findMutable("sprites")->set(id, s);
    }
    // Constructs carry no shapes, have collisions off and sit at the origin. Everything they mean
    // lies in custom_data: points, camera settings or brush settings.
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

// Entries with empty values are dropped. Through this, unset node fields (branch, secret, lock),
// the brushLevelNode of a road to a lock and a false brushSwapTilesOnceFinished leave no key at
// all.
PlistValue dictOf(std::initializer_list<std::pair<const char*, std::string>> entries) {
    PlistValue d = PlistValue::dict();
    for (const auto& [k, v] : entries)
        if (!v.empty()) d.set(k, v);
    return d;
}

// A brush stroke that paints the highlight channel of the tiles along the points.
PlistValue brush(const std::vector<P>& pts, std::initializer_list<std::pair<const char*, std::string>> extra) {
    // The extras go in first and the fixed brush keys after them. layerBrush and forkBrush then
    // set their own values for several of the same keys.
    PlistValue d = dictOf(extra);
    d.set("brushFile", "brush_round");
    d.set("brushLayerNdx", "BRUSH_HIGHLIGHT");
    d.set("brushLinePoints", pointList(pts));
    // Measured from the same points written as brushLinePoints.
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
    // Starts from brush and sets its own file, layer, scale and spacing, a wider scattering of 14
    // and a full 180 angle jitter. Scale and spacing go through num, so 1.9 becomes "1.90" and 26
    // becomes "26".
    PlistValue d = brush(pts, extra);
    d.set("brushFile", file);
    d.set("brushLayerNdx", layer);
    d.set("brushScale", num(scale));
    d.set("brushSpacing", num(spacing));
    d.set("brushScattering", "14");
    d.set("brushAngleJitter", "180");
    return d;
}

// A forked stroke: a band of parallel spikes that waves along the points.
PlistValue forkBrush(const std::vector<P>& pts, const char* layer, int spikes, double width,
                     std::initializer_list<std::pair<const char*, std::string>> extra) {
    // Built on layerBrush with the round brush at scale 0.55 and spacing 9. It then narrows the
    // scattering to 2 and adds the fork keys; the kAreas bands use 4 spikes across a width of 46.
    PlistValue d = layerBrush(pts, layer, "brush_round", 0.55, 9, extra);
    d.set("brushIsFork", "true");
    d.set("brushScattering", "2");
    d.set("forkNSpikes", std::to_string(spikes));
    d.set("forkWidth", num(width));
    d.set("forkWaveSpeed", "2");
    d.set("forkWaveHeight", "10");
    d.set("forkWaveLength", "4");
    return d;
}

// Back and forth over a box, `passes` rows from bottom to top.
std::vector<P> zigzag(double x0, double y0, double x1, double y1, int passes) {
    // zigzag(0, 0, 100, 30, 4) gives rows at y 0, 10, 20 and 30 and the points (0,0), (100,0),
    // (100,10), (0,10), (0,20), (100,20), (100,30), (0,30): two points per pass. One pass draws a
    // single row at mid-height, and zero passes give no points.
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

// The map areas painted by their strokes when they open, with the band (a forked stroke) that
// marks each area's edge or river. An area behind a lock reaches back over its lock, so that the
// ground the lock's eraser wipes is painted again.
struct AreaBox {
    const char* area;
    double x0, y0, x1, y1;
    // The points of the area's forked band stroke, painted on the outline channel.
    std::vector<P> band;
    bool swapsTiles = false;  // the drawings take their opened look when the area's ground is painted
};
// Neighbouring boxes overlap (F starts at 1160, inside T, which ends at 1460). Each locked area's
// box contains its lock: lock_cave {1330, 760} in F, lock_swamp {3160, 880} in S and lock_factory
// {3930, 960} in P. Only F swaps tiles.
const AreaBox kAreas[] = {
    {"T", 60, 120, 1460, 1080, {{120, 1000}, {500, 880}, {900, 960}, {1300, 860}}},
    {"F", 1160, 260, 2460, 1400, {{1500, 340}, {1900, 420}, {2200, 320}, {2440, 420}}, true},
    {"C", 2440, 340, 3280, 1400, {{2500, 1320}, {2800, 1240}, {3100, 1330}, {3260, 1260}}},
    {"S", 3120, 300, 4080, 1340, {{3280, 520}, {3560, 420}, {3820, 560}, {4060, 480}}},
    {"P", 3860, 360, 4700, 1520, {{4040, 1440}, {4300, 1380}, {4500, 1470}, {4680, 1400}}},
};

// The map drawings: one picture per tile (its centre is the record's place), five columns of two
// rows; the tile of the cave's gate has its own look once the cave is open (the road through it).
constexpr int kDrawingColumns = 5;
constexpr int kDrawingRows = 2;
// The gate tile (1, 0) spans world x 1024–2048 and y 0–1024, which holds the whole gate road
// mapDrawing draws from {1150, 640} to {1760, 480}.
constexpr int kGateColumn = 1, kGateRow = 0;

// Used both as the drawing sprites' spriteFileName and as the PNG names writeMapDrawings writes,
// with "_open" added for the gate tile's opened look.
std::string drawingName(int c, int r) { return fmt::format("map_drawing_{}_{}", c, r); }

// Details drawn in beside their nodes, one to three per area.
struct Detail {
    const char* id;
    P at;
    const char* frame;
    // Written as nodeName; the area below is written as worldKey.
    const char* node;
    const char* area;
};
const Detail kDetails[] = {
    {"detail_tree", {300, 160}, "detail_tree.png", "node_level01", "T"},
    {"detail_tree_2", {860, 820}, "detail_tree.png", "node_level03", "T"},
    {"detail_hill", {620, 720}, "detail_hill.png", "node_level02", "T"},
    {"detail_rock", {1560, 330}, "detail_rock.png", "node_tutorial10", "F"},
    {"detail_stalactites", {2140, 1300}, "detail_stalactites.png", "node_level06", "F"},
    {"detail_column", {2820, 520}, "detail_column.png", "node_level07", "C"},
    {"detail_arch", {3120, 1320}, "detail_arch.png", "node_level08", "C"},
    {"detail_reeds", {3480, 560}, "detail_reeds.png", "node_level09", "S"},
    {"detail_bubbles", {3860, 1160}, "detail_bubbles.png", "node_level09", "S"},
    {"detail_chimney", {4560, 1380}, "detail_chimney.png", "node_boss", "P"},
    {"detail_gear", {4180, 560}, "detail_gear.png", "node_boss", "P"},
};

}  // namespace

// Builds the map in six passes over the tables: nodes, roads, locks, details, drawing tiles and
// areas. It writes the result as mock_world_map.cpd in dir and returns writePlist's result.
// Sprites and constructs refer to each other only through the ids built here (cam_, brush_,
// _highlight, _star_N, _dw_symbol), so renaming one side means renaming its references too.
bool writeMapLevel(const std::filesystem::path& dir) {
    MapWriter m;
    // Level nodes, their stars, highlights, camera paths and brushes.
    for (const Node& n : kNodes) {
        const std::string id = n.id;
        // Empty node fields drop out through dictOf, while a "NONE" leaderboard is kept as text.
        // bronzeCameraPath names the cam_ construct made below for this node.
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
                               {"leadsToLock", n.lock},
                               {"bronzeCameraPath", "cam_" + id}});
        if (n.boss) c.set("isBossFight", "true");
        // Only nodes whose twin has a non-empty file get the dw keys and the two extra sprites.
        if (n.dark.levelFile[0]) {
            const std::string dw = n.dark.levelFile;
            c.set("dwLevelFile", dw);
            c.set("dwLevelScreenName", n.dark.screenName);
            // Matches the dark icon writeMapArt renders as "level_icon_<twin>.png".
            c.set("dwLevelImageFile", "level_icon_" + dw);
            c.set("DWLeaderboardID", "zent_" + dw);
            // In the dark world, while the twin is closed: a skull beside the dimmed ring (the
            // node's symbol), and a padlock on the other side that answers a tap.
            c.set("dwLockSymbol", id + "_dw_symbol");
            // The skull sits 40 left of the node and the padlock 42 right, both 40 above its
            // centre. The padlock's pathParent ties it to the node sprite named by id.
            m.sprite(id + "_dw_symbol", "MAP_DW_LEVEL_LOCK_TAG", {n.pos.x - 40, n.pos.y + 40}, "karttakallo_tyhja.png");
            m.sprite(id + "_dw_lock", "MAP_DW_LEVEL_LOCK", {n.pos.x + 42, n.pos.y + 40}, "karttalukko.png",
                     dictOf({{"pathParent", id}}));
        }
        // The ring frame is the picture ring() draws into the karttarinkulat_default sheet.
        m.sprite(id, "MAP_LEVEL_NODE_DRAWING", n.pos, "karttarinkula.png", c);
        const char* colours[] = {"BRONZE", "SILVER", "GOLD"};
        const std::vector<P> stars = starPlaces(n);
        // colours is indexed by place, so the boss's single place is bronze.
        for (size_t s = 0; s < stars.size(); ++s)
            m.sprite(id + "_star_" + std::to_string(s), "MAP_STAR_TAG", stars[s],
                     "", dictOf({{"pathParent", id}, {"starColor", colours[s]}}));
        m.sprite(id + "_highlight", "MAP_LEVEL_HIGHLIGHT", n.pos, "level_highlight.png", dictOf({{"pathParent", id}}));
        // The camera path that starts at the node and heads for the next one (a short glance
        // when the next one lies behind a lock).
        const Node* next = n.next[0] ? nodeNamed(n.next) : nullptr;
        // node_level01's path runs to node_level02 at {720, 340}. node_level03 has lock_cave, so
        // its path goes only 200 to the right, to {1200, 560}, not to node_tutorial10. node_boss
        // has no next node and gets the same glance.
        P to = next && !n.lock[0] ? next->pos : P{n.pos.x + 200, n.pos.y};
        m.construct("cam_" + id, "MAP_CAMERA_PATH", [&] {
            PlistValue d = dictOf({{"accelerationDistance", "150"}, {"delay", "0.3"}, {"minSpeed", "40"}, {"topSpeed", "500"}});
            d.set("pathPoints", pointList({n.pos, to}));
            return d;
        }());
        // The ring is painted in with a circle around it.
        std::vector<P> ring;
        // 25 points at radius 34; k = 0 and k = 24 land on the same spot, closing the circle.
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
        // A lock is looked up only when the road has no target node.
        const Lock* lock = to ? nullptr : lockNamed(from->lock);
        // The road passes through from's place, then the via bends, then the node or lock at its
        // end.
        std::vector<P> through = {from->pos};
        through.insert(through.end(), l.via.begin(), l.via.end());
        through.push_back(to ? to->pos : lock->pos);
        // Passing false makes the last segment stop a fixed 60 short of the lock.
        const std::vector<P> pts = roadPoints(through, to != nullptr);
        PlistValue c = dictOf({{"fromLevel", l.from}, {"lineTexture", "line_road"}, {"lineWidth", "22"}});
        if (to) c.set("toLevel", l.to);
        else c.set("toLock", lock->id);
        c.set("linePoints", pointList(pts));
        m.construct(l.id, "LEVEL_LINE_TAG", c);
        // For a road to a lock, brushLevelNode is empty and dictOf leaves it out.
        m.construct(std::string("brush_") + l.id, "BRUSH_LEVEL_LINE_TAG",
                    brush(pts, {{"brushLevelLine", l.id}, {"brushLevelNode", to ? l.to : ""}}));
    }
    // The locks, their drawings (the padlock and the star count), highlights, the flight that shows
    // the opened area, the stroke that draws the lock in and the eraser that wipes it away.
    for (const Lock& l : kLocks) {
        const std::string id = l.id, name = id.substr(5);  // "lock_cave" -> "cave"
        // cameraPath names the cam_<name> flight made just below.
        m.sprite(id, "LOCK_STAR_TAG", l.pos, "lukko.png",
                 dictOf({{"cameraPath", "cam_" + name}, {"nStarsRequired", std::to_string(l.stars)}, {"worldKey", l.area}}));
        m.sprite("lockdraw_" + name, "MAP_LOCK_DRAWING", l.pos, "lukko.png",
                 dictOf({{"areaKey", l.area}, {"showLockedAnimation", "true"}}));
        // The star count sits 70 under the padlock (y up). Its frame name uses the same format
        // writeMapArt renders for each lock.
        m.sprite("lockdraw_" + name + "_stars", "MAP_LOCK_DRAWING", {l.pos.x, l.pos.y - 70},
                 fmt::format("lukko_teksti_{}.png", l.stars), dictOf({{"areaKey", l.area}, {"inWhiteLayer", "true"}}));
        m.sprite(id + "_highlight", "MAP_LEVEL_HIGHLIGHT", l.pos, "level_highlight.png", dictOf({{"pathParent", id}}));
        m.construct("cam_" + name, "MAP_CAMERA_PATH", [&] {
            PlistValue d = dictOf({{"accelerationDistance", "200"}, {"delay", "0.2"}, {"minSpeed", "60"}, {"topSpeed", "700"}});
            d.set("pathPoints", pointList(l.flight));
            return d;
        }());
        // The drawing stroke covers x ±60 and y -100…+60 around the lock in 4 rows. The eraser
        // covers x ±80 and y -110…+70 in 5 rows on the eraser layer, so it reaches 20 past the
        // drawn box at the sides and 10 above and below.
        m.construct("brush_" + id + "_draw", "BRUSH_LOCK_LOCK_TAG",
                    brush(zigzag(l.pos.x - 60, l.pos.y - 100, l.pos.x + 60, l.pos.y + 60, 4), {{"brushLock", id}}));
        m.construct("brush_" + id + "_erase", "BRUSH_LOCK_ERASER_ZIGZAG_TAG",
                    layerBrush(zigzag(l.pos.x - 80, l.pos.y - 110, l.pos.x + 80, l.pos.y + 70, 5), "BRUSH_ERASER",
                               "brush_rough", 1.4, 10, {{"brushLock", id}, {"brushLockEraserMode", "true"}}));
        // The ground the eraser wiped is painted again, densely, with the opened area: the area's
        // own sweeps leave gaps that the ground painted before filled elsewhere.
        const double px0 = l.pos.x - 100, py0 = l.pos.y - 130, px1 = l.pos.x + 100, py1 = l.pos.y + 90;
        const struct {
            const char* channel;
            const char* layer;
            const char* file;
            double scale, spacing;
        } patches[] = {{"bg", "BRUSH_BACKGROUND", "brush_rough", 1.9, 26},
                       {"fill", "BRUSH_FILL", "brush_dry", 1.6, 22},
                       {"outline", "BRUSH_OUTLINE", "brush_round", 1.5, 18}};
        // Each patch covers x ±100 and y -130…+90 in 6 rows, 20 beyond the eraser on every side,
        // and starts when l.area opens. Its speed is (px1 - px0)·6/1.2 = 200·6/1.2 = 1000 for
        // every lock.
        for (const auto& p : patches)
            m.construct("brush_" + id + "_ground_" + p.channel, "BRUSH_LINE_TAG",
                        layerBrush(zigzag(px0, py0, px1, py1, 6), p.layer, p.file, p.scale, p.spacing,
                                   {{"brushActivateOnUnlock", l.area}, {"brushSpeed", num((px1 - px0) * 6 / 1.2)}}));
    }
    // Details beside the roads, and the strokes that draw them in beside their nodes.
    for (const Detail& d : kDetails) {
        // The detail sprite; its brush below is a three-row zigzag over a 220 × 110 box around it.
        m.sprite(d.id, "MAP_DETAIL_DRAWING_TAG", d.at, d.frame, dictOf({{"nodeName", d.node}, {"worldKey", d.area}}));
        m.construct(std::string("brush_") + d.id, "BRUSH_DETAIL_DRAWING_TAG",
                    brush(zigzag(d.at.x - 110, d.at.y - 55, d.at.x + 110, d.at.y + 55, 3), {{"brushDrawing", d.id}}));
    }
    // The map drawings and the polygons they are drawn in (each its whole tile).
    for (int col = 0; col < kDrawingColumns; ++col)
        for (int row = 0; row < kDrawingRows; ++row) {
            const std::string id = fmt::format("drawing_{}_{}", col, row);
            // Tile centres lie at 512 + 1024·col and 512 + 1024·row, e.g. tile (4, 1) at {4608,
            // 1536}.
            const P centre{512.0 + 1024 * col, 512.0 + 1024 * row};
            m.sprite(id, "FADING_SPRITE_TAG", centre, "", dictOf({{"spriteFileName", drawingName(col, row)}}));
            // Only the gate tile gets an alternate sprite. It is parented to the tile sprite and
            // enabled in state "F".
            if (col == kGateColumn && row == kGateRow)
                m.sprite(id + "_open", "FADING_SPRITE_ALTERNATE_TAG", centre, "",
                         dictOf({{"pathParent", id}, {"spriteFileName", drawingName(col, row) + "_open"},
                                 {"drawingEnabledInState", "F"}}));
            const double x0 = centre.x - 512, y0 = centre.y - 512, x1 = x0 + 1024, y1 = y0 + 1024;
            PlistValue poly = dictOf({{"textureSprite", id}});
            // Two triangles cover the tile: (x0,y0), (x1,y0), (x0,y1) and (x1,y0), (x1,y1),
            // (x0,y1).
            poly.set("polyVerts", pointList({{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}}));
            m.construct("poly_" + id, "MAP_POLY_DRAWING", poly);
        }
    // The area strokes: background, fill and outline channels, each a sweep over the area, and the
    // area's band; the cave's background stroke switches the drawings to their opened look when it
    // ends.
    for (const AreaBox& a : kAreas) {
        const std::string area = a.area;
        const double w = a.x1 - a.x0;
        // Each speed is the area's width times the zigzag's passes, divided by a per-channel
        // figure. For T (w = 1400) that gives bg 1400·7/2.2 → "4454.55", fill 1400·8/2.6 →
        // "4307.69" and outline 1400·8/3 → "3733.33". The fill and outline zigzags are inset, but
        // their speeds still use the full width.
        m.construct("brush_area_" + area + "_bg", "BRUSH_LINE_TAG",
                    layerBrush(zigzag(a.x0, a.y0, a.x1, a.y1, 7), "BRUSH_BACKGROUND", "brush_rough", 1.9, 26,
                               {{"brushActivateOnUnlock", area},
                                {"brushSpeed", num(w * 7 / 2.2)},
                                {"brushSwapTilesOnceFinished", a.swapsTiles ? "true" : ""}}));
        m.construct("brush_area_" + area + "_fill", "BRUSH_LINE_TAG",
                    layerBrush(zigzag(a.x0 + 30, a.y0 + 20, a.x1 - 30, a.y1 - 20, 8), "BRUSH_FILL", "brush_dry", 1.6, 22,
                               {{"brushActivateOnUnlock", area}, {"brushSpeed", num(w * 8 / 2.6)}}));
        m.construct("brush_area_" + area + "_outline", "BRUSH_LINE_TAG",
                    layerBrush(zigzag(a.x0 + 10, a.y0 + 10, a.x1 - 10, a.y1 - 10, 8), "BRUSH_OUTLINE", "brush_round", 1.5, 18,
                               {{"brushActivateOnUnlock", area}, {"brushSpeed", num(w * 8 / 3.0)}}));
        // The band's speed is its own path length divided by 1.6.
        m.construct("brush_area_" + area + "_band", "BRUSH_LINE_TAG",
                    forkBrush(a.band, "BRUSH_OUTLINE", 4, 46,
                              {{"brushActivateOnUnlock", area}, {"brushSpeed", num(pathLength(a.band) / 1.6)}}));
    }
    return writePlist(dir / "mock_world_map.cpd", m.root());
}

// ---- pictures ---------------------------------------------------------------------------------------------

namespace {

// Ten vertices, 36° apart, alternating between radius r and r·inner, starting straight up (-π/2 in
// y-down pixels). The caller fills or strokes the path.
void star(cairo_t* cr, double cx, double cy, double r, double inner) {
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 ? r * inner : r;
        if (i == 0) cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

// A filled star keeps its path for the white outline, whose width is max(1.5, 7% of w): 1.82 for a
// 26-pixel star and 2.8 for a 40-pixel one. An unfilled star is outline only, so its colour
// arguments are never painted.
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

// The head arc and jaw rectangle form one path, filled red if asked and outlined in white. The
// eyes are filled afterwards in the white still set as source.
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

// A seven-point crown outline in gold, filled if asked, with a white edge of max(1.5, 6% of w).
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

// Three triangles at 25%, 50% and 75% of the width; the middle one's tip is 8 lower and its base
// 5% higher than its neighbours'.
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

// A band along the top, then six spikes whose lengths vary by (i·7) % 5: at h = 100 they reach 45,
// 62.5, 80, 53.75, 71.25 and 45.
void stalactites(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, w, h * 0.14);
    cairo_fill(cr);
    for (int i = 0; i < 6; ++i) {
        const double x = w * (0.08 + 0.16 * i), len = h * (0.45 + 0.35 * ((i * 7) % 5) / 4.0);
        cairo_move_to(cr, x - w * 0.06, h * 0.1);
        cairo_line_to(cr, x + w * 0.06, h * 0.1);
        cairo_line_to(cr, x, len);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

// A base slab and three columns with tops at 12%, 42% and 26% of the height, each ending in a
// jagged three-point break.
void column(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_rectangle(cr, w * 0.1, h * 0.88, w * 0.8, h * 0.1);
    cairo_fill(cr);
    const double tops[] = {0.12, 0.42, 0.26};
    for (int i = 0; i < 3; ++i) {
        const double x = w * (0.18 + 0.26 * i);
        cairo_move_to(cr, x, h * 0.88);
        cairo_line_to(cr, x, h * tops[i]);
        cairo_line_to(cr, x + w * 0.06, h * (tops[i] - 0.06));
        cairo_line_to(cr, x + w * 0.1, h * (tops[i] + 0.02));
        cairo_line_to(cr, x + w * 0.14, h * (tops[i] - 0.03));
        cairo_line_to(cr, x + w * 0.14, h * 0.88);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

void arch(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, w * 0.12);
    cairo_move_to(cr, w * 0.2, h * 0.95);
    cairo_line_to(cr, w * 0.2, h * 0.5);
    cairo_arc(cr, w * 0.5, h * 0.5, w * 0.3, M_PI, 1.75 * M_PI);  // broken off at its right shoulder
    cairo_stroke(cr);
    cairo_move_to(cr, w * 0.8, h * 0.95);
    cairo_line_to(cr, w * 0.8, h * 0.62);
    cairo_stroke(cr);
}

// Stalk tops vary by (i·3) % 4, giving 0.1, 0.35, 0.27, 0.18, 0.1, 0.35 and 0.27 of h. The cattail
// head is scaled inside save and restore, so only its path is squashed into an ellipse before it
// is filled.
void reeds(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 7; ++i) {
        const double x = w * (0.12 + 0.12 * i), top = h * (0.1 + 0.25 * ((i * 3) % 4) / 3.0);
        cairo_move_to(cr, x, h * 0.95);
        cairo_curve_to(cr, x, h * 0.6, x + (i % 2 ? 6 : -6), top + h * 0.2, x + (i % 2 ? 10 : -10), top);
        cairo_stroke(cr);
        if (i % 3 == 1) {  // a cattail head
            cairo_save(cr);
            cairo_translate(cr, x + (i % 2 ? 4 : -4), top + h * 0.22);
            cairo_scale(cr, 0.5, 1);
            cairo_arc(cr, 0, 0, h * 0.08, 0, 2 * M_PI);
            cairo_restore(cr);
            cairo_fill(cr);
        }
    }
}

// The circle radii scale with h alone, so the bubbles stay round in a wide picture.
void bubbles(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 4);
    const double places[][3] = {{0.2, 0.7, 0.14}, {0.45, 0.45, 0.1}, {0.6, 0.75, 0.18}, {0.8, 0.3, 0.08}, {0.35, 0.2, 0.06}};
    for (const auto& b : places) {
        cairo_arc(cr, w * b[0], h * b[1], h * b[2], 0, 2 * M_PI);
        cairo_stroke(cr);
    }
}

void chimney(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_rectangle(cr, w * 0.05, h * 0.65, w * 0.9, h * 0.33);
    cairo_fill(cr);
    cairo_rectangle(cr, w * 0.55, h * 0.2, w * 0.16, h * 0.5);
    cairo_fill(cr);
    cairo_set_line_width(cr, 4);
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, w * (0.63 + 0.08 * i), h * (0.13 - 0.04 * i), h * (0.06 + 0.02 * i), 0, 2 * M_PI);
        cairo_stroke(cr);
    }
}

// Twenty edges alternate between teeth at 1.3r and gaps at r, with r = 0.34·min(w, h). The hole is
// a reversed arc in its own sub-path, which the default nonzero fill leaves empty. At 100 × 100: r
// 34, teeth 44.2, hole 13.6.
void gear(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    const double r = std::min(w, h) * 0.34, cx = w / 2, cy = h / 2;
    const int teeth = 10;
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth, rr = i % 2 ? r : r * 1.3;
        if (i == 0) cairo_move_to(cr, cx + rr * std::cos(a0), cy + rr * std::sin(a0));
        else cairo_line_to(cr, cx + rr * std::cos(a0), cy + rr * std::sin(a0));
        cairo_line_to(cr, cx + rr * std::cos(a1), cy + rr * std::sin(a1));
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy, r * 0.4, 2 * M_PI, 0);
    cairo_fill(cr);
}

// The shackle is an upper half-circle with a leg on each side, stroked 9 wide; the body is a
// filled rectangle under it.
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

// The star count of a lock: the number and a star.
DrawFn lockText(int stars) {
    // The number and the star are centred together: the total width is the text's advance plus a
    // gap plus the star's diameter. At h = 44 the font is 30.8, the star radius 15.84 and the gap
    // 5.28, on a baseline at 0.78h.
    return [stars](cairo_t* cr, double w, double h) {
        const std::string text = std::to_string(stars);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, h * 0.7);
        cairo_text_extents_t e;
        cairo_text_extents(cr, text.c_str(), &e);
        const double starR = h * 0.36, gap = h * 0.12, total = e.x_advance + gap + 2 * starR;
        const double x0 = (w - total) / 2;
        cairo_move_to(cr, x0, h * 0.78);
        cairo_show_text(cr, text.c_str());
        star(cr, x0 + e.x_advance + gap + starR, h * 0.5, starR, 0.45);
        cairo_fill(cr);
    };
}

// An opaque pale yellow centre that fades to fully transparent at the edge. The context holds its
// own reference to the pattern, so it is released right after painting.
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

// A wide light ring inside a thin dark rim at the picture's edge.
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
DrawFn levelIcon(int i, bool dark = false) {
    // hue = frac(0.13·i + 0.05): i = 1 gives 0.18, i = 8 gives 0.09. The three channels are
    // cosines a third of a turn apart, and a dark icon scales every lightness by 0.45.
    return [i, dark](cairo_t* cr, double w, double h) {
        const double hue = std::fmod(0.13 * i + 0.05, 1.0);
        auto rgb = [&](double l, double& r, double& g, double& b) {
            if (dark) l *= 0.45;
            r = l * (0.6 + 0.4 * std::cos(2 * M_PI * hue));
            g = l * (0.6 + 0.4 * std::cos(2 * M_PI * (hue - 0.33)));
            b = l * (0.6 + 0.4 * std::cos(2 * M_PI * (hue - 0.66)));
        };
        cairo_arc(cr, w / 2, h / 2, w / 2 - 1, 0, 2 * M_PI);
        // Clipping to the disc makes the paint and hills below fill only the round icon.
        cairo_clip(cr);
        double r, g, b;
        rgb(0.9, r, g, b);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_paint(cr);
        for (int layer = 0; layer < 3; ++layer) {
            // Three wavy hills at lightness 0.6, 0.4 and 0.2, each lower down the picture than the
            // last, so the darkest is in front.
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
        // A small dark disc whose x shifts with i % 5.
        cairo_arc(cr, w * (0.3 + 0.05 * (i % 5)), h * 0.62, w * 0.07, 0, 2 * M_PI);
        cairo_fill(cr);
    };
}

// Pairs a frame name and pixel size with its drawing function for a sprite sheet.
SheetPicture pic(const std::string& name, int w, int h, DrawFn f) { return SheetPicture{name, w, h, std::move(f), {}}; }

// Fills the whole surface opaque white, whatever its size.
void whiteFill(cairo_t* cr, double, double) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_paint(cr);
}

// The menu bar's button glow: a soft light disc.
void buttonGlow(cairo_t* cr, double w, double h) {
    // White light at 55% in the middle, 25% at 60% of the radius, and none at the edge.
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
    // A shackle with two short legs over a rectangle, its line width a tenth of the picture's
    // width.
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
    // A speaker body and two sound-wave arcs spanning ±45° around its mouth.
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
    // A 92% opaque black disc with a red ring just inside its edge.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.92);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 2, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.75, 0.1, 0.1, 1);
    cairo_set_line_width(cr, 6);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 6, 0, 2 * M_PI);
    cairo_stroke(cr);
}

// A light padlock with a black keyhole: a dot and a slot under it.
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

// ---- the map drawings -------------------------------------------------------------------------------------

namespace {

// A small fixed generator, so every run draws the same world.
struct Rand {
    // A linear congruential step with the well-known multiplier 1103515245 and increment 12345,
    // wrapping mod 2^32. next keeps 16 bits from bit 8, giving values in [0, 1) in steps of
    // 1/65536. The same seed always gives the same sequence.
    uint32_t s;
    double next() {
        s = s * 1103515245u + 12345u;
        return double((s >> 8) & 0xFFFF) / 65536.0;
    }
    // Maps next() onto [a, b).
    double in(double a, double b) { return a + (b - a) * next(); }
};

// The places of one tile's picture: world points (y up) to picture pixels (y down).
struct TileFrame {
    // Tile (1, 0) has x0 = 1024 and y0 = 0, so world point {1330, 700} lands on pixel (306, 324).
    double x0, y0;
    double px(double x) const { return x - x0; }
    double py(double y) const { return 1024 - (y - y0); }
};

enum class Theme { Forest, Cave, Ruins, Swamp, Factory };

// Chooses the shapes by world x alone; the bands roughly follow the kAreas boxes.
Theme themeAt(double x) {
    if (x < 1450) return Theme::Forest;
    if (x < 2460) return Theme::Cave;
    if (x < 3260) return Theme::Ruins;
    if (x < 4060) return Theme::Swamp;
    return Theme::Factory;
}

// Green marks the fill channel and blue the outline channel; mapDrawing paints the land channel
// red underneath.
void fillGreen(cairo_t* cr) { cairo_set_source_rgba(cr, 0, 1, 0, 1); }
void outlineBlue(cairo_t* cr, double width) {
    cairo_set_source_rgba(cr, 0, 0, 1, 1);
    cairo_set_line_width(cr, width);
}

// A shape filled in the fill channel with its edge in the outline channel.
void fillAndOutline(cairo_t* cr, double width) {
    // The fill keeps the path for the outline, and the stroke then clears it.
    fillGreen(cr);
    cairo_fill_preserve(cr);
    outlineBlue(cr, width);
    cairo_stroke(cr);
}

// Draws a radius, then three tree heights from r. After the outline, outlineBlue(1) leaves blue as
// the source, so the trees are filled in the outline channel.
void drawForest(cairo_t* cr, double x, double y, Rand& r) {
    const double rad = r.in(26, 50);
    cairo_arc(cr, x, y, rad, 0, 2 * M_PI);
    fillAndOutline(cr, 5);
    outlineBlue(cr, 1);
    for (int t = 0; t < 3; ++t) {
        const double tx = x - rad * 0.5 + t * rad * 0.5, h = rad * r.in(0.7, 1.0);
        cairo_move_to(cr, tx, y - h);
        cairo_line_to(cr, tx + 11, y + rad * 0.35);
        cairo_line_to(cr, tx - 11, y + rad * 0.35);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

// Only the path is squashed to half height inside save and restore; the outline is stroked after
// restore at an even width of 5.
void drawField(cairo_t* cr, double x, double y, Rand& r) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1, 0.5);
    cairo_arc(cr, 0, 0, r.in(50, 90), 0, 2 * M_PI);
    cairo_restore(cr);
    fillAndOutline(cr, 5);
}

// Draws the width and height first, then four stalactite lengths; like the forest's trees, the
// stalactites are filled in blue.
void drawCave(cairo_t* cr, double x, double y, Rand& r) {
    const double w = r.in(60, 110), h = w * r.in(0.6, 0.9);
    // A cave mouth: an arch over the ground line, dark inside.
    cairo_move_to(cr, x - w, y + h * 0.2);
    cairo_curve_to(cr, x - w, y - h, x + w, y - h, x + w, y + h * 0.2);
    cairo_close_path(cr);
    fillAndOutline(cr, 6);
    outlineBlue(cr, 1);
    for (int i = 0; i < 4; ++i) {  // stalactites hanging in the mouth
        const double sx = x - w * 0.6 + i * w * 0.4;
        cairo_move_to(cr, sx - 8, y - h * 0.45);
        cairo_line_to(cr, sx + 8, y - h * 0.45);
        cairo_line_to(cr, sx, y - h * 0.45 + r.in(18, 34));
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

void drawBoulders(cairo_t* cr, double x, double y, Rand& r) {
    for (int i = 0; i < 3; ++i) {
        const double bx = x + r.in(-40, 40), by = y + r.in(-20, 20), s = r.in(14, 30);
        cairo_move_to(cr, bx - s, by + s * 0.6);
        cairo_line_to(cr, bx - s * 0.6, by - s * 0.7);
        cairo_line_to(cr, bx + s * 0.5, by - s * 0.8);
        cairo_line_to(cr, bx + s, by + s * 0.6);
        cairo_close_path(cr);
        fillAndOutline(cr, 4);
    }
}

void drawColumns(cairo_t* cr, double x, double y, Rand& r) {
    // next()·3 lies in [0, 3), so there are 2 to 4 columns, 34 apart.
    const int n = 2 + int(r.next() * 3);
    for (int i = 0; i < n; ++i) {
        const double cx = x + i * 34, h = r.in(40, 110);
        cairo_rectangle(cr, cx - 11, y - h, 22, h);
        fillAndOutline(cr, 4);
        // A broken top.
        outlineBlue(cr, 4);
        cairo_move_to(cr, cx - 11, y - h);
        cairo_line_to(cr, cx - 3, y - h - 10);
        cairo_line_to(cr, cx + 4, y - h - 2);
        cairo_line_to(cr, cx + 11, y - h - 8);
        cairo_stroke(cr);
    }
    // The plinth runs from x - 24 to x + n·34 - 10, just past both outer columns.
    cairo_rectangle(cr, x - 24, y, n * 34 + 14, 12);  // the plinth
    fillAndOutline(cr, 4);
}

void drawWall(cairo_t* cr, double x, double y, Rand& r) {
    const int rows = 2 + int(r.next() * 3);
    for (int row = 0; row < rows; ++row) {
        // Row 0 has 4 or 5 bricks and row 3 (in a four-row wall) 1 or 2. Odd rows shift half a
        // brick, and each row sits 18 above the last.
        const int bricks = 5 - row - int(r.next() * 2);
        for (int b = 0; b < bricks; ++b) {
            cairo_rectangle(cr, x + b * 30 + (row % 2) * 15, y - row * 18, 28, 16);
            fillAndOutline(cr, 3);
        }
    }
}

// A flattened pool (0.45 of its width high) with three ripples in outline blue.
void drawPool(cairo_t* cr, double x, double y, Rand& r) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1, 0.45);
    cairo_arc(cr, 0, 0, r.in(50, 95), 0, 2 * M_PI);
    cairo_restore(cr);
    fillAndOutline(cr, 5);
    outlineBlue(cr, 3);
    for (int i = 0; i < 3; ++i) {  // ripples
        const double wx = x + r.in(-40, 20), wy = y + r.in(-12, 12);
        cairo_move_to(cr, wx, wy);
        cairo_curve_to(cr, wx + 8, wy - 6, wx + 16, wy + 6, wx + 24, wy);
        cairo_stroke(cr);
    }
}

// Reeds and bubbles are drawn in the outline channel only, with no fill.
void drawReeds(cairo_t* cr, double x, double y, Rand& r) {
    outlineBlue(cr, 3);
    for (int i = 0; i < 6; ++i) {
        const double rx = x + i * 9 + r.in(-3, 3), h = r.in(30, 60);
        cairo_move_to(cr, rx, y);
        cairo_curve_to(cr, rx, y - h * 0.5, rx + r.in(-8, 8), y - h * 0.8, rx + r.in(-10, 10), y - h);
        cairo_stroke(cr);
    }
    for (int i = 0; i < 4; ++i) {  // bubbles
        cairo_arc(cr, x + r.in(-20, 60), y - r.in(60, 110), r.in(4, 9), 0, 2 * M_PI);
        cairo_stroke(cr);
    }
}

// Draws only the chimney height from r; the hall, smoke rings and roof are fixed offsets from it.
void drawChimney(cairo_t* cr, double x, double y, Rand& r) {
    const double h = r.in(90, 160);
    cairo_rectangle(cr, x - 60, y - 50, 120, 50);  // the hall
    fillAndOutline(cr, 5);
    cairo_rectangle(cr, x + 14, y - 50 - h, 26, h);
    fillAndOutline(cr, 5);
    outlineBlue(cr, 4);
    for (int i = 0; i < 3; ++i) {  // smoke
        cairo_arc(cr, x + 27 + i * 16, y - 70 - h - i * 22, 12 + i * 5, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
    // The three roof teeth share one path and are stroked once below.
    for (int i = 0; i < 3; ++i) {  // the hall's saw-tooth roof
        cairo_move_to(cr, x - 60 + i * 40, y - 50);
        cairo_line_to(cr, x - 60 + i * 40, y - 74);
        cairo_line_to(cr, x - 20 + i * 40, y - 50);
    }
    cairo_stroke(cr);
}

// Sixteen edges alternate between teeth at 1.25·rad and gaps at rad; a stroked inner ring at
// 0.35·rad marks the hub.
void drawGear(cairo_t* cr, double x, double y, Rand& r) {
    const double rad = r.in(26, 46);
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const double a = i * M_PI / teeth, rr = i % 2 ? rad : rad * 1.25;
        const double a0 = a - M_PI / teeth / 2, a1 = a + M_PI / teeth / 2;
        if (i == 0) cairo_move_to(cr, x + rr * std::cos(a0), y + rr * std::sin(a0));
        else cairo_line_to(cr, x + rr * std::cos(a0), y + rr * std::sin(a0));
        cairo_line_to(cr, x + rr * std::cos(a1), y + rr * std::sin(a1));
    }
    cairo_close_path(cr);
    fillAndOutline(cr, 4);
    outlineBlue(cr, 5);
    cairo_arc(cr, x, y, rad * 0.35, 0, 2 * M_PI);
    cairo_stroke(cr);
}

// Stroking the same path blue at 14 and then green at 8 leaves a blue edge of (14 - 8)/2 = 3 on
// each side of a green core.
void drawPipes(cairo_t* cr, double x, double y, Rand& r) {
    outlineBlue(cr, 14);
    cairo_move_to(cr, x - 80, y);
    cairo_line_to(cr, x, y);
    cairo_line_to(cr, x, y - r.in(40, 90));
    cairo_line_to(cr, x + 80, y - 50);
    cairo_stroke_preserve(cr);
    fillGreen(cr);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
}

// One feature of the world: its place (world coordinates) and the seed of its shape.
struct Feature {
    P at;
    uint32_t seed;
    // 0 or 1, picking one of the theme's two shapes; the factory picks between its last two by
    // seed parity instead.
    int kind;
};

// The features of the whole world, so that neighbouring tiles draw the same shapes across their
// edge. Every area is strewn with its own shapes, leaving the nodes' rings and roads readable.
const std::vector<Feature>& worldFeatures() {
    // Built once from seed 4242 over 170 candidates. Each candidate always uses four draws (x, y,
    // seed, kind), so dropping one never shifts the others. Candidates within 210 of any node or
    // lock are dropped.
    static const std::vector<Feature> features = [] {
        std::vector<Feature> out;
        Rand r{4242};
        for (int i = 0; i < 170; ++i) {
            const P at{r.in(0, 4750), r.in(0, 1580)};
            bool nearNode = false;
            for (const Node& n : kNodes)
                if (std::hypot(at.x - n.pos.x, at.y - n.pos.y) < 210) nearNode = true;
            for (const Lock& l : kLocks)
                if (std::hypot(at.x - l.pos.x, at.y - l.pos.y) < 210) nearNode = true;
            const uint32_t seed = uint32_t(r.next() * 1e6);
            const int kind = int(r.next() * 2);
            if (!nearNode) out.push_back({at, seed, kind});
        }
        return out;
    }();
    return features;
}

void drawFeature(cairo_t* cr, const TileFrame& f, const Feature& feature) {
    // Seeding from the feature itself gives it the same shape in every tile it reaches.
    Rand r{feature.seed};
    const double x = f.px(feature.at.x), y = f.py(feature.at.y);
    // Skips features whose place lies more than 260 pixels outside the 1024-pixel tile.
    if (x < -260 || x > 1284 || y < -260 || y > 1284) return;
    switch (themeAt(feature.at.x)) {
        case Theme::Forest: feature.kind ? drawForest(cr, x, y, r) : drawField(cr, x, y, r); break;
        case Theme::Cave: feature.kind ? drawCave(cr, x, y, r) : drawBoulders(cr, x, y, r); break;
        case Theme::Ruins: feature.kind ? drawColumns(cr, x, y, r) : drawWall(cr, x, y, r); break;
        case Theme::Swamp: feature.kind ? drawPool(cr, x, y, r) : drawReeds(cr, x, y, r); break;
        case Theme::Factory:
            if (feature.kind) drawChimney(cr, x, y, r);
            else if (feature.seed % 2) drawGear(cr, x, y, r);
            else drawPipes(cr, x, y, r);
            break;
    }
}

// A curve through world points, drawn in the picture of one tile.
void worldCurve(cairo_t* cr, const TileFrame& f, const std::vector<P>& pts) {
    // After the first point, the points are taken in pairs: the first of each pair serves as both
    // control points and the second as the end. A trailing unpaired point is ignored; the river's
    // seven points and the gate road's five use all of theirs.
    cairo_move_to(cr, f.px(pts[0].x), f.py(pts[0].y));
    for (size_t i = 1; i + 1 < pts.size(); i += 2)
        cairo_curve_to(cr, f.px(pts[i].x), f.py(pts[i].y), f.px(pts[i].x), f.py(pts[i].y), f.px(pts[i + 1].x),
                       f.py(pts[i + 1].y));
}

}  // namespace

// A map drawing's picture, the tile of column `col` and row `row` of the world: red marks the land
// (background), green the fills, blue the outlines. Each area has shapes of its own: woods and
// fields in the forest, cave mouths and boulders in the cave, columns and walls in the ruins,
// pools and reeds in the swamp, chimneys and gears at the factory. A river runs through the whole
// world; `gateRoad` adds the road through the cave's opened gate.
DrawFn mapDrawing(int col, int row, bool gateRoad) {
    return [=](cairo_t* cr, double w, double h) {
        const TileFrame f{1024.0 * col, 1024.0 * row};
        // SOURCE replaces whatever the surface held, alpha included, with opaque red; everything
        // after is drawn with OVER.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 1, 0, 0, 1);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        outlineBlue(cr, 9);
        // The river runs from x -50 to 4800, past both world edges, and every tile draws the same
        // curve, so the pieces join at the tile edges.
        worldCurve(cr, f, {{-50, 200}, {700, 60}, {1500, 220}, {2300, 120}, {3100, 260}, {3900, 100}, {4800, 240}});
        cairo_stroke(cr);
        for (const Feature& feature : worldFeatures()) drawFeature(cr, f, feature);
        if (gateRoad) {
            // The road through the opened gate: a filled band with outlines.
            const std::vector<P> road = {{1150, 640}, {1330, 700}, {1500, 640}, {1620, 560}, {1760, 480}};
            // A blue band 60 wide under a green one 44 wide leaves an 8-pixel blue edge on each
            // side of the road.
            outlineBlue(cr, 60);
            worldCurve(cr, f, road);
            cairo_stroke_preserve(cr);
            cairo_set_line_width(cr, 44);
            fillGreen(cr);
            cairo_stroke(cr);
        }
        (void)w;
        (void)h;
    };
}

// Writes 11 files: 10 tiles plus the gate tile's "_open" picture. Each call comes before `&& ok`,
// so every file is still rendered after an earlier failure.
bool writeMapDrawings(const std::filesystem::path& dir) {
    bool ok = true;
    for (int col = 0; col < kDrawingColumns; ++col)
        for (int row = 0; row < kDrawingRows; ++row) {
            ok = render(1024, 1024, mapDrawing(col, row, false)).writePng(dir / (drawingName(col, row) + ".png")) && ok;
            if (col == kGateColumn && row == kGateRow)
                ok = render(1024, 1024, mapDrawing(col, row, true)).writePng(dir / (drawingName(col, row) + "_open.png")) && ok;
        }
    return ok;
}

// The pictures of the map's menu bar and of the dark-world opening.
bool writeMapMenuArt(const std::filesystem::path& dir) {
    // Separate PNGs for the menu bar and the dark-world opening, followed by all the tile
    // drawings.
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

// The first sheet's frame names are the ones writeMapLevel writes (karttarinkula.png,
// karttakallo_tyhja.png, karttalukko.png and the detail_*.png frames).
bool writeMapArt(const std::filesystem::path& dir) {
    bool ok = writeSquareSheet3(dir, "karttarinkulat_default",
                                {pic("karttarinkula.png", 76, 76, ring), pic("karttatahti_taysi.png", 26, 26, starPic(true, 1, 0.85, 0.3)),
                                 pic("karttatahti_tyhja.png", 26, 26, starPic(false, 1, 1, 1)),
                                 pic("karttakallo_taysi.png", 26, 26, skullPic(true)),
                                 pic("karttakallo_tyhja.png", 26, 26, skullPic(false)),
                                 pic("crown_fill.png", 34, 28, crownPic(true)), pic("crown_outline.png", 34, 28, crownPic(false)),
                                 pic("karttalukko.png", 30, 34, lockPic),
                                 pic("detail_tree.png", 140, 110, tree), pic("detail_rock.png", 120, 90, rock),
                                 pic("detail_hill.png", 220, 80, hill), pic("detail_stalactites.png", 160, 100, stalactites),
                                 pic("detail_column.png", 130, 120, column), pic("detail_arch.png", 120, 110, arch),
                                 pic("detail_reeds.png", 120, 100, reeds), pic("detail_bubbles.png", 110, 90, bubbles),
                                 pic("detail_chimney.png", 130, 130, chimney), pic("detail_gear.png", 100, 100, gear)});
    std::vector<SheetPicture> lockPictures = {pic("lukko.png", 90, 100, lockPic)};
    // One star-count picture per lock, named with the same format writeMapLevel uses for the
    // lock's text sprite.
    for (const Lock& l : kLocks) lockPictures.push_back(pic(fmt::format("lukko_teksti_{}.png", l.stars), 90, 44, lockText(l.stars)));
    ok = writeSquareSheet3(dir, "lukkotekstit_default", lockPictures) && ok;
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
    // mock.png uses index 0; the node icons below start at 1.
    ok = render(140, 140, levelIcon(0)).writePng(dir / "mock.png") && ok;
    // One picture per level of the map, the dark-world twins in their own darker colours.
    int i = 0;
    // Icons are numbered from 1 in kNodes order, and a twin shares its node's number in darker
    // colours: node_level01 (i = 2) and level01_dw get the same hue.
    for (const Node& n : kNodes) {
        ++i;
        ok = render(140, 140, levelIcon(i)).writePng(dir / (std::string("level_icon_") + n.levelFile + ".png")) && ok;
        if (n.dark.levelFile[0])
            ok = render(140, 140, levelIcon(i, true)).writePng(dir / (std::string("level_icon_") + n.dark.levelFile + ".png")) &&
                 ok;
    }
    return ok;
}

}  // namespace content
