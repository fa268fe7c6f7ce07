// The map visibility state for a table of saved-progress cases: what is visible at once (1), what
// the opening animation paints (0) and what stays hidden, for a small level order.
#include <gtest/gtest.h>

#include "level/LevelOrder2.h"
#include "progress/SavedStats.h"
#include "worldmap/MapOpeningPath.h"
#include "worldmap/MapVisibilityState.h"

namespace {

// The progress the map reads, set by each case.
class FakeStats : public SavedStats {
public:
    // Each goal query is a set lookup by level file name, so an empty set means no level has met
    // that goal.
    bool bronzeGoalMet(const std::string& l) override { return bronze.count(l) != 0; }
    bool silverGoalMet(const std::string& l) override { return silver.count(l) != 0; }
    bool goldGoalMet(const std::string& l) override { return gold.count(l) != 0; }
    std::set<std::string> unlockedAreas() override { return unlocked; }
    std::string lastPlayedLevel() override { return last; }
    bool bronzeGoalGotRecently() override { return bronzeRecently; }
    bool silverGoalGotRecently() override { return silverRecently; }
    // The fields are public so each case's lambda can fill them; the test loop clears them before
    // every case.
    std::set<std::string> bronze, silver, gold, unlocked;
    std::string last;
    bool bronzeRecently = false, silverRecently = false;
};

// The order: the first level n1 (T) opens n2 (T) on bronze and n3 (C) on its secret; n2 opens n4
// (C) and stands before the lock of F; n4 opens n6 (B, behind the lock of B) on bronze and n5 (F)
// as its branch.
class MapVisibility : public testing::Test {
protected:
    // The order starts from empty level data, and every node, link and lock is registered by hand
    // below, so the cases depend only on this six-node graph.
    void SetUp() override {
        order = LevelOrder2::initWithLevelData({}, {}, {}, {});
        n1 = node("n1", "j_tutorial_01", "T", {"d1"});
        n2 = node("n2", "lvl2", "T", {"d2"});
        n3 = node("n3", "lvl3", "C", {"d3"});
        n4 = node("n4", "lvl4", "C", {});
        n5 = node("n5", "lvl5", "F", {});
        n6 = node("n6", "lvl6", "B", {"d6"});
        // Each statement uses the comma operator to set a successor and the line drawn to it; note
        // that the secret successor n3 is joined by the line named lineOnGold.
        n1->nextNodeOnBronze = n2, n1->lineOnBronze = "l12";
        n1->nextNodeOnSecret = n3, n1->lineOnGold = "l13";
        n2->nextNodeOnBronze = n4, n2->lineOnBronze = "l24";
        n2->leadsToLock = "lock_f", n2->lineToLock = "l2f";
        n4->nextNodeOnBronze = n6, n4->lineOnBronze = "l46";
        n4->additionalNextNodeOnBronze = n5, n4->lineOnBranch = "l45";
        n4->leadsToLock = "lock_b", n4->lineToLock = "l4b";
        // The lock ids are the ones n2 and n4 name in leadsToLock, and each lock is bound to the
        // area it guards.
        lock("lock_f", "F");
        lock("lock_b", "B");
        // The map code reads progress through this instance, so it must point at the fake before
        // any case runs; TearDown clears it again before the fixture's stats are destroyed.
        SavedStats::setInstance(&stats);
    }
    void TearDown() override {
        SavedStats::setInstance(nullptr);
        order = nullptr;
    }
    // The order holds the RefPtr in nodesByID, while the other two maps hold raw pointers, so the
    // returned pointer stays valid only while order keeps that reference.
    LevelData* node(const std::string& name, const std::string& level, const std::string& area, std::set<std::string> details) {
        RefPtr<LevelData> n = makeRef<LevelData>();
        n->nodeName = name;
        n->levelFile = level;
        n->nodeArea = area;
        n->detailDrawings = std::move(details);
        order->nodesByID[name] = n;
        order->nodesByLevelName[level] = n.get();
        order->allLevelNodes[name] = n.get();
        return n.get();
    }
    // Locks are registered by id and by area, and the expected lock values are keyed by area ("F",
    // "B"), not by id.
    void lock(const std::string& id, const std::string& area) {
        RefPtr<LockData> l = makeRef<LockData>();
        l->nodeName = id;
        l->areaKey = area;
        order->locksByID[id] = l;
        order->locksByArea[area] = l.get();
    }
    // Adds the area keys to the path in the given order.
    static RefPtr<MapOpeningPath> pathOf(std::initializer_list<const char*> areas) {
        RefPtr<MapOpeningPath> p = makeRef<MapOpeningPath>();
        for (const char* a : areas) p->unsafeAddPart(a);
        return p;
    }

    RefPtr<LevelOrder2> order;
    LevelData *n1, *n2, *n3, *n4, *n5, *n6;
    FakeStats stats;
};

using Values = MapVisibilityState::Values;

}  // namespace

// In every Values map, 1 means visible at once, 0 means painted by the opening animation, and a
// name that is absent stays hidden; the optional unlock names an area opened just now.
TEST_F(MapVisibility, SavedProgressCases) {
    struct Case {
        const char* what;
        std::function<void(FakeStats&)> progress;
        std::vector<const char*> path;
        std::optional<std::string> unlock;
        Values nodes, lines, details, locks;
        std::set<std::string> enabled;
    } cases[] = {
        {"a fresh game",
         [](FakeStats&) {},
         {},
         std::nullopt,
         {{"n1", 1}},
         {},
         {{"d1", 1}},
         {{"T", 1}},
         {"n1"}},
        {"the first area just opened",
         [](FakeStats&) {},
         {},
         std::string("T"),
         {{"n1", 0}},
         {},
         {{"d1", 0}},
         {},
         {"n1"}},
        {"a bronze goal just met: its next node, line and lock are painted",
         [](FakeStats& s) {
             // With bronze met just now on lvl2, the items past n2 (n4, l24, l2f and lock F) are
             // expected as 0, while the silver on the first level leaves n3 and l13 at 1.
             s.bronze = {"j_tutorial_01", "lvl2"};
             s.silver = {"j_tutorial_01"};
             s.last = "lvl2";
             s.bronzeRecently = true;
         },
         {"T"},
         std::nullopt,
         {{"n1", 1}, {"n2", 1}, {"n3", 1}, {"n4", 0}},
         {{"l12", 1}, {"l13", 1}, {"l24", 0}, {"l2f", 0}},
         {{"d1", 1}, {"d2", 1}, {"d3", 1}},
         {{"F", 0}},
         {"n1", "n2", "n3", "n4"}},
        {"the next visit: the same is visible at once",
         [](FakeStats& s) {
             // This is the same progress without the recent flag, so every 0 of the previous case
             // becomes 1.
             s.bronze = {"j_tutorial_01", "lvl2"};
             s.silver = {"j_tutorial_01"};
             s.last = "lvl2";
         },
         {"T"},
         std::nullopt,
         {{"n1", 1}, {"n2", 1}, {"n3", 1}, {"n4", 1}},
         {{"l12", 1}, {"l13", 1}, {"l24", 1}, {"l2f", 1}},
         {{"d1", 1}, {"d2", 1}, {"d3", 1}},
         {{"F", 1}},
         {"n1", "n2", "n3", "n4"}},
        {"a new gold paints nothing; nodes behind closed locks stay hidden, their lock shows",
         [](FakeStats& s) {
             // A gold goal alone sets no recent flag, so nothing is 0; n5 and n6 stay absent
             // because areas F and B are neither open nor on the path.
             s.bronze = {"j_tutorial_01", "lvl2", "lvl4"};
             s.gold = {"lvl4"};
             s.last = "lvl4";
         },
         {"T", "C"},
         std::nullopt,
         {{"n1", 1}, {"n2", 1}, {"n4", 1}},
         {{"l12", 1}, {"l24", 1}, {"l2f", 1}, {"l4b", 1}},
         {{"d1", 1}, {"d2", 1}},
         {{"F", 1}, {"B", 1}},
         {"n1", "n2", "n4"}},
        {"a lock just opened: the area's node and line are painted, its lock is gone",
         [](FakeStats& s) {
             // With F unlocked just now, the F lock drops out of the table, and n5 with its branch
             // line l45 are expected as 0.
             s.bronze = {"j_tutorial_01", "lvl2", "lvl4"};
             s.unlocked = {"F"};
             s.last = "lvl4";
         },
         {"T", "C", "F"},
         std::string("F"),
         {{"n1", 1}, {"n2", 1}, {"n4", 1}, {"n5", 0}},
         {{"l12", 1}, {"l24", 1}, {"l45", 0}, {"l4b", 1}},
         {{"d1", 1}, {"d2", 1}},
         {{"B", 1}},
         {"n1", "n2", "n4", "n5"}},
        {"an area on the path the saved set lacks: open all the same, its node reachable",
         [](FakeStats& s) { s.bronze = {"j_tutorial_01", "lvl2", "lvl4"}; },
         {"T", "C", "F"},
         std::nullopt,
         {{"n1", 1}, {"n2", 1}, {"n4", 1}, {"n5", 1}},
         {{"l12", 1}, {"l24", 1}, {"l45", 1}, {"l4b", 1}},
         {{"d1", 1}, {"d2", 1}},
         {{"B", 1}},
         {"n1", "n2", "n4", "n5"}},
        {"the last area reached: its node, details and line are painted",
         [](FakeStats& s) {
             // Here last is left empty and the path ends at B; n6, l46 and d6 are expected as 0,
             // and no lock remains.
             s.bronze = {"j_tutorial_01", "lvl2", "lvl4"};
             s.unlocked = {"F", "B"};
         },
         {"T", "C", "F", "S", "V", "P", "M", "B"},
         std::string("B"),
         {{"n1", 1}, {"n2", 1}, {"n4", 1}, {"n5", 1}, {"n6", 0}},
         {{"l12", 1}, {"l24", 1}, {"l45", 1}, {"l46", 0}},
         {{"d1", 1}, {"d2", 1}, {"d6", 0}},
         {},
         {"n1", "n2", "n4", "n5", "n6"}},
    };
    // Resetting every field before the case's lambda runs keeps progress from an earlier case out
    // of a later one.
    for (const Case& c : cases) {
        stats.bronze.clear(), stats.silver.clear(), stats.gold.clear(), stats.unlocked.clear();
        stats.last.clear();
        stats.bronzeRecently = stats.silverRecently = false;
        c.progress(stats);
        RefPtr<MapOpeningPath> path = makeRef<MapOpeningPath>();
        for (const char* a : c.path) path->unsafeAddPart(a);
        // Each case gets a fresh state, so no values carry over from an earlier case.
        RefPtr<MapVisibilityState> vis = MapVisibilityState::init();
        vis->loadInitialState(path.get(), c.unlock);
        EXPECT_EQ(vis->nodeVisibilities, c.nodes) << c.what;
        EXPECT_EQ(vis->lineVisibilities, c.lines) << c.what;
        EXPECT_EQ(vis->detailVisibilities, c.details) << c.what;
        EXPECT_EQ(vis->lockVisibilities, c.locks) << c.what;
        EXPECT_EQ(vis->enabledNodes, c.enabled) << c.what;
        EXPECT_TRUE(vis->lightVisibilities.empty()) << c.what;
        EXPECT_EQ(vis->recentUnlock, c.unlock) << c.what;
    }
}

TEST_F(MapVisibility, QueriesAndRaising) {
    RefPtr<MapVisibilityState> vis = MapVisibilityState::init();
    // The sequence 0, 1, 0 ends at 1, because a later lower value does not replace a higher one.
    MapVisibilityState::updateState(0, "line", vis->lineVisibilities);
    MapVisibilityState::updateState(1, "line", vis->lineVisibilities);
    MapVisibilityState::updateState(0, "line", vis->lineVisibilities);
    EXPECT_EQ(vis->lineVisibilities.at("line"), 1);  // visible wins
    // Nodes are looked up by name: 1 answers nodeVisible, 0 answers nodeDrawn, and a missing name
    // answers neither.
    vis->nodeVisibilities = {{"shown", 1}, {"painted", 0}};
    vis->lockVisibilities = {{"F", 0}};
    EXPECT_TRUE(vis->nodeVisible("shown"));
    EXPECT_TRUE(vis->nodeDrawn("painted"));
    EXPECT_FALSE(vis->nodeVisible("hidden"));
    EXPECT_FALSE(vis->nodeDrawn("hidden"));
    // lockDrawn takes the lock id while the map is keyed by area, so lock_f is resolved to F
    // through the order; an unknown id answers false.
    EXPECT_TRUE(vis->lockDrawn("lock_f"));
    EXPECT_FALSE(vis->lockVisible("lock_f"));
    EXPECT_FALSE(vis->lockDrawn("no_such_lock"));
    // Everything level-specific shown at once: nothing is painted; locks answer as before.
    vis->drawAll = true;
    EXPECT_TRUE(vis->nodeVisible("hidden"));
    EXPECT_TRUE(vis->lineInitiallyVisible("anything"));
    EXPECT_FALSE(vis->nodeDrawn("painted"));
    EXPECT_FALSE(vis->lineToBeDraw("line"));
    EXPECT_TRUE(vis->lockDrawn("lock_f"));
    // Lights: none is hidden, 0 off, 1 flashing, 2 on.
    vis->lightVisibilities = {{"a", 1}, {"b", 2}};
    EXPECT_TRUE(vis->lightsFlashing("a"));
    EXPECT_TRUE(vis->lightsOn("b"));
    EXPECT_TRUE(vis->lightsOff("c"));
    EXPECT_TRUE(vis->lightSectionHidden("c"));
    // The highlight of a level with no goal met.
    stats.bronze = {"lvl2"};
    EXPECT_FALSE(MapVisibilityState::highlightLineTo("lvl2"));
    EXPECT_TRUE(MapVisibilityState::highlightLineTo("lvl4"));
}

// Passing lvl4 on a path with only T opens C, the area of n4, and marks n4 visible; its successors
// n5 and n6, their lines, lock B and detail d6 are all expected as 0.
TEST_F(MapVisibility, MockFillForAPassedLevel) {
    RefPtr<MapVisibilityState> vis = MapVisibilityState::init();
    vis->mockLoadLevelPassed("lvl4", pathOf({"T"}).get(), std::nullopt, false);
    EXPECT_EQ(vis->openWorlds, (std::set<std::string>{"T", "C"}));
    EXPECT_EQ(vis->nodeVisibilities, (Values{{"n4", 1}, {"n5", 0}, {"n6", 0}}));
    EXPECT_EQ(vis->lineVisibilities, (Values{{"l46", 0}, {"l4b", 0}, {"l45", 0}}));
    EXPECT_EQ(vis->lockVisibilities, (Values{{"B", 0}}));
    EXPECT_EQ(vis->detailVisibilities, (Values{{"d6", 0}}));
    EXPECT_EQ(vis->enabledNodes, (std::set<std::string>{"n4", "n5", "n6"}));
}
