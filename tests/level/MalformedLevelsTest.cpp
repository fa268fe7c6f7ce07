// Levels with one fault each, through the loader: refused with an error, or loaded with the named
// record skipped or built in a safe form (logged), never a crash; and tick-parent links that would
// tick a construct twice or never are dropped.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "creature/Zent2.h"
#include "goals/GoalSettingsBase.h"
#include "level/LoaderTestSupport.h"
#include "level/TimedEvent.h"
#include "physics/PhysConstructBase.h"
#include "physics/RailedObject.h"
#include "physics/WindArea.h"

namespace {

using namespace fixture;

TEST_F(LoaderTest, LevelFilesThatAreNoLevelAreRefused) {
    // Points the bundle at the fixture folder. TearDown later restores the previous bundle.
    Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/level/fixtures");
    for (const char* name : {"array_root", "not_a_plist", "missing_file"}) {
        SCOPED_TRACE(name);
        // Captures stderr so that each refused load's log stays out of the test output.
        StderrCapture capture;
        std::string error;
        EXPECT_FALSE(ZentLevelLoader::initWithLevel(name, nullptr, false, &error));
        // Each refusal's error text must contain the level name.
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

std::string empty(const std::string& id, const std::string& parent = "") {
    // An EMPTY_TAG record at {10, 10}, with a pathParent text only when a parent is given.
    return record(id, "EMPTY_TAG", "{10, 10}", "", parent.empty() ? "" : texts({{"pathParent", parent}}));
}

struct Fault {
    const char* name;
    std::string level;
    // What must be in the log (the record's ID or the reason).
    const char* logged;
    // Runs after the load with the fixture itself, so that it can inspect both world and loader.
    std::function<void(LoaderTest&)> check;
};

class MalformedLevels : public LoaderTest, public testing::WithParamInterface<Fault> {};

TEST_P(MalformedLevels, AreLoadedWithTheFaultyRecordSkipped) {
    const Fault& f = GetParam();
    StderrCapture capture;
    loadFixture(f.level);
    ASSERT_TRUE(world);
    f.check(*this);
    // An empty logged text always passes this check, since find("") returns 0.
    EXPECT_NE(capture.text().find(f.logged), std::string::npos) << capture.text();
    // The world runs a few steps with what was built.
    for (int i = 0; i < 3; ++i) world->tick(0, false);
}

// Three paths: p runs 100 units along x, flat repeats one point twice, and one holds a single
// point.
const std::string kStraightPath = "<key>paths</key><dict><key>p</key><dict>" + texts({{"id", "p"}}) +
                                  "<key>points</key><array><string>{0, 0}</string><string>{100, 0}</string></array></dict>"
                                  "<key>flat</key><dict>" + texts({{"id", "flat"}}) +
                                  "<key>points</key><array><string>{5, 5}</string><string>{5, 5}</string></array></dict>"
                                  "<key>one</key><dict>" + texts({{"id", "one"}}) +
                                  "<key>points</key><array><string>{5, 5}</string></array></dict></dict>";

// A smoke spawner without waypoints is still built: it smokes from where its path stands, the origin.
void smokesWithoutWaypoints(LoaderTest& t) {
    auto* smoke = dynamic_cast<PhysConstructBase*>(t.world->findConstructWithID("smoke"));
    ASSERT_TRUE(smoke);
    ASSERT_TRUE(smoke->path());
    // The record also stands at the origin, and length 0 shows that the path has no waypoints to
    // travel.
    EXPECT_EQ(smoke->path()->currentPos(), cpvzero);
    EXPECT_EQ(smoke->path()->calculateLength(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedLevels,
    testing::Values(
        Fault{"wind_without_path", level(record("wind", "WIND_AREA_TAG", "{0, 0}", box(0, 0, 50, 50)), ""), "wind",
              [](LoaderTest& t) { EXPECT_EQ(t.world->constructsOfType(WindArea::kCollisionType).size(), 0u); }},
        Fault{"wind_on_a_point", level(record("wind", "WIND_AREA_TAG", "{0, 0}", box(0, 0, 50, 50) + texts({{"path_id", "flat"}}),
                                             texts({{"speed", "10"}})),
                                      "", kStraightPath),
              "wind", [](LoaderTest& t) { EXPECT_FALSE(t.world->findConstructWithID("wind")); }},
        Fault{"wind_on_a_path", level(record("wind", "WIND_AREA_TAG", "{0, 0}",
                                                box(0, 0, 50, 50) + texts({{"path_id", "p"}, {"scale_x", "1"}, {"scale_y", "2"}}),
                                                texts({{"speed", "10"}})) +
                                         record("bad", "WIND_AREA_TAG", "{0, 0}", box(0, 0, 50, 50)),
                                     "", kStraightPath),
              "bad",
              [](LoaderTest& t) {
                  auto* w = dynamic_cast<WindArea*>(t.world->findConstructWithID("wind"));
                  ASSERT_TRUE(w);
                  // Path p runs from (0, 0) to (100, 0), which gives direction (1, 0). The record
                  // "bad" has no path and is the one the log must name.
                  EXPECT_EQ(w->windDir(), cpv(1, 0));
                  // The width matches the 100 length of path p with scale_x 1.
                  EXPECT_FLOAT_EQ(w->width(), 100);
                  EXPECT_FLOAT_EQ(w->height(), 200);
              }},
        Fault{"rail_of_one_point", level("", record("rail", "RAIL_FOLLOWER_TAG", "{0, 0}", texts({{"path_id", "one"}}))),
              "rail", [](LoaderTest& t) { EXPECT_EQ(t.countOf<RailedObject>(), 0u); }},
        Fault{"rail_without_path", level("", record("rail", "RAIL_FOLLOWER_TAG", "{0, 0}")), "rail",
              [](LoaderTest& t) { EXPECT_EQ(t.countOf<RailedObject>(), 0u); }},
        Fault{"smoke_without_path", level("", record("smoke", "SMOKE_SPAWNER_60_TAG", "{0, 0}", "", texts({{"pathName", "nowhere"}}))),
              "smoke", smokesWithoutWaypoints},
        Fault{"smoke_on_empty_path",
              level("", record("smoke", "SMOKE_SPAWNER_TAG", "{0, 0}", "", texts({{"pathName", "empty"}})),
                    "<key>paths</key><dict><key>empty</key><dict>" + texts({{"id", "empty"}}) + "<key>points</key><array/></dict></dict>"),
              "smoke", smokesWithoutWaypoints},
        Fault{"script_missing", level("", record("script", "SCRIPT_TAG", "{0, 0}", "", texts({{"scriptFile", "no_such_script"}}))),
              "no_such_script", [](LoaderTest& t) { EXPECT_TRUE(t.loader->scripts().empty()); }},
        Fault{"script_not_an_array", level("", record("script", "SCRIPT_TAG", "{0, 0}", "", texts({{"scriptFile", "level01"}}))),
              "level01", [](LoaderTest& t) { EXPECT_TRUE(t.loader->scripts().empty()); }},
        Fault{"sprite_of_a_missing_frame",
              level("", record("ghost", "DYNAMIC_SPRITE_TAG", "{0, 0}", texts({{"lh_sprite_name", "nothing.png"}, {"parent_sheet", "explotest"}}))),
              "nothing.png",
              [](LoaderTest& t) {
                  // The moving sprite's construct stands without a sprite.
                  EXPECT_TRUE(t.world->findConstructWithID("ghost"));
                  // No sprite for the missing frame enters the loader's sprite map.
                  EXPECT_TRUE(t.loader->spritesByName().empty());
              }},
        Fault{"layer_of_a_missing_sheet",
              level("", "", "<key>batch_nodes</key><dict><key>nowhere</key><dict>" + texts({{"id", "nowhere"}, {"sheet_name", "no_sheet"}}) +
                                "</dict></dict>"),
              "no_sheet", [](LoaderTest&) { EXPECT_FALSE(ParallaxBatchNode::patchNodeWithName("nowhere")); }},
        Fault{"hinge_of_a_missing_chain",
              level(record("door", "METAL_AREA_TAG", "{0, 0}", box(0, 0, 40, 10),
                           texts({{"targetChain", "no_chain"}, {"isHinged", "true"}, {"isChainMotor", "true"}})),
                    ""),
              "no_chain", [](LoaderTest& t) { EXPECT_TRUE(t.world->findConstructWithID("door")); }},
        Fault{"own_tick_parent", level("", empty("self", "self") + empty("other")), "self",
              [](LoaderTest& t) {
                  auto* c = dynamic_cast<PhysConstructBase*>(t.world->findConstructWithID("self"));
                  ASSERT_TRUE(c);
                  // The self link is dropped on both sides: no parent and no children.
                  EXPECT_FALSE(c->tickParent());
                  EXPECT_TRUE(c->tickChildren().empty());
              }},
        Fault{"tick_parent_cycle", level("", empty("a", "c") + empty("b", "a") + empty("c", "b") + empty("d", "a")),
              "loop",
              [](LoaderTest& t) {
                  // Every construct is reached exactly once from the top-level constructs.
                  std::multiset<PhysConstruct*> ticked;
                  // Walks each construct and then its tick children. childrenOf may give null,
                  // meaning there are no children to follow.
                  std::function<void(PhysConstruct*)> walk = [&](PhysConstruct* c) {
                      ticked.insert(c);
                      if (auto* kids = PhysConstructBase::childrenOf(c))
                          for (auto& k : *kids) walk(k.get());
                  };
                  for (auto& c : t.world->constructs())
                      if (!c->tickParent()) walk(c.get());
                  // With the a→c→b→a loop cut, the total equals the number of constructs, so none
                  // is ticked twice or left out.
                  EXPECT_EQ(ticked.size(), t.world->constructs().size());
                  for (auto& c : t.world->constructs()) EXPECT_EQ(ticked.count(c.get()), 1u) << c->uniqueName();
                  // d's link to a lies outside the loop and is kept.
                  EXPECT_EQ(t.world->findConstructWithID("d")->tickParent(), t.world->findConstructWithID("a"));
              }},
        Fault{"missing_tick_parent", level("", empty("orphan", "nobody")), "",
              [](LoaderTest& t) {
                  auto* c = dynamic_cast<PhysConstructBase*>(t.world->findConstructWithID("orphan"));
                  ASSERT_TRUE(c);
                  EXPECT_FALSE(c->tickParent());
                  // The unresolved parent's name is cleared as well as its pointer.
                  EXPECT_TRUE(c->tickParentUniqueName().empty());
              }},
        Fault{"goal_description_without_flag",
              level(record("bunny", "GOAL_TAG", "{0, 0}", box(0, 0, 20, 20)),
                    record("silver", "SILVER_GOAL_SETTINGS_TAG", "{0, 0}", "", texts({{"goalNothing", "true"}}))),
              "", [](LoaderTest& t) { EXPECT_FALSE(t.world->currentGoal()); }},
        Fault{"camera_box_without_axis", level(record("box", "CAMERA_BOX_TAG", "{0, 0}", box(0, 0, 100, 100)), ""), "box",
              [](LoaderTest&) {}},
        // Numbers far outside the integer range are held at its nearest end, not cast (undefined).
        Fault{"bird_count_beyond_the_integers",
              level("", record("silver", "SILVER_GOAL_SETTINGS_TAG", "{0, 0}", "", texts({{"goalBirds", "true"}, {"nBirds", "1e20"}}))),
              "silver",
              [](LoaderTest& t) {
                  auto* goals = dynamic_cast<GoalSettingsBase*>(t.world->currentGoal());
                  ASSERT_TRUE(goals);
                  auto* birds = dynamic_cast<BirdGoal*>(goals->silverGoal());
                  ASSERT_TRUE(birds);
                  // 1e20 is held at INT32_MAX rather than cast.
                  EXPECT_EQ(birds->targetStarCount(), INT32_MAX);
              }},
        Fault{"sprite_depth_beyond_the_integers",
              level("",
                    record("deep", "SPRITE_TAG", "{100, 200}",
                           texts({{"lh_sprite_name", "rock_tile.png"}, {"parent_sheet", "tiles"}, {"zl_dynamic", "false"}}),
                           texts({{"zIndex", "1e9"}})),
                    "<key>batch_nodes</key><dict><key>tiles</key><dict>" +
                        texts({{"id", "tiles"}, {"sheet_name", "level_tiles"}, {"z_order", "-2000"}}) + "</dict></dict>"),
              "deep",
              [](LoaderTest& t) {
                  // Held at the deepest z in front: black.
                  ASSERT_EQ(t.loader->spritesByName().count("deep"), 1u);
                  // The sprite record only asks for a zIndex of 1e9, and its colour is read back
                  // from the loader's sprite map.
                  EXPECT_EQ(t.loader->spritesByName().at("deep")->color(), (ccColor3B{0, 0, 0}));
              }},
        Fault{"reach_opacity_beyond_the_integers",
              level("", record("zent", "ZENT_TAG", "{10, 10}") +
                            record("colours", "COLOR_SETTINGS_TYPE", "{0, 0}", "", texts({{"reachOpacity", "1e30"}}))),
              "colours",
              [](LoaderTest& t) {
                  ASSERT_TRUE(t.world->theZent());
                  // INT32_MAX % 256 is 2147483647 % 256 = 255, so the held value wraps into the
                  // byte opacity as 255.
                  EXPECT_EQ(t.world->theZent()->reachSprite()->opacity(), INT32_MAX % 256);
              }},
        Fault{"slime_area_of_a_text_outline",
              level(record("goo", "SLIME_AREA_TAG", "{0, 0}", box(0, 0, 50, 50), texts({{"crudeOutline", "oops"}})), ""), "goo",
              [](LoaderTest& t) { EXPECT_FALSE(t.world->findConstructWithID("goo")); }},
        Fault{"slime_area_without_outline", level(record("goo", "SLIME_AREA_TAG", "{0, 0}", box(0, 0, 50, 50)), ""), "",
              [](LoaderTest& t) { EXPECT_FALSE(t.world->findConstructWithID("goo")); }}),
    [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
