// The staged loader over the bundled levels and the template and world-map levels: what each stage
// makes, twice in a row (a restart), and the refusal of a level that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/EventListeningSoundSource.h"
#include "audio/SoundDeathFader.h"
#include "audio/ZentDJ.h"
#include "creature/Zent2.h"
#include "effects/SlimeCache.h"
#include "bunnies/Bunny.h"
#include "goals/GoalSettingsBase.h"
#include "goals/Star.h"
#include "level/LoaderTestSupport.h"
#include "level/TimedEvent.h"
#include "level/SimpleAnimatedTickable.h"
#include "physics/MetalArea.h"
#include "physics/PistonPath.h"
#include "physics/RotationPath.h"
#include "physics/TriggerArea.h"
#include "physics/SpikeArea.h"

namespace {

// Grabbable surfaces and fills are both metal areas; only the surfaces have shapes.
size_t solidAreas(GameRunner* world) {
    size_t n = 0;
    for (const auto& c : world->constructsOfType(MetalArea::kCollisionType)) n += c->shapes().empty() ? 0 : 1;
    return n;
}

TEST_F(LoaderTest, Level01MakesItsConstructsTickablesSpritesAndGoals) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first load" : "restart");
        load("level01");
        EXPECT_EQ(ZentDJ::instance()->lastLevel(), "level01");

        // The creature at its record, with the reach opacity of the colour settings (0.1 x 255).
        Zent2* zent = world->theZent();
        ASSERT_TRUE(zent);
        EXPECT_EQ(zent->pos(), cpv(220, 170));
        EXPECT_EQ(zent->uniqueName(), "zent_start");
        EXPECT_EQ(zent->reachSprite()->opacity(), 25);

        EXPECT_EQ(countOf<Bunny>(), 1u);
        EXPECT_EQ(countOf<SpikeArea>(), 1u);
        EXPECT_TRUE(named("CAMERA_BODY"));
        EXPECT_EQ(loader->createdConstructs().count("CAMERA_BODY"), 1u);
        EXPECT_EQ(countOf<Star>(), 1u);
        // Five grabbable surfaces; the fill behind the play plane and the scenery's hills and trees
        // (3 hills, 21 trees of 4 fills each) are fills without shapes.
        EXPECT_EQ(solidAreas(world.get()), 5u);
        EXPECT_EQ(world->constructsOfType(MetalArea::kCollisionType).size(), 5u + 1u + 3u + 21u * 4u);
        auto* ground = dynamic_cast<MetalArea*>(named("ground"));
        ASSERT_TRUE(ground);
        EXPECT_EQ(ground->outlines().size(), 1u);
        EXPECT_EQ(ground->outlines().count("ground_outline"), 1u);
        EXPECT_TRUE(ground->trianglesRD());
        auto* fill = dynamic_cast<MetalArea*>(named("fill_back"));
        ASSERT_TRUE(fill);
        EXPECT_TRUE(fill->shapes().empty());
        EXPECT_EQ(fill->zIndex(), -5000);
        ASSERT_TRUE(fill->trianglesRD());
        // The ground's outline runs on up the walls and along the ceiling, and they share it; the
        // ledge has its own.
        EXPECT_EQ(loader->createdSurfaceOutlines().size(), 2u);
        for (const char* shared : {"wall_left", "wall_right", "ceiling"}) {
            auto* metal = dynamic_cast<MetalArea*>(named(shared));
            ASSERT_TRUE(metal) << shared;
            EXPECT_EQ(metal->outlines().count("ground_outline"), 1u) << shared;
        }

        // The decorations move with their own construct (no "zl_dynamic": dynamic sprites): the
        // blockout's cloud, four clouds, two spike pictures and seven grass tufts.
        EXPECT_EQ(world->constructsOfType(50).size(), 14u);
        // Besides the pictures of the goal bunny's prepared ragdoll ("hdr_..."), the decorations.
        size_t own = 0;
        for (const auto& named : loader->spritesByName()) own += named.first.rfind("hdr_", 0) != 0;
        ASSERT_EQ(own, 14u);
        CCSprite* cloud = loader->spritesByName().at("deco_cloud").get();
        EXPECT_EQ(cloud->position(), CCPoint(900, 774));
        uint32_t depth = ZentLevelLoader::colorForZ(-2000);
        EXPECT_EQ(cloud->color(), (ccColor3B{static_cast<uint8_t>(depth & 0xff), static_cast<uint8_t>((depth >> 8) & 0xff),
                                             static_cast<uint8_t>((depth >> 16) & 0xff)}));
        EXPECT_EQ(loader->coloredSprites().size(), 12u) << "the spike pictures keep their own colours";

        // The level's four layers (the blockout's far tiles, the scenery's far and front tiles and the
        // ground's hole layer), the two built-in ones, the three smoke layers and the three ghost-run
        // layers (empty: the level has no ghost runs).
        std::vector<std::string> layers;
        for (auto* node : ParallaxBatchNode::patchNodesOfLevel()) layers.push_back(node->name());
        std::sort(layers.begin(), layers.end());
        EXPECT_EQ(layers, (std::vector<std::string>{"ZentRunLayer_SYS_0", "ZentRunLayer_SYS_1", "ZentRunLayer_SYS_2",
                                                    "explotest", "ground_holes", "level_tiles_far", "slime", "smoke60",
                                                    "smoke6000", "smoke9000", "tiles_far", "tiles_front"}));
        EXPECT_EQ(cloud->parent(), dynamic_cast<CCNode*>(ParallaxBatchNode::patchNodeWithName("level_tiles_far")));

        // A goal bunny, a silver star goal and a gold time goal; the star reaches the goals.
        auto* goals = dynamic_cast<GoalSettingsBase*>(world->currentGoal());
        ASSERT_TRUE(goals);
        EXPECT_EQ(goals->uniqueName(), "GOAL_SETTINGS_BASE");
        EXPECT_TRUE(dynamic_cast<BunnyGoal*>(goals->bronzeGoal()));
        EXPECT_TRUE(dynamic_cast<StarGoal*>(goals->silverGoal()));
        auto* gold = dynamic_cast<TimeGoal*>(goals->goldGoal());
        ASSERT_TRUE(gold);
        EXPECT_EQ(gold->targetTime(), 30.0f);
        EXPECT_EQ(goals->silverGoal()->stars().size(), 1u);

        // The level's tickables: slime cache, death fader, sound-event source and the shared ones.
        EXPECT_EQ(tickablesOf<SlimeCache>(), 1u);
        EXPECT_EQ(tickablesOf<SoundDeathFader>(), 1u);
        EXPECT_EQ(tickablesOf<EventListeningSoundSource>(), 1u);
        EXPECT_EQ(tickablesOf<TimedEvent>(), 0u);
        EXPECT_EQ(tickablesOf<ZentDJ>(), 1u);
    }
}

TEST_F(LoaderTest, Level02RunsItsScriptThroughTimedEvents) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first load" : "restart");
        load("level02");
        ASSERT_EQ(loader->scripts().size(), 2u);
        // Moving parts: the gate waits for its event, the rotor turns in place, the piston and the
        // platform have their paths.
        auto* gate = dynamic_cast<PhysConstructBase*>(named("gate"));
        ASSERT_TRUE(gate);
        ASSERT_TRUE(gate->path());
        ASSERT_EQ(gate->eventListeners().size(), 1u);
        EXPECT_TRUE(dynamic_cast<PathFollowerEventListener*>(gate->eventListeners()[0].get()));
        EXPECT_TRUE(gate->actionStopped());
        auto* rotor = dynamic_cast<PhysConstructBase*>(named("rotor"));
        ASSERT_TRUE(rotor);
        EXPECT_TRUE(dynamic_cast<RotationPath*>(rotor->path()));
        EXPECT_TRUE(dynamic_cast<PistonPath*>(dynamic_cast<PhysConstructBase*>(named("piston"))->path()));
        EXPECT_TRUE(dynamic_cast<PhysConstructBase*>(named("platform"))->path());
        EXPECT_EQ(countOf<TriggerArea>(), 1u);
        std::vector<TimedEvent*> timed;
        for (const auto& t : world->tickables())
            if (auto* e = dynamic_cast<TimedEvent*>(t.get())) timed.push_back(e);
        ASSERT_EQ(timed.size(), 2u);
        EXPECT_EQ(timed[0]->uniqueName(), "SYS_SE_0");
        EXPECT_EQ(timed[0]->eventNames(), std::vector<std::string>{"GATE_GO"});
        EXPECT_TRUE(timed[0]->startEventNames().empty());
        EXPECT_EQ(timed[1]->uniqueName(), "SYS_SE_1");
        EXPECT_EQ(timed[1]->startEventNames(), std::vector<std::string>{"PLAY_SOUND"});
        ASSERT_TRUE(loader->soundEventSource());
        EXPECT_EQ(loader->soundEventSource()->preparedGroups(), std::vector<std::string>{"DWOA_LOCK_OPEN"});

        // The script fires the gate event half a second after the trigger's event.
        EventSystem::fire("OPEN_GATE");
        EXPECT_TRUE(timed[0]->running());
        EXPECT_TRUE(EventMemory::instance()->hasEvent("PLAY_SOUND"));
        // (On the restart the memory of the first run still holds it.)
        EXPECT_EQ(EventMemory::instance()->hasEvent("GATE_GO"), run == 1);
        int ticks = 0;
        while (timed[0]->running() && ticks < 100) {
            world->tick(0, false);
            ++ticks;
        }
        // 0.5 s at 0.85/60 s a tick: the countdown falls below 0 at the 36th tick.
        EXPECT_EQ(ticks, 36);
        EXPECT_TRUE(EventMemory::instance()->hasEvent("GATE_GO"));
        EXPECT_FALSE(gate->actionStopped());

        auto* goals = dynamic_cast<GoalSettingsBase*>(world->currentGoal());
        ASSERT_TRUE(goals);
        ASSERT_TRUE(dynamic_cast<TimeGoal*>(goals->silverGoal()));
        EXPECT_TRUE(dynamic_cast<StarGoal*>(goals->goldGoal()));
        // Eight grabbable surfaces; the fills are the one behind the play plane and the scenery's
        // (3 hills, 24 trees of 4 fills each).
        EXPECT_EQ(solidAreas(world.get()), 8u);
        EXPECT_EQ(world->constructsOfType(MetalArea::kCollisionType).size(), 8u + 1u + 3u + 24u * 4u);
    }
    // The event memory survives the restart of the same level.
    EXPECT_TRUE(EventMemory::instance()->hasEvent("GATE_GO"));
}

TEST_F(LoaderTest, AMissingOrUnreadableLevelIsRefusedWithAnError) {
    for (const char* name : {"no_such_level", "localisations_escaped"}) {
        SCOPED_TRACE(name);
        StderrCapture capture;
        std::string error;
        EXPECT_FALSE(ZentLevelLoader::initWithLevel(name, nullptr, false, &error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_NE(capture.text().find(name), std::string::npos);
    }
}

TEST_F(LoaderTest, VideoModeMakesNoCreature) {
    load("level01", nullptr, true);
    EXPECT_FALSE(world->theZent());
    EXPECT_EQ(countOf<Bunny>(), 1u);
    // The camera body is made all the same.
    EXPECT_TRUE(named("CAMERA_BODY"));
}

}  // namespace
