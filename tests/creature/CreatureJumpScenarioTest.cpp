// Jumping: the velocity a jump gives (tap, zero tap, forced, the ground's share, the speed limit, the
// grab pause); which queued contacts a falling creature grabs; a walk and a jump onto a ledge, a jump up
// to a low ceiling, scenarios run twice with the same state hash.
#include <gtest/gtest.h>

#include <cmath>

#include "CreatureMotionSupport.h"

namespace {

using namespace creaturescenario;

// The tick of the jump onto the ledge: the walk has brought the creature to x = 57 or so.
constexpr int kJumpTick = 140;

// Metal whose answer to the creature leaving it is a fixed extra velocity.
class SharingMetal : public MetalArea {
public:
    using MetalArea::MetalArea;
    cpVect onZentDisconnectedAt(Zent2* zent, cpVect point, cpVect jumpV) override {
        (void)zent;
        lastPoint = point;
        lastJumpV = jumpV;
        ++calls;
        return share;
    }
    cpVect share = cpvzero;
    cpVect lastPoint = cpvzero, lastJumpV = cpvzero;
    int calls = 0;
};

TEST(CreatureJump, TheVelocityAJumpGives) {
    struct Case {
        const char* what;
        cpVect direction;
        bool forced;
        float speed;
        cpVect share;
        bool mini;
        cpVect velocity;
        float grabPause;
    };
    const Case cases[] = {
        {"a tap anywhere jumps along the normal", cpv(-50, 3), false, 180, cpvzero, false, cpv(0, 180), -1},
        {"a zero tap releases without a push", cpvzero, false, 180, cpvzero, false, cpv(0, 0), -1},
        {"a forced jump goes its own way", cpv(3, 4), true, 180, cpvzero, false, cpv(108, 144), -1},
        {"the ground adds a share against the push", cpv(0, 1), false, 180, cpv(0, -100), false, cpv(0, 80), -1},
        {"a share along the push is reversed", cpv(0, 1), false, 180, cpv(0, 50), false, cpv(0, 130), -1},
        {"a share larger than the push takes it back", cpv(0, 1), false, 180, cpv(0, 500), false, cpv(0, 0), -1},
        {"the speed is limited to 600", cpv(1, 0), true, 1000, cpvzero, false, cpv(600, 0), -1},
        {"mini mode pauses grabbing for 0.1 s", cpv(0, 1), false, 180, cpvzero, true, cpv(0, 180), 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        {
            auto world = makeRef<GameRunner>();
            RefPtr<SharingMetal> floor = metalBox<SharingMetal>({-300, -40, 300, 0}, "floor");
            floor->share = c.share;
            world->spawnPhysConstruct(floor.get());
            RefPtr<Zent2> zent = Zent2::initAt(cpv(0, 60));
            world->spawnPhysConstruct(zent.get());
            for (int i = 0; i < 120; ++i) world->tick(kFrame, false);
            ASSERT_TRUE(standsOnNormal(zent.get(), cpv(0, 1)));
            ASSERT_LT(cpvlength(cpBodyGetVelocity(zent->body())), 1) << "at rest before the jump";
            // Standing still exactly, so that the expected velocities are exact.
            PhysicsBody::setVelocity(zent->body(), cpvzero);
            zent->setMiniZentMode(c.mini);
            const cpVect stand = zent->groundPos();
            zent->jump(c.direction, c.forced, false, c.speed);
            const cpVect v = cpBodyGetVelocity(zent->body());
            EXPECT_NEAR(v.x, c.velocity.x, 1e-3);
            EXPECT_NEAR(v.y, c.velocity.y, 1e-3);
            EXPECT_FLOAT_EQ(zent->jumpTimer(), c.grabPause);
            EXPECT_TRUE(airborne(zent.get()));
            EXPECT_EQ(zent->freeTentacles().size(), 7u);
            for (const auto& leg : zent->allTentacles()) EXPECT_FALSE(leg->connected());
            EXPECT_FALSE(zent->currentGround());
            EXPECT_EQ(zent->currentBehaviourState(), 4);
            EXPECT_EQ(cpDampedSpringGetStiffness(zent->stabilitySpring()), 0);
            // The ground was asked once, at the stand point, with the push the body got.
            EXPECT_EQ(floor->calls, 1);
            EXPECT_NEAR(cpvdist(floor->lastPoint, stand), 0, 1e-9);
            const bool pushed = cpvlengthsq(c.direction) > 0;
            EXPECT_EQ(floor->lastJumpV.y != 0 || floor->lastJumpV.x != 0, pushed);
            zent->onRemoveInWorld(world.get());
        }
        EventSystem::teardown();
    }
}

// Metal that reports a velocity of its own (a platform carried by a path), standing still in the space.
class MovingMetal : public MetalArea {
public:
    using MetalArea::MetalArea;
    cpVect velocity() override { return moving; }
    cpVect moving = cpvzero;
};

TEST(CreatureGrab, AQueuedContactIsGrabbedWhenTheBodyOrTheGroundComesTowardsIt) {
    struct Case {
        const char* what;
        double height;     // of the body centre over the floor's top, right above the contact
        cpVect velocity;   // of the body
        cpVect ground;     // velocity the floor reports
        bool grabs;
    };
    const Case cases[] = {
        {"falling onto it", 20, cpv(0, -50), cpvzero, true},
        {"moving away from it over still ground", 20, cpv(0, 50), cpvzero, false},
        {"moving away from a platform that comes after it faster", 20, cpv(0, 50), cpv(0, 60), true},
        {"moving away from a platform that comes after it slower", 20, cpv(0, 50), cpv(0, 40), false},
        {"falling, but the ray's hit lies beyond the reach of 30", 40, cpv(0, -50), cpvzero, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        {
            auto world = makeRef<GameRunner>();
            RefPtr<MovingMetal> floor = metalBox<MovingMetal>({-300, -40, 300, 0}, "floor");
            floor->moving = c.ground;
            world->spawnPhysConstruct(floor.get());
            RefPtr<Zent2> zent = Zent2::initAt(cpv(0, c.height));
            world->spawnPhysConstruct(zent.get());
            zent->setJumpTimer(-1);
            PhysicsBody::setVelocity(zent->body(), c.velocity);
            zent->addDelayedGrabPoint(cpv(0, 0), floor.get());
            zent->flushDelayedGrabs();
            EXPECT_TRUE(zent->delayedGrabs().empty()) << "the queue is emptied either way";
            EXPECT_EQ(!zent->connectedTentacles().empty(), c.grabs);
            if (c.grabs) {
                EXPECT_EQ(zent->connectedTentacles().size(), 7u) << "the other legs spread along the floor";
                EXPECT_EQ(zent->currentGround(), floor.get());
                EXPECT_EQ(zent->targetSurfaceNormal(), cpv(0, 1));
            }
            // Contacts while a leg holds are not queued.
            zent->addDelayedGrabPoint(cpv(5, 0), floor.get());
            EXPECT_EQ(zent->delayedGrabs().empty(), c.grabs);
            zent->onRemoveInWorld(world.get());
        }
        EventSystem::teardown();
    }
}

TEST(CreatureJumpScenario, WalksJumpsOntoALedgeAndLands) {
    Scenario s;
    // A floor, and a ledge floating above it to the right (top y = 60).
    s.world = [] {
        return std::vector<RefPtr<PhysConstruct>>{metalBox({-300, -40, 600, 0}, "floor"), metalBox({150, 45, 400, 60}, "ledge")};
    };
    s.start = cpv(-60, 60);
    // The creature walks up to the ledge while the finger is held, and jumps as it lets go.
    s.steps = {{100, kJumpTick, Input::Hold, cpv(600, 30)}, {kJumpTick, kJumpTick + 1, Input::Jump, cpv(300, 200)}};
    s.ticks = 240;
    s.checks = {
        {kJumpTick - 1, "walking right on the floor",
         [](Zent2* z) { return standsOnNormal(z, cpv(0, 1)) && cpBodyGetVelocity(z->body()).x > 80; }},
        {kJumpTick, "in the air, rising",
         [](Zent2* z) { return airborne(z) && cpBodyGetVelocity(z->body()).y > 150 && z->currentBehaviourState() == 4; }},
        {239, "stands on the ledge (a leg or two may reach round its corner) over its top",
         [](Zent2* z) {
             if (z->connectedTentacles().size() != 7 || z->targetSurfaceNormal().y < 0.9) return false;
             for (const auto& leg : z->connectedTentacles())
                 if (!leg->edge() || leg->edge()->construct()->uniqueName() != "ledge") return false;
             return z->pos().y > 75 && z->pos().x > 150;
         }},
    };
    runTwice(s);
}

TEST(CreatureJumpScenario, JumpsUpToALowCeilingAndHangsOnIt) {
    Scenario s;
    s.world = [] {
        return std::vector<RefPtr<PhysConstruct>>{metalBox({-300, -40, 300, 0}, "floor"), metalBox({-300, 75, 300, 120}, "ceiling")};
    };
    s.start = cpv(0, 40);
    s.steps = {{60, 61, Input::Jump, cpv(0, 100)}};
    s.ticks = 180;
    s.checks = {
        {59, "stands on the floor", [](Zent2* z) { return standsOnNormal(z, cpv(0, 1)); }},
        {60, "left the floor", [](Zent2* z) { return airborne(z) || z->connectedTentacles().front()->edge()->normal().y < 0; }},
        {179, "hangs from the ceiling, its legs on the underside",
         [](Zent2* z) { return standsOnNormal(z, cpv(0, -1)) && z->pos().y < 75 && z->pos().y > 30; }},
    };
    runTwice(s);
}

}  // namespace
