// The bundled world map as a whole: its roads keep clear of the stars and rings of the levels they
// pass, its areas open in an order that the tile pre-render tool painted, its locks ask for no more
// stars than the bundled recorded runs collect before them, the dark-world twins and the second
// tutorial have their nodes, and the paper under the painted areas has a quiet grain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelOrder2.h"
#include "level/LevelValues.h"
#include "level/LoaderTestSupport.h"
#include "level/SpriteData.h"
#include "level/ZentLevelLoader.h"
#include "platform/Files.h"
#include "platform/Screenshot.h"
#include "progress/SavedStats.h"
#include "worldmap/MapOpeningPath.h"
#include "worldmap/brush/BrushTileStateStore.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLevelNodeTag = 143;
constexpr int kStarTag = 145;
constexpr int kLineTag = 119;
constexpr int kDarkWorldLockTag = 155;

double distanceToSegment(cpVect p, cpVect a, cpVect b) {
    const cpVect ab = cpvsub(b, a);
    const double len2 = cpvlengthsq(ab);
    const double t = len2 > 0 ? std::clamp(cpvdot(cpvsub(p, a), ab) / len2, 0.0, 1.0) : 0.0;
    return cpvdist(p, cpvadd(a, cpvmult(ab, t)));
}

fs::path contentDir() { return fs::path(ZENT_SOURCE_DIR) / "content"; }

// Progress that holds the bronze goals a test gives it, and writes nothing.
class Progress : public SavedStats {
public:
    std::set<std::string> bronze;
    bool bronzeGoalMet(const std::string& l) override { return bronze.count(l) != 0; }
};

class MapLayout : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SavedStats::setInstance(&progress);
        std::string error;
        map = ZentLevelLoader::initWithLevel("mock_world_map", nullptr, false, &error);
        ASSERT_TRUE(map) << error;
        order = LevelOrder2::loadFromWorldMap();
        ASSERT_TRUE(order);
    }
    void TearDown() override {
        order.reset();
        map.reset();
        SavedStats::setInstance(nullptr);
        LoaderTest::TearDown();
    }
    Progress progress;
    RefPtr<ZentLevelLoader> map;
    RefPtr<LevelOrder2> order;
};

TEST_F(MapLayout, RoadsKeepClearOfTheStarsAndRingsTheyPass) {
    constexpr double kHalfRoad = 11, kStarRadius = 13, kRingRadius = 38;
    LevelDataReader* r = map->dataReader();
    std::vector<SpriteData*> stars = r->spritesForTag(kStarTag);
    std::vector<SpriteData*> nodes = r->spritesForTag(kLevelNodeTag);
    std::vector<ConstructData*> lines = r->constructsForTag(kLineTag);
    ASSERT_GE(stars.size(), 3 * (nodes.size() - 1));
    ASSERT_GE(lines.size(), nodes.size());
    for (ConstructData* line : lines) {
        SCOPED_TRACE(line->ID());
        std::vector<cpVect> pts;
        if (const PlistValue* p = line->custom("linePoints"); p && p->isArray())
            for (const PlistValue& v : p->items()) pts.push_back(LevelDataReader::vectForString(&v));
        ASSERT_GE(pts.size(), 2u);
        const std::string from = LevelValues::text(line->custom("fromLevel")).value_or("");
        const std::string to = LevelValues::text(line->custom("toLevel")).value_or("");
        auto nearest = [&](cpVect c) {
            double d = 1e9;
            for (size_t i = 1; i < pts.size(); ++i) d = std::min(d, distanceToSegment(c, pts[i - 1], pts[i]));
            return d;
        };
        for (SpriteData* s : stars)
            EXPECT_GT(nearest(s->pos()), kHalfRoad + kStarRadius) << "crosses " << s->ID();
        for (SpriteData* n : nodes)
            if (n->ID() != from && n->ID() != to) {
                EXPECT_GT(nearest(n->pos()), kHalfRoad + kRingRadius) << "crosses the ring of " << n->ID();
            }
    }
}

// The areas open one after another along the road (the first level's goal opens the first, locks
// and goals the others); every path on the way has its pre-rendered tile pictures.
TEST_F(MapLayout, AreasOpenInAnOrderWhoseTilesArePainted) {
    const std::vector<std::pair<std::string, std::string>> areaOfLevel = {
        {"j_tutorial_01", "T"}, {"level01", "T"}, {"level03", "T"}, {"level04", "F"}, {"j_tutorial_10", "F"},
        {"level06", "F"},       {"level07", "C"}, {"level08", "C"}, {"level09", "S"}, {"final_boss_test_4", "P"}};
    for (const auto& [level, area] : areaOfLevel) {
        ASSERT_TRUE(order->nodesByLevelName.count(level)) << level;
        EXPECT_EQ(order->nodesByLevelName.at(level)->nodeArea, area) << level;
    }
    // Each lock opens the area of the node it stands before.
    for (const auto& [id, lock] : order->locksByID) {
        ASSERT_EQ(lock->opensFromLevelNodes.size(), 1u) << id;
        const LevelData* before = order->nodesByID.at(*lock->opensFromLevelNodes.begin()).get();
        ASSERT_NE(before->nextNodeOnBronze, nullptr) << id;
        EXPECT_EQ(before->nextNodeOnBronze->nodeArea, lock->areaKey) << id;
    }
    RefPtr<BrushTileStateStore> tiles = BrushTileStateStore::loadSavedStates();
    ASSERT_TRUE(tiles) << "tile_states.data is in the bundle";
    RefPtr<MapOpeningPath> path = makeRef<MapOpeningPath>();
    for (const char* area : {"T", "F", "C", "S", "P"}) {
        path->unsafeAddPart(area);
        for (int tile = 0; tile < 10; ++tile) {
            const std::string picture = tiles->tileTextureForCurrentState(tile, path.get());
            EXPECT_EQ(picture.rfind("brush_tile_", 0), 0u) << path->description() << ", tile " << tile << ": " << picture;
            EXPECT_TRUE(fs::exists(contentDir() / (picture + ".png"))) << picture;
        }
    }
}

// The stars the bundled recorded runs collect (their medals in content/recorded_runs.txt) of the
// levels that lie before a lock are enough to open it.
TEST_F(MapLayout, LocksAskForNoMoreStarsThanTheRunsBeforeThemCollect) {
    std::map<std::string, int> runStars;
    std::ifstream in(contentDir() / "recorded_runs.txt");
    ASSERT_TRUE(in);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string level, outcome, medal;
        fields >> level >> outcome >> medal;
        runStars[level] = medal == "gold" ? 3 : medal == "silver" ? 2 : medal == "bronze" ? 1 : 0;
    }
    // The areas in the order they open; a lock's stars come from the areas open before it.
    const std::vector<std::string> areas = {"T", "F", "C", "S", "P"};
    for (const auto& [id, lock] : order->locksByID) {
        SCOPED_TRACE(id);
        const auto at = std::find(areas.begin(), areas.end(), lock->areaKey);
        ASSERT_NE(at, areas.end());
        int stars = 0;
        for (const auto& [name, node] : order->allLevelNodes)
            if (std::find(areas.begin(), at, node->nodeArea) != at && !node->isBossFight) stars += runStars[node->levelFile];
        EXPECT_GT(lock->nStarsRequired, 0);
        EXPECT_LE(lock->nStarsRequired, stars);
    }
    EXPECT_EQ(order->nMaxStars(), 33) << "eleven light-world levels";
}

TEST_F(MapLayout, DarkWorldTwinsAndTheSecondTutorialHaveTheirNodes) {
    struct Twin {
        const char* dark;
        const char* light;
        const char* screenName;
    };
    const Twin twins[] = {{"level01_dw", "level01", "Dark Ground"},
                          {"level03_dw", "level03", "Dark Shelf"},
                          {"level05_dw", "level05", "Dark Ferry"}};
    EXPECT_EQ(order->allDWLevels, (std::set<std::string>{"level01_dw", "level03_dw", "level05_dw"}));
    for (const Twin& t : twins) {
        SCOPED_TRACE(t.dark);
        LevelData* node = order->levelNodeForDWORLW(t.dark);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->levelFile, t.light);
        EXPECT_EQ(order->levelCleanName(t.dark), t.screenName);
        EXPECT_EQ(order->levelNdxString(t.dark), node->levelNdxString);
        EXPECT_EQ(order->lightWorldLevelForDW(t.dark), std::optional<std::string>(t.light));
        EXPECT_EQ(order->darkWorldLevelForLW(t.light), std::optional<std::string>(t.dark));
        EXPECT_EQ(order->leaderBoardOfLevel(t.dark), std::optional<std::string>(std::string("zent_") + t.dark));
        EXPECT_TRUE(fs::exists(contentDir() / (node->dwLevelImageFile + ".png"))) << node->dwLevelImageFile;
        // While the twin is closed, the dark world shows the node's symbol and a lock on it.
        SpriteData* record = map->dataReader()->spriteForID(node->nodeName);
        ASSERT_NE(record, nullptr);
        const std::optional<std::string> symbol = record->customText("dwLockSymbol");
        ASSERT_TRUE(symbol);
        EXPECT_NE(map->dataReader()->spriteForID(*symbol), nullptr) << *symbol;
        int locks = 0;
        for (SpriteData* l : map->dataReader()->spritesForTag(kDarkWorldLockTag))
            locks += l->parentName() == std::optional<std::string>(node->nodeName);
        EXPECT_EQ(locks, 1);
    }
    // The rope tutorial stands between the last forest level and the rope level.
    LevelData* tutorial = order->levelNodeForDWORLW("j_tutorial_10");
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(order->nodesByLevelName.at("level03")->nextNodeOnBronze, tutorial);
    ASSERT_NE(tutorial->nextNodeOnBronze, nullptr);
    EXPECT_EQ(tutorial->nextNodeOnBronze->levelFile, "level04");
    EXPECT_FALSE(order->levelUnlocked("j_tutorial_10"));
    progress.bronze.insert("level03");
    EXPECT_TRUE(order->levelUnlocked("j_tutorial_10"));
}

// The paper pattern is multiplied into every painted area: its alpha varies only a little around
// the paper's own, so the map reads as paper and its drawings stay clear (a grain of specks at
// full and at no alpha made the whole map look like noise).
TEST(MapPaper, GrainStaysCloseToThePaper) {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(Screenshot::readPng(contentDir() / "karttatextuuri.png", w, h, px)) << "run scripts/content";
    ASSERT_GT(w * h, 0);
    double sum = 0, sumSq = 0;
    int far = 0;
    for (size_t i = 3; i < px.size(); i += 4) {
        sum += px[i];
        sumSq += double(px[i]) * px[i];
    }
    const double n = double(w) * h, mean = sum / n, deviation = std::sqrt(std::max(0.0, sumSq / n - mean * mean));
    for (size_t i = 3; i < px.size(); i += 4) far += std::abs(px[i] - mean) > 40;
    EXPECT_NEAR(mean, 0.82 * 255, 10);
    EXPECT_LT(deviation, 8) << "the grain is soft";
    EXPECT_EQ(far, 0) << "no speck stands far from the paper";
}

}  // namespace
