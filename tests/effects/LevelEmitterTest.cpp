// Emitters placed in levels, driven through the level's events: bursts from the pool, a continuous
// flow between its start and end events, a chain's speed setting the flow, and the explicit holder.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "effects/BetterParticleSystem.h"
#include "effects/EventListeningParticleEmitter.h"
#include "effects/ParticleEmitterPool.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "level/SpriteData.h"
#include "physics/Chain2.h"
#include "physics/PhysicsBody.h"
#include "platform/PropertyList.h"
#include "scene/GameSimulationLayer.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"

namespace {

// Time step handed to each emitter's tick(); runParticles advances the particle systems with its
// own 1/60 s step instead.
constexpr float kDt = 0.85f / 60.0f;

// Every custom value is stored as a string, so the emitters parse numbers and flags such as "2",
// "0.9" or "true" from text. The default z of 7 is what the first test expects as the burst's
// zOrder.
RefPtr<SpriteData> record(std::initializer_list<std::pair<const char*, const char*>> custom, int z = 7) {
    PlistValue d = PlistValue::dict();
    for (const auto& [k, v] : custom) d.set(k, PlistValue(std::string(v)));
    auto r = makeRef<SpriteData>();
    r->setCustomData(d);
    r->setZOrder(z);
    return r;
}

// A body of infinite mass and moment, whose position and angle are only those set here or later by
// the tests; the emitters read their placement and aim from it.
cpBody* bodyAt(cpVect p, double angle = 0) {
    cpBody* b = PhysicsBody::newBody(INFINITY, INFINITY);
    PhysicsBody::setPosition(b, p);
    PhysicsBody::setAngle(b, angle);
    return b;
}

// Each test gets a headless GL view, the content bundle, a fresh event system and a GameRunner.
// root_ is installed as the simulation root layer, where bursts and continuous systems are
// expected to land, and front_ as the world's front-most layer, where the holder's system is
// expected.
class LevelEmitter : public ::testing::Test {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        view_ = testsupport::freshHeadlessView(64, 64);
        ASSERT_TRUE(view_) << "no headless GL context";
        bundle_.emplace();
        EventSystem::initializeEventSystem();
        world_ = makeRef<GameRunner>();
        root_ = CCNode::node();
        // Emitters attach their systems to this root layer, which is why the tests compare
        // parent() with root_.
        GameSimulationLayer::setRootLayer(root_.get());
        front_ = CCNode::node();
        world_->setFrontMostLayer(front_.get());
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        // The pool is a process-wide instance, so the groups this test made by name ("sparker",
        // "steam" and so on) are torn down before the next test makes groups under the same names.
        ParticleEmitterPool::instance()->tearDownLevel();
        GameSimulationLayer::setRootLayer(nullptr);
        // Continuous systems stay in the layer for the whole level, so they are still children
        // here and are removed with cleanup.
        root_->removeAllChildrenWithCleanup(true);
        world_.reset();
        EventSystem::teardown();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        bundle_.reset();
    }
    // Runs every particle system in the root layer for the given time (they are not scheduled here).
    void runParticles(float seconds) {
        // The number of fixed 1/60 s steps is seconds times 60, rounded: 0.5 s gives 30 steps and
        // 2 s gives 120.
        for (int i = 0, n = int(std::lround(seconds * 60)); i < n; ++i) {
            // The child list is copied first, because a finished burst removes itself from root_
            // during update() and would otherwise change the list being walked.
            auto children = root_->children();
            for (const auto& c : children)
                if (auto* s = dynamic_cast<BetterParticleSystem*>(c.get())) s->update(1.0f / 60);
        }
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<GameRunner> world_;
    RefPtr<CCNode> root_, front_;
};

TEST_F(LevelEmitter, ShootEventsFireBurstsFromTheEmittersOwnPool) {
    auto e = EventListeningParticleEmitter::initWithSettings(
        *record({{"emitterFile", "level_sparks.png"}, {"maxEmitters", "2"}, {"maxParticlesPerEmitter", "30"},
                 {"shootOnEvent", "BOOM"}, {"damping", "0.9"}}),
        bodyAt(cpv(100, 40), M_PI / 2), "sparker", 2.0f);
    // The group is named after the emitter ("sparker") and built from the record's maxEmitters of
    // 2 and capacity of 30.
    ParticleEmitterGroup* group = ParticleEmitterPool::instance()->group("sparker");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->emitterCount(), 2u);
    EXPECT_EQ(group->freeEmitters()[0]->totalParticles(), 30u);

    // Three shots within one burst's life show two bursts.
    EventSystem::fire("BOOM");
    EventSystem::fire("BOOM");
    // With both emitters busy, the third shot gets nothing from the pool, which leaves exactly two
    // children.
    EventSystem::fire("BOOM");
    ASSERT_EQ(root_->children().size(), 2u);
    EXPECT_EQ(group->emittersInUse().size(), 2u);
    auto* burst = dynamic_cast<BetterParticleSystem*>(root_->children()[0].get());
    ASSERT_TRUE(burst);
    EXPECT_EQ(burst->zOrder(), 7);
    EXPECT_FLOAT_EQ(burst->damping(), 0.9f);
    EXPECT_FLOAT_EQ(burst->sourcePosition().x, 100);
    // The body's angle of π/2 turns into 90 degrees on the particle system.
    EXPECT_NEAR(burst->angle(), 90, 1e-4) << "aimed by the body's angle";
    // Sizes are scaled from the file's; without "scaleSpeed" the speed is the file's.
    EXPECT_FLOAT_EQ(burst->startSize(), 2 * e->originalStartSize());
    EXPECT_FLOAT_EQ(burst->endSizeVar(), 2 * e->originalEndSizeVar());
    EXPECT_FLOAT_EQ(burst->speed(), e->originalSpeed());
    EXPECT_GT(e->originalStartSize(), 0);

    // Other events are not shots.
    EventSystem::fire("BOOM_NOT");
    // Once the bursts are over the emitters are back and a new shot works.
    runParticles(2);
    EXPECT_EQ(root_->children().size(), 0u);
    EXPECT_EQ(group->freeEmitters().size(), 2u);
    EventSystem::fire("BOOM");
    EXPECT_EQ(root_->children().size(), 1u);
}

TEST_F(LevelEmitter, ScaledSpeedAndRealisticMotion) {
    // The body sits at the origin with zero angle, so the file's direction lies along the x axis.
    cpBody* b = bodyAt(cpv(0, 0));
    auto e = EventListeningParticleEmitter::initWithSettings(
        *record({{"emitterFile", "level_sparks"}, {"maxEmitters", "1"}, {"maxParticlesPerEmitter", "10"},
                 {"shootOnEvent", "GO"}, {"scaleSpeed", "true"}, {"realisticMotion", "true"}}),
        b, "mover", 2.0f);
    // A missing damping keeps the file's motion.
    EXPECT_FLOAT_EQ(e->damping(), 1);
    // A speed of 100 along y. With a file speed of 100, for example, the burst's speed would be
    // 100 + 2·100 = 300 and its angle atan2(100, 100) = 45 degrees.
    PhysicsBody::setVelocity(b, cpv(0, 100));
    EventSystem::fire("GO");
    ASSERT_EQ(root_->children().size(), 1u);
    auto* burst = static_cast<BetterParticleSystem*>(root_->children()[0].get());
    const float fileSpeed = e->originalSpeed();
    // Speed: the platform's speed plus the scaled file speed; aimed between the rotation (scaled by
    // the system's speed) and the platform's velocity.
    EXPECT_FLOAT_EQ(burst->speed(), 100 + 2 * fileSpeed);
    EXPECT_NEAR(burst->angle(), std::atan2(100, fileSpeed) * 180 / M_PI, 1e-3);
}

TEST_F(LevelEmitter, RecordsAskingTooMuchAreHeldToWhatThePoolCanMake) {
    auto e = EventListeningParticleEmitter::initWithSettings(
        *record({{"emitterFile", "level_sparks"}, {"maxEmitters", "100000000"}, {"maxParticlesPerEmitter", "-5"},
                 {"shootOnEvent", "X"}}),
        bodyAt(cpvzero), "greedy", 1.0f);
    ParticleEmitterGroup* group = ParticleEmitterPool::instance()->group("greedy");
    ASSERT_TRUE(group);
    // A maxEmitters of 100000000 is held to at most kMaxPooledEmitters.
    EXPECT_LE(group->emitterCount(), size_t(EventListeningParticleEmitter::kMaxPooledEmitters));
    EventSystem::fire("X");
    // No expectation follows: firing the event and updating for half a second with the held-down
    // values only has to run.
    runParticles(0.5f);
}

TEST_F(LevelEmitter, ContinuousEmitterRunsBetweenItsEvents) {
    // The body's π/2 together with the record's direction (0, 1), which is also 90 degrees, gives
    // the 180 checked after the first tick.
    cpBody* b = bodyAt(cpv(30, 20), M_PI / 2);
    auto e = ContinuousEventListeningParticleEmitter::initWithSettings(
        *record({{"emitterFile", "level_steam"}, {"startOnEvent", "STEAM_ON"}, {"endOnEvent", "STEAM_OFF"}}, -3), b,
        "steam", 1.0f, cpv(0, 1));
    BetterParticleSystem* s = e->emitter();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->parent(), root_.get());
    EXPECT_EQ(s->zOrder(), -3);
    // The system is already in the layer when the emitter is built, but it stays switched off
    // until the start event.
    EXPECT_FALSE(s->emittingEnabled());
    EXPECT_EQ(e->collisionType(), 122u);

    // One tick places and aims the system. The absolute value is compared because 180 and -180
    // degrees are the same direction.
    e->tick(kDt, world_.get(), true);
    // Aimed by the body's rotation composed with the record's: 90 + 90 degrees.
    EXPECT_NEAR(std::fabs(s->angle()), 180, 1e-4);
    EXPECT_FLOAT_EQ(s->sourcePosition().x, 30);
    // Half a second before STEAM_ON shows that the system produces nothing while it is switched
    // off.
    runParticles(0.5f);
    EXPECT_EQ(s->particleCount(), 0u);

    EventSystem::fire("STEAM_ON");
    EXPECT_TRUE(s->emittingEnabled());
    runParticles(0.5f);
    EXPECT_GT(s->particleCount(), 0u);
    EventSystem::fire("STEAM_OFF");
    EXPECT_FALSE(s->emittingEnabled());
    // The system stays in the layer for the level, its last particles dying out.
    runParticles(3);
    EXPECT_EQ(s->particleCount(), 0u);
    EXPECT_EQ(s->parent(), root_.get());

    // Start and end of the same name only ever switch on.
    auto same = ContinuousEventListeningParticleEmitter::initWithSettings(
        *record({{"emitterFile", "level_steam"}, {"startOnEvent", "T"}, {"endOnEvent", "T"}}), bodyAt(cpvzero), "same",
        1.0f, cpv(1, 0));
    EventSystem::fire("T");
    // The second "T" leaves the system on: an event whose name is both start and end is taken as a
    // start.
    EventSystem::fire("T");
    EXPECT_TRUE(same->emitter()->emittingEnabled());
}

TEST_F(LevelEmitter, ChainSpeedSetsTheFlow) {
    auto e = ChainListeningParticleEmitter::initWithSettings(
        *record({{"emitterFile", "level_chain_sparks"}, {"startOnEvent", "RUN"}, {"endOnEvent", "HALT"},
                 {"cutoffSpeed", "10"}, {"minSpeed", "0"}, {"maxSpeed", "100"}, {"speedMultiplier", "0.25"},
                 {"chain", "saw"}}),
        bodyAt(cpvzero), "chainfx", 1.0f, cpv(1, 0));
    BetterParticleSystem* s = e->emitter();
    // No chain of that name: it reads as standing still.
    e->onBirthInWorld(world_.get());
    EXPECT_EQ(e->targetChain(), nullptr);
    EventSystem::fire("RUN");
    e->tick(kDt, world_.get(), true);
    // RUN has been fired, yet with no chain the speed reads as 0, which is below the cutoff of 10,
    // so nothing is emitted. The scale falls to the speedMultiplier of 0.25.
    EXPECT_FALSE(s->emittingEnabled());
    EXPECT_FLOAT_EQ(s->speed(), e->initialSpeed() * 0.25f);
    EXPECT_FLOAT_EQ(s->emissionRate(), e->initialEmissionRate() * 0.25f);

    struct Case {
        float chainSpeed;
        bool emits;
        float factor;
    };
    // The factors fit 0.25 + 0.75·|speed|/100, held at 1 from 100 up: 5 gives 0.2875, -50 gives
    // 0.625, and 400 gives 1. Emission needs |speed| of at least the cutoff of 10, which 5 misses.
    const Case cases[] = {{5, false, 0.2875f}, {-50, true, 0.625f}, {100, true, 1}, {400, true, 1}};
    for (const Case& c : cases) {
        // The assertion below shows that the fifth constructor argument becomes chainSpeed().
        auto chain = makeRef<Chain2>(PhysicsBody::newBody(INFINITY, INFINITY), std::vector<cpShape*>{}, true, false, false,
                                     c.chainSpeed, 10.0f, 5.0f, 0, "", "", -1000.0f, 1000.0f, 0.0f, PlistValue());
        ASSERT_FLOAT_EQ(chain->chainSpeed(), c.chainSpeed);
        // The chain is set directly instead of being found by name, and it is cleared after each
        // case so that every case starts without one.
        e->setTargetChain(chain.get());
        e->tick(kDt, world_.get(), true);
        EXPECT_EQ(s->emittingEnabled(), c.emits) << c.chainSpeed;
        EXPECT_NEAR(s->speed(), e->initialSpeed() * c.factor, 1e-3) << c.chainSpeed;
        // Life, emission rate and speed variance are scaled by the same factor as speed.
        EXPECT_NEAR(s->life(), e->initialTTL() * c.factor, 1e-4) << c.chainSpeed;
        EXPECT_NEAR(s->emissionRate(), e->initialEmissionRate() * c.factor, 1e-2) << c.chainSpeed;
        EXPECT_NEAR(s->speedVar(), e->initialSpeedVar() * c.factor, 1e-3) << c.chainSpeed;
        e->setTargetChain(nullptr);
    }
    // The end event stops it at once; a running chain no longer starts it.
    auto fast = makeRef<Chain2>(PhysicsBody::newBody(INFINITY, INFINITY), std::vector<cpShape*>{}, true, false, false, 80.0f, 10.0f,
                                5.0f, 0, "", "", -1000.0f, 1000.0f, 0.0f, PlistValue());
    e->setTargetChain(fast.get());
    e->tick(kDt, world_.get(), true);
    EXPECT_TRUE(s->emittingEnabled());
    // The end event switches the system off at once, without waiting for a tick.
    EventSystem::fire("HALT");
    EXPECT_FALSE(s->emittingEnabled());
    // A chain running at 80, above the cutoff, still does not switch the system back on after
    // HALT.
    e->tick(kDt, world_.get(), true);
    EXPECT_FALSE(s->emittingEnabled());
    // A chain that goes away reads as standing still.
    fast.reset();
    EXPECT_EQ(e->targetChain(), nullptr);
}

TEST_F(LevelEmitter, HolderTogglesOnItsEventsInTheFrontMostLayer) {
    cpBody* b = bodyAt(cpv(5, 6), M_PI);
    auto h = ParticleEmitterHolder::initWithEmitterFile("level_steam.plist", "ON", "OFF", "", b, 2.0f, 0.5f, false,
                                                        true, false);
    // Birth in the world is the step that puts the holder's system into the world's front-most
    // layer (front_).
    h->onBirthInWorld(world_.get());
    BetterParticleSystem* s = h->emitter();
    EXPECT_EQ(s->parent(), front_.get());
    EXPECT_FALSE(s->emittingEnabled());
    EventSystem::fire("OFF");
    EXPECT_FALSE(s->emittingEnabled());
    // The events set the state rather than flip it: OFF while already off stays off, and a second
    // ON stays on.
    EventSystem::fire("ON");
    EXPECT_TRUE(h->enabled());
    EXPECT_TRUE(s->emittingEnabled());
    EventSystem::fire("ON");
    EXPECT_TRUE(s->emittingEnabled());
    h->tick(kDt, world_.get(), true);
    // The body's angle of π gives ±180 degrees, so only the magnitude is checked.
    EXPECT_NEAR(std::fabs(s->angle()), 180, 1e-3);
    EXPECT_FLOAT_EQ(s->sourcePosition().y, 6);
    EventSystem::fire("OFF");
    EXPECT_FALSE(s->emittingEnabled());
}

}  // namespace
