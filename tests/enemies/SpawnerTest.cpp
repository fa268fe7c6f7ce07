// Enemy spawner: the ticks at which its waves launch, what it launches, that it launches through the
// world's deferred spawn, that a long run keeps the world bounded, and that two runs agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "SpawnerTestSupport.h"
#include "enemies/Bouncer.h"
#include "enemies/EnemySpawner.h"
#include "enemies/SMFlyingShredder.h"
#include "enemies/SMWalkingRoach.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "framework/CCDirector.h"
#include "framework/CCScheduler.h"
#include "framework/CCTextureCache.h"
#include "support/ContentBundle.h"

namespace {

using spawnertest::EnemyWorldTest;

PlistValue config(std::initializer_list<std::pair<const char*, PlistValue>> entries) {
    PlistValue d = PlistValue::dict();
    for (const auto& [key, value] : entries) d.set(key, value);
    return d;
}

class SpawnerTest : public EnemyWorldTest {
protected:
    // The ticks (1 = the first) after which the world holds one more construct of the kind.
    std::vector<int> launchTicks(const PlistValue& settings, int nTicks, uint64_t kind = Bouncer::kSubType,
                                 cpVect at = cpv(0, 500)) {
        auto spawner = EnemySpawner::initAt(at, cpv(1, 0), settings, nullptr);
        world->spawnPhysConstruct(spawner.get());
        std::vector<int> out;
        size_t seen = 0;
        for (int t = 1; t <= nTicks; ++t) {
            ticks(1);
            const size_t n = world->constructsOfType(kind).size();
            for (; seen < n; ++seen) out.push_back(t);
        }
        return out;
    }
};

TEST_F(SpawnerTest, WavesLaunchAtTheirTicks) {
    // Wave starts when the wave timer falls below 0; its first creature comes one tick later, each
    // further one once the creature timer, reset at each launch, falls below 0; the wave timer restarts
    // at the last launch of a wave.
    const double step = GameRunner::timeStep();
    const auto settings = config({{"creatureType", "MINE"},
                                  {"offset", 2.5 * step},
                                  {"delayBetweenCreatures", 5.5 * step},
                                  {"creaturesInWave", 3},
                                  {"delayBetweenWaves", 14.5 * step}});
    EXPECT_EQ(launchTicks(settings, 50), (std::vector<int>{4, 10, 16, 32, 38, 44}));
}

TEST_F(SpawnerTest, SettingsThatLaunchNothingOrStartAtOnce) {
    struct Case {
        const char* what;
        PlistValue settings;
        std::vector<int> expected;
    };
    const double step = GameRunner::timeStep();
    const Case cases[] = {
        {"no offset: the first wave starts at the first tick",
         config({{"creatureType", "MINE"}, {"creaturesInWave", "2"}, {"delayBetweenCreatures", std::to_string(5.5 * step)}}),
         {2, 8, 10}},  // the wave timer restarts at 0: the next wave starts at once
        {"empty waves", config({{"creatureType", "MINE"}, {"creaturesInWave", 0}, {"delayBetweenWaves", 0.01}}), {}},
        {"negative waves", config({{"creatureType", "MINE"}, {"creaturesInWave", -3}}), {}},
        {"initially stopped", config({{"creatureType", "MINE"}, {"creaturesInWave", 1}, {"initiallyStopped", true}}), {}},
        {"flying roaches are not launched", config({{"creatureType", "FLYING_ROACH"}, {"creaturesInWave", 1}}), {}},
        {"unknown kind", config({{"creatureType", "DRAGON"}, {"creaturesInWave", 1}}), {}},
        {"settings that are no dictionary", PlistValue("MINE"), {}},
    };
    for (const Case& c : cases) {
        startWorld();
        EXPECT_EQ(launchTicks(c.settings, 10), c.expected) << c.what;
    }
}

TEST_F(SpawnerTest, LaunchedCreaturesTakeTheSpawnersSettings) {
    const auto settings = config({{"creatureType", "MINE"},
                                  {"initialJumpSpeed", 300},
                                  {"ghostTimeAfterSpawn", 0.5}});
    auto spawner = EnemySpawner::initAt(cpv(10, 20), cpv(0, -1), settings, nullptr);
    EXPECT_EQ(spawner->pos(), cpv(10, 20));
    EXPECT_FALSE(spawner->affectedByGravity());
    EXPECT_TRUE(spawner->shapes().empty());

    // A mine goes at its own speed 50, whatever the launch speed says.
    RefPtr<Bouncer> mine = dynamic_cast<Bouncer*>(spawner->spawnCreature().get());
    ASSERT_TRUE(mine);
    EXPECT_EQ(cpBodyGetPosition(mine->body()), cpv(10, 20));
    EXPECT_EQ(cpBodyGetVelocity(mine->body()), cpv(0, -50));
    EXPECT_TRUE(mine->dieWhenOutsideScreen());
    EXPECT_FALSE(mine->dieOnCollision());
    EXPECT_FLOAT_EQ(mine->ghostTimeAfterSpawn(), 0.5f);

    // Roaches and shredders go with the direction times the launch speed.
    struct Case {
        const char* type;
        uint32_t kind;
    };
    for (const Case& c : {Case{"WALKING_ROACH", 44}, Case{"ROLLING_ROACH", 44}, Case{"FLYING_SHREDDER", 56}}) {
        auto s = EnemySpawner::initAt(cpv(10, 20), cpv(0.6, 0.8), config({{"creatureType", c.type}, {"initialJumpSpeed", 100}}),
                                      nullptr);
        RefPtr<PhysConstruct> creature = s->spawnCreature();
        ASSERT_TRUE(creature) << c.type;
        EXPECT_EQ(creature->collisionType(), c.kind) << c.type;
        EXPECT_EQ(cpBodyGetPosition(creature->body()), cpv(10, 20)) << c.type;
        EXPECT_NEAR(cpBodyGetVelocity(creature->body()).x, 60, 1e-4) << c.type;
        EXPECT_NEAR(cpBodyGetVelocity(creature->body()).y, 80, 1e-4) << c.type;
    }
    auto shredderSpawner = EnemySpawner::initAt(cpvzero, cpv(1, 0), config({{"creatureType", "FLYING_SHREDDER"}}), nullptr);
    RefPtr<PhysConstruct> launched = shredderSpawner->spawnCreature();
    auto* shredder = dynamic_cast<SMFlyingShredder*>(launched.get());
    ASSERT_TRUE(shredder);
    EXPECT_FALSE(shredder->dropWithGravity());
}

TEST_F(SpawnerTest, TheLoadsWarmUpReadsThePictureItsCreaturesShow) {
    // The first creature comes in play: the picture the warm-up draws at load must be the one the
    // creatures show, or its texture is read and its drawing code built in the middle of play.
    testsupport::ContentBundle bundle;
    struct Case {
        const char* type;
        uint64_t kind;
    };
    for (const Case& c : {Case{"WALKING_ROACH", 44}, Case{"ROLLING_ROACH", 44}, Case{"FLYING_SHREDDER", 56},
                          Case{"MINE", Bouncer::kSubType}}) {
        auto spawner = EnemySpawner::initAt(cpv(0, 500), cpv(1, 0), config({{"creatureType", c.type}, {"creaturesInWave", 1}}),
                                            nullptr);
        const char* picture = spawner->creaturePicture();
        ASSERT_TRUE(picture) << c.type;
        spawner->drawForWarmUp();
        if (std::filesystem::exists(testsupport::contentDir() / picture)) {
            EXPECT_TRUE(CCTextureCache::sharedTextureCache()->textureForKey(picture)) << c.type;
        }
        std::set<PhysConstruct*> earlier;
        for (const RefPtr<PhysConstruct>& creature : world->constructsOfType(c.kind)) earlier.insert(creature.get());
        world->spawnPhysConstruct(spawner.get());
        std::string shown;
        for (int t = 0; t < 10 && shown.empty(); ++t) {
            ticks(1);
            for (const RefPtr<PhysConstruct>& launched : world->constructsOfType(c.kind)) {
                PhysConstruct* creature = launched.get();
                if (earlier.count(creature)) continue;
                if (auto* enemy = dynamic_cast<StateMachineEnemy*>(creature); enemy && enemy->sprite())
                    shown = enemy->sprite()->file();
                if (auto* mine = dynamic_cast<Bouncer*>(creature); mine && mine->animation()) shown = mine->animation()->file();
            }
        }
        EXPECT_EQ(shown, picture) << c.type;
        spawner->setActionStopped(true);
    }
    auto nothing = EnemySpawner::initAt(cpvzero, cpv(1, 0), config({{"creatureType", "FLYING_ROACH"}}), nullptr);
    EXPECT_FALSE(nothing->creaturePicture());
    nothing->drawForWarmUp();  // draws nothing, and does not fail
}

TEST_F(SpawnerTest, CreaturesJoinAfterTheWorldsPassOverItsConstructs) {
    // A construct after the spawner in the world's list still ticks in the launching tick, and the list
    // it is walked in does not change under it: the mine joins at the flush after the pass.
    auto spawner = EnemySpawner::initAt(cpv(0, 500), cpv(1, 0), config({{"creatureType", "MINE"}, {"creaturesInWave", 1}}),
                                        nullptr);
    world->spawnPhysConstruct(spawner.get());
    ticks(1);  // the wave starts
    const size_t before = world->constructs().size();
    ticks(1);  // the mine is launched during the pass
    ASSERT_EQ(world->constructs().size(), before + 1);
    EXPECT_EQ(world->constructs().back()->collisionType(), Bouncer::kSubType);
}

TEST_F(SpawnerTest, LongRunOfShortLivedMinesKeepsTheWorldBounded) {
    // Mines launched downwards just above the zero line die at once; a minute and more of them.
    auto spawner = EnemySpawner::initAt(cpv(0, 0.5), cpv(0, -1),
                                        config({{"creatureType", "MINE"},
                                                {"creaturesInWave", 2},
                                                {"delayBetweenCreatures", 0.01},
                                                {"delayBetweenWaves", 0.01}}),
                                        nullptr);
    world->spawnPhysConstruct(spawner.get());
    WeakRef<PhysConstruct> firstMine;
    bool seenFirst = false;
    size_t mostKept = 0, mostLive = 0;
    testsupport::ContentBundle bundle;  // the real blood effect, which ends
    world->layerBehindZent()->onEnter();  // as in a running level scene
    size_t mostEffects = 0;
    for (int t = 0; t < 6000; ++t) {
        ticks(1);
        // The frame's scheduler runs the blood effects of the dead mines, which take themselves away.
        CCDirector::sharedDirector()->scheduler()->update(EnemyWorldTest::kStep);
        mostEffects = std::max(mostEffects, world->layerBehindZent()->children().size());
        if (!seenFirst && !world->constructsOfType(Bouncer::kSubType).empty()) {
            firstMine = world->constructsOfType(Bouncer::kSubType).front().get();
            seenFirst = true;
        }
        mostKept = std::max(mostKept, world->removedConstructs().size());
        mostLive = std::max(mostLive, world->constructs().size());
    }
    EXPECT_EQ(spawner->state(), 0);
    EXPECT_FALSE(firstMine.get()) << "the first mine is long gone";
    EXPECT_LE(mostKept, GameRunner::kRemovedConstructGraceTicks + 2);
    EXPECT_LE(mostLive, 5u);
    // Without the generated content the effect is an empty system that never ends.
    if (std::filesystem::exists(testsupport::contentDir() / "blood.plist")) { EXPECT_LE(mostEffects, 400u); }
    world->layerBehindZent()->onExit();
}

TEST_F(SpawnerTest, TwoRunsOfASpawnerLevelAgree) {
    auto run = [this] {
        startWorld();
        metalBox(-400, -40, 400, 0);
        metalBox(300, 0, 340, 200);
        metalBox(-340, 0, -300, 200);
        for (const char* type : {"WALKING_ROACH", "ROLLING_ROACH", "MINE"}) {
            auto s = EnemySpawner::initAt(cpv(0, 100), cpv(0.8, 0.6),
                                          config({{"creatureType", type},
                                                  {"creaturesInWave", 3},
                                                  {"initialJumpSpeed", 150},
                                                  {"delayBetweenCreatures", 0.5},
                                                  {"delayBetweenWaves", 2},
                                                  {"ghostTimeAfterSpawn", 0.2}}),
                                          nullptr);
            world->spawnPhysConstruct(s.get());
        }
        std::vector<uint64_t> hashes;
        for (int i = 0; i < 6; ++i) {
            ticks(100);
            hashes.push_back(spawnertest::worldHash(world.get()));
        }
        return hashes;
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first, second);
    EXPECT_GT(world->constructsOfType(SMWalkingRoach::kSubType).size(), 2u);
}

}  // namespace
