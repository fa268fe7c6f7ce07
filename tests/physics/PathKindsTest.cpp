#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/WorldFixture.h"
#include "ConstructTestSupport.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "physics/AcceleratingMovePath.h"
#include "physics/ChainFollowerPath.h"
#include "physics/PathFollowerSpawner.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PistonPath.h"
#include "physics/RotationPath.h"
#include "physics/SimpleConstruct.h"
#include "physics/SimplePath.h"

namespace {

using physicstest::rogueConstruct;
using physicstest::linkToTickParent;

void expectNear(cpVect a, cpVect b, double tol = 1e-4) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

class PathKindsTest : public testsupport::WorldFixture {};

// ---- rotation paths ----

TEST_F(PathKindsTest, RotationPathTurnsInPlace) {
    auto wheel = rogueConstruct(cpv(10, 20), "wheel");
    auto path = RotationPath::initWithCenter(cpv(10, 20), 1.0f);
    path->setParent(wheel.get());
    wheel->setPath(path.get());
    wheel->onBirthInWorld(world.get());
    float expected = 0;
    for (int i = 0; i < 10; ++i) {
        wheel->tick(0.1f, world.get(), true);
        expected += 1.0f * 0.1f;
    }
    expectNear(wheel->pos(), cpv(10, 20), 1e-9);
    EXPECT_FLOAT_EQ(path->currentAngle(), expected);
    EXPECT_NEAR(cpBodyGetAngle(wheel->body()), expected, 1e-6);
    EXPECT_NEAR(cpBodyGetAngularVelocity(wheel->body()), 1.0, 1e-9);
    expectNear(path->currentVelocity(), cpvzero);
    EXPECT_EQ(path->calculateLength(), 0);
    // Its turning speed is retuned by the construct's events (degrees per second).
    EventSystem::fire("wheel_SET_ANGULAR_SPEED", nullptr, EventPayload("-90"));
    wheel->tick(0.5f, world.get(), true);
    EXPECT_NEAR(path->currentAngle(), expected - M_PI / 4, 1e-6);
    EventSystem::fire("wheel_SET_ANGULAR_ACC", nullptr, EventPayload("90"));
    wheel->tick(1.0f, world.get(), true);
    EXPECT_NEAR(path->angularV(), 0, 1e-6);
}

// maxAngle 1, acceleration angle 0.2, top speed 2: the first step follows the constant acceleration
// that brings 0.01 to 2 over 0.2 radians; the swing speeds up, cruises at 2, slows, and turns.
TEST_F(PathKindsTest, PartialRotationSwingsBetweenItsAngles) {
    auto path = PartialRotationPath::rotPathAt(cpv(5, 5), 1, 0.2f, 0.5f, 2);
    EXPECT_FLOAT_EQ(path->currentAV(), 0.01f);
    const double dt = 0.01;
    const double time = 2 * 0.2 / 2.01;
    const double acc = 2 * (0.2 - 0.01 * time) / (time * time);
    const double av1 = 0.01 + acc * dt;
    EXPECT_NEAR(path->nextRot(0.01f), 0.5 + av1 * dt, 1e-6);
    EXPECT_NEAR(path->angularV(), av1, 1e-5);
    expectNear(path->nextPos(0.01f), cpv(5, 5));

    float lo = 10, hi = -10, top = 0;
    int turns = 0;
    bool cw = path->cw();
    for (int i = 0; i < 400; ++i) {
        const float a = path->nextRot(0.01f);
        lo = std::min(lo, a);
        hi = std::max(hi, a);
        top = std::max(top, std::fabs(path->angularV()));
        EXPECT_FLOAT_EQ(path->currentAngle(), a);
        if (path->cw() != cw) {
            ++turns;
            cw = path->cw();
        }
    }
    EXPECT_GE(turns, 3);
    EXPECT_GT(lo, 0.5f - 0.03f);
    EXPECT_LT(hi, 1.5f + 0.03f);
    EXPECT_NEAR(top, 2.0f, 0.15f);  // the stepwise ramp overshoots a little
}

TEST_F(PathKindsTest, PartialRotationAngleOffsets) {
    struct Row {
        float offset;
        bool cw;
        float angle, av;
    };
    const Row rows[] = {
        {0.1f, false, 0.1f, 1.0f},   // half-way up the ramp: half the top speed
        {0.5f, false, 0.5f, 2.0f},   // cruising
        {1.5f, true, 0.5f, -2.0f},   // the backward leg half-way, moving towards the start angle
        {1.9f, true, 0.1f, -1.0f},
        {2.5f, false, 0.5f, 2.0f},   // a whole swing further is the same place
        {-0.5f, true, 0.5f, -2.0f},  // and so is one back
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.offset);
        auto path = PartialRotationPath::rotPathAt(cpvzero, 1, 0.2f, 0, 2);
        path->setAngleOffset(r.offset);
        EXPECT_EQ(path->cw(), r.cw);
        EXPECT_NEAR(path->currentAngle(), r.angle, 1e-5);
        EXPECT_NEAR(path->angularV(), r.av, 1e-4);
    }
    auto path = PartialRotationPath::rotPathAt(cpvzero, 1, 0.2f, 0, 2);
    path->setAngleOffset(1.5f);
    EXPECT_LT(path->nextRot(0.01f), 0.5f);
}

// Without an acceleration angle the swing runs at full speed from end to end; without a top speed
// it stands. Neither divides by zero.
TEST_F(PathKindsTest, PartialRotationDegenerateSettingsStayFinite) {
    auto flat = PartialRotationPath::rotPathAt(cpvzero, 1, 0, 0, 2);
    EXPECT_EQ(flat->findAVForAngle(0.5f), 2);
    float lo = 10, hi = -10;
    for (int i = 0; i < 300; ++i) {
        const float a = flat->nextRot(0.01f);
        ASSERT_TRUE(std::isfinite(a));
        lo = std::min(lo, a);
        hi = std::max(hi, a);
        EXPECT_NEAR(std::fabs(flat->angularV()), 2, 1e-6);
    }
    EXPECT_NEAR(lo, 0, 0.03);
    EXPECT_NEAR(hi, 1, 0.03);

    for (float maxAV : {0.0f, -0.01f}) {
        auto still = PartialRotationPath::rotPathAt(cpvzero, 1, 0.2f, 0, maxAV);
        for (int i = 0; i < 2000; ++i) ASSERT_TRUE(std::isfinite(still->nextRot(0.01f))) << maxAV << " step " << i;
        EXPECT_TRUE(std::isfinite(still->angularV()));
    }
}

// With an acceleration angle short against a step's travel, the last step of a leg passes the end of
// the swing before the speed has run out; the leg then turns at the end instead of going on round.
TEST_F(PathKindsTest, PartialRotationWithAShortRampStaysWithinItsSwing) {
    struct Row {
        float maxAngle, accelerationAngle, maxAV;
    };
    const Row rows[] = {{0.23f, 0.047f, 5.2f}, {0.1f, 0.01f, 3.1f}, {0.5f, 0.05f, 9.0f}};
    const float dt = 0.85f / 60;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.maxAngle);
        auto swing = PartialRotationPath::rotPathAt(cpvzero, r.maxAngle, r.accelerationAngle, 1.0f, r.maxAV);
        float lo = 10, hi = -10;
        int turns = 0;
        bool cw = swing->cw();
        for (int i = 0; i < 3000; ++i) {
            const float a = swing->nextRot(dt);
            ASSERT_TRUE(std::isfinite(a) && std::isfinite(swing->angularV())) << "step " << i;
            lo = std::min(lo, a);
            hi = std::max(hi, a);
            if (swing->cw() != cw) ++turns, cw = swing->cw();
        }
        EXPECT_GE(lo, 1.0f - 1e-5f);
        EXPECT_LE(hi, 1.0f + r.maxAngle + 1e-5f);
        EXPECT_GE(turns, 10);
    }
}

// ---- piston ----

// A wheel at the origin turns; the rod hangs 10 to its right and its far end stays on the x axis at 50.
class PistonTest : public PathKindsTest {
protected:
    void SetUp() override {
        PathKindsTest::SetUp();
        wheel = rogueConstruct(cpv(0, 0), "wheel");
        auto turn = RotationPath::initWithCenter(cpv(0, 0), 1.5f);
        turn->setParent(wheel.get());
        wheel->setPath(turn.get());
        rod = rogueConstruct(cpv(10, 0), "rod");
        linkToTickParent(rod.get(), wheel.get());
        piston = PistonPath::initWithCenter(cpv(10, 0), nullptr, cpv(rodEnd, 0));
        piston->setParent(rod.get());
        rod->setPath(piston.get());
        wheel->onBirthInWorld(world.get());
        rod->onBirthInWorld(world.get());
    }
    float rodEnd = 50;
    RefPtr<SimpleConstruct> wheel, rod;
    RefPtr<PistonPath> piston;
};

TEST_F(PistonTest, RodKeepsItsFarEndOnTheAxis) {
    EXPECT_EQ(piston->initialAngle(), 0);
    EXPECT_FLOAT_EQ(piston->pistonLength(), 40);
    expectNear(piston->pistonAxis(), cpv(1, 0));
    const float dt = 0.85f / 60;
    float maxW = 0;
    double sumAngle = 0;
    for (int i = 0; i < 300; ++i) {  // more than a full turn of the wheel
        wheel->tick(dt, world.get(), true);
        const double theta = cpBodyGetAngle(wheel->body());
        // The rod sits at the carried centre, tilted so that its far end is on the axis.
        expectNear(rod->pos(), cpv(10 * std::cos(theta), 10 * std::sin(theta)), 1e-6);
        const double expected = -std::asin(10 * std::sin(theta) / 40);
        ASSERT_NEAR(std::remainder(cpBodyGetAngle(rod->body()) - expected, 2 * M_PI), 0, 1e-5) << "step " << i;
        maxW = std::max(maxW, std::fabs(piston->angularV()));
        sumAngle = theta;
    }
    EXPECT_GT(sumAngle, 2 * M_PI);
    // The wrap keeps the angular speed free of 2 pi jumps: the wheel's 1.5 plus at most the tilt's.
    EXPECT_LT(maxW, 1.5f + 0.5f);
}

TEST_F(PistonTest, AStepOfNoTimeHasNoAngularSpeed) {
    wheel->tick(0.1f, world.get(), true);
    const float before = piston->currentAngle();
    EXPECT_EQ(piston->nextRot(0), before);
    EXPECT_EQ(piston->angularV(), 0);
}

class ShortRodTest : public PistonTest {
protected:
    void SetUp() override {
        rodEnd = 12;  // a rod of 2 cannot follow a centre that rises 10 above the axis
        testing::internal::CaptureStderr();
        PistonTest::SetUp();
    }
};

TEST_F(ShortRodTest, ARodOutOfReachStandsSquareToTheAxis) {
    for (int i = 0; i < 60; ++i) wheel->tick(0.85f / 60, world.get(), true);
    const std::string log = testing::internal::GetCapturedStderr();
    const double theta = cpBodyGetAngle(wheel->body());
    ASSERT_GT(10 * std::sin(theta), 2);
    EXPECT_NEAR(cpBodyGetAngle(rod->body()), -M_PI / 2, 1e-5);
    EXPECT_TRUE(std::isfinite(piston->angularV()));
    EXPECT_NE(log.find("cannot reach"), std::string::npos);
    EXPECT_EQ(log.find("cannot reach"), log.rfind("cannot reach")) << "logged once";
}

TEST_F(PathKindsTest, PistonWithoutTickParentKeepsItsAngle) {
    auto rod = rogueConstruct(cpv(10, 0), "rod");
    auto piston = PistonPath::initWithCenter(cpv(10, 0), nullptr, cpv(50, 0));
    rod->setPath(piston.get());
    testing::internal::CaptureStderr();
    rod->onBirthInWorld(world.get());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    for (int i = 0; i < 5; ++i) rod->tick(0.1f, world.get(), true);
    EXPECT_EQ(cpBodyGetAngle(rod->body()), 0);
    expectNear(rod->pos(), cpv(10, 0));
}

// ---- accelerating path ----

std::vector<AcceleratingMovePath::SectionLength> lengths(std::initializer_list<float> ls, int restAt = -1) {
    std::vector<AcceleratingMovePath::SectionLength> out;
    int i = 0;
    for (float l : ls) out.push_back(i++ == restAt ? std::nullopt : std::optional<float>(l));
    return out;
}

TEST_F(PathKindsTest, AcceleratingPathSections) {
    // Length 300, lengths 100 and "x", changes 1 and -0.5 at base speed 40.
    auto path = AcceleratingMovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(300, 0)}), 40, false,
                                                     {1, -0.5f}, lengths({100, 0}, 1), "p");
    ASSERT_EQ(path->sections().size(), 2u);
    const auto& s = path->sections();
    EXPECT_EQ(s[0].startDistance, 0);
    EXPECT_EQ(s[0].endDistance, 100);
    EXPECT_EQ(s[0].startSpeed, 0);
    EXPECT_EQ(s[0].endSpeed, 40);
    EXPECT_EQ(s[1].startDistance, 100);
    EXPECT_EQ(s[1].endDistance, 300);
    EXPECT_EQ(s[1].startSpeed, 40);
    EXPECT_EQ(s[1].endSpeed, 20);
    EXPECT_EQ(path->speed(), 0);
    EXPECT_TRUE(path->waitForFollowEvent());

    // From rest, the first step gets the acceleration 40^2 / (2 x 100) = 8.
    path->nextPos(0.5f);
    EXPECT_FLOAT_EQ(path->speed(), 4);
    expectNear(path->currentPos(), cpv(2, 0));
    float speedAt100 = 0, lowest = 100;
    for (int i = 0; i < 200 && path->currentPos().x < 300; ++i) {
        path->nextPos(0.1f);
        if (path->distanceTravelled() <= 100) speedAt100 = path->speed();
        lowest = std::min(lowest, path->speed());
    }
    EXPECT_NEAR(speedAt100, 40, 1.0);
    EXPECT_NEAR(path->speed(), 20, 1.0);
    EXPECT_GE(lowest, 1);
    expectNear(path->currentPos(), cpv(300, 0));
    path->reset();
    EXPECT_EQ(path->speed(), 0);
}

TEST_F(PathKindsTest, AcceleratingPathBeyondItsSectionsAndPlacement) {
    // Sections that stop at 100 of 300: placed beyond them, the last section's speeds are carried on
    // (40 at 100, so 60 at 150); moving there, the last end speed (40), at least 1.
    auto path = AcceleratingMovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(300, 0)}), 40, false, {1},
                                                     lengths({100}), "p");
    path->setTimeOffsetTo(cpv(150, 3));
    EXPECT_FLOAT_EQ(path->speed(), 60);
    path->nextPos(0.1f);
    EXPECT_FLOAT_EQ(path->speed(), 40);
    // Placed half-way through a section: half-way between its speeds; at its start, at least 1.
    auto ramp = AcceleratingMovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(300, 0)}), 40, false,
                                                     {1, -0.5f}, lengths({100, 0}, 1), "p");
    ramp->setTimeOffsetTo(cpv(50, -7));
    EXPECT_FLOAT_EQ(ramp->speed(), 20);
    ramp->setTimeOffsetTo(cpv(200, 0));
    EXPECT_FLOAT_EQ(ramp->speed(), 30);
    ramp->setTimeOffsetTo(cpv(-5, 0));
    EXPECT_FLOAT_EQ(ramp->speed(), 1);
}

TEST_F(PathKindsTest, AcceleratingPathDegenerateSections) {
    testing::internal::CaptureStderr();
    // More lengths than speed changes: the missing change is 0. A section of no length does not
    // divide by zero when the path is placed in it. No sections at all: the slowest speed.
    auto path = AcceleratingMovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(300, 0)}), 40, false, {1},
                                                     lengths({100, 0, 200}), "p");
    auto none = AcceleratingMovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(300, 0)}), 40, true, {1},
                                                     {}, "q");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(path->sections().size(), 3u);
    EXPECT_EQ(path->sections()[2].endSpeed, 40);
    path->setTimeOffsetTo(cpv(100, 0));
    EXPECT_TRUE(std::isfinite(path->speed()));
    EXPECT_GE(path->speed(), 1);
    for (int i = 0; i < 100; ++i) {
        path->nextPos(0.1f);
        none->nextPos(0.1f);
        ASSERT_TRUE(std::isfinite(path->speed()) && std::isfinite(path->currentPos().x));
    }
    EXPECT_EQ(none->speed(), 1);
    EXPECT_NEAR(none->currentPos().x, 10, 1e-3);
}

// ---- target-following path ----

class TargetTest : public PathKindsTest {
protected:
    void SetUp() override {
        PathKindsTest::SetUp();
        target = rogueConstruct(cpv(200, 50), "target");
        world->spawnPhysConstruct(target.get());
        mover = rogueConstruct(cpv(0, 0), "mover");
        path = TargetFollowingMovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(100, 0)}), 0, false);
        path->setTargetName("target");
        path->setAcceleration(10);
        path->setMaxSpeed(30);
        path->setAngularV(5);  // never turns the construct
        path->setParent(mover.get());
        mover->setPath(path.get());
    }
    void step(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) mover->tick(dt, world.get(), true);
    }
    RefPtr<SimpleConstruct> target, mover;
    RefPtr<TargetFollowingMovePath> path;
};

TEST_F(TargetTest, MovesTowardsTheTargetAndWaitsAtTheEnd) {
    step(10);
    // Speeds 1, 2, ... 10 for 0.1 s each.
    EXPECT_NEAR(path->speed(), 10, 1e-4);
    expectNear(mover->pos(), cpv(5.5, 0), 1e-3);
    EXPECT_EQ(path->followed(), target.get());
    EXPECT_EQ(cpBodyGetAngle(mover->body()), 0);
    step(100);
    EXPECT_TRUE(path->atEnd());
    EXPECT_EQ(path->speed(), 0);
    expectNear(mover->pos(), cpv(100, 0));
    // The target behind the far end, outside the path: it keeps waiting.
    PhysicsBody::setPosition(target->body(), cpv(150, -80));
    step(5);
    EXPECT_TRUE(path->atEnd());
    expectNear(mover->pos(), cpv(100, 0));
    // Back on the inner side of the last segment: it starts back with speed acceleration x t.
    PhysicsBody::setPosition(target->body(), cpv(40, 80));
    step(1);
    EXPECT_FALSE(path->atEnd());
    EXPECT_FALSE(path->goingForward());
    EXPECT_FLOAT_EQ(path->speed(), 1);
    step(3);
    EXPECT_LT(mover->pos().x, 100);
    EXPECT_LT(path->currentVelocity().x, 0);
}

TEST_F(TargetTest, SpeedTowardsAwayAndBeside) {
    struct Row {
        const char* name;
        cpVect targetAt;
        float speed;  // before the step, moving forward at x = 50
        float expectSpeed;
        bool expectForward;
    };
    const Row rows[] = {
        {"ahead", cpv(200, 0), 5, 6, true},
        {"ahead at top speed", cpv(200, 0), 30, 30, true},
        {"behind", cpv(-200, 0), 5, 4, true},
        {"behind, slowing through zero", cpv(-200, 0), 0.5f, 0.5f, false},
        // Exactly beside the path: the speed is kept, without the top-speed clamp.
        {"beside", cpv(50, 100), 50, 50, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        path->reset();
        path->setTimeOffsetTo(cpv(50, 0));
        mover->tick(0, world.get(), true);  // puts the construct where the path is
        PhysicsBody::setPosition(target->body(), r.targetAt);
        path->setSpeed(r.speed);
        path->setGoingForward(true);
        step(1);
        EXPECT_NEAR(path->speed(), r.expectSpeed, 1e-5);
        EXPECT_EQ(path->goingForward(), r.expectForward);
    }
}

TEST_F(TargetTest, UnknownTargetCountsAsTheOrigin) {
    path->setTargetName("nobody");
    path->setTimeOffsetTo(cpv(50, 0));
    mover->tick(0, world.get(), true);
    step(20);
    // The origin is behind: it slows down to the start and waits there.
    EXPECT_EQ(path->followed(), nullptr);
    EXPECT_LE(mover->pos().x, 50);
}

// ---- spreading followers ----

TEST_F(PathKindsTest, PathFollowerSpawnerSpreadsFollowersEvenly) {
    std::vector<RefPtr<SimpleConstruct>> followers;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        auto c = rogueConstruct(cpvzero, "f" + std::to_string(i));
        auto p = MovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(300, 0)}), 50, true);
        c->setPath(p.get());
        world->spawnPhysConstruct(c.get());
        followers.push_back(c);
        names.push_back(c->uniqueName());
    }
    names.insert(names.begin() + 1, "missing");
    auto spawner = PathFollowerSpawner::initWithFollowerIds(names, 0);
    EXPECT_TRUE(spawner->isFinished());
    testing::internal::CaptureStderr();
    spawner->onLevelStarted(world.get());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    for (int i = 0; i < 3; ++i) {
        MovePath* p = followers[i]->path();
        EXPECT_TRUE(p->respawnFromStart());
        EXPECT_FALSE(p->isCyclic());
        EXPECT_NEAR(p->currentPos().x, 100 * i, 1e-3) << i;
    }
    // With an offset past the end, the loop wraps round.
    auto again = PathFollowerSpawner::initWithFollowerIds({"f0"}, 350);
    followers[0]->path()->reset();
    again->onLevelStarted(world.get());
    EXPECT_NEAR(followers[0]->path()->currentPos().x, 50, 1e-3);
}

TEST_F(PathKindsTest, PathFollowerSpawnerLeavesFollowersWithoutSpeedAtTheStart) {
    auto c = rogueConstruct(cpvzero, "still");
    c->setPath(MovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(300, 0)}), 0, false).get());
    world->spawnPhysConstruct(c.get());
    testing::internal::CaptureStderr();
    PathFollowerSpawner::initWithFollowerIds({"still"}, 20)->onLevelStarted(world.get());
    testing::internal::GetCapturedStderr();
    expectNear(c->path()->currentPos(), cpvzero);
}

// A chain-follower path on a chain of length 1000 (the chain's length is what its path answers).
class OnLongChain : public ChainFollowerPath {
public:
    OnLongChain() : ChainFollowerPath("chain", false, false, cpv(1, 0)) {}
    float calculateLength() override { return 1000; }
};

TEST_F(PathKindsTest, ChainFollowerSpawnerSpreadsAlongTheChain) {
    std::vector<RefPtr<OnLongChain>> paths;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        auto c = rogueConstruct(cpvzero, "c" + std::to_string(i));
        auto p = makeRef<OnLongChain>();
        c->setPath(p.get());
        world->spawnPhysConstruct(c.get());
        paths.push_back(p);
        names.push_back(c->uniqueName());
    }
    auto plain = rogueConstruct(cpvzero, "plain");
    plain->setPath(MovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(10, 0)}), 1, false).get());
    world->spawnPhysConstruct(plain.get());
    names.push_back("plain");
    testing::internal::CaptureStderr();
    ChainFollowerSpawner::initWithFollowerIds(names, 900)->onLevelStarted(world.get());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    // 900, then a third of the chain further, less its length past the end.
    EXPECT_NEAR(paths[0]->posOnChain(), 900, 1e-3);
    EXPECT_NEAR(paths[1]->posOnChain(), 1233.333f - 1000, 1e-3);
    EXPECT_NEAR(paths[2]->posOnChain(), 566.667f, 1e-3);
}

// ---- simple path ----

TEST(SimplePathTest, PointsAtDistances) {
    const cpVect points[] = {cpv(0, 0), cpv(100, 0), cpv(100, 50)};
    auto path = SimplePath::initWithPoints(points, 3);
    EXPECT_EQ(path->length(), 150);
    struct Row {
        float d;
        cpVect pos, rot;
    };
    const Row rows[] = {
        {0, cpv(0, 0), cpv(1, 0)},
        {40, cpv(40, 0), cpv(1, 0)},
        {100, cpv(100, 0), cpv(1, 0)},  // a segment boundary belongs to the earlier segment
        {120, cpv(100, 20), cpv(0, 1)},
        {150, cpv(100, 50), cpv(0, 1)},
        {160, cpv(10, 0), cpv(1, 0)},   // wraps to the start
        {460, cpv(10, 0), cpv(1, 0)},
        {-10, cpv(100, 40), cpv(0, 1)},  // negative distances count from the end
        {NAN, cpv(0, 0), cpv(1, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.d);
        PosAndRot p = path->pointWithDistance(r.d);
        expectNear(p.pos(), r.pos);
        expectNear(p.rot(), r.rot);
    }
}

TEST(SimplePathTest, DegeneratePolylines) {
    const cpVect same[] = {cpv(5, 5), cpv(5, 5)};
    auto flat = SimplePath::initWithPoints(same, 2);
    for (float d : {0.0f, 10.0f, -3.0f}) {
        PosAndRot p = flat->pointWithDistance(d);
        expectNear(p.pos(), cpv(5, 5));
        expectNear(p.rot(), cpv(1, 0));
    }
    // A repeated point inside the polyline has no direction of its own.
    const cpVect repeated[] = {cpv(0, 0), cpv(0, 0), cpv(0, 30)};
    auto r = SimplePath::initWithPoints(repeated, 3);
    expectNear(r->pointWithDistance(0).rot(), cpv(0, 1));
    expectNear(r->pointWithDistance(10).pos(), cpv(0, 10));
    auto empty = SimplePath::initWithPoints(nullptr, 4);
    EXPECT_EQ(empty->nPoints(), 0);
    expectNear(empty->pointWithDistance(3).pos(), cpvzero);
}

}  // namespace

namespace {

// ---- a platform on a path in the world ----

// A platform of infinite mass going back and forth on (0,0)-(120,0) at 40 a second, with a box of
// mass 1 resting on it: friction with the platform's velocity carries the box along.
TEST_F(PathKindsTest, MovingPlatformCarriesARestingBody) {
    cpBody* platformBody = PhysicsBody::newRogueBody();
    cpShape* floor = PhysicsShape::newBox(platformBody, 400, 20);
    cpShapeSetFriction(floor, 1);
    auto platform = makeRef<SimpleConstruct>(1, platformBody, std::vector<cpShape*>{floor}, nullptr);
    platform->setUniqueName("platform");
    platform->setAffectedByGravity(false);
    auto path = MovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(120, 0)}), 40, true);
    path->setParent(platform.get());
    platform->setPath(path.get());
    world->spawnPhysConstruct(platform.get());

    cpBody* boxBody = PhysicsBody::newBody(1, INFINITY);
    PhysicsBody::setPosition(boxBody, cpv(0, 20));
    cpShape* boxShape = PhysicsShape::newBox(boxBody, 20, 20);
    cpShapeSetFriction(boxShape, 1);
    auto box = makeRef<SimpleConstruct>(1, boxBody, std::vector<cpShape*>{boxShape}, nullptr);
    // Left to the physics library (a construct the game does not place has its velocity zeroed).
    box->setFreeMovement(true);
    box->setAlwaysActive(true);
    world->spawnPhysConstruct(box.get());

    const float dt = GameRunner::timeStep();
    for (int i = 0; i < 10; ++i) world->tick(dt, false);  // the box settles on the platform
    const double boxStart = box->pos().x, platformStart = platform->pos().x;
    // The platform reaches the far end after 3 s at 40 a second.
    const int toEnd = static_cast<int>(120 / (40 * dt));
    for (int i = 10; i < toEnd; ++i) world->tick(dt, false);
    const double platformTravel = platform->pos().x - platformStart;
    EXPECT_GT(platformTravel, 100);
    EXPECT_NEAR(box->pos().x - boxStart, platformTravel, 0.05 * platformTravel);
    EXPECT_NEAR(box->pos().y, 20, 1);
    EXPECT_NEAR(cpBodyGetVelocity(box->body()).x, 40, 2);
    // On the way back it comes along again, after a short slide where the platform turns.
    const double boxAtEnd = box->pos().x;
    for (int i = 0; i < toEnd; ++i) world->tick(dt, false);
    EXPECT_FALSE(path->goingForward());
    EXPECT_NEAR(box->pos().x - boxAtEnd, -platformTravel, 0.15 * platformTravel);
    EXPECT_NEAR(cpBodyGetVelocity(box->body()).x, -40, 2);
    EXPECT_NEAR(cpBodyGetVelocity(platform->body()).x, -40, 1e-9);
}

}  // namespace

namespace {

// Paused (its action stopped) the construct stands and its path does not advance; unpaused it goes on
// from where it stopped.
TEST_F(PathKindsTest, PausedConstructKeepsItsPlaceOnThePath) {
    auto c = rogueConstruct(cpvzero, "lift");
    auto path = MovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(0, 100)}), 10, false);
    path->setParent(c.get());
    c->setPath(path.get());
    world->spawnPhysConstruct(c.get());
    for (int i = 0; i < 10; ++i) c->tick(0.1f, world.get(), true);
    expectNear(c->pos(), cpv(0, 10));
    c->setActionStopped(true);
    for (int i = 0; i < 10; ++i) c->tick(0.1f, world.get(), true);
    expectNear(c->pos(), cpv(0, 10));
    expectNear(cpBodyGetVelocity(c->body()), cpvzero);
    expectNear(c->pathVelocity(), cpvzero);
    c->setActionStopped(false);
    c->tick(0.1f, world.get(), true);
    expectNear(c->pos(), cpv(0, 11));
    expectNear(cpBodyGetVelocity(c->body()), cpv(0, 10));
}

}  // namespace
