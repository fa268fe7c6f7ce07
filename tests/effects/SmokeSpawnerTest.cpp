// Smoke spawners in a small world: the clouds a spawner places along its path when it enters the
// world, the clouds its timer releases later, the clouds' straight drift and expiry, and settings
// that would otherwise never end the pre-fill or flood the world with clouds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "effects/SmokeSpawner.h"
#include "framework/CCDirector.h"
#include "physics/MovePath.h"
#include "support/WorldFixture.h"

namespace {

RefPtr<MovePath> pathOver(const std::vector<cpVect>& points) {
    return MovePath::initWithPoints(MovePath::wrapPoints(points), 0, false);
}

PlistValue settings(std::initializer_list<std::pair<const char*, const char*>> values) {
    PlistValue d = PlistValue::dict();
    for (auto [k, v] : values) d.set(k, PlistValue(std::string(v)));
    return d;
}

}  // namespace

class SmokeSpawnerTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        CCDirector::sharedDirector()->setGLEnabled(false);
        RandomHelper::resetUnsafe();
        SimulationTimer::initializeLevel();
        WorldFixture::SetUp();
    }
    void TearDown() override {
        WorldFixture::TearDown();
        CCDirector::sharedDirector()->setGLEnabled(true);
    }

    std::vector<SmokeCloud2*> clouds() const {
        std::vector<SmokeCloud2*> out;
        for (const TickableHandle& t : world->tickables())
            if (auto* c = dynamic_cast<SmokeCloud2*>(t.get())) out.push_back(c);
        return out;
    }
};

TEST_F(SmokeSpawnerTest, PresetSpawnerPrefillsItsPathAndReleasesCloudsOnItsTimer) {
    // 1200 points at a mean speed of 6: a travel time of 200 s, so clouds at head starts 0 and 120.
    RefPtr<MovePath> path = pathOver({cpv(0, 0), cpv(600, 0), cpv(1200, 0)});
    RefPtr<BatchSmokeSpawner> spawner = BatchSmokeSpawner::initAtPresetM9000WithMovePath(path.get());
    const float firstDelay = spawner->spawnTimer();
    EXPECT_GE(firstDelay, 119);
    EXPECT_LE(firstDelay, 121);
    world->spawnPhysConstruct(spawner.get());

    std::vector<SmokeCloud2*> placed = clouds();
    ASSERT_EQ(placed.size(), 2u);
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(i);
        const SmokeCloud2* c = placed[i];
        const double speed = cpvlength(c->v());
        EXPECT_GE(speed, 5);
        EXPECT_LE(speed, 7);
        EXPECT_NEAR(c->v().y, 0, 1e-9) << "straight from the first towards the last point";
        EXPECT_NEAR(c->position().x, (i == 0 ? 0 : 120) * speed, 1e-3);
        EXPECT_NEAR(c->timeToLive(), 1200 / speed, 1e-3) << "the whole path's length, also for a cloud ahead";
        EXPECT_EQ(c->opacity(), 255);
        EXPECT_EQ(c->scale(), 3);
        EXPECT_LE(std::fabs(c->angularV()), 0.1 * 180 / M_PI + 1e-4);
    }

    // The timer's first cloud comes after the first delay, within one step.
    const float dt = SimulationTimer::timeStep();
    int steps = 0;
    while (clouds().size() < 3 && steps < 20000) {
        world->tick(dt, false);
        ++steps;
    }
    ASSERT_EQ(clouds().size(), 3u);
    EXPECT_NEAR(steps * dt, firstDelay, dt * 1.01);
    // The next delay is drawn again from the same spread.
    EXPECT_GE(spawner->spawnTimer(), 119 - dt);
    EXPECT_LE(spawner->spawnTimer(), 121);
}

TEST_F(SmokeSpawnerTest, CloudsDriftTurnAndExpire) {
    RefPtr<SmokeCloud2> c = SmokeCloud2::initAtZ(-60, cpv(3, 4), 0.5f, 2, 0x1C0, 1.0f, cpv(10, 20), 30);
    EXPECT_EQ(c->opacity(), 0xC0) << "the low 8 bits of the opacity";
    EXPECT_FLOAT_EQ(c->angularV(), float(0.5 * 180 / M_PI));
    c->tick(0.5f);
    EXPECT_NEAR(c->position().x, 11.5, 1e-6);
    EXPECT_NEAR(c->position().y, 22, 1e-6);
    EXPECT_NEAR(c->rotation(), 30 + 0.25 * 180 / M_PI, 1e-3);
    EXPECT_FALSE(c->isFinished());
    c->tick(0.5f);
    EXPECT_FALSE(c->isFinished()) << "finished only once its time is below 0";
    c->tick(0.01f);
    EXPECT_TRUE(c->isFinished());

    // A finished cloud leaves the world at its next step.
    RefPtr<SmokeCloud2> short1 = SmokeCloud2::initAtZ(-60, cpvzero, 0, 1, 255, 0.001f, cpvzero, 0);
    world->addTickable(short1);
    world->tick(SimulationTimer::timeStep(), false);
    world->tick(SimulationTimer::timeStep(), false);
    EXPECT_TRUE(clouds().empty());
}

TEST_F(SmokeSpawnerTest, CloudLayerFollowsDepth) {
    const struct {
        float z;
        const char* layer;
    } cases[] = {{-20000, "smoke9000"}, {-9000, "smoke9000"}, {-8999, "smoke6000"}, {-6000, "smoke6000"},
                 {-5999, "smoke60"},    {-60, "smoke60"},     {0, "smoke60"},       {500, "smoke60"}};
    for (const auto& c : cases) EXPECT_STREQ(SmokeCloud2::layerNameForZ(c.z), c.layer) << c.z;
}

TEST_F(SmokeSpawnerTest, SettingsThatWouldNeverEndArePutRight) {
    const float dt = SimulationTimer::timeStep();
    struct Case {
        const char* delay;
        const char* speed;
        std::vector<cpVect> points;
        size_t prefill;
    };
    const Case cases[] = {
        // A delay of 0 or less: clouds spaced by the shortest delay over the 100 s of travel.
        {"0", "1", {cpv(0, 0), cpv(100, 0)}, 100},
        {"-5", "1", {cpv(0, 0), cpv(100, 0)}, 100},
        // A crawling path: the pre-fill stops at its limit.
        {"10", "0.0001", {cpv(0, 0), cpv(1000, 0)}, size_t(SmokeSpawner::kMaxPrefillClouds)},
        // No speed (an endless travel time) or no length: no pre-fill at all.
        {"10", "0", {cpv(0, 0), cpv(1000, 0)}, 0},
        {"10", "6", {cpv(5, 5)}, 0},
        {"10", "6", {}, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        TearDown();
        SetUp();
        RefPtr<MovePath> path = pathOver(c.points);
        auto spawner = BatchSmokeSpawner::initWithConfig(
            settings({{"delayBetweenClouds", c.delay}, {"speed", c.speed}, {"alpha", "1"}, {"scale", "1"}, {"z", "-60"}}),
            path.get());
        world->spawnPhysConstruct(spawner.get());
        EXPECT_EQ(clouds().size(), c.prefill);
        // Three seconds of world time release a cloud a second at most (none without a path).
        const size_t before = clouds().size();
        for (int i = 0; i < int(3 / dt); ++i) world->tick(dt, false);
        size_t released = 0;
        for (SmokeCloud2* cloud : clouds()) {
            EXPECT_TRUE(std::isfinite(cloud->position().x) && std::isfinite(cloud->position().y));
            if (cloud->timeToLive() > 0) ++released;
        }
        (void)before;
        EXPECT_LE(clouds().size(), c.prefill + 4);
        EXPECT_LE(released, c.prefill + 4);
    }
}

TEST_F(SmokeSpawnerTest, PathEndingWhereItStartsGivesStillClouds) {
    RefPtr<MovePath> path = pathOver({cpv(0, 0), cpv(100, 0), cpv(0, 0)});
    auto spawner = BatchSmokeSpawner::initWithConfig(
        settings({{"delayBetweenClouds", "50"}, {"speed", "2"}, {"alpha", "0.5"}, {"z", "-6000"}}), path.get());
    world->spawnPhysConstruct(spawner.get());
    std::vector<SmokeCloud2*> placed = clouds();
    ASSERT_EQ(placed.size(), 2u);  // 200 points at 2 per second: head starts 0 and 50
    for (SmokeCloud2* c : placed) {
        EXPECT_EQ(c->v().x, 0);
        EXPECT_EQ(c->v().y, 0);
        EXPECT_EQ(c->position().x, 0);
        EXPECT_NEAR(c->timeToLive(), 200 / cpvlength(cpv(2, 0)), 1.0);
        EXPECT_EQ(c->opacity(), 127);
    }
}

TEST_F(SmokeSpawnerTest, PlainSpawnerSendsConstructCloudsAlongItsPath) {
    RefPtr<MovePath> path = pathOver({cpv(0, 0), cpv(60, 0)});
    auto spawner = SmokeSpawner::initWithConfig(
        settings({{"delayBetweenClouds", "5"}, {"speed", "6"}, {"alpha", "1"}, {"scale", "1"}, {"z", "-1"}}), path.get());
    world->spawnPhysConstruct(spawner.get());
    // 60 points at 6 per second: head starts 0 and 5.
    std::vector<RefPtr<PhysConstruct>>& made = world->constructsOfType(SmokeCloud::kCollisionType);
    ASSERT_EQ(made.size(), 2u);
    auto* first = dynamic_cast<SmokeCloud*>(made[0].get());
    auto* second = dynamic_cast<SmokeCloud*>(made[1].get());
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(first->body() ? cpBodyGetPosition(first->body()).x : -1, 0, 1e-6);
    EXPECT_NEAR(cpBodyGetPosition(second->body()).x, 30, 1e-3);
    EXPECT_EQ(first->targetLayer(), 0) << "behind the creature for a negative depth";
    EXPECT_FALSE(first->affectedByGravity());

    // A cloud that reaches the end of its path leaves the world.
    const float dt = SimulationTimer::timeStep();
    for (int i = 0; i < int(6 / dt); ++i) world->tick(dt, false);
    EXPECT_EQ(second->state(), 2);
}
