// The bunny spawner in small worlds: "SPAWN_BUNNY" shoots an ungrabbed exploding bunny along the
// spawner's direction and hangs it by two limbs on a main rope and two leg ropes; a second event does
// nothing; rope data that cannot make a rope leave the bunny flying free; the creature's first touch
// of a part finishes the level, and a leg rope whose limb is eaten keeps hanging from its stand-in;
// two identical runs give the same state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/CreatureTestSupport.h"
#include "bunnies/BVerletRope.h"
#include "bunnies/BunnyRope.h"
#include "bunnies/BunnySpawner.h"
#include "bunnies/ExplodingBunny.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "level/LevelDataReader.h"
#include "level/ZentLevelLoader.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsSpace.h"
#include "support/ContentBundle.h"

namespace {

using creaturetest::kFrame;
using creaturetest::StateHash;

BunnySpawner::RopeDatas ropeData(const std::vector<cpVect>& points) {
    std::vector<RefPtr<VectorWrapper>> path;
    for (cpVect p : points) path.push_back(VectorWrapper::wrap(p));
    return {{"rope", path}};
}

// Where a leg rope meets its limb: the limb's body position plus its grab offset, turned with it.
cpVect attachPoint(MultiSpriteConstruct* limb) {
    return cpvadd(cpBodyGetPosition(limb->body()), cpvrotate(limb->grabOffset(), cpBodyGetRotation(limb->body())));
}

// The most a rope's ends part: its length, give or take what the joint solver lets a sudden jerk of a
// heavy bunny stretch it.
double stretched(const BunnyRope* rope) { return rope->length() * 1.05 + 1; }

// Counts the events of one name.
class EventCounter : public Ref, public EventListener {
public:
    void notifyEvent(const std::string&, Ref* triggerer, const EventPayload&) override {
        ++count;
        lastTriggerer = triggerer;
    }
    int count = 0;
    Ref* lastTriggerer = nullptr;
};

class BunnySpawnerWorld : public ::testing::Test {
protected:
    void SetUp() override { startWorld(); }
    void TearDown() override { stopWorld(); }
    void startWorld() {
        bundle_.emplace();
        // The bunny is built from the templates of the bundled "new_particles" level.
        previousTemplates_ = ZentLevelLoader::particlesData();
        ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()),
                                            LevelDataReader::readerWithLevel("new_particles"));
        creaturetest::startLevelSystems();
        PhysConstructBase::initializeLevel();
        world = makeRef<GameRunner>();
        world->setRendererDelegate(&renderer);
    }
    void stopWorld() {
        spawner.reset();
        zent.reset();
        world.reset();
        EventSystem::teardown();
        ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()),
                                            previousTemplates_);
        bundle_.reset();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(kFrame, false);
    }
    // Ticks until the condition holds, at most n ticks; answers the ticks taken or -1.
    template <class F>
    int ticksUntil(int n, F done) {
        for (int i = 1; i <= n; ++i) {
            world->tick(kFrame, false);
            if (done()) return i;
        }
        return -1;
    }
    BunnySpawner* spawnSpawner(cpVect at, cpVect dir, float speed, const BunnySpawner::RopeDatas& ropes) {
        spawner = BunnySpawner::initAt(at, dir, ropes);
        spawner->setUniqueName("shooter");
        spawner->setShootSpeed(speed);
        world->spawnPhysConstruct(spawner.get());
        return spawner.get();
    }
    // Every body of the bunny and its ropes, in a fixed order.
    uint64_t stateHash() const {
        StateHash h;
        auto mix = [&](cpBody* b) {
            if (!b) return;
            h.mix(cpBodyGetPosition(b).x), h.mix(cpBodyGetPosition(b).y), h.mix(cpBodyGetAngle(b));
            h.mix(cpBodyGetVelocity(b).x), h.mix(cpBodyGetVelocity(b).y), h.mix(cpBodyGetAngularVelocity(b));
        };
        if (ExplodingBunny* bunny = spawner->spawnedBunny())
            for (const auto& p : bunny->bodyParts()) mix(p->body());
        for (const auto& rope : spawner->spawnedRopes()) {
            if (rope->ownEndBody()) mix(rope->ropeEndBody());
            mix(rope->finalEndBody());
            const BVerletRope* v = rope->verletRope();
            for (const auto& m : v->massPoints()) h.mix(m.position.x), h.mix(m.position.y);
        }
        return h.value();
    }

    creaturetest::LayerRenderer renderer;
    RefPtr<GameRunner> world;
    RefPtr<BunnySpawner> spawner;
    RefPtr<Zent2> zent;

private:
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<LevelDataReader> previousTemplates_;
};

TEST_F(BunnySpawnerWorld, ShootsTheBunnyAlongItsDirectionOnceAndHangsItOnItsRopes) {
    const cpVect at = cpv(0, 0), fixed = cpv(40, 120), ropeEnd = cpv(40, 60);
    const cpVect dir = cpv(std::cos(M_PI / 6), std::sin(M_PI / 6));
    spawnSpawner(at, dir, 200, ropeData({fixed, cpv(40, 90), ropeEnd}));
    EXPECT_EQ(spawner->collisionType(), 151u);
    EXPECT_FALSE(spawner->affectedByGravity());
    EXPECT_NEAR(cpBodyGetAngle(spawner->body()), M_PI / 6, 1e-12);
    const auto listeners = EventSystem::instance()->listenersForEventNamed("SPAWN_BUNNY");
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners[0], static_cast<EventListener*>(spawner.get()));

    EventSystem::fire("SPAWN_BUNNY");
    ASSERT_TRUE(spawner->bunnySpawned());
    ExplodingBunny* bunny = spawner->spawnedBunny();
    ASSERT_TRUE(bunny);
    EXPECT_FALSE(bunny->grabbed()) << "waits for the creature's touch";
    ASSERT_FALSE(bunny->bodyParts().empty());
    for (const auto& part : bunny->bodyParts()) {
        const cpVect v = cpBodyGetVelocity(part->body());
        EXPECT_NEAR(v.x, 200 * dir.x, 1e-9);
        EXPECT_NEAR(v.y, 200 * dir.y, 1e-9);
    }

    const auto& ropes = spawner->spawnedRopes();
    ASSERT_EQ(ropes.size(), 3u);
    BunnyRope* main = ropes[0].get();
    EXPECT_TRUE(main->soundsEnabled());
    EXPECT_EQ(main->startBody(), cpSpaceGetStaticBody(world->space()));
    EXPECT_EQ(main->startOffset(), fixed);
    EXPECT_TRUE(main->ownEndBody());
    EXPECT_EQ(main->initialEnd(), ropeEnd);
    EXPECT_NEAR(main->length(), 60, 0.5);
    for (int i = 0; i < 2; ++i) {
        BunnyRope* leg = ropes[size_t(i) + 1].get();
        MultiSpriteConstruct* limb = bunny->getLimb(i);
        ASSERT_TRUE(limb);
        EXPECT_FALSE(leg->soundsEnabled());
        EXPECT_EQ(leg->startBody(), main->ropeEndBody());
        EXPECT_EQ(leg->objectAttachedAtEnd(), limb);
        EXPECT_EQ(leg->ropeEndBody(), limb->body());
        EXPECT_EQ(leg->endOffset(), limb->grabOffset());
        EXPECT_NEAR(leg->length(), cpvdist(ropeEnd, attachPoint(limb)), 5.0) << "the straight path, in 5 long sections";
        EXPECT_TRUE(world->physicsSpace()->containsConstraint(leg->slideJoint()));
    }

    // A second event changes nothing.
    const size_t tickables = world->tickables().size();
    EventSystem::fire("SPAWN_BUNNY");
    EXPECT_EQ(spawner->spawnedBunny(), bunny);
    EXPECT_EQ(spawner->spawnedRopes().size(), 3u);
    EXPECT_EQ(world->tickables().size(), tickables);

    // It flies off and swings on its ropes: the main rope's end within its length of the fixed point,
    // each limb within its leg rope's length of that end, the drawn ropes on the joints' ends. Only
    // the main rope's own end is slowed, so the heavy bunny keeps swinging, about the point below.
    cpVect swingCentre = cpvzero, ropeEndAt = cpvzero;
    for (int i = 0; i < 900; ++i) {
        ticks(1);
        ASSERT_LE(cpvdist(main->endPos(), fixed), stretched(main)) << "tick " << i;
        for (int k = 1; k <= 2; ++k) {
            BunnyRope* leg = ropes[size_t(k)].get();
            ASSERT_LE(cpvdist(leg->endPos(), leg->startPos()), stretched(leg)) << "leg " << k << ", tick " << i;
            ASSERT_EQ(leg->startPos(), main->endPos());
            ASSERT_EQ(leg->verletRope()->endPos(), leg->endPos());
        }
        if (i >= 600) {
            swingCentre = cpvadd(swingCentre, cpvmult(bunny->getLimb(0)->pos(), 1.0 / 300));
            ropeEndAt = cpvadd(ropeEndAt, cpvmult(main->endPos(), 1.0 / 300));
        }
    }
    EXPECT_LT(cpvdist(ropeEndAt, ropeEnd), 5.0) << "the heavy bunny keeps the main rope taut";
    EXPECT_LT(std::fabs(swingCentre.x - ropeEndAt.x), 30.0) << "swings about the point below the rope's end";
    EXPECT_LT(swingCentre.y, ropeEndAt.y - 40);
}

TEST_F(BunnySpawnerWorld, RopeDataThatMakesNoRopeLeavesTheBunnyFlyingFree) {
    struct Case {
        const char* name;
        BunnySpawner::RopeDatas ropes;
    } cases[] = {
        {"no rope", {}},
        {"an empty path", ropeData({})},
        {"a path of one point", ropeData({cpv(0, 100)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stopWorld();
        startWorld();
        spawnSpawner(cpv(0, 0), cpv(1, 0), 150, c.ropes);
        EventSystem::fire("SPAWN_BUNNY");
        ASSERT_TRUE(spawner->spawnedBunny());
        EXPECT_TRUE(spawner->spawnedRopes().empty());
        MultiSpriteConstruct* limb = spawner->spawnedBunny()->getLimb(0);
        ASSERT_TRUE(limb);
        const double x0 = limb->pos().x;
        ticks(30);
        EXPECT_GT(limb->pos().x - x0, 150 * 30 * GameRunner::timeStep() * 0.8) << "flies on";
    }
}

TEST_F(BunnySpawnerWorld, ABunnyWithoutLimbsGetsOnlyTheMainRope) {
    // Without the template level the bunny has no parts, so no limbs to tie leg ropes to.
    RefPtr<LevelDataReader> templates(ZentLevelLoader::particlesData());
    ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()), nullptr);
    spawnSpawner(cpv(0, 0), cpv(1, 0), 100, ropeData({cpv(0, 100), cpv(0, 50)}));
    EventSystem::fire("SPAWN_BUNNY");
    ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()), templates);
    ASSERT_TRUE(spawner->spawnedBunny());
    EXPECT_FALSE(spawner->spawnedBunny()->getLimb(0));
    ASSERT_EQ(spawner->spawnedRopes().size(), 1u);
    BunnyRope* main = spawner->spawnedRopes()[0].get();
    ticks(120);
    EXPECT_LE(cpvdist(main->endPos(), cpv(0, 100)), stretched(main));
    EXPECT_TRUE(std::isfinite(main->endPos().x) && std::isfinite(main->endPos().y));
}

TEST_F(BunnySpawnerWorld, TheCreaturesFirstTouchFinishesTheLevelAndAnEatenLimbsRopeHangsOn) {
    // The creature rests on a floor; the bunny is shot at it from the left, on ropes long enough to
    // reach it.
    auto floor = creaturetest::floorArea();
    world->spawnPhysConstruct(floor.get());
    zent = Zent2::initAt(cpv(60, 20));
    zent->setUniqueName("zent");
    world->spawnPhysConstruct(zent.get());
    ticks(60);
    const cpVect creature = zent->pos();
    const cpVect at = cpv(creature.x - 70, creature.y);
    const cpVect fixed = cpv(at.x + 35, at.y + 100), ropeEnd = cpv(at.x + 35, at.y + 40);
    spawnSpawner(at, cpv(1, 0), 250, ropeData({fixed, ropeEnd}));
    auto died = makeRef<EventCounter>();
    EventSystem::listen(died.get(), "BUNNY_DIED");
    EventSystem::fire("SPAWN_BUNNY");
    ExplodingBunny* bunny = spawner->spawnedBunny();
    ASSERT_TRUE(bunny);

    int finishedAt = -1;
    for (int i = 1; i <= 240 && finishedAt < 0; ++i) {
        ticks(1);
        if (world->playingFinished()) finishedAt = i;
    }
    ASSERT_GT(finishedAt, 0) << "the bunny reached the creature";
    EXPECT_TRUE(bunny->grabbed());
    EXPECT_EQ(died->count, 1);
    EXPECT_EQ(died->lastTriggerer, bunny);
    ticks(30);
    EXPECT_EQ(died->count, 1) << "later touches finish nothing";

    // The feast eats a hind limb: its rope swaps onto its stand-in and hangs on.
    BunnyRope* leg = spawner->spawnedRopes().at(1).get();
    MultiSpriteConstruct* limb = bunny->getLimb(0);
    ASSERT_TRUE(limb);
    ASSERT_EQ(leg->objectAttachedAtEnd(), limb);
    const double mass = cpBodyGetMass(limb->body());
    limb->explodeAt(limb->pos(), 0, cpvzero, MultiSpriteConstruct::kDeathByEaten);
    ASSERT_GT(ticksUntil(3, [&] { return leg->ropeSwapped(); }), 0);
    EXPECT_EQ(cpBodyGetMass(leg->finalEndBody()), mass);
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(leg->finalRopeConstraint()));
    for (int i = 0; i < 300; ++i) {
        ticks(1);
        ASSERT_LE(cpvdist(leg->endPos(), leg->startPos()), stretched(leg)) << "tick " << i;
        ASSERT_EQ(leg->verletRope()->endPos(), leg->endPos());
    }
}

TEST_F(BunnySpawnerWorld, TwoIdenticalRunsGiveTheSameState) {
    auto run = [&] {
        spawnSpawner(cpv(0, 0), cpv(0.6, 0.8), 300, ropeData({cpv(30, 150), cpv(60, 120), cpv(30, 80)}));
        ticks(10);
        EventSystem::fire("SPAWN_BUNNY");
        ticks(400);
        return stateHash();
    };
    const uint64_t first = run();
    stopWorld();
    startWorld();
    EXPECT_EQ(run(), first);
}

}  // namespace
