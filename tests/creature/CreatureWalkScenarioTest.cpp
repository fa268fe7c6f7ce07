// Walking scenarios: hold to walk along a floor into a wall and stop there, a step into a wall with an
// outline of its own (handed to that outline) or without one (not taken), walk over an outer corner
// onto a wall, brake, slippery ground; each run twice with the same state hash. Then the walking rules
// on a creature standing on a flat floor: pushes up to the top speed, braking, the drive towards the
// target speed, the decay of a slow walk, a forced march, letting go when the grips fall behind,
// contacts that are not numbers, a cut surface loop, the speed lost turning onto a wall; the stability
// spring on still and moving ground. Last, in the first bundled level: a walk and a jump, a hold
// beyond the left wall, and the death of a body outside the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "CreatureMotionSupport.h"
#include "core/EventListener.h"
#include "level/LoaderTestSupport.h"
#include "physics/SlipperyArea.h"

namespace {

using namespace creaturescenario;

// A floor (top y = 0, x from -300 to 240) that rises into a wall at x = 200 up to y = 200.
std::vector<RefPtr<PhysConstruct>> floorIntoWall() {
    return {metalOf({{-300, -40, 240, 0}, {200, 0, 240, 200}},
                    {cpv(-300, -40), cpv(-300, 0), cpv(200, 0), cpv(200, 200), cpv(240, 200), cpv(240, -40)}, "room")};
}

// A block whose top (y = 0) ends at an outer corner at x = 100; its right side goes down to y = -300.
std::vector<RefPtr<PhysConstruct>> blockWithCorner() { return {metalBox({-300, -300, 100, 0}, "block")}; }

TEST(CreatureWalkScenario, WalksRightAlongAFloorAndStopsAtTheWall) {
    Scenario s;
    s.world = floorIntoWall;
    s.start = cpv(0, 60);
    // Hold at the creature's height far to the right, past the wall.
    s.steps = {{60, 400, Input::Hold, cpv(600, 30)}};
    s.ticks = 400;
    s.checks = {
        {59, "landed and stands still", [](Zent2* z) { return standsOnNormal(z, cpv(0, 1)) && z->standing(); }},
        {61, "the first push starts a clockwise walk",
         [](Zent2* z) { return z->targetRelativeSpeed() == 20 && z->goingClockwise() && z->isAccelerating() == false; }},
        {120, "walking right at up to the top speed",
         [](Zent2* z) {
             return z->targetRelativeSpeed() > 150 && z->targetRelativeSpeed() <= 190 && cpBodyGetVelocity(z->body()).x > 100 &&
                    !airborne(z);
         }},
        {399, "stopped at the wall, still holding on",
         [](Zent2* z) {
             return !airborne(z) && z->pos().x > 120 && z->pos().x < 200 && std::fabs(z->targetRelativeSpeed()) < 5 &&
                    cpvlength(cpBodyGetVelocity(z->body())) < 20;
         }},
    };
    runTwice(s);
}

// The same floor and a wall (1000 high) as two metal areas with an outline each, the wall standing on
// the floor: the floor's outline runs on under the wall and down the floor's far side.
std::vector<RefPtr<PhysConstruct>> floorAndSeparateWall() {
    return {metalBox({-300, -40, 240, 0}, "floor"), metalBox({200, 0, 240, 1000}, "wall")};
}

// A wall of metal without any outline to walk on.
std::vector<RefPtr<PhysConstruct>> floorAndBareWall() {
    auto wall = metalBox({200, 0, 240, 1000}, "wall");
    wall->outlines().clear();
    return {metalBox({-300, -40, 240, 0}, "floor"), wall};
}

TEST(CreatureWalkScenario, AStepIntoAnotherMetalGoesOnAlongItsOutlineOrIsNotTaken) {
    struct Case {
        const char* what;
        std::vector<RefPtr<PhysConstruct>> (*world)();
        cpVect hold;
        const char* expected;
        std::function<bool(Zent2*)> holds;
    };
    auto onWall = [](Zent2* z) {
        for (const auto& leg : z->connectedTentacles())
            if (leg->edge() && cpvdist(leg->edge()->normal(), cpv(-1, 0)) < 1e-6) return true;
        return false;
    };
    const Case cases[] = {
        {"one outline, held level", floorIntoWall, cpv(600, 30), "stopped at the wall, holding on",
         [](Zent2* z) { return !airborne(z) && z->pos().x > 120 && z->pos().x < 200 && !z->isDying(); }},
        {"a wall of its own, held level", floorAndSeparateWall, cpv(600, 30), "stopped at the wall, holding on",
         [onWall](Zent2* z) { return !airborne(z) && onWall(z) && z->pos().x > 120 && z->pos().x < 200; }},
        {"a wall of its own, held high", floorAndSeparateWall, cpv(900, 1200), "climbed the wall",
         [onWall](Zent2* z) { return !airborne(z) && onWall(z) && z->pos().x < 200 && z->pos().y > 300; }},
        {"a wall without an outline", floorAndBareWall, cpv(600, 30), "stopped before the wall",
         [](Zent2* z) { return z->pos().x < 200 && z->pos().y > 0 && !z->isDying(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.world = c.world;
        s.start = cpv(0, 60);
        s.steps = {{60, 400, Input::Hold, c.hold}};
        s.ticks = 400;
        // The legs never grip the floor under the wall nor its side beyond.
        for (int tick = 100; tick < 400; tick += 20)
            s.checks.push_back({tick, "no grip under or beyond the wall", [](Zent2* z) {
                                    for (const auto& leg : z->connectedTentacles())
                                        if (leg->grabPosition().x > 200.5) return false;
                                    return true;
                                }});
        s.checks.push_back({399, c.expected, c.holds});
        runTwice(s);
    }
}

TEST(CreatureWalkScenario, WalksOverAnOuterCornerOntoTheSide) {
    Scenario s;
    s.world = blockWithCorner;
    s.start = cpv(0, 60);
    // Hold below and to the right of the corner: the walk goes over it and down the side.
    s.steps = {{60, 240, Input::Hold, cpv(250, -250)}};
    s.ticks = 240;
    s.checks = {
        {59, "landed on the top", [](Zent2* z) { return standsOnNormal(z, cpv(0, 1)); }},
        {239, "walks down the right side",
         [](Zent2* z) {
             return !airborne(z) && z->pos().x > 100 && z->pos().y < -20 && cpvdist(z->targetSurfaceNormal(), cpv(1, 0)) < 0.05;
         }},
    };
    runTwice(s);
}

TEST(CreatureWalkScenario, HoldingAboveOrBehindBrakesAndTheSpeedDecays) {
    // Hold straight above the creature while it walks: it brakes to a stop.
    Scenario s;
    s.world = floorIntoWall;
    s.start = cpv(-200, 60);
    s.steps = {{60, 90, Input::Hold, cpv(600, 30)}, {90, 91, Input::Hold, cpv(-250, 400)}};
    s.ticks = 160;
    s.checks = {
        {89, "walking right", [](Zent2* z) { return z->targetRelativeSpeed() > 100; }},
        {90, "braking", [](Zent2* z) { return z->isBraking() && z->currentBehaviourState() == 5; }},
        {159, "stopped", [](Zent2* z) { return z->targetRelativeSpeed() == 0 && !airborne(z); }},
    };
    runTwice(s);
}

TEST(CreatureWalkScenario, SlipperyGroundIsNeverGrabbed) {
    // A slippery patch over the middle of the floor: the creature dropped over it falls through it without
    // a grip, whereas the same drop beside the patch lands.
    auto world = [] {
        std::vector<RefPtr<PhysConstruct>> all = floorIntoWall();
        cpBody* body = PhysicsBody::newStaticBody();
        const cpVect quad[] = {cpv(-60, -40), cpv(-60, 5), cpv(60, 5), cpv(60, -40)};
        cpShape* shape = PhysicsShape::newPolygon(body, quad, 4, cpvzero);
        cpShapeSetCollisionType(shape, SlipperyArea::kCollisionType);
        all.push_back(makeRef<SlipperyArea>(SlipperyArea::kCollisionType, body, std::vector<cpShape*>{shape}, nullptr));
        return all;
    };
    struct Case {
        double x;
        bool lands;
    };
    for (const Case c : {Case{0, false}, Case{-150, true}}) {
        SCOPED_TRACE(c.x);
        Scenario s;
        s.world = world;
        s.start = cpv(c.x, 60);
        s.ticks = 90;
        s.checks = {{89, c.lands ? "lands beside the patch" : "no grip on the patch",
                     [c](Zent2* z) { return airborne(z) != c.lands && (c.lands || z->grabAt(cpv(300, 30)) == false); }}};
        runTwice(s);
    }
}

// A creature landed on a flat floor (top y = 0), at rest; the world and the event bus go with it.
class StandingCreature : public ::testing::Test {
protected:
    void SetUp() override {
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        world = makeRef<GameRunner>();
        floor = metalBox({-600, -40, 600, 0}, "floor");
        world->spawnPhysConstruct(floor.get());
        zent = Zent2::initAt(cpv(0, 60));
        world->spawnPhysConstruct(zent.get());
        tick(120);
        ASSERT_TRUE(standsOnNormal(zent.get(), cpv(0, 1)));
        ASSERT_TRUE(zent->standing());
    }
    void TearDown() override {
        zent->onRemoveInWorld(world.get());
        zent.reset();
        floor.reset();
        world.reset();
        EventSystem::teardown();
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) world->tick(kFrame, false);
    }
    double speedAlongFloor() { return cpBodyGetVelocity(zent->body()).x; }

    RefPtr<GameRunner> world;
    RefPtr<MetalArea> floor;
    RefPtr<Zent2> zent;
};

TEST_F(StandingCreature, EachPushAddsTenUpToTheTopSpeed) {
    // The check against the top speed comes before adding: 180 + 10 = 190, and no further.
    for (int push = 1; push <= 25; ++push) {
        EXPECT_TRUE(zent->grabAt(cpv(zent->pos().x + 300, 30)));
        EXPECT_FLOAT_EQ(zent->targetRelativeSpeed(), static_cast<float>(std::min(push, 19) * 10)) << "push " << push;
        const double before = speedAlongFloor();
        tick();
        // The body follows at 1000 units per second squared at most.
        EXPECT_LE(speedAlongFloor() - before, 1000.0 * kFrame + 1e-6);
    }
    EXPECT_TRUE(zent->goingClockwise());
    EXPECT_EQ(zent->currentBehaviourStateAccurate(), 3) << "above the top speed";
    EXPECT_NEAR(speedAlongFloor(), 190, 1);
    // A hold straight above brakes; braking takes 10 per step off the speed until it stands.
    EXPECT_TRUE(zent->grabAt(cpvadd(zent->pos(), cpv(20, 200))));
    EXPECT_TRUE(zent->isBraking());
    EXPECT_FLOAT_EQ(zent->brakeTimer(), 0.25f) << "still ground";
    tick();
    EXPECT_FLOAT_EQ(zent->targetRelativeSpeed(), 180);
    tick(30);
    EXPECT_EQ(zent->targetRelativeSpeed(), 0);
}

TEST_F(StandingCreature, TheBodyIsDrivenTowardsTheTargetSpeed) {
    struct Case {
        float target;
        double start;  // body speed along the floor
        double change;  // per step
    };
    for (const Case c : {Case{100, 0, 1000.0 * kFrame}, Case{0, 100, -2000.0 * kFrame}, Case{-100, 0, -1000.0 * kFrame},
                         Case{100, 95, 5}}) {
        SCOPED_TRACE(c.target);
        PhysicsBody::setVelocity(zent->body(), cpv(c.start, 0));
        zent->setTargetRelativeSpeed(c.target);
        zent->setStopped(false);
        zent->updateRelativeVelocity(kFrame);
        EXPECT_NEAR(speedAlongFloor(), c.start + c.change, 1e-3);
        EXPECT_EQ(zent->goingClockwise(), speedAlongFloor() > 0);
    }
}

TEST_F(StandingCreature, AWalkDecaysOnceTheKeptSpeedRunsOut) {
    zent->setTargetRelativeSpeed(4);
    tick();
    EXPECT_FLOAT_EQ(zent->targetRelativeSpeed(), 4 * 0.8f);
    tick();
    EXPECT_FLOAT_EQ(zent->targetRelativeSpeed(), 4 * 0.8f * 0.8f);
    // A fast walk that nothing pushes runs down as well: it never carries the creature on alone.
    zent->setTargetRelativeSpeed(180);
    tick();
    EXPECT_FLOAT_EQ(zent->targetRelativeSpeed(), 180 * 0.8f);
    tick(20);
    EXPECT_TRUE(zent->standing()) << zent->targetRelativeSpeed();
}

TEST_F(StandingCreature, AContactThatIsNotANumberIsLeftOut) {
    zent->jump(cpv(0, 1));
    tick(2);
    ASSERT_TRUE(airborne(zent.get()));
    for (int i = 0; i < 30; ++i) {
        zent->addDelayedGrabPoint(cpv(NAN, 0), floor.get());
        zent->addDelayedGrabPoint(cpv(0, INFINITY), floor.get());
        tick();
        const cpVect p = zent->pos(), v = cpBodyGetVelocity(zent->body());
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(v.x) && std::isfinite(v.y)) << i;
        EXPECT_TRUE(zent->delayedGrabs().empty());
    }
    tick(120);
    EXPECT_TRUE(standsOnNormal(zent.get(), cpv(0, 1))) << "the real contacts still land it";
}

TEST_F(StandingCreature, AWalkToTheEndOfACutLoopStaysBounded) {
    // Cut the loop's link after the top edge: the step search stops at the corner instead of going
    // round it; the walk neither hangs nor sends a leg past the end nor a number that is not finite to
    // the body, and the creature ends up holding on by the side.
    Edge* top = zent->connectedTentacles().front()->edge();
    ASSERT_TRUE(top);
    top->setNextEdge(nullptr);
    for (int i = 0; i < 600; ++i) {
        zent->grabAt(cpvadd(zent->pos(), cpv(300, 0)));
        tick();
        const cpVect p = zent->pos();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
        for (const auto& leg : zent->connectedTentacles()) ASSERT_LE(leg->grabPosition().x, 600 + 1e-6) << i;
    }
    EXPECT_FALSE(zent->isDying());
    EXPECT_EQ(zent->connectedTentacles().size(), 7u);
    EXPECT_GT(zent->pos().x, 590);
}

TEST_F(StandingCreature, TurningOntoAWallLosesAThirdOfTheSpeedUnlessPushedAtWalkingSpeeds) {
    // A leg set down on the floor's right side (normal (1, 0)) while the target normal is the floor's.
    Edge* side = floor->findEdgeWithNormal(cpv(1, 0), cpv(600, -20), 5);
    ASSERT_TRUE(side);
    struct Case {
        bool pushing;
        float speed, expected;
    };
    for (const Case c : {Case{false, 90, 60}, Case{true, 90, 90}, Case{true, 300, 200}, Case{false, -30, -20}}) {
        SCOPED_TRACE(c.speed);
        zent->setTargetSurfaceNormal(cpv(0, 1));
        zent->setTargetRelativeSpeed(c.speed);
        zent->setIsAccelerating(c.pushing);
        RefPtr<Tentacle4> leg = zent->connectedTentacles().back();
        zent->releaseTentacle(leg.get());
        zent->grabWithTentacle(leg.get(), side, cpv(600, -20), floor->body());
        EXPECT_FLOAT_EQ(zent->targetRelativeSpeed(), c.expected);
        // Back on the top for the next case.
        zent->releaseTentacle(leg.get());
        zent->grabWithTentacle(leg.get(), zent->connectedTentacles().front()->edge(), cpv(zent->pos().x, 0), floor->body());
    }
}

class EventLog : public Ref, public EventListener {
public:
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override {
        (void)event;
        names.push_back(eventName);
        triggerers.push_back(triggerer);
    }
    std::vector<std::string> names;
    std::vector<Ref*> triggerers;
};

TEST_F(StandingCreature, AForcedMarchSlowsNearItsTargetAndEndsPastIt) {
    auto log = makeRef<EventLog>();
    EventSystem::listen(log.get(), "FORCED_MARCH_ENDED");
    // A point on the floor 50 from the body: the first limit is 93.5, and the limit never falls below
    // the 56.1 of the stand height, so the march passes the point.
    const double targetX = zent->pos().x + std::sqrt(50.0 * 50.0 - zent->pos().y * zent->pos().y);
    EventSystem::fire("ZENT_FORCED_MARCH", nullptr, EventPayload(fmt::format("{{{}, 0}}", targetX)));
    EXPECT_TRUE(zent->forcedMarchInitialDir()) << "the target lies clockwise";
    int ended = -1;
    float top = 0;
    for (int t = 0; t < 300 && ended < 0; ++t) {
        const double distance = cpvdist(zent->forcedMarchTarget(), zent->pos());
        tick();
        if (!zent->forcedMarchEnabled()) {
            ended = t;
            break;
        }
        EXPECT_LE(zent->targetRelativeSpeed(), 187 * distance / 100 + 1e-3) << "tick " << t;
        EXPECT_GT(zent->targetRelativeSpeed(), 0);
        top = std::max(top, zent->targetRelativeSpeed());
    }
    EXPECT_LT(top, 93.5f);
    EXPECT_GT(top, 80);
    ASSERT_GE(ended, 0) << "the march ends";
    EXPECT_GE(zent->pos().x, targetX - 1) << "once the target is passed";
    EXPECT_EQ(zent->targetRelativeSpeed(), 0);
    ASSERT_EQ(log->names.size(), 1u);
    EXPECT_EQ(log->triggerers[0], zent.get());
    EventSystem::unlisten(log.get());
}

TEST_F(StandingCreature, WalkingOffTheEndOfItsGroundLetsGo) {
    // The floor ends at x = 600: a walk that leaves the legs more than 50 behind lets the creature go.
    PhysicsBody::setPosition(zent->body(), cpv(zent->pos().x + 80, 30));
    tick();
    EXPECT_TRUE(airborne(zent.get()));
    EXPECT_EQ(zent->currentBehaviourState(), 4);
}

// Metal that reports a path velocity (a platform carried by a path) while its body stays put.
class CarriedMetal : public MetalArea {
public:
    using MetalArea::MetalArea;
    cpVect pathVelocity() override { return carried; }
    cpVect carried = cpvzero;
};

TEST(CreatureStability, TheSpringHoldsOnlyOnMovingGround) {
    struct Case {
        double groundSpeed;
        double stiffness;
    };
    for (const Case c : {Case{0, 0}, Case{0.9, 0}, Case{3, 100000}}) {
        SCOPED_TRACE(c.groundSpeed);
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        {
            auto world = makeRef<GameRunner>();
            RefPtr<CarriedMetal> floor = metalBox<CarriedMetal>({-600, -40, 600, 0}, "floor");
            world->spawnPhysConstruct(floor.get());
            RefPtr<Zent2> zent = Zent2::initAt(cpv(0, 60));
            world->spawnPhysConstruct(zent.get());
            for (int i = 0; i < 120; ++i) world->tick(kFrame, false);
            ASSERT_TRUE(standsOnNormal(zent.get(), cpv(0, 1)));
            floor->carried = cpv(c.groundSpeed, 0);
            world->tick(kFrame, false);
            EXPECT_NEAR(zent->groundSpeed().x, c.groundSpeed, 1e-9);
            EXPECT_NEAR(cpDampedSpringGetStiffness(zent->stabilitySpring()), c.stiffness, 1e-6)
                << "standing still at the target";
            EXPECT_NEAR(cpDampedSpringGetDamping(zent->stabilitySpring()), c.stiffness / 10, 1e-6);
            zent->onRemoveInWorld(world.get());
        }
        EventSystem::teardown();
    }
}

// The first bundled level: the creature lands, walks one way and the other, jumps and lands again; the
// same inputs give the same state.
class CreatureInLevel : public LoaderTest {
protected:
    uint64_t walkAndJump() {
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        load("level01");
        Zent2* zent = world ? world->theZent() : nullptr;
        EXPECT_TRUE(zent);
        if (!zent) return 0;
        auto tick = [&](int n) {
            for (int i = 0; i < n; ++i) world->tick(kFrame, false);
        };
        tick(300);
        EXPECT_FALSE(airborne(zent)) << "landed";
        struct Leg {
            cpVect hold;  // relative to the body
            int ticks;
        };
        for (const Leg leg : {Leg{cpv(300, 0), 90}, Leg{cpv(-300, 0), 150}}) {
            const cpVect start = zent->pos();
            for (int i = 0; i < leg.ticks; ++i) {
                zent->grabAt(cpvadd(zent->pos(), leg.hold));
                tick(1);
            }
            EXPECT_FALSE(airborne(zent)) << "still walking";
            EXPECT_GT(cpvdist(zent->pos(), start), 40) << "walked";
            EXPECT_FALSE(zent->isDying());
        }
        zent->jump(cpv(0, 100));
        EXPECT_TRUE(airborne(zent));
        tick(240);
        EXPECT_FALSE(airborne(zent)) << "landed again";
        EXPECT_FALSE(zent->isDying());
        return stateHash(zent);
    }
};

TEST_F(CreatureInLevel, WalksBothWaysJumpsAndLandsTwiceAlike) {
    const uint64_t first = walkAndJump();
    EXPECT_EQ(first, walkAndJump());
}

// Holding far beyond the left wall: the creature walks to the wall and stays in the room.
TEST_F(CreatureInLevel, HoldingBeyondTheLeftWallStopsAtTheWall) {
    auto holdLeft = [&] {
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        load("level01");
        Zent2* zent = world ? world->theZent() : nullptr;
        EXPECT_TRUE(zent);
        if (!zent) return uint64_t{0};
        double minX = zent->pos().x;
        for (int i = 0; i < 700; ++i) {
            if (i >= 60) zent->grabAt(cpv(-200, 130));
            world->tick(kFrame, false);
            minX = std::min(minX, zent->pos().x);
        }
        EXPECT_GE(minX, 60 + 12) << "the body went into the left wall (its face is at x 60)";
        EXPECT_FALSE(airborne(zent));
        EXPECT_FALSE(zent->isDying());
        return stateHash(zent);
    };
    const uint64_t first = holdLeft();
    EXPECT_EQ(first, holdLeft());
}

// A body wholly outside the world's rectangle (level01: 2048 by 1024) dies of its own cause; one
// still touching it lives on.
TEST_F(CreatureInLevel, ABodyWhollyOutsideTheWorldDies) {
    struct Case {
        cpVect at;
        bool dies;
    };
    const Case cases[] = {{cpv(-12.5, 500), true}, {cpv(-11.5, 500), false}, {cpv(2060.5, 500), true},
                          {cpv(1000, 1036.5), true}, {cpv(1000, -12.5), true},   {cpv(1000, 500), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at.x << ", " << c.at.y);
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        load("level01");
        Zent2* zent = world ? world->theZent() : nullptr;
        ASSERT_TRUE(zent);
        PhysicsBody::setPosition(zent->body(), c.at);
        PhysicsBody::setVelocity(zent->body(), cpvzero);
        world->tick(kFrame, false);
        EXPECT_EQ(zent->isDying(), c.dies);
        if (!c.dies) continue;
        EXPECT_EQ(zent->deathCause(), Zent2::kDeathByLeavingWorld);
        world->tick(kFrame, false);
        EXPECT_EQ(zent->currentState(), Zent2::kStateDead) << "the deferred death ran";
    }
}

}  // namespace
