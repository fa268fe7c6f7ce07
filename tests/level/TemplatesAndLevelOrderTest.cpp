// The template levels "new_particles" and "particles" built into parts, joints and sprites, and the
// level order read from "mock_world_map".
#include <gtest/gtest.h>

#include <cmath>

#include "goals/GoalSettingsBase.h"
#include "scene/GameSimulationLayer.h"
#include "level/LevelOrder2.h"
#include "level/LoaderTestSupport.h"
#include "level/TemplateData.h"
#include "physics/ChipmunkHelper.h"
#include "render/BodyFollowingSprite.h"
#include "progress/SavedStats.h"

namespace {

// Loads a level, notes the template counter, and at teardown frees the chipmunk parts of every
// template passed to keep.
class TemplatesTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // Returns early when the base fixture skipped the test, so nothing is loaded.
        if (IsSkipped()) return;
        // Templates take their pictures from the running level's loader.
        load("level01");
        // The level's goal bunny has made its ragdoll from templates already: the tests' own numbers
        // follow on from there.
        first = ZentLevelLoader::templateCounter();
    }
    // IDs the tests expect are the stem plus the counter value at SetUp plus k. With first = 5 and
    // k = 2, "bunny_head_SYS_" gives "bunny_head_SYS_7".
    std::string numbered(const std::string& stem, unsigned k) const { return stem + std::to_string(first + k); }
    unsigned first = 0;
    void TearDown() override {
        // Frees the parts before the base teardown runs.
        for (auto& t : made_) freeParts(t.get());
        LoaderTest::TearDown();
    }
    // The template's bodies, shapes and joints are its user's; the test frees them.
    void freeParts(ExplosionTemplateData* t) {
        // Joints and shapes are freed before the body they are attached to.
        for (auto& part : t->templateParts()) {
            for (cpConstraint* j : part->constraints()) cpConstraintFree(j);
            for (cpShape* s : part->shapes()) cpShapeFree(s);
            cpBodyFree(part->body());
        }
    }
    // Stores the template so it lives until TearDown frees its parts, and returns the raw pointer
    // for the test to use.
    ExplosionTemplateData* keep(RefPtr<ExplosionTemplateData> t) {
        made_.push_back(t);
        return t.get();
    }
    std::vector<RefPtr<ExplosionTemplateData>> made_;
};

// Returns the part whose originalID matches, or null, so the callers ASSERT the result before
// using it.
TemplateData* part(ExplosionTemplateData* t, const std::string& originalID) {
    for (auto& p : t->templateParts())
        if (p->originalID() == originalID) return p.get();
    return nullptr;
}

TEST_F(TemplatesTest, TheRagdollBunnyIsBuiltFromNewParticles) {
    ExplosionTemplateData* t = keep(ZentLevelLoader::loadTemplatesOfParent("bunny_ragdoll", cpv(100, 100)));
    ASSERT_EQ(t->templateParts().size(), 5u);
    // Parts take consecutive numbers from the counter, with the anchor at 0 and the head at 2.
    EXPECT_EQ(t->templateParts()[0]->ID(), numbered("bunny_anchor_SYS_", 0));
    EXPECT_EQ(t->aliases().at("bunny_head"), numbered("bunny_head_SYS_", 2));

    // "mass" x 6; a negative mass makes a static part.
    TemplateData* body = part(t, "bunny_body");
    TemplateData* head = part(t, "bunny_head");
    TemplateData* legR = part(t, "bunny_leg_r");
    TemplateData* anchor = part(t, "bunny_anchor");
    ASSERT_TRUE(body && head && legR && anchor);
    EXPECT_EQ(cpBodyGetMass(body->body()), 12);
    EXPECT_EQ(cpBodyGetMass(head->body()), 6);
    EXPECT_EQ(cpBodyGetType(anchor->body()), CP_BODY_TYPE_STATIC);
    EXPECT_NEAR(cpShapeGetElasticity(body->shapes()[0]), 0.2, 1e-6);
    // The layout around the parent sprite, placed at the point.
    EXPECT_EQ(cpBodyGetPosition(body->body()), cpv(100, 100));
    EXPECT_EQ(cpBodyGetPosition(head->body()), cpv(100, 145));
    // The body's radius comes out as hypot(20, 25), about 32.02.
    EXPECT_NEAR(body->radius(), std::hypot(20.0, 25.0), 1e-4);

    // Pictures: one per part but the anchor, offset from the part; flags of the picture records.
    EXPECT_EQ(t->spritesByNames().size(), 4u);
    ASSERT_EQ(head->sprites().size(), 1u);
    auto* headPic = dynamic_cast<BodyFollowingPatchSprite*>(head->sprites()[0].get());
    ASSERT_TRUE(headPic);
    EXPECT_TRUE(headPic->neverBlack());
    EXPECT_EQ(headPic->offset(), cpv(1, 2));
    ASSERT_EQ(legR->sprites().size(), 1u);
    EXPECT_EQ(legR->sprites()[0]->opacity(), 0);
    EXPECT_TRUE(anchor->sprites().empty());

    // Joints: on the body five, on the head one (to the static anchor, counted nowhere).
    EXPECT_EQ(body->constraints().size(), 5u);
    EXPECT_EQ(head->constraints().size(), 1u);
    // connections counts joints per pair of parts in both directions: 2 between body and head, 2
    // to the right leg and 1 to the left leg.
    EXPECT_EQ(body->connections().at(head->ID()), 2);
    EXPECT_EQ(head->connections().at(body->ID()), 2);
    EXPECT_EQ(body->connections().at(legR->ID()), 2);
    EXPECT_EQ(body->connections().at(part(t, "bunny_leg_l")->ID()), 1);
    EXPECT_EQ(head->connections().count(anchor->ID()), 0u);
    ASSERT_EQ(t->deformedLimbs().size(), 1u);
    EXPECT_EQ(t->deformedLimbs()[0].get("limbWidth").stringValue(), "6");

    // The rotary spring pulls towards the same orientation the short way round.
    cpConstraint* spring = nullptr;
    for (cpConstraint* j : body->constraints())
        if (cpConstraintIsDampedRotarySpring(j)) spring = j;
    ASSERT_TRUE(spring);
    cpBodySetAngle(body->body(), 0);
    // The head's angle, 2π + 0.5, is only 0.5 from the body's once wrapped. The expected torque is
    // therefore -4000 × 0.5 = -2000 rather than one computed from the full 2π + 0.5. The 123.0
    // passed in plays no part in the expected value.
    cpBodySetAngle(head->body(), 2 * M_PI + 0.5);
    auto torque = cpDampedRotarySpringGetSpringTorqueFunc(spring);
    EXPECT_NEAR(torque(spring, 123.0), -4000 * 0.5, 1e-3);

    // A second build continues the numbering.
    ExplosionTemplateData* again = keep(ZentLevelLoader::loadTemplatesOfParent("bunny_ragdoll", cpv(0, 0)));
    // The first build used numbers 0 to 4, so the second one's anchor is numbered 5.
    EXPECT_EQ(again->templateParts()[0]->ID(), numbered("bunny_anchor_SYS_", 5));
    // A parent that names nothing makes an empty template.
    EXPECT_TRUE(keep(ZentLevelLoader::loadTemplatesOfParent("no_such_parent", cpvzero))->templateParts().empty());
}

TEST_F(TemplatesTest, SingleTemplatesFromParticlesAndNewParticles) {
    RefPtr<TemplateData> drop = ZentLevelLoader::loadConstructTemplateForName("blood_drop", 2);
    ASSERT_TRUE(drop);
    // Each single template takes the next counter value: the drop gets 0 and the eye 1.
    EXPECT_EQ(drop->ID(), numbered("blood_drop_shape_", 0));
    EXPECT_EQ(cpBodyGetMass(drop->body()), 2);
    EXPECT_NEAR(drop->radius(), std::hypot(4.0, 4.0), 1e-4);
    ASSERT_EQ(drop->sprites().size(), 1u);
    EXPECT_TRUE(dynamic_cast<BodyFollowingSprite*>(drop->sprites()[0].get()));

    RefPtr<TemplateData> eye = ZentLevelLoader::loadConstructTemplateForName2("eye_part", 1, cpv(10, 10));
    ASSERT_TRUE(eye);
    EXPECT_EQ(eye->ID(), numbered("eye_part_shape_", 1));
    // The eye is asked for at (10, 10), but its body lands at (0, 10).
    EXPECT_EQ(cpBodyGetPosition(eye->body()), cpv(0, 10));
    EXPECT_EQ(eye->sprites().size(), 1u);

    // A mass of 0 or less, or a name without records, makes none (logged).
    StderrCapture capture;
    EXPECT_FALSE(ZentLevelLoader::loadConstructTemplateForName("blood_drop", 0));
    EXPECT_FALSE(ZentLevelLoader::loadConstructTemplateForName("blood_drop", -3));
    EXPECT_FALSE(ZentLevelLoader::loadConstructTemplateForName("nothing", 1));
    EXPECT_NE(capture.text().find("blood_drop"), std::string::npos);
    // These two were not passed to keep, so their shapes and bodies are freed here.
    for (auto& t : {drop, eye}) {
        for (cpShape* s : t->shapes()) cpShapeFree(s);
        cpBodyFree(t->body());
    }
}

// Faults of template records: each skips the named record and keeps the rest.
TEST_F(TemplatesTest, MalformedTemplateRecordsAreSkipped) {
    using namespace fixture;
    // Builds a particle part under the path parent "doll" at (x, 0) with a 10 x 10 box and the
    // given mass.
    auto partRecord = [](const std::string& id, double x, const std::string& mass) {
        return record(id, "PARTICLE_SHAPE_TAG", "{" + std::to_string(x) + ", 0}", box(x, 0, 10, 10),
                      texts({{"pathParent", "doll"}, {"mass", mass}}));
    };
    // Builds a constraint record joining the parts named by endA and endB with the given
    // constraintType.
    auto jointRecord = [](const std::string& id, const std::string& a, const std::string& b, const std::string& type) {
        return record(id, "CONSTRAINT_TAG", "{0, 0}", "",
                      texts({{"pathParent", "a"}, {"endA", a}, {"endB", b}, {"constraintType", type}}));
    };
    // Three parts, one with mass 0, and four joints. Only "good" has a handled type and two ends
    // that survive.
    std::string constructs = partRecord("a", 0, "1") + partRecord("b", 20, "1") + partRecord("weightless", 40, "0") +
                             jointRecord("good", "a", "b", "PIN_JOINT") + jointRecord("odd", "a", "b", "GEAR_JOINT") +
                             jointRecord("dangling", "a", "missing", "PIN_JOINT") + jointRecord("to_weightless", "a", "weightless", "PIN_JOINT");
    auto reader = makeRef<LevelDataReader>();
    ASSERT_TRUE(reader->initWithDict(parsePlist(plistDoc(level(constructs, record("doll", "EMPTY_TAG", "{0, 0}")))), "dolls.cpd"));
    // Holds the current particles reader and restores it right after the build, so later tests see
    // the bundled templates again.
    RefPtr<LevelDataReader> previous(ZentLevelLoader::particlesData());
    ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()), reader);
    StderrCapture capture;
    ExplosionTemplateData* t = keep(ZentLevelLoader::loadTemplatesOfParent("doll", cpvzero));
    ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()), previous);
    // Only parts a and b remain. The single good joint gives a one constraint and one connection
    // to b, and each skipped record is named in the log.
    ASSERT_EQ(t->templateParts().size(), 2u);
    EXPECT_EQ(part(t, "a")->constraints().size(), 1u);
    EXPECT_EQ(part(t, "a")->connections().at(part(t, "b")->ID()), 1);
    const std::string log = capture.text();
    for (const char* name : {"weightless", "GEAR_JOINT", "dangling", "to_weightless"}) EXPECT_NE(log.find(name), std::string::npos) << name;
}

// ---------------------------------------------------------------- level order

class Progress : public SavedStats {
public:
    std::set<std::string> bronze, silver, areas;
    std::map<std::string, int> stars;
    bool bronzeGoalMet(const std::string& l) override { return bronze.count(l) != 0; }
    bool silverGoalMet(const std::string& l) override { return silver.count(l) != 0; }
    // Checks count first so that looking up a level without stars never inserts an entry, and
    // returns 0 for it.
    int nStarsCollectedOfLevel(const std::string& l) override { return stars.count(l) ? stars[l] : 0; }
    std::set<std::string> unlockedAreas() override { return areas; }
};

class LevelOrderTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        if (IsSkipped()) return;
        // Installs progress before reading the world map. TearDown releases the order before
        // clearing the instance.
        SavedStats::setInstance(&progress);
        order = LevelOrder2::loadFromWorldMap();
        ASSERT_TRUE(order);
    }
    void TearDown() override {
        order.reset();
        SavedStats::setInstance(nullptr);
        LoaderTest::TearDown();
    }
    Progress progress;
    RefPtr<LevelOrder2> order;
};

TEST_F(LevelOrderTest, TheWorldMapHoldsTheBundledLevels) {
    EXPECT_EQ(LevelOrder2::instance(), order.get());
    // 12 nodes hold the 11 levels plus the one boss fight. 33 stars equals 11 levels × 3, and 9
    // equals the 3 dark-world levels × 3.
    EXPECT_EQ(order->nodesByID.size(), 12u);
    EXPECT_EQ(order->allLevels, (std::set<std::string>{"j_tutorial_01", "level01", "level02", "level03", "level04", "level05",
                                                          "j_tutorial_10", "level06", "level07", "level08", "level09"}));
    EXPECT_EQ(order->allDWLevels, (std::set<std::string>{"level01_dw", "level03_dw", "level05_dw"}));
    EXPECT_EQ(order->bossFights, std::set<std::string>{"final_boss_test_4"});
    EXPECT_EQ(order->nMaxCrowns(), 1) << "one boss fight, without a dark-world twin";
    EXPECT_EQ(order->nMaxStars(), 33);
    EXPECT_EQ(order->nMaxStarsDW(), 9);
    EXPECT_EQ(*order->lightWorldLevelForDW("level01_dw"), "level01");
    EXPECT_FALSE(order->darkWorldLevelForLW("level02"));  // an empty twin is none

    LevelData* l3 = order->nodesByLevelName.at("level03");
    EXPECT_EQ(l3->nextNodeOnBronze->levelFile, "j_tutorial_10");
    EXPECT_EQ(l3->lineOnBronze, "line_3_t10");
    EXPECT_EQ(l3->lineToLock, "line_3_lock");
    // The rope tutorial comes before the first level that needs the rope.
    LevelData* rope = order->nodesByLevelName.at("j_tutorial_10");
    EXPECT_EQ(rope->nextNodeOnBronze->levelFile, "level04");
    EXPECT_EQ(rope->lineOnBronze, "line_t10_4");
    EXPECT_FALSE(rope->additionalNextNodeOnBronze);
    LevelData* l6 = order->nodesByLevelName.at("level06");
    EXPECT_EQ(l6->nextNodeOnSecret->levelFile, "level08");
    EXPECT_EQ(l6->lineOnGold, "line_6_8");
    EXPECT_EQ(order->linesByID.at("line_6_8")->lineColor, 2);
    EXPECT_EQ(order->linesByID.at("line_3_t10")->lineColor, 0);
    // The locks: the cave after level03, the swamp after level08, the factory after level09.
    EXPECT_EQ(order->locksByArea.at("F")->nStarsRequired, 6);
    EXPECT_EQ(order->locksByArea.at("S")->nStarsRequired, 18);
    EXPECT_EQ(order->locksByArea.at("P")->nStarsRequired, 24);
    EXPECT_EQ(order->locksByID.at("lock_cave")->opensFromLevelNodes, std::set<std::string>{"node_level03"});
    EXPECT_EQ(order->detailDrawingsByWorldKey.size(), 8u);
    EXPECT_EQ(order->detailDrawingsByWorldKey.at("C"), (std::set<std::string>{"detail_column", "detail_arch"}));
    EXPECT_TRUE(order->detailDrawingsByWorldKey.at("M").empty());
    EXPECT_EQ(order->nodesByLevelName.at("level01")->detailDrawings, std::set<std::string>{"detail_tree"});

    EXPECT_EQ(order->levelNdxString("level01_dw"), "2");
    EXPECT_EQ(order->levelCleanName("level01_dw"), "Dark Ground");
    EXPECT_EQ(order->levelCleanName("level05_dw"), "Dark Ferry");
    // An unknown level's clean name is "?", and a level without a leaderboard gives an empty
    // result.
    EXPECT_EQ(order->levelCleanName("nowhere"), "?");
    EXPECT_EQ(*order->leaderBoardOfLevel("level01_dw"), "zent_level01_dw");
    EXPECT_FALSE(order->leaderBoardOfLevel("level02"));
    EXPECT_TRUE(order->isBossFight("final_boss_test_4"));
}

TEST_F(LevelOrderTest, LevelsOpenByTheGoalsOfTheLevelsBeforeThem) {
    // The first tutorial is open with no progress at all, and level01 opens once the tutorial's
    // bronze goal is met.
    EXPECT_TRUE(order->levelUnlocked("j_tutorial_01"));
    EXPECT_FALSE(order->levelUnlocked("level01"));
    progress.bronze.insert("j_tutorial_01");
    EXPECT_TRUE(order->levelUnlocked("level01"));
    // level08 opens by level06's secret (silver) goal, or by level07's bronze goal.
    EXPECT_FALSE(order->levelUnlocked("level08"));
    progress.bronze.insert("level06");
    EXPECT_FALSE(order->levelUnlocked("level08"));
    progress.silver.insert("level06");
    EXPECT_TRUE(order->levelUnlocked("level08"));
    progress.silver.clear();
    progress.bronze.insert("level07");
    EXPECT_TRUE(order->levelUnlocked("level08"));
    // The rope level opens by the rope tutorial's bronze goal, level06 by level05's.
    EXPECT_TRUE(order->levelUnlocked("level07"));
    EXPECT_FALSE(order->levelUnlocked("level04"));
    progress.bronze.insert("j_tutorial_10");
    EXPECT_TRUE(order->levelUnlocked("level04"));
    EXPECT_FALSE(order->levelUnlocked("level06"));
    progress.bronze.insert("level05");
    EXPECT_TRUE(order->levelUnlocked("level06"));

    // Calls with 0 and the levels just finished collect the nodes those levels open. The later
    // call with 1 and level02 adds none.
    order->updateOpenLevelNames(nullptr, 0, "level05");
    order->updateOpenLevelNames(nullptr, 0, "j_tutorial_10");
    EXPECT_EQ(order->resentlyUnlockedNodes, (std::set<std::string>{"node_level06", "node_level04"}));
    order->updateOpenLevelNames(nullptr, 1, "level02");
    EXPECT_EQ(order->resentlyUnlockedNodes.size(), 2u);

    // The right border stays at 1580 until area F is unlocked and then becomes 3320.
    // rightLimitForArea(8) gives -1.
    EXPECT_EQ(order->cameraRightBorder(), 1580);
    progress.areas = {"T", "M"};
    EXPECT_EQ(order->cameraRightBorder(), 1580);
    EXPECT_EQ(order->cameraUpperBorder(), 1400);
    progress.areas.insert("F");
    EXPECT_EQ(order->cameraRightBorder(), 3320);
    EXPECT_EQ(LevelOrder2::rightLimitForArea(8), -1);

    // The dark-world twin opens with three stars of its light-world level.
    LevelData* l1 = order->nodesByLevelName.at("level01");
    EXPECT_FALSE(l1->darkWorldOpenable());
    progress.stars["level01"] = 3;
    EXPECT_TRUE(l1->darkWorldOpenable());
    EXPECT_TRUE(order->threeStarsGotFromSomeLevel());
}

TEST_F(LevelOrderTest, RereadingMakesANewCurrentGraphForTheLevelScene) {
    // reread builds a new graph, makes it the instance and points GameSimulationLayer at it. The
    // test clears that pointer afterwards so no later test sees it.
    LevelOrder2::reread();
    LevelOrder2* fresh = LevelOrder2::instance();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, order.get());
    EXPECT_EQ(GameSimulationLayer::levelOrdering(), fresh);
    EXPECT_EQ(fresh->nodesByID.size(), 12u);
    GameSimulationLayer::setLevelOrdering(nullptr);
}

TEST_F(LevelOrderTest, ABossFightLevelGetsTheBossGoal) {
    using namespace fixture;
    // The fixture is loaded under the name final_boss_test_4, which the world map lists as a boss
    // fight. The goal is therefore the boss settings, with the 90 read from bossFightTime.
    loadFixture(level("", record("boss_goal", "BOSS_GOAL_SETTINGS_TAG", "{0, 0}", "", texts({{"bossFightTime", "90"}})) +
                              record("silver", "SILVER_GOAL_SETTINGS_TAG", "{0, 0}", "", texts({{"goalStar", "true"}}))),
                "final_boss_test_4");
    auto* goals = dynamic_cast<GoalSettingsBase*>(world->currentGoal());
    ASSERT_TRUE(goals);
    EXPECT_TRUE(goals->isBossFight());
    EXPECT_EQ(goals->bossFightTime(), 90.0f);
}

}  // namespace
