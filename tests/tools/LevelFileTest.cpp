// The hand-written levels follow the level format: sections of records keyed by their ids, texts
// for every scalar, known type names, clockwise outlines with matching triangles, surface outlines
// whose normals face out of their metal, and references (paths, sheets, outlines, scripts) that
// lead somewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "BundleFixture.h"

namespace fs = std::filesystem;
using namespace bundletest;

namespace {

// Type names the levels may use, with the tags they read as (names the reader does not recognise
// would silently read as 0, so they are not listed).
const std::map<std::string, int> kTypes = {
    {"SLIME_AREA_TAG", 105}, {"SLIME_SHOOTER_TAG", 107}, {"SLIME_DROPPER_TAG", 108}, {"SLIME_DESPAWN_AREA_TAG", 109},
    {"METAL_AREA_TAG", 25}, {"SPIKE_TAG", 38},           {"FILL_TAG", 96},  {"CAMERA_BOX_TAG", 100},
    {"BUNNY_TRONOTRON_TAG", 157}, {"BTT_SHREDDER_HOLDER_TAG", 158}, {"BTT_ROTATOR_TAG", 159}, {"BUNNY_SHOOTER_TAG", 151},
    {"BOSS_GOAL_SETTINGS_TAG", 68},
    {"CHAIN_TAG", 80}, {"RAIL_FOLLOWER_TAG", 102},
    {"GOAL_TAG", 14},       {"TRIGGER_AREA_TAG", 51},    {"ZENT_TAG", 10},  {"STAR_TAG", 21},
    {"SPRITE_TAG", 50},     {"COLOR_SETTINGS_TYPE", 125}, {"SCRIPT_TAG", 46}, {"SILVER_GOAL_SETTINGS_TAG", 70},
    {"GOLD_GOAL_SETTINGS_TAG", 71}, {"EMPTY_TAG", 89},
    {"WATER_TAG", 67},      {"WIND_AREA_TAG", 73},
    {"ENEMY_SPAWNER_TAG", 47}, {"SMOKE_SPAWNER_TAG", 63},
    {"TAP_TAG", 90},        {"HOLD_TAG", 91},            {"LOCALIZED_TEXT_TAG", 167}};

using Poly = std::vector<std::pair<double, double>>;

// Twice the signed area, counter-clockwise positive.
double area2(const Poly& p) {
    // Shoelace sum over each edge, with the last point wrapping to the first. For the square
    // (0,0),(1,0),(1,1),(0,1) the terms are 0 + 1 + 1 + 0 = 2. The same points in reverse give -2,
    // and an empty polygon gives 0.
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        auto [x0, y0] = p[i];
        auto [x1, y1] = p[(i + 1) % p.size()];
        a += x0 * y1 - x1 * y0;
    }
    return a;
}

// Inside the polygon (crossing count; a point on the boundary may go either way).
bool insidePolygon(const Poly& poly, std::pair<double, double> p) {
    // Even-odd ray cast to the right of p. An edge counts only when exactly one end lies above p's
    // height, so a vertex on that line is not counted twice. That same condition keeps yj - yi
    // from being 0 in the division. On an empty polygon the loop does not run and the point is
    // outside.
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        auto [xi, yi] = poly[i];
        auto [xj, yj] = poly[j];
        if ((yi > p.second) != (yj > p.second) && p.first < (xj - xi) * (p.second - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// Reads each array item as a vector text. An unreadable item is reported and skipped, so the
// polygon can come back shorter than the array. A null array gives an empty polygon.
Poly points(plist_t arr) {
    Poly out;
    for (uint32_t i = 0; arr && i < plist_array_get_size(arr); ++i) {
        auto v = vec(str(plist_array_get_item(arr, i)).value_or(""));
        EXPECT_TRUE(v) << "not a vector text";
        if (v) out.push_back(*v);
    }
    return out;
}

// Every scalar in a record is a text; nested arrays and dictionaries are checked the same way.
void expectOnlyTexts(plist_t node, const std::string& where) {
    // Walks the record recursively. Dictionary keys extend the reported path, while array items
    // keep their parent's path. Any node that is not a string, array or dictionary fails.
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: return;
        case PLIST_ARRAY:
            for (uint32_t i = 0; i < plist_array_get_size(node); ++i) expectOnlyTexts(plist_array_get_item(node, i), where);
            return;
        case PLIST_DICT:
            for (const auto& k : keys(node)) expectOnlyTexts(plist_dict_get_item(node, k.c_str()), where + "/" + k);
            return;
        default: ADD_FAILURE() << where << " holds a value that is not a text";
    }
}

// One parsed level file. records() pairs each record of a section with its key, and ofType() keeps
// the records whose "type" text equals the given name. A record without a type never matches.
struct Level {
    std::string name;
    Plist plist;
    plist_t section(const char* key) const { return plist_dict_get_item(plist.root, key); }
    std::vector<std::pair<std::string, plist_t>> records(const char* key) const {
        std::vector<std::pair<std::string, plist_t>> out;
        plist_t s = section(key);
        for (const auto& k : keys(s)) out.emplace_back(k, plist_dict_get_item(s, k.c_str()));
        return out;
    }
    std::vector<plist_t> ofType(const char* key, const std::string& type) const {
        std::vector<plist_t> out;
        for (auto& [k, r] : records(key))
            if (str(plist_dict_get_item(r, "type")) == type) out.push_back(r);
        return out;
    }
};

// The plist root is null when neither path reads, so every test asserts on it before use.
Level load(const std::string& name) {
    // Hand-written levels are in content/, generated ones where the content tool wrote them.
    Level l{name, readPlist(bundleFile(name).value_or(sourceContentDir() / name))};
    return l;
}

// Parameterised by file name; each test below runs once for each bundled level.
class LevelFile : public ::testing::TestWithParam<const char*> {};

// Every bundled level file.
const char* const kBundledLevels[] = {"j_tutorial_01.cpd", "level01.cpd",    "level02.cpd",    "level03.cpd",
                                      "level04.cpd",       "level05.cpd",    "j_tutorial_10.cpd", "level06.cpd",
                                      "level07.cpd",       "level08.cpd",    "level09.cpd",    "final_boss_test_4.cpd",
                                      "level01_dw.cpd",    "level03_dw.cpd", "level05_dw.cpd"};

// A dark-world level: the twin of a light level, reached through that level's node.
bool darkWorldLevel(const std::string& level) { return level.size() > 3 && level.substr(level.size() - 3) == "_dw"; }

// The title of each level in the level order (its node's "levelScreenName", which the level-end
// menu and the map show; "dwLevelScreenName" for the dark-world twin the node names in
// "dwLevelFile"), by level name.
std::map<std::string, std::string> titlesInTheLevelOrder() {
    // A level named by several nodes keeps the title of the last one read. An empty "dwLevelFile"
    // is skipped, so a node without a dark twin adds no entry under an empty name.
    std::map<std::string, std::string> titles;
    Level map = load("mock_world_map.cpd");
    for (plist_t node : map.ofType("sprites", "MAP_LEVEL_NODE_DRAWING")) {
        plist_t custom = plist_dict_get_item(node, "custom_data");
        if (auto level = str(plist_dict_get_item(custom, "levelFile")))
            titles[*level] = str(plist_dict_get_item(custom, "levelScreenName")).value_or("");
        if (auto dark = str(plist_dict_get_item(custom, "dwLevelFile")); dark && !dark->empty())
            titles[*dark] = str(plist_dict_get_item(custom, "dwLevelScreenName")).value_or("");
    }
    return titles;
}

}  // namespace

// Checks that the top-level dictionary holds only known sections, then checks the format of
// records in the sections that hold them.
TEST_P(LevelFile, SectionsAndRecordsHaveTheFormat) {
    Level l = load(GetParam());
    ASSERT_TRUE(l.plist.root) << GetParam() << " does not read as a property list";
    ASSERT_EQ(plist_get_node_type(l.plist.root), PLIST_DICT);
    static const std::set<std::string> sections = {"level_info", "paths",   "constructs",  "chains",
                                                   "surface_outlines", "sprites", "batch_nodes", "drawings"};
    for (const auto& k : keys(l.plist.root)) EXPECT_TRUE(sections.count(k)) << "unknown section " << k;
    // world_size is x, y, width, height. The world must be wider than 1024 and taller than 700.
    auto world = rect(str(plist_dict_get_item(l.section("level_info"), "world_size")).value_or(""));
    ASSERT_TRUE(world);
    EXPECT_GT((*world)[2], 1024);
    EXPECT_GT((*world)[3], 700);

    // level_info, chains and drawings are not record-checked here.
    for (const char* s : {"paths", "constructs", "surface_outlines", "sprites", "batch_nodes"}) {
        for (auto& [key, rec] : l.records(s)) {
            ASSERT_EQ(plist_get_node_type(rec), PLIST_DICT) << s << "/" << key;
            EXPECT_EQ(str(plist_dict_get_item(rec, "id")), key) << s << "/" << key << ": id differs from its key";
            expectOnlyTexts(rec, std::string(s) + "/" + key);
            // The flags must be absent altogether; even a "false" text fails.
            for (const char* flag : {"disabled", "editorOnly"})
                EXPECT_FALSE(plist_dict_get_item(rec, flag)) << key << " carries " << flag;
        }
    }
    // Constructs and sprites must name a type from kTypes and carry a position that parses.
    for (const char* s : {"constructs", "sprites"}) {
        for (auto& [key, rec] : l.records(s)) {
            auto type = str(plist_dict_get_item(rec, "type"));
            ASSERT_TRUE(type) << key;
            EXPECT_TRUE(kTypes.count(*type)) << key << ": type " << *type;
            EXPECT_TRUE(vec(str(plist_dict_get_item(rec, "pos")).value_or(""))) << key << ": pos";
        }
    }
}

TEST_P(LevelFile, ConstructOutlinesAreClockwiseAndCoveredByTheirTriangles) {
    Level l = load(GetParam());
    ASSERT_TRUE(l.plist.root);
    for (auto& [key, rec] : l.records("constructs")) {
        SCOPED_TRACE(key);
        plist_t shapes = plist_dict_get_item(rec, "shapes");
        ASSERT_TRUE(shapes);
        // Exactly one outline per construct: a single outline is broken into the triangles checked
        // below.
        ASSERT_EQ(plist_array_get_size(shapes), 1u) << "one outline is decomposed; several are taken as they are";
        Poly poly = points(plist_array_get_item(shapes, 0));
        ASSERT_GE(poly.size(), 3u);
        // A negative doubled area means clockwise, as area2 counts counter-clockwise as positive.
        EXPECT_LT(area2(poly), 0) << "outline is not clockwise";
        double triangles = 0;
        plist_t tris = plist_dict_get_item(rec, "triangles");
        for (uint32_t i = 0; tris && i < plist_array_get_size(tris); ++i) {
            Poly t = points(plist_array_get_item(tris, i));
            ASSERT_EQ(t.size(), 3u);
            triangles += std::fabs(area2(t));
        }
        // The triangles' areas summed without sign must equal the outline's. For example, an
        // outline of area2 -2 needs triangles of |1| + |1|. A missing triangle leaves the sum
        // short.
        EXPECT_NEAR(triangles, std::fabs(area2(poly)), 1e-6) << "triangles do not cover the outline";
    }
}

TEST_P(LevelFile, SurfaceOutlinesMatchTheirConstructs) {
    Level l = load(GetParam());
    ASSERT_TRUE(l.plist.root);
    plist_t outlines = l.section("surface_outlines");
    std::set<std::string> used;
    // Chains are grabbable constructs of their own section.
    std::vector<std::pair<std::string, plist_t>> grabbable = l.records("constructs"), chains = l.records("chains");
    grabbable.insert(grabbable.end(), chains.begin(), chains.end());
    std::map<std::string, Poly> shapeOf;
    // Each construct's outline, by key, for the point-in-metal probes below.
    for (auto& [key, rec] : grabbable) shapeOf[key] = points(plist_array_get_item(plist_dict_get_item(rec, "shapes"), 0));
    // Constructs that share the outline another construct names (ground, walls and ceiling of one frame).
    std::set<std::string> sharing;
    // Every shape after the first in an outline is a construct that shares that outline rather
    // than owning one.
    for (const auto& k : keys(outlines)) {
        plist_t shapes = plist_dict_get_item(plist_dict_get_item(outlines, k.c_str()), "shapes");
        for (uint32_t i = 1; shapes && i < plist_array_get_size(shapes); ++i)
            sharing.insert(str(plist_array_get_item(shapes, i)).value_or(""));
    }
    for (auto& [key, rec] : grabbable) {
        plist_t ids = plist_dict_get_item(rec, "surface_outline_ids");
        auto type = str(plist_dict_get_item(rec, "type")).value_or("");
        // A metal area needs its own outline ids or must be named as a sharer in another
        // construct's outline.
        if (type == "METAL_AREA_TAG") { EXPECT_TRUE(ids || sharing.count(key)) << key << ": a grabbable surface needs its outline"; }
        for (uint32_t i = 0; ids && i < plist_array_get_size(ids); ++i) {
            auto id = str(plist_array_get_item(ids, i)).value_or("");
            plist_t o = plist_dict_get_item(outlines, id.c_str());
            ASSERT_TRUE(o) << key << " names the missing outline " << id;
            used.insert(id);
            EXPECT_TRUE(str(plist_dict_get_item(o, "edgeType")).has_value()) << id;
            plist_t shapes = plist_dict_get_item(o, "shapes");
            // The first shape an outline names must be the construct that refers to it.
            EXPECT_EQ(str(plist_array_get_item(shapes, 0)), key) << id;
            std::vector<const Poly*> metal;
            // The metal of an outline is the owner's polygon plus those of every sharer it names.
            // A name with no construct stops the check.
            for (uint32_t k = 0; shapes && k < plist_array_get_size(shapes); ++k) {
                auto name = str(plist_array_get_item(shapes, k)).value_or("");
                ASSERT_TRUE(shapeOf.count(name)) << id << " names the missing construct " << name;
                metal.push_back(&shapeOf[name]);
            }
            auto inMetal = [&](std::pair<double, double> p) {
                return std::any_of(metal.begin(), metal.end(), [&](const Poly* m) { return insidePolygon(*m, p); });
            };
            Poly edges = points(plist_dict_get_item(o, "edges"));
            ASSERT_GE(edges.size(), 3u) << id;
            for (size_t k = 0; k < edges.size(); ++k) {
                auto a = edges[k], b = edges[(k + 1) % edges.size()];
                const double len = std::hypot(a.first - b.first, a.second - b.second);
                EXPECT_GT(len, 1e-4) << id << ": degenerate edge";
                // The normal below divides by the edge length, so degenerate edges are left out
                // after being reported.
                if (!(len > 1e-4)) continue;
                // Each edge's start point must equal a vertex of one of the outline's constructs
                // exactly; no tolerance is applied.
                EXPECT_TRUE(std::any_of(metal.begin(), metal.end(),
                                        [&](const Poly* m) { return std::find(m->begin(), m->end(), a) != m->end(); }))
                    << id << ": point " << a.first << ", " << a.second << " off its constructs";
                // The edge's normal (its direction turned left) faces out of the metal: just outside
                // the middle of the edge there is no metal of the outline, just inside there is.
                const std::pair<double, double> n{-(b.second - a.second) / len, (b.first - a.first) / len};
                // Example: the edge (0,0) to (10,0) has length 10 and normal (0,1). The probe at
                // (5,0.5) must lie outside the metal and the probe at (5,-0.5) inside it.
                const std::pair<double, double> mid{(a.first + b.first) / 2, (a.second + b.second) / 2};
                EXPECT_FALSE(inMetal({mid.first + 0.5 * n.first, mid.second + 0.5 * n.second}))
                    << id << ": the normal of the edge from " << a.first << ", " << a.second << " faces into metal";
                EXPECT_TRUE(inMetal({mid.first - 0.5 * n.first, mid.second - 0.5 * n.second}))
                    << id << ": no metal behind the edge from " << a.first << ", " << a.second;
            }
        }
    }
    // An outline that no construct names fails.
    for (const auto& k : keys(outlines)) EXPECT_TRUE(used.count(k)) << "outline " << k << " belongs to no construct";
}

TEST_P(LevelFile, ReferencesLeadToRecordsAndBundleFiles) {
    Level l = load(GetParam());
    ASSERT_TRUE(l.plist.root);
    for (auto& [key, rec] : l.records("constructs")) {
        // A construct's path_id must name a record in the paths section.
        if (auto path = str(plist_dict_get_item(rec, "path_id"))) {
            EXPECT_TRUE(plist_dict_get_item(l.section("paths"), path->c_str())) << key << " follows a missing path";
        }
    }
    // Each path needs at least two points.
    for (auto& [key, rec] : l.records("paths")) EXPECT_GE(points(plist_dict_get_item(rec, "points")).size(), 2u) << key;
    for (auto& [key, rec] : l.records("batch_nodes")) {
        auto sheet = str(plist_dict_get_item(rec, "sheet_name")).value_or("");
        // A batch node's sheet must exist in the bundle as a .plist. A missing sheet_name looks
        // for ".plist" and fails.
        EXPECT_TRUE(bundleFile(sheet + ".plist")) << key << ": sheet " << sheet;
    }
    for (auto& [key, rec] : l.records("sprites")) {
        // Sprites without a parent sheet are not drawn from a batch node and are skipped.
        auto sheet = str(plist_dict_get_item(rec, "parent_sheet"));
        if (!sheet) continue;
        plist_t bn = plist_dict_get_item(l.section("batch_nodes"), sheet->c_str());
        ASSERT_TRUE(bn) << key << " sits on the missing batch node " << *sheet;
        // the frame must be in that sheet
        Plist frames = readPlist(*bundleFile(str(plist_dict_get_item(bn, "sheet_name")).value() + ".plist"));
        auto frame = str(plist_dict_get_item(rec, "lh_sprite_name")).value_or("");
        // The sprite's frame name must be a key in the frames dictionary of its batch node's
        // sheet.
        EXPECT_TRUE(plist_dict_get_item(plist_dict_get_item(frames.root, "frames"), frame.c_str())) << key << ": " << frame;
    }
}

TEST_P(LevelFile, HasWhatEveryLevelNeeds) {
    Level l = load(GetParam());
    ASSERT_TRUE(l.plist.root);
    EXPECT_EQ(l.ofType("sprites", "ZENT_TAG").size(), 1u);
    // One bunny to reach: a goal bunny, or a bunny spawner that shoots it out during the level.
    EXPECT_EQ(l.ofType("constructs", "GOAL_TAG").size() + l.ofType("sprites", "BUNNY_SHOOTER_TAG").size(), 1u);
    EXPECT_EQ(l.ofType("constructs", "CAMERA_BOX_TAG").size(), 1u);
    EXPECT_GE(l.ofType("constructs", "METAL_AREA_TAG").size(), 4u);
    EXPECT_GE(l.ofType("constructs", "SPIKE_TAG").size(), 1u);
    auto fills = l.ofType("constructs", "FILL_TAG");
    ASSERT_GE(fills.size(), 1u);
    // Only the first fill is checked. A fill without z_order reads as 0 and fails the check.
    EXPECT_LT(std::stoi(str(plist_dict_get_item(fills[0], "z_order")).value_or("0")), 0) << "a fill behind the play plane";
    auto colours = l.ofType("sprites", "COLOR_SETTINGS_TYPE");
    ASSERT_EQ(colours.size(), 1u);
    plist_t custom = plist_dict_get_item(colours[0], "custom_data");
    // Each colour curve needs at least two points, with both coordinates in 0..1.
    for (const char* curve : {"lHueCurvePoints", "uHueCurvePoints", "lSatCurvePoints", "uSatCurvePoints",
                              "lBrightCurvePoints", "uBrightCurvePoints"}) {
        Poly p = points(plist_dict_get_item(custom, curve));
        ASSERT_GE(p.size(), 2u) << curve;
        for (auto [x, y] : p) EXPECT_TRUE(x >= 0 && x <= 1 && y >= 0 && y <= 1) << curve;
    }
    // the creature starts inside the world, above the ground
    auto start = vec(str(plist_dict_get_item(l.ofType("sprites", "ZENT_TAG")[0], "pos")).value());
    auto world = rect(str(plist_dict_get_item(l.section("level_info"), "world_size")).value()).value();
    // The start position must lie strictly inside the world rectangle on both axes.
    EXPECT_TRUE(start->first > world[0] && start->first < world[0] + world[2]);
    EXPECT_TRUE(start->second > world[1] && start->second < world[1] + world[3]);
}

// A level is named by a title of its own: no other bundled level has it.
TEST_P(LevelFile, HasATitleOfItsOwnInTheLevelOrder) {
    // Drops the 4-character ".cpd" to get the level name the map uses.
    const std::string file = GetParam(), level = file.substr(0, file.size() - 4);
    const std::map<std::string, std::string> titles = titlesInTheLevelOrder();
    auto own = titles.find(level);
    // The map names the dark-world twins on their light levels' nodes as it is painted.
    if (own == titles.end() && darkWorldLevel(level)) GTEST_SKIP() << "the map names no node for " << level << " yet";
    ASSERT_NE(own, titles.end()) << level << " has no node in the level order";
    EXPECT_FALSE(own->second.empty());
    // The title is compared only with the other bundled levels that have a node.
    for (const char* otherFile : kBundledLevels) {
        const std::string other = std::string(otherFile).substr(0, std::string(otherFile).size() - 4);
        auto theirs = titles.find(other);
        if (other != level && theirs != titles.end()) { EXPECT_NE(theirs->second, own->second) << level << " and " << other; }
    }
}

// Spike pictures keep the steel and red of their picture instead of taking the depth colour of the
// play plane, the black of the ground and grass.
TEST_P(LevelFile, SpikePicturesKeepTheirOwnColours) {
    // Every sprite drawing spike_strip.png must set affectColors to the text "false".
    Level l = load(GetParam());
    ASSERT_TRUE(l.plist.root);
    int pictures = 0;
    for (auto& [key, rec] : l.records("sprites")) {
        if (str(plist_dict_get_item(rec, "lh_sprite_name")) != "spike_strip.png") continue;
        ++pictures;
        EXPECT_EQ(str(plist_dict_get_item(plist_dict_get_item(rec, "custom_data"), "affectColors")), "false") << key;
    }
    EXPECT_GE(pictures, 1) << "the spikes are drawn";
}

// Every bundled level, named by its file without ".cpd".
INSTANTIATE_TEST_SUITE_P(Bundled, LevelFile, ::testing::ValuesIn(kBundledLevels),
                         [](const auto& info) {
                             // The test name is the file name without ".cpd", for example
                             // level01_dw for "level01_dw.cpd".
                             const std::string file = info.param;
                             return file.substr(0, file.size() - 4);
                         });

// level02.cpd must hold a piston, a rotating construct, a construct moving along a path, and a
// script whose events all have a source.
TEST(MovingLevel, HasAPistonARotationAPathAndAScriptedTrigger) {
    Level l = load("level02.cpd");
    ASSERT_TRUE(l.plist.root);
    bool piston = false, rotation = false, pathMover = false;
    for (auto& [key, rec] : l.records("constructs")) {
        plist_t c = plist_dict_get_item(rec, "custom_data");
        if (!c) continue;
        // The first matching case wins, in order: piston, rotation without a path, path mover.
        // piston and rotation take the value of the last construct that matches them. pathMover
        // becomes true once any path follower has a positive speed.
        if (plist_dict_get_item(c, "pistonEndPoint")) {
            piston = vec(str(plist_dict_get_item(c, "pistonEndPoint")).value_or("")).has_value() &&
                     vec(str(plist_dict_get_item(c, "pistonAxisStartPoint")).value_or("")).has_value();
        } else if (plist_dict_get_item(c, "rotationSpeed") && !plist_dict_get_item(rec, "path_id")) {
            // Any non-zero speed counts, including a negative one.
            rotation = std::stod(str(plist_dict_get_item(c, "rotationSpeed")).value()) != 0;
        } else if (plist_dict_get_item(rec, "path_id")) {
            pathMover = pathMover || std::stod(str(plist_dict_get_item(c, "speed")).value_or("0")) > 0;
        }
    }
    EXPECT_TRUE(piston);
    EXPECT_TRUE(rotation);
    EXPECT_TRUE(pathMover);

    // events fired by the level: trigger areas' enter events and the script's own events
    std::set<std::string> fired = {"LEVEL_STARTED"};
    // Every trigger area must list enter events; each one joins the set the script may wait for.
    for (plist_t t : l.ofType("constructs", "TRIGGER_AREA_TAG")) {
        plist_t events = plist_dict_get_item(plist_dict_get_item(t, "custom_data"), "enterEvents");
        ASSERT_TRUE(events);
        for (uint32_t i = 0; i < plist_array_get_size(events); ++i) fired.insert(str(plist_array_get_item(events, i)).value());
    }
    auto scripts = l.ofType("sprites", "SCRIPT_TAG");
    ASSERT_EQ(scripts.size(), 1u);
    auto file = str(plist_dict_get_item(plist_dict_get_item(scripts[0], "custom_data"), "scriptFile"));
    ASSERT_TRUE(file);
    // The script is a property-list array in the source content directory, one dictionary per
    // entry.
    Plist script = readPlist(sourceContentDir() / (*file + ".xml"));
    ASSERT_TRUE(script.root && plist_get_node_type(script.root) == PLIST_ARRAY);
    ASSERT_GT(plist_array_get_size(script.root), 0u);
    std::set<std::string> shot;
    for (uint32_t i = 0; i < plist_array_get_size(script.root); ++i) {
        plist_t e = plist_array_get_item(script.root, i);
        expectOnlyTexts(e, "script entry");
        auto start = str(plist_dict_get_item(e, "startEvent"));
        ASSERT_TRUE(start);
        // A start event that nothing fires would leave that entry waiting forever.
        EXPECT_TRUE(fired.count(*start)) << "the script waits for " << *start << ", which nothing fires";
        if (auto s = str(plist_dict_get_item(e, "shootEvent"))) shot.insert(*s);
    }
    // whatever waits for an event gets one from the script
    for (auto& [key, rec] : l.records("constructs")) {
        plist_t c = plist_dict_get_item(rec, "custom_data");
        if (auto wait = str(plist_dict_get_item(c, "startOnEvent"))) {
            EXPECT_TRUE(shot.count(*wait) || fired.count(*wait)) << key << " waits for " << *wait;
        }
    }
}

// The tutorial levels teach with texts, hint screens and fingers: every lesson text fades on an
// event the level fires, every finger (tap and hold hints) starts on one, and the level's script
// turns the lesson events of its trigger areas into the hint screen.
TEST(TutorialLevel, TeachesWithTextsHintScreensAndFingers) {
    struct Case {
        const char* file;
        const char* lesson;  // a lesson text the level must show
    };
    for (const Case& c : {Case{"j_tutorial_01.cpd", "Tap to jump"}, Case{"j_tutorial_10.cpd", "Tap again to let go"}}) {
        SCOPED_TRACE(c.file);
        Level l = load(c.file);
        ASSERT_TRUE(l.plist.root);
        // Events the level fires by itself: its trigger areas' and the level start's.
        std::set<std::string> fired = {"GAME_STARTED"};
        for (plist_t t : l.ofType("constructs", "TRIGGER_AREA_TAG")) {
            plist_t events = plist_dict_get_item(plist_dict_get_item(t, "custom_data"), "enterEvents");
            ASSERT_TRUE(events);
            for (uint32_t i = 0; i < plist_array_get_size(events); ++i) fired.insert(str(plist_array_get_item(events, i)).value());
        }
        // And a finger's own progress, which a later finger may wait for.
        for (const char* kind : {"TAP_TAG", "HOLD_TAG"})
            for (plist_t h : l.ofType("sprites", kind))
                for (const char* suffix : {"_STARTED", "_ENDED"}) fired.insert(str(plist_dict_get_item(h, "id")).value_or("") + suffix);
        // Each lesson text is collected and must fade on an event the level fires. A text without
        // fadeOnEvent looks up an empty name, which nothing adds, and fails.
        std::set<std::string> texts;
        for (plist_t t : l.ofType("sprites", "LOCALIZED_TEXT_TAG")) {
            plist_t custom = plist_dict_get_item(t, "custom_data");
            texts.insert(str(plist_dict_get_item(custom, "text")).value_or(""));
            const std::string fade = str(plist_dict_get_item(custom, "fadeOnEvent")).value_or("");
            EXPECT_TRUE(fired.count(fade)) << "a lesson text waits for " << fade << ", which nothing fires";
        }
        EXPECT_TRUE(texts.count(c.lesson));
        for (const char* kind : {"TAP_TAG", "HOLD_TAG"}) {
            const auto hints = l.ofType("sprites", kind);
            EXPECT_FALSE(hints.empty()) << "no " << kind;
            for (plist_t h : hints) {
                plist_t custom = plist_dict_get_item(h, "custom_data");
                const std::string start = str(plist_dict_get_item(custom, "startOnEvent")).value_or("");
                EXPECT_TRUE(fired.count(start)) << kind << " waits for " << start << ", which nothing fires";
                // A missing delay reads as -1 and fails the check for 0 or more.
                EXPECT_GE(std::stod(str(plist_dict_get_item(custom, "animationStartDelay")).value_or("-1")), 0);
                if (std::string(kind) == "HOLD_TAG") {
                    // Hold hints also need a positive animation length.
                    EXPECT_GT(std::stod(str(plist_dict_get_item(custom, "animLength")).value_or("0")), 0);
                }
            }
        }
        auto scripts = l.ofType("sprites", "SCRIPT_TAG");
        ASSERT_EQ(scripts.size(), 1u);
        auto file = str(plist_dict_get_item(plist_dict_get_item(scripts[0], "custom_data"), "scriptFile"));
        ASSERT_TRUE(file);
        // The tutorial script may be in the bundle or among the generated files.
        Plist script = readPlist(bundleFile(*file + ".xml").value_or(generatedDir() / (*file + ".xml")));
        ASSERT_TRUE(script.root && plist_get_node_type(script.root) == PLIST_ARRAY);
        bool showsHintScreen = false;
        for (uint32_t i = 0; i < plist_array_get_size(script.root); ++i) {
            plist_t e = plist_array_get_item(script.root, i);
            expectOnlyTexts(e, "script entry");
            const std::string start = str(plist_dict_get_item(e, "startEvent")).value_or("");
            EXPECT_TRUE(fired.count(start)) << "the script waits for " << start << ", which nothing fires";
            // The hint screen shows when some entry shoots SHOW_TUTORIAL.
            showsHintScreen = showsHintScreen || str(plist_dict_get_item(e, "shootEvent")).value_or("") == "SHOW_TUTORIAL";
        }
        EXPECT_TRUE(showsHintScreen);
    }
}

// Each dark-world twin is a harder form of its light level: the same world with more spikes, a star
// of its own somewhere else, a time goal quicker than the light level's, and a darker sky.
TEST(DarkWorldTwin, IsAHarderFormOfItsLightLevel) {
    struct Goals {
        double seconds = 0;
        bool star = false;
    };
    // The time limit comes from a silver or gold goal whose goalTimeLimit is "true"; the last such
    // goal wins. The star flag is set once any goal has goalStar "true".
    auto goalsOf = [](const Level& l) {
        Goals g;
        for (const char* type : {"SILVER_GOAL_SETTINGS_TAG", "GOLD_GOAL_SETTINGS_TAG"})
            for (plist_t r : l.ofType("sprites", type)) {
                plist_t c = plist_dict_get_item(r, "custom_data");
                if (str(plist_dict_get_item(c, "goalTimeLimit")) == "true")
                    g.seconds = std::stod(str(plist_dict_get_item(c, "timeLimit")).value_or("0"));
                if (str(plist_dict_get_item(c, "goalStar")) == "true") g.star = true;
            }
        return g;
    };
    // The length of spiked ground: the long side of every spike area.
    auto spikeLength = [](const Level& l) {
        // Sums the longer side of each spike area's bounding box. For example, the outline
        // (0,0),(200,0),(200,20),(0,20) adds 200.
        double length = 0;
        for (plist_t r : l.ofType("constructs", "SPIKE_TAG")) {
            Poly p = points(plist_array_get_item(plist_dict_get_item(r, "shapes"), 0));
            double x0 = p[0].first, x1 = x0, y0 = p[0].second, y1 = y0;
            for (auto [x, y] : p) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            length += std::max(x1 - x0, y1 - y0);
        }
        return length;
    };
    auto skyBrightness = [](const Level& l) {
        plist_t c = plist_dict_get_item(l.ofType("sprites", "COLOR_SETTINGS_TYPE").at(0), "custom_data");
        double sum = 0;
        for (const char* key : {"bgBottomColor", "bgTopColor"}) {
            // "{r, g, b, a}": the first three numbers.
            std::string text = str(plist_dict_get_item(c, key)).value_or("");
            // Braces and commas become spaces, so "{0.2, 0.3, 0.4, 1}" reads as 0.2, 0.3 and 0.4.
            // The two colours sum to the brightness.
            std::replace_if(text.begin(), text.end(), [](char ch) { return ch == '{' || ch == '}' || ch == ','; }, ' ');
            std::istringstream in(text);
            double r = 0, g = 0, b = 0;
            in >> r >> g >> b;
            sum += r + g + b;
        }
        return sum;
    };
    for (const auto& [dark, light] : {std::pair{"level01_dw.cpd", "level01.cpd"}, std::pair{"level03_dw.cpd", "level03.cpd"},
                                      std::pair{"level05_dw.cpd", "level05.cpd"}}) {
        SCOPED_TRACE(dark);
        Level d = load(dark), l = load(light);
        ASSERT_TRUE(d.plist.root && l.plist.root);
        // The world size texts must match exactly.
        EXPECT_EQ(str(plist_dict_get_item(d.section("level_info"), "world_size")),
                  str(plist_dict_get_item(l.section("level_info"), "world_size")));
        EXPECT_GT(spikeLength(d), spikeLength(l));
        const Goals dg = goalsOf(d), lg = goalsOf(l);
        EXPECT_TRUE(dg.star);
        EXPECT_GT(dg.seconds, 0);
        // A light level without a time goal has 0 seconds, so its twin cannot be quicker than it
        // and the check fails.
        EXPECT_LT(dg.seconds, lg.seconds);
        auto starAt = [](const Level& level) {
            return str(plist_dict_get_item(level.ofType("sprites", "STAR_TAG").at(0), "pos")).value_or("");
        };
        // Star positions are compared as texts, so any change in the text counts as another place.
        EXPECT_NE(starAt(d), starAt(l));
        EXPECT_LT(skyBrightness(d), skyBrightness(l));
    }
}
