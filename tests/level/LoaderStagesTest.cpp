// What single stages make of small fixture levels: the edge cases of the creature, camera, spawner,
// collectible, event, text, goal, script and record set-up stages.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/EventListeningSoundSource.h"
#include "audio/PositionSensitiveSoundSystem.h"
#include "scene/ReloadMaster.h"
#include "effects/SlimeParticles.h"
#include "scene/Initializer.h"
#include "scene/PanCamera.h"
#include "creature/Zent2.h"
#include "effects/EventListeningAnimation.h"
#include "goals/Bird.h"
#include "bunnies/BunnySpawner.h"
#include "boss/DizerIzaruzaza.h"
#include "enemies/EnemySpawner.h"
#include "goals/GoalSettingsBase.h"
#include "goals/Star.h"
#include "level/LoaderTestSupport.h"
#include "level/SimpleAnimatedTickable.h"
#include "level/TimedEvent.h"
#include "physics/MetalArea.h"
#include "physics/PhysicsShape.h"
#include "physics/RotationPath.h"
#include "physics/SimpleConstruct.h"

namespace {

using namespace fixture;

// Takes custom before extra, the reverse of fixture::record, so custom_data texts can be the
// fourth argument of a sprite record.
std::string sprite(const std::string& id, const std::string& type, const std::string& pos, const std::string& custom = "",
                   const std::string& extra = "") {
    return record(id, type, pos, extra, custom);
}

TEST_F(LoaderTest, TheGhostRunKeyPutsTheSmallCreaturesInPlaceOfTheCreature) {
    // The key set goes to initLevel before this load and nullptr goes to it after the load. The
    // second load below expects the plain creature back.
    const std::set<int> keys{27};
    Initializer::initLevel("fixture", &keys);
    loadFixture(level("", sprite("zent", "ZENT_TAG", "{10, 10}") + sprite("mini_a", "MINI_ZENT_TAG", "{100, 10}") +
                              sprite("mini_b", "MINI_ZENT_TAG", "{200, 10}") +
                              sprite("colours", "COLOR_SETTINGS_TYPE", "{0, 0}", texts({{"reachOpacity", "0.5"}}))));
    Initializer::initLevel("fixture", nullptr);
    // The two small creatures make two Zent2, and the creature record adds none of its own.
    EXPECT_EQ(countOf<Zent2>(), 2u);
    ASSERT_TRUE(world->theZent());
    // The world's creature is the last small one in record order, mini_b at {200, 10}.
    EXPECT_EQ(world->theZent()->pos(), cpv(200, 10));
    // The small creatures keep the reach opacity a creature starts with.
    EXPECT_EQ(world->theZent()->reachSprite()->opacity(), 25);

    // Without the key, the creature record is built at its own position. Its reach opacity comes
    // from reachOpacity 0.5 as 127, against the 25 kept above.
    loadFixture(level("", sprite("zent", "ZENT_TAG", "{10, 10}") +
                              sprite("colours", "COLOR_SETTINGS_TYPE", "{0, 0}", texts({{"reachOpacity", "0.5"}}))));
    ASSERT_TRUE(world->theZent());
    EXPECT_EQ(world->theZent()->pos(), cpv(10, 10));
    EXPECT_EQ(world->theZent()->reachSprite()->opacity(), 127);
}

TEST_F(LoaderTest, CameraBoxesGiveTheCameraItsAxisTheLastOneWins) {
    // The camera exists before the load, and the assertion below checks that the level takes this
    // instance rather than making its own.
    RefPtr<PanCamera> camera = PanCamera::initWithWorldBoundary(CCRect(0, 0, 2000, 1000));
    // Both boxes set an axis. box_b comes second, and its start and end are the ones the camera
    // keeps.
    loadFixture(level(record("box_a", "CAMERA_BOX_TAG", "{0, 0}", "", texts({{"cameraStart", "{0, 100}"}, {"cameraEnd", "{500, 100}"}})) +
                          record("box_b", "CAMERA_BOX_TAG", "{0, 0}", "", texts({{"cameraStart", "{10, 20}"}, {"cameraEnd", "{30, 40}"}})),
                      ""));
    ASSERT_EQ(PanCamera::instance(), camera.get());
    EXPECT_TRUE(camera->hasCameraAxis());
    EXPECT_EQ(camera->cameraAxisStart(), CCPoint(10, 20));
    EXPECT_EQ(camera->cameraAxisEnd(), CCPoint(30, 40));
    // The world and loader are dropped before the test's own reference to the camera is released.
    endLevel();
    camera.reset();
}

TEST_F(LoaderTest, CollectiblesAndSpawners) {
    // Flag texts "true", "Y", "1" and "YES" all count as set and "false" does not, as the
    // expectations below show.
    loadFixture(level("", sprite("s_plain", "STAR_TAG", "{1, 1}") +
                              sprite("s_both", "STAR_TAG", "{2, 1}", texts({{"isGoldStar", "true"}, {"isSilverStar", "true"}})) +
                              sprite("s_gold", "STAR_TAG", "{3, 1}", texts({{"isGoldStar", "Y"}})) +
                              sprite("s_part", "STAR_TAG", "{4, 1}", texts({{"isStarPart", "1"}})) +
                              sprite("bird_a", "BIRD_SPAWN_POSITION_TAG", "{50, 50}", texts({{"firstSpawnPos", "false"}})) +
                              sprite("bird_b", "BIRD_SPAWN_POSITION_TAG", "{60, 50}", texts({{"firstSpawnPos", "YES"}})) +
                              sprite("bird_c", "BIRD_SPAWN_POSITION_TAG", "{70, 50}", texts({{"firstSpawnPos", "YES"}})) +
                              sprite("spawner", "ENEMY_SPAWNER_TAG", "{0, 0}") +
                              sprite("shooter", "BUNNY_SHOOTER_TAG", "{0, 0}",
                                     texts({{"ropeID", "rope"}, {"shootSpeed", "250"}, {"collisionsDisabledTime", "0.5"}})) +
                              record("rope", "EMPTY_TAG", "{0, 0}", "",
                                     "<key>points</key><array><string>{1, 2}</string><string>{3, 4}</string></array>") +
                              sprite("shredder", "BTT_SHREDDER_HOLDER_TAG", "{0, 0}")));
    // The cast result is used without a check, so every ID passed here must name a built Star.
    auto kind = [&](const char* id) { return dynamic_cast<Star*>(named(id))->color(); };
    EXPECT_EQ(kind("s_plain"), 4);
    // With both flags set, the star gets a colour of its own, not gold's.
    EXPECT_EQ(kind("s_both"), 0);
    EXPECT_EQ(kind("s_gold"), 1);
    EXPECT_EQ(kind("s_part"), 2);
    // One bird, at the first spawn point marked initial.
    ASSERT_EQ(countOf<Bird>(), 1u);
    // Only bird_b's position is expected. bird_a is marked "false", and bird_c, though marked too,
    // comes after bird_b.
    for (auto& c : world->constructs()) {
        if (dynamic_cast<Bird*>(c.get())) {
            EXPECT_EQ(c->pos(), cpv(60, 50));
        }
    }
    // A spawner with no direction text faces (-1, 0).
    EXPECT_EQ(dynamic_cast<EnemySpawner*>(named("spawner"))->direction(), cpv(-1, 0));
    auto* shooter = dynamic_cast<BunnySpawner*>(named("shooter"));
    ASSERT_TRUE(shooter);
    EXPECT_EQ(shooter->shootSpeed(), 250.0f);
    // The rope points are read in order from the "points" array of the record named by ropeID, so
    // index 1 is {3, 4}.
    ASSERT_EQ(shooter->ropeDatasByRopeNames().at("rope").size(), 2u);
    EXPECT_EQ(shooter->ropeDatasByRopeNames().at("rope")[1]->v(), cpv(3, 4));
    // No machine in the level: its shredders make nothing.
    EXPECT_FALSE(named("shredder"));
    // The empty (the rope record): its record's entity type, collision type 50.
    auto* empty = dynamic_cast<PhysConstructBase*>(named("rope"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->entityType(), 89);
    EXPECT_EQ(empty->collisionType(), 50u);
}

TEST_F(LoaderTest, TheMachineRegistersItsShreddersAndRotators) {
    loadFixture(level("", sprite("machine", "BUNNY_TRONOTRON_TAG", "{0, 0}") + sprite("shr", "BTT_SHREDDER_HOLDER_TAG", "{5, 0}") +
                              sprite("rot", "BTT_ROTATOR_TAG", "{9, 0}")));
    ASSERT_TRUE(DizerIzaruzaza::instance());
    EXPECT_EQ(DizerIzaruzaza::instance()->shredders().size(), 1u);
    EXPECT_EQ(DizerIzaruzaza::instance()->rotators().size(), 1u);
    EXPECT_EQ(dynamic_cast<BTTShredder*>(named("shr"))->machine(), DizerIzaruzaza::instance());
}

TEST_F(LoaderTest, TouchesTriggersAndAnimations) {
    loadFixture(level("", sprite("touch", "TOUCH_TAG", "{5, 6}") + sprite("trig", "TRIGGER_TAG", "{7, 8}") +
                              sprite("anim", "ANIMATION_TAG", "{100, 100}", "", texts({{"rot", "90"}, {"rotationCenter", "{110, 100}"}})) +
                              sprite("snd_a", "SOUND_EVENT_TAG", "{0, 0}", texts({{"eventData", "DING"}})) +
                              sprite("snd_b", "SOUND_EVENT_TAG", "{0, 0}", texts({{"eventData", "DING"}}))));
    PhysConstruct* touch = named("touch");
    ASSERT_TRUE(touch);
    EXPECT_EQ(touch->collisionType(), 29u);
    EXPECT_EQ(touch->pos(), cpv(5, 6));
    PhysConstruct* trig = named("trig");
    ASSERT_TRUE(trig);
    ASSERT_EQ(trig->shapes().size(), 1u);
    cpShape* circle = trig->shapes()[0];
    // The trigger holds a single circle shape, and its radius, layers and group are read straight
    // off that Chipmunk shape.
    EXPECT_EQ(cpCircleShapeGetRadius(circle), 28);
    EXPECT_EQ(PhysicsShape::layers(circle), 128u);
    EXPECT_EQ(PhysicsShape::group(circle), 1004u);
    auto* anim = dynamic_cast<EventListeningAnimation*>(named("anim"));
    ASSERT_TRUE(anim);
    // The loader hands over the pivot offset in the record's unturned frame; the animation keeps it
    // turned back by the record's rotation: the pivot as it lies in the level.
    EXPECT_NEAR(anim->offset().x, 10, 1e-5);
    EXPECT_NEAR(anim->offset().y, 0, 1e-5);
    // Two sound records with the same eventData prepare the DING group only once.
    EXPECT_EQ(loader->soundEventSource()->preparedGroups(), std::vector<std::string>{"DING"});
}

// Goal sets from the goal records: which descriptions are used with which bunnies.
struct GoalCase {
    // Names the generated test; the level text is loaded, and then check runs on the world's
    // current goal.
    const char* name;
    std::string level;
    std::function<void(GoalSettingsBase*)> check;
};

class GoalSets : public LoaderTest, public testing::WithParamInterface<GoalCase> {};

// dynamic_cast gives null when the world has no goal or a goal of another type, and the no_silver
// check relies on that.
TEST_P(GoalSets, Combine) {
    loadFixture(GetParam().level);
    GetParam().check(dynamic_cast<GoalSettingsBase*>(world->currentGoal()));
}

// Both kinds of bunny are GOAL_TAG records with a 20 by 20 box at the origin. Only a secret one
// carries isSecret.
std::string bunny(const std::string& id, bool secret) {
    return record(id, "GOAL_TAG", "{0, 0}", box(0, 0, 20, 20), secret ? texts({{"isSecret", "true"}}) : "");
}
// Goal descriptions are sprite records at the origin whose custom texts pick the kind of goal.
std::string goal(const std::string& id, const std::string& type, const std::string& custom) { return sprite(id, type, "{0, 0}", custom); }

// Bunnies go into the constructs and goal descriptions into the sprites. The last case shows that
// a gold description with no silver one leaves the world with no goal at all.
INSTANTIATE_TEST_SUITE_P(
    Table, GoalSets,
    testing::Values(
        GoalCase{"normal_and_secret",
                 level(bunny("b", false) + bunny("s", true), goal("g2", "SILVER_GOAL_SETTINGS_TAG", texts({{"goalStar", "true"}})) +
                                                                 goal("g1", "BRONZE_GOAL_SETTINGS_TAG", texts({{"goalTimeLimit", "1"}}))),
                 [](GoalSettingsBase* g) {
                     ASSERT_TRUE(g);
                     // With a normal and a secret bunny, the normal one fills bronze and the
                     // secret one fills silver. Gold holds a StarGoal, although the star was asked
                     // for by the silver record.
                     EXPECT_FALSE(dynamic_cast<BunnyGoal*>(g->bronzeGoal())->secret());
                     EXPECT_TRUE(dynamic_cast<BunnyGoal*>(g->silverGoal())->secret());
                     EXPECT_TRUE(dynamic_cast<StarGoal*>(g->goldGoal()));
                 }},
        GoalCase{"no_bunny", level("", goal("a", "BRONZE_GOAL_SETTINGS_TAG", texts({{"goalStarParts", "1"}, {"nPartsNeeded", "4"}})) +
                                           goal("b", "SILVER_GOAL_SETTINGS_TAG", texts({{"goalSurvivalTime", "T"}, {"targetTime", "12.5"}})) +
                                           goal("c", "GOLD_GOAL_SETTINGS_TAG", texts({{"goalBirds", "yes"}, {"nBirds", "3.7"}}))),
                 [](GoalSettingsBase* g) {
                     ASSERT_TRUE(g);
                     // The targets come from nPartsNeeded, targetTime and nBirds, and nBirds "3.7"
                     // comes out as 3.
                     EXPECT_EQ(dynamic_cast<StarPartGoal*>(g->bronzeGoal())->targetStarCount(), 4);
                     EXPECT_EQ(dynamic_cast<SurviveTimeGoal*>(g->silverGoal())->targetTime(), 12.5f);
                     EXPECT_EQ(dynamic_cast<BirdGoal*>(g->goldGoal())->targetStarCount(), 3);
                 }},
        GoalCase{"shooter_counts_as_bunny_and_last_silver_wins",
                 level("", sprite("shooter", "BUNNY_SHOOTER_TAG", "{0, 0}") +
                               goal("s1", "SILVER_GOAL_SETTINGS_TAG", texts({{"goalStar", "true"}})) +
                               goal("s2", "SILVER_GOAL_SETTINGS_TAG", texts({{"goalTimeLimit", "true"}, {"timeLimit", "9"}}))),
                 [](GoalSettingsBase* g) {
                     ASSERT_TRUE(g);
                     // The bunny shooter counts as a bunny for bronze. Of the two silver records
                     // the later one, s2, wins with timeLimit 9, and gold stays unset.
                     EXPECT_TRUE(dynamic_cast<BunnyGoal*>(g->bronzeGoal()));
                     EXPECT_EQ(dynamic_cast<TimeGoal*>(g->silverGoal())->targetTime(), 9.0f);
                     EXPECT_FALSE(g->goldGoal());
                 }},
        GoalCase{"no_silver", level(bunny("b", false), goal("g", "GOLD_GOAL_SETTINGS_TAG", texts({{"goalStar", "true"}}))),
                 [](GoalSettingsBase* g) { EXPECT_FALSE(g); }}),
    [](const testing::TestParamInfo<GoalCase>& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, ScriptEntriesAreFilteredAndNumbered) {
    loadFixture(level("", ""));
    // Builds one script entry whose start event is always GO. includedIf is set only when it is
    // non-empty.
    auto entry = [](const std::string& shoot, const std::string& includedIf, const std::string& delay) {
        PlistValue e = PlistValue::dict();
        e.set("shootEvent", PlistValue(shoot));
        e.set("startEvent", PlistValue(std::string("GO")));
        e.set("delay", PlistValue(delay));
        if (!includedIf.empty()) e.set("includedIf", PlistValue(includedIf));
        return e;
    };
    clearEvents();
    std::vector<PlistValue> script{entry("A", "", "0"), entry("B", "NOT_YET", "0"), entry("C", "", "-1")};
    // Unforced: B, whose includedIf event NOT_YET was never fired, is dropped. The names SYS_SE_0
    // and SYS_SE_1 count the entries that were made, not the script positions.
    ZentLevelLoader::Tickables made = loader->initTimeEventsFromScript(script, false, nullptr);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(dynamic_cast<TimedEvent*>(made[0].get())->uniqueName(), "SYS_SE_0");
    EXPECT_EQ(dynamic_cast<TimedEvent*>(made[1].get())->uniqueName(), "SYS_SE_1");
    // With its delay of -1, entry C is expected to start on its own shoot event C rather than on
    // GO.
    EXPECT_EQ(dynamic_cast<TimedEvent*>(made[1].get())->startEventNames(), std::vector<std::string>{"C"});

    // Forced: every entry is made; its condition is evaluated in the condition language later.
    std::vector<PlistValue> forced{entry("JOINED", "X&Y", "0")};
    // Forced: the includedIf text is kept on the TimedEvent as it was written.
    made = loader->initTimeEventsFromScript(forced, true, nullptr);
    ASSERT_EQ(made.size(), 1u);
    auto* t = dynamic_cast<TimedEvent*>(made[0].get());
    EXPECT_EQ(*t->includedIf(), "X&Y");
    world->addTickable(made[0]);
    // GO after only X does not activate the event. Once Y is also fired, GO does, and the shoot
    // event JOINED enters the event memory.
    EventSystem::fire("X");
    EventSystem::fire("GO");
    EXPECT_FALSE(t->activated());
    EventSystem::fire("Y");
    EventSystem::fire("GO");
    EXPECT_TRUE(t->activated());
    EXPECT_TRUE(EventMemory::instance()->hasEvent("JOINED"));
}

TEST_F(LoaderTest, RecordSetUpPathsEventsAndOutlines) {
    // Both outlines list construct m in their shapes and carry four edges each: a 20 by 20 square
    // and a 10 by 10 square about the origin.
    const std::string outlines =
        "<key>surface_outlines</key><dict>"
        "<key>o1</key><dict>" + texts({{"id", "o1"}}) +
        "<key>shapes</key><array><string>m</string></array><key>edgeType</key><string>METAL_AREA_TAG</string>"
        "<key>edges</key><array><string>{-10, 10}</string><string>{10, 10}</string>"
        "<string>{10, -10}</string><string>{-10, -10}</string></array></dict>"
        "<key>o2</key><dict>" + texts({{"id", "o2"}}) +
        "<key>shapes</key><array><string>m</string></array><key>edgeType</key><string>METAL_AREA_TAG</string>"
        "<key>edges</key><array><string>{-5, 5}</string><string>{5, 5}</string>"
        "<string>{5, -5}</string><string>{-5, -5}</string></array></dict></dict>";
    loadFixture(level(record("m", "METAL_AREA_TAG", "{0, 0}",
                             box(0, 0, 20, 20) + "<key>surface_outline_ids</key><array><string>o1</string><string>o2</string></array>") +
                          record("turner", "METAL_AREA_TAG", "{300, 40}", box(300, 40, 20, 20),
                                 texts({{"rotationSpeed", "90"}, {"unpauseOnEvent", "GO"}, {"negateParentRotation", ""}})),
                      "", outlines),
                "fixture");
    // Two outlines naming the same construct are both entered under their names.
    auto* m = dynamic_cast<PhysConstructBase*>(named("m"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->outlines().size(), 2u);
    EXPECT_EQ(m->outlines().count("o1") + m->outlines().count("o2"), 2u);
    // A rotation without a waypoint path turns in place; "unpauseOnEvent" alone makes no listener.
    auto* turner = dynamic_cast<PhysConstructBase*>(named("turner"));
    ASSERT_TRUE(turner);
    EXPECT_TRUE(dynamic_cast<RotationPath*>(turner->path()));
    EXPECT_TRUE(turner->eventListeners().empty());
    // An empty negateParentRotation text reads as false.
    EXPECT_FALSE(turner->negateParentRotation());
    // The rotation path stands at the record's pos, {300, 40}.
    EXPECT_EQ(turner->path()->currentPos(), cpv(300, 40));
}

// A construct that spawns another while the constructs tick: the new one joins at the flush.
class Spawning : public SimpleConstruct {
public:
    Spawning() : SimpleConstruct(50, 5.0f) {}
    // After the base tick, spawns one construct on the first tick that has a world. It records the
    // construct count just before and just after the spawn call.
    void tick(float dt, GameRunner* world, bool parentStationary) override {
        SimpleConstruct::tick(dt, world, parentStationary);
        // spawned_ limits this to one spawn, so later ticks add nothing.
        if (spawned_ || !world) return;
        spawned_ = true;
        countBefore = world->constructs().size();
        world->spawnPhysConstruct(makeRef<SimpleConstruct>(50, 5.0f).get());
        countDuring = world->constructs().size();
    }
    // Equal counts show that spawnPhysConstruct did not grow the construct list during the tick.
    size_t countBefore = 0, countDuring = 0;

private:
    bool spawned_ = false;
};

TEST_F(LoaderTest, ConstructsSpawnedDuringTheConstructTickJoinAtTheFlush) {
    loadFixture(level("", ""));
    auto spawner = makeRef<Spawning>();
    world->spawnPhysConstruct(spawner.get());
    const size_t before = world->constructs().size();
    // One tick with dt 0. The list size holds during the tick, and one more construct has joined
    // after it.
    world->tick(0, false);
    EXPECT_EQ(spawner->countDuring, spawner->countBefore);
    EXPECT_EQ(world->constructs().size(), before + 1);
}

}  // namespace

namespace {

TEST_F(LoaderTest, ConditionalRecordsFollowTheEventMemoryAcrossRestarts) {
    const std::string lvl = level("", sprite("star_plain", "STAR_TAG", "{1, 1}") +
                                          record("star_key", "STAR_TAG", "{2, 1}", fixture::texts({{"includedIf", "GOT_KEY"}})));
    // The second argument is the level name given to EventMemory::initializeLevel by beginLevel on
    // each load.
    loadFixture(lvl, "memory_a");
    // star_key is included only if GOT_KEY has fired, and it has not yet.
    EXPECT_FALSE(named("star_key"));
    EventSystem::fire("GOT_KEY");
    // A restart of the same level keeps the events fired so far.
    loadFixture(lvl, "memory_a");
    EXPECT_TRUE(named("star_key"));
    EXPECT_TRUE(named("star_plain"));
    // Entering another level forgets them.
    loadFixture(lvl, "memory_b");
    EXPECT_FALSE(named("star_key"));
}

TEST_F(LoaderTest, TheReloadMasterJoinsTheTickablesWhenSwitchedOn) {
    // Gives the index of the first ReloadMaster among the tickables, or -1 when there is none.
    auto reloadMasterAt = [&]() -> int {
        for (size_t i = 0; i < world->tickables().size(); ++i)
            if (dynamic_cast<ReloadMaster*>(world->tickables()[i].get())) return static_cast<int>(i);
        return -1;
    };
    loadFixture(level("", ""));
    EXPECT_EQ(reloadMasterAt(), -1);
    // The switch is static, so it is turned off again right after the one load that needs it.
    ZentLevelLoader::enableReloadMaster(true);
    loadFixture(level("", ""));
    ZentLevelLoader::enableReloadMaster(false);
    const int at = reloadMasterAt();
    // at is asserted above 0 so that at - 1 below is a valid index.
    ASSERT_GT(at, 0);
    // The ReloadMaster is expected right after the SlimeParticles and right before the
    // PositionSensitiveSoundSystem.
    EXPECT_TRUE(dynamic_cast<SlimeParticles*>(world->tickables()[static_cast<size_t>(at) - 1].get()));
    EXPECT_TRUE(dynamic_cast<PositionSensitiveSoundSystem*>(world->tickables()[static_cast<size_t>(at) + 1].get()));
}

}  // namespace

namespace {

// The construct stages run in their fixed order whatever the order of the records in the file, and
// tick parents are resolved after the last stage, so a parent made by a later stage is still found.
TEST_F(LoaderTest, StagesRunInTheirFixedOrderAndParentsAreResolvedAfterAllOfThem) {
    using namespace fixture;
    // Record IDs run from a to z, so file order is plain to see. b_spikes names z_anchor as its
    // pathParent, and z_anchor is made by a later stage.
    loadFixture(level(record("a_trigger_area", "TRIGGER_AREA_TAG", "{0, 0}", box(0, 0, 20, 20)) +
                          record("b_spikes", "SPIKE_TAG", "{0, 0}", box(0, 0, 20, 20), texts({{"pathParent", "z_anchor"}})) +
                          record("c_sound_area", "SOUND_INCLUSION_AREA_TAG", "{0, 0}", box(0, 0, 20, 20)) +
                          record("d_goal", "GOAL_TAG", "{0, 0}", box(0, 0, 20, 20)),
                      sprite("e_touch", "TOUCH_TAG", "{0, 0}") + sprite("f_star", "STAR_TAG", "{0, 0}") +
                          sprite("g_trigger", "TRIGGER_TAG", "{0, 0}") + sprite("h_zent", "ZENT_TAG", "{0, 0}") +
                          sprite("i_hint", "TIP_TAG", "{0, 0}") + sprite("z_anchor", "EMPTY_TAG", "{0, 0}")));
    std::vector<std::string> order;
    // Collects the IDs in the order the world's construct list holds them, which is the order the
    // stages built them.
    for (const auto& c : world->constructs()) order.push_back(c->uniqueName());
    // The goal bunny answers its kind's name, not its record's.
    EXPECT_EQ(order, (std::vector<std::string>{"h_zent", "c_sound_area", "WHITE_BUNNY_INSTANCE", "i_hint", "b_spikes",
                                               "a_trigger_area", "g_trigger", "z_anchor", "f_star", "e_touch", "CAMERA_BODY"}));
    PhysConstruct* anchor = named("z_anchor");
    // The spikes' tick parent resolves to the anchor even though the anchor was built after them.
    EXPECT_EQ(named("b_spikes")->tickParent(), anchor);
}

}  // namespace
