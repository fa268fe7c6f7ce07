// Collision reports turned into sounds and slime shots: thresholds, the big-hit cooldown, excluded
// colliders, the loudness of ground hits, the grouping of pending collisions and the instance.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "effects/CollisionEffects.h"
#include "effects/SlimeParticles.h"

namespace {

// A sound source that only records what it is asked to play.
class RecordingSource : public ZetSoundSource {
public:
    void playOnceFromGroup(const std::string& name) override { played.push_back(name); }
    std::vector<std::string> played;
};

struct Shot {
    cpVect point;
    bool big;
    int32_t color;
};

// Records the slime shots instead of throwing droplets.
class RecordingEffects : public CollisionEffects {
public:
    RecordingEffects() {
        auto source = makeRef<RecordingSource>();
        for (const std::string& g : soundGroups()) source->groupForName(g);
        sounds = source.get();
        setSoundSource(source);
    }
    void shootSlimeParticlesAt(cpVect point, cpVect, cpVect, bool big, int32_t color) override {
        shots.push_back({point, big, color});
    }
    RecordingSource* sounds = nullptr;
    std::vector<Shot> shots;
};

class CollisionEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventSystem::initializeEventSystem();
        fx = makeRef<RecordingEffects>();
    }
    void TearDown() override {
        fx.reset();
        CollisionEffects::setInstance(nullptr);
        EventSystem::teardown();
    }
    // A hit straight down onto a floor at the given speed.
    void hit(double speed, int32_t type, const std::string& subtype, bool big = false, int32_t color = 0) {
        fx->onCollisionAt(cpv(10, 20), cpv(0, 1), cpv(0, -speed), big, type, subtype, color);
    }
    std::vector<std::string>& played() { return fx->sounds->played; }
    float gainOf(const std::string& group) { return fx->sounds->groupForName(group)->gainFade(); }

    RefPtr<RecordingEffects> fx;
};

struct ReportCase {
    const char* what;
    double speed;
    int32_t type;
    const char* subtype;
    bool big;
    std::vector<std::string> sounds;
    int shots;  // -1 none, 0 small, 1 big
};

TEST_F(CollisionEffectsTest, ReportsGiveTheRightSoundAndShot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<ReportCase> cases = {
        {"slime at 100 is too soft", 100, 0, "ZENT_PART", false, {}, -1},
        {"slime at 101, small object", 101, 0, "ZENT_PART", false, {"SLIME_SMALL_COLLISION"}, 0},
        {"slime at 101, big object", 101, 0, "ZENT", true, {"SLIME_BIG_COLLISION"}, 1},
        {"big object at 90 plays nothing", 90, 0, "ZENT", true, {}, -1},
        {"ground hit of a bunny part", 250, 1, "BUNNY_PART", false, {"GROUND_COLLISION_BUNNY_PART"}, -1},
        {"ground hit at 100 is silent", 100, 1, "ZENT_PART", false, {}, -1},
        {"a tentacle on the ground", 900, 1, "TENTACLE", false, {}, -1},
        {"the creature on the ground", 900, 1, "ZENT", true, {}, -1},
        {"another kind of collision", 900, 7, "ZENT_PART", false, {}, -1},
        {"below 70 nothing at all", 69, 0, "ZENT", true, {}, -1},
        {"a speed that is not a number", nan, 0, "ZENT", true, {}, -1},
    };
    for (const ReportCase& c : cases) {
        fx = makeRef<RecordingEffects>();
        hit(c.speed, c.type, c.subtype, c.big);
        EXPECT_EQ(played(), c.sounds) << c.what;
        if (c.shots < 0) {
            EXPECT_TRUE(fx->shots.empty()) << c.what;
        } else {
            ASSERT_EQ(fx->shots.size(), 1u) << c.what;
            EXPECT_EQ(fx->shots[0].big, c.shots == 1) << c.what;
        }
    }
}

TEST_F(CollisionEffectsTest, GroundHitsGrowLouderWithSpeed) {
    hit(250, 1, "BUNNY_PART");
    EXPECT_FLOAT_EQ(gainOf("GROUND_COLLISION_BUNNY_PART"), 0.5f);
    hit(700, 1, "METAL_BUNNY_PART");
    EXPECT_FLOAT_EQ(gainOf("GROUND_COLLISION_METAL_BUNNY_PART"), 2.0f);
    hit(400, 1, "ZENT_PART");
    EXPECT_FLOAT_EQ(gainOf("GROUND_COLLISION_ZENT_PART"), 1.0f);
    EXPECT_EQ(played(), (std::vector<std::string>{"GROUND_COLLISION_BUNNY_PART", "GROUND_COLLISION_METAL_BUNNY_PART",
                                                   "GROUND_COLLISION_ZENT_PART"}));
}

TEST_F(CollisionEffectsTest, BigSlimeHitsCoolDownForATenthOfASecond) {
    hit(300, 0, "ZENT", true, 2);
    fx->tick(0.05f);
    hit(300, 0, "ZENT", true, 2);
    fx->tick(0.05f);
    hit(300, 0, "ZENT", true, 2);
    EXPECT_EQ(played(), (std::vector<std::string>{"SLIME_BIG_COLLISION", "SLIME_SMALL_COLLISION", "SLIME_BIG_COLLISION"}));
    ASSERT_EQ(fx->shots.size(), 3u);
    EXPECT_TRUE(fx->shots[0].big);
    EXPECT_FALSE(fx->shots[1].big);
    EXPECT_TRUE(fx->shots[2].big);
    EXPECT_EQ(fx->shots[1].color, 2);
    EXPECT_FLOAT_EQ(fx->bigCollisionCooldownTimer(), 0.1f);
}

TEST_F(CollisionEffectsTest, PendingCollisionsCloseTogetherMakeOneBigHit) {
    auto at = [](double x, cpVect v, int32_t color = 0) {
        return CollisionData::dataAt(cpv(x, 0), cpv(0, 1), v, color);
    };
    // Two are not a group.
    fx->setPendingCollisions({at(0, cpv(0, -100)), at(5, cpv(0, -100))});
    EXPECT_FALSE(fx->groupPendingCollisionData());
    // The first is far from the rest; the next three lie within 30 of the second.
    fx->setPendingCollisions(
        {at(-100, cpv(0, -50), 1), at(0, cpv(0, -300), 2), at(20, cpv(30, -300)), at(100, cpv(0, -9)), at(-29, cpv(-30, -300))});
    RefPtr<CollisionData> group = fx->groupPendingCollisionData();
    ASSERT_TRUE(group);
    EXPECT_NEAR(group->collisionPoint().x, (0 + 20 - 29) / 3.0, 1e-12);
    EXPECT_NEAR(group->collisionSpeed().y, -300, 1e-12);
    EXPECT_NEAR(group->collisionSpeed().x, 0, 1e-12);
    EXPECT_EQ(group->slimeColor(), 2);

    // A tick serves the group as one big hit and empties the list.
    fx->tick(1.0f / 60);
    EXPECT_EQ(played(), std::vector<std::string>{"SLIME_BIG_COLLISION"});
    ASSERT_EQ(fx->shots.size(), 1u);
    EXPECT_TRUE(fx->shots[0].big);
    EXPECT_TRUE(fx->pendingCollisions().empty());
    EXPECT_FLOAT_EQ(fx->bigCollisionCooldownTimer(), 0.1f);
    // While the timer runs, every pending one is a small hit of its own.
    fx->setPendingCollisions({at(0, cpv(0, -100)), at(5, cpv(0, -100)), at(9, cpv(0, -100))});
    fx->tick(1.0f / 60);
    EXPECT_EQ(fx->shots.size(), 4u);
    EXPECT_EQ(played().size(), 4u);
}

TEST_F(CollisionEffectsTest, SlimeIsThrownAlongTheMirroredVelocity) {
    cpVect d = CollisionEffects::mirroredDirection(cpv(3, -4), cpv(0, 2));
    EXPECT_NEAR(d.x, 0.6, 1e-12);
    EXPECT_NEAR(d.y, 0.8, 1e-12);
    d = CollisionEffects::mirroredDirection(cpvzero, cpv(0, 1));
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    // A normal of no length leaves the direction of the velocity.
    d = CollisionEffects::mirroredDirection(cpv(0, -5), cpvzero);
    EXPECT_NEAR(d.y, -1, 1e-12);
}

TEST_F(CollisionEffectsTest, BigSlimeHitsThrowTheLevelsDroplets) {
    RandomHelper::initializeLevel();
    SlimeParticles::initializeLevel();
    auto world = makeRef<GameRunner>();
    auto droplets = makeRef<SlimeParticles>();
    auto effects = makeRef<CollisionEffects>();
    // A small hit only splashes; a big one at 600 throws eight droplets of its colour.
    effects->onCollisionAt(cpv(0, 0), cpv(0, 1), cpv(0, -600), false, 0, "ZENT_PART", 1);
    EXPECT_TRUE(droplets->activeParticles().empty());
    effects->onCollisionAt(cpv(0, 0), cpv(0, 1), cpv(0, -600), true, 0, "ZENT", 1);
    ASSERT_EQ(droplets->activeParticles().size(), 8u);
    for (const auto& d : droplets->activeParticles()) EXPECT_EQ(d->color(), 1);
    EXPECT_EQ(droplets->deadParticlePoolGreen().size(), size_t(SlimeParticles::kDropletsPerColor - 8));
    // Thrown off the floor: upwards.
    EXPECT_GT(droplets->activeParticles()[0]->v().y, 0);
    droplets.reset();
    world.reset();
}

TEST_F(CollisionEffectsTest, TheNewestObjectIsTheInstanceUntilItGoes) {
    EXPECT_EQ(CollisionEffects::instance(), fx.get());
    auto second = makeRef<CollisionEffects>();
    EXPECT_EQ(CollisionEffects::instance(), second.get());
    EXPECT_EQ(second->uniqueName(), "COLLISIONS_EFFECTS_INSTANCE");
    EXPECT_FALSE(second->isFinished());
    second.reset();
    // With none recorded, the areas' explosion hooks still find an object to call.
    CollisionEffects* spare = CollisionEffects::instance();
    ASSERT_NE(spare, nullptr);
    spare->onSpikeExplosion();
    spare->onShredderExplosion();
    EXPECT_EQ(CollisionEffects::instance(), spare);
}

}  // namespace
