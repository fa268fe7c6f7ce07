// What rides on and drives chains: chain-following paths, rail wheels rolling along their rails, and
// hinged platforms (a plain hinge swinging under a weight, and the motors of chains and rails).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/EventSystem.h"
#include "creature/Zent2.h"
#include "physics/Chain2.h"
#include "physics/ChainFollowerPath.h"
#include "physics/HingedMetalArea.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/RailedObject.h"
#include "support/WorldFixture.h"

namespace {

constexpr float kDt = 0.85f / 60.0f;
constexpr double kPi = 3.14159265358979323846;

void expectNear(cpVect a, cpVect b, double tol = 1e-4) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

class TestZent : public Zent2 {
public:
    explicit TestZent(float mass, cpVect at) {
        setBody(PhysicsBody::newBody(mass, 1));
        PhysicsBody::setPosition(body_, at);
    }
    void onConnectedWarped() override { ++warps; }
    cpVect groundPos() override { return ground; }
    int warps = 0;
    cpVect ground = cpvzero;
};

// A straight open or closed chain of the given length along the x axis, speed limit 600.
RefPtr<Chain2> straightChain(const std::string& name, float length, float speed, bool loop = true) {
    auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, loop, false, true, speed, 10.0f,
                                 10.0f, 0, "", "", -FLT_MAX, FLT_MAX, 0.0f, PlistValue::dict());
    chain->setUniqueName(name);
    chain->addStraightPart(cpv(0, 0), cpv(length, 0));
    chain->closeChain();
    chain->setChainMaxSpeed(600);
    return chain;
}

// A construct with a game-placed body riding on the path.
RefPtr<SimpleConstruct> rider(MovePath* path, const std::string& name) {
    cpBody* body = PhysicsBody::newRogueBody();
    auto c = makeRef<SimpleConstruct>(1, body, std::vector<cpShape*>{PhysicsShape::newBox(body, 4, 4)}, nullptr);
    c->setUniqueName(name);
    c->setPath(path);
    return c;
}

class RideTest : public testsupport::WorldFixture {};

TEST_F(RideTest, ChainFollowerWrapsRoundTheRingAndWarnsTheCreatureOnAnOpenChain) {
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "loop" : "open");
        world = makeRef<GameRunner>();
        auto chain = straightChain("belt", 1000, 100, loop);
        auto path = ChainFollowerPath::initWithChainID("belt", true, false, cpv(1, 0));
        auto ride = rider(path.get(), "saw");
        path->setConstruct(ride.get());
        auto zent = makeRef<TestZent>(1.0f, cpv(0, 0));
        world->spawnPhysConstruct(zent.get());
        world->spawnPhysConstruct(chain.get());
        world->spawnPhysConstruct(ride.get());
        path->onLevelStarted(world.get());
        ASSERT_EQ(path->parentChain(), chain.get());
        EXPECT_FLOAT_EQ(path->calculateLength(), 1000);
        path->setOffsetLength(990);
        ride->setZentConnectedToConstruct(true);
        // Default factor 1: twice the chain's speed, 100 x 2 x 0.2 = 40 further.
        expectNear(path->nextPos(0.2f), cpv(30, 0));
        EXPECT_NEAR(path->posOnChain(), 30, 1e-3);
        EXPECT_EQ(zent->warps, loop ? 0 : 1);
        expectNear(path->currentVelocity(), cpv(200, 0));
        path->nextPos(0.2f);
        EXPECT_EQ(zent->warps, loop ? 0 : 1) << "only a wrap warns";
        // Backwards below 0 wraps to the end.
        chain->updateSpeed(-100);
        path->nextPos(0.5f);
        EXPECT_NEAR(path->posOnChain(), 970, 1e-3);
    }
}

TEST_F(RideTest, ChainFollowerTurnsWithTheChainOnlyWhenAsked) {
    auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true, 20.0f, 10.0f,
                                 10.0f, 0, "", "", -FLT_MAX, FLT_MAX, 0.0f, PlistValue::dict());
    chain->setUniqueName("wheel");
    // A short run up to (10, 0), then a full turn round the origin.
    chain->addStraightPart(cpv(10, -1), cpv(10, 0));
    chain->addCurvePartAround(cpv(0, 0), 0, static_cast<float>(2 * kPi - 1e-4), false, true, 10, "", "", 4);
    chain->closeChain();
    chain->setChainMaxSpeed(600);
    world->spawnPhysConstruct(chain.get());

    auto still = ChainFollowerPath::initWithChainID("wheel", false, true, cpv(1, 0));
    auto turning = ChainFollowerPath::initWithChainID("wheel", true, false, cpv(1, 0));
    auto against = ChainFollowerPath::initWithChainID("wheel", true, true, cpv(1, 0));
    for (auto* p : {still.get(), turning.get(), against.get()}) {
        p->setSpeed(0);  // a target speed of 0: the follower moves with the chain's own speed
        p->onLevelStarted(world.get());
        EXPECT_FLOAT_EQ(p->speedFraction(), 0);
        p->setOffsetLength(static_cast<float>(1 + 10 * kPi / 2));  // a quarter turn: angle pi/2, heading -x
    }
    still->setRotationSpeed(2);
    chain->tick(kDt, world.get(), true);  // the arc learns its angular speed
    for (auto* p : {still.get(), turning.get(), against.get()}) p->nextPos(0.5f);
    // The follower moved 20 x 0.5 = 10 along the arc: angle pi/2 + 1, heading pi + 1.
    EXPECT_NEAR(still->nextRot(0), 0.5 * 2, 1e-5) << "only its own spin; the side changes nothing";
    EXPECT_NEAR(std::remainder(turning->nextRot(0) - (kPi + 1), 2 * kPi), 0, 1e-4);
    EXPECT_NEAR(std::remainder(against->nextRot(0) - (2 * kPi + 1), 2 * kPi), 0, 1e-4) << "faces against the chain";
    EXPECT_NEAR(turning->angularV(), 20.0 / 10, 1e-5) << "the arc's angular speed";
    EXPECT_NEAR(still->angularV(), 2, 1e-6);
    expectNear(turning->nextPos(0), cpv(10 * std::cos(kPi / 2 + 1), 10 * std::sin(kPi / 2 + 1)));
    expectNear(turning->startPos(), cpv(10, -1));

    // A follower whose chain is missing stands still and answers its last place.
    auto lost = ChainFollowerPath::initWithChainID("nothing_here", true, false, cpv(1, 0));
    lost->onLevelStarted(world.get());
    expectNear(lost->nextPos(kDt), cpvzero);
    EXPECT_EQ(lost->angularV(), 0);
    EXPECT_EQ(lost->calculateLength(), 0);
}

TEST(RailedObject, RollsDownItsRailAndStopsAtTheEnd) {
    // A rail rising from (0, 0) to (100, 100): the wheel at its middle rolls back towards the start.
    const cpVect mid = cpv(50, 50);
    auto wheel = makeRef<RailedObject>(mid, std::vector<cpVect>{cpv(0, 0), cpv(100, 100)}, 2.0f, 10.0f, 1.0f, 300.0f,
                                       100.0f);
    EXPECT_TRUE(wheel->alwaysActive());
    EXPECT_FALSE(wheel->affectedByGravity());
    EXPECT_EQ(cpBodyGetType(wheel->body()), CP_BODY_TYPE_STATIC) << "not moved by the space";
    EXPECT_NEAR(wheel->gravityAw(), 300 * std::sqrt(0.5) / 20, 1e-4);
    cpVect last = wheel->pos();
    float lastSpeed = 0;
    int ticks = 0;
    for (; ticks < 400 && cpvdist(wheel->pos(), cpv(0, 0)) > 1e-9; ++ticks) {
        wheel->tick(kDt, nullptr, true);
        const cpVect p = wheel->pos();
        // Accelerating towards the start; the last step ends on it.
        if (cpvdist(p, cpv(0, 0)) > 1e-9) { EXPECT_GE(wheel->rollSpeed(), lastSpeed - 1e-6); }
        lastSpeed = wheel->rollSpeed();
        EXPECT_NEAR(p.x, p.y, 1e-6) << "on the rail";
        EXPECT_LE(p.x, last.x);
        EXPECT_GE(p.x, -1e-9) << "never past the start";
        expectNear(wheel->velocity(), cpvmult(cpvsub(p, last), 1.0 / kDt), 1e-3);
        last = p;
    }
    EXPECT_LT(ticks, 400) << "reached the start";
    EXPECT_NEAR(wheel->chainSpeed(), wheel->rollSpeed() * 10, 1e-4);
    wheel->tick(kDt, nullptr, true);
    expectNear(wheel->pos(), cpv(0, 0), 1e-9);
    EXPECT_EQ(wheel->rollSpeed(), 0) << "stopped at the end";
}

TEST(RailedObject, SpeedLimitDampingLevelRailAndBadRecords) {
    auto level = makeRef<RailedObject>(cpv(50, 0), std::vector<cpVect>{cpv(0, 0), cpv(100, 0)}, 1.0f, 20.0f, 0.99f,
                                       300.0f, 5.0f);
    level->tick(kDt, nullptr, true);
    EXPECT_EQ(level->rollSpeed(), 0) << "a level rail stays put";
    level->updateSpeed(3);
    EXPECT_FLOAT_EQ(level->chainSpeed(), 60);
    level->tick(kDt, nullptr, true);
    EXPECT_FLOAT_EQ(level->rollSpeed(), 3 * 0.99f) << "1 % slower per tick";
    level->updateSpeed(50);
    EXPECT_FLOAT_EQ(level->rollSpeed(), 5) << "at most maxAV";
    level->updateSpeed(-50);
    EXPECT_FLOAT_EQ(level->rollSpeed(), -5);
    // A push above the axle at the rim: torque over the rail mass.
    level->updateSpeed(0);
    const cpVect p = level->pos();
    const cpVect answer = level->applyImpulse(cpv(1, 0), cpvadd(p, cpv(0, 20)), false, -1);
    EXPECT_FLOAT_EQ(level->rollSpeed(), -1.0f / 20) << "dv = -|T| / mass, over the radius";
    expectNear(answer, cpv(1, 0), 1e-5);  // the opposite sign of a chain's answer
    EXPECT_TRUE(cpveql(level->applyImpulse(cpv(1, 0), p, true, -1), cpvzero)) << "at the axle";

    // Beyond an end and rolling further out: stopped, not moved.
    auto beyond = makeRef<RailedObject>(cpv(-5, 0), std::vector<cpVect>{cpv(0, 0), cpv(100, 0)}, 1.0f, 10.0f, 1.0f,
                                        0.0f, 100.0f);
    beyond->updateSpeed(2);
    beyond->tick(kDt, nullptr, true);
    EXPECT_EQ(beyond->rollSpeed(), 0);
    expectNear(beyond->pos(), cpv(-5, 0), 1e-12);

    // Fewer than two rail points, no mass, no radius: a still wheel with finite numbers.
    for (auto points : {std::vector<cpVect>{}, std::vector<cpVect>{cpv(3, 3)}}) {
        auto lame = makeRef<RailedObject>(cpv(3, 3), points, 0.0f, 0.0f, 1.0f, 300.0f, 10.0f);
        for (int i = 0; i < 3; ++i) lame->tick(kDt, nullptr, true);
        expectNear(lame->pos(), cpv(3, 3), 1e-12);
        EXPECT_TRUE(std::isfinite(lame->rollSpeed()));
        EXPECT_TRUE(std::isfinite(lame->gravityAw()));
    }
}

class HingeTest : public testsupport::WorldFixture {
protected:
    // A 100 x 10 platform centred at `at` on a body of mass and moment 50.
    RefPtr<HingedMetalArea> platform(cpVect at, Chain2* chain, const std::string& gear, RailedObject* rail) {
        cpBody* body = PhysicsBody::newBody(50, 5000);
        PhysicsBody::setPosition(body, at);
        cpShape* box = PhysicsShape::newBox(body, 100, 10);
        auto p = makeRef<HingedMetalArea>(body, std::vector<cpShape*>{box}, nullptr, chain, gear, rail);
        p->setUniqueName("platform");
        return p;
    }
};

TEST_F(HingeTest, PlainHingeSwingsUnderTheCreaturesWeight) {
    auto p = platform(cpv(200, 100), nullptr, "", nullptr);
    EXPECT_EQ(p->hingeType(), HingedMetalArea::kPlainHinge);
    ASSERT_NE(p->hinge(), nullptr);
    ASSERT_EQ(p->constraints().size(), 1u);
    EXPECT_TRUE(cpConstraintIsPivotJoint(p->hinge())) << "a pin of length 0 is a pivot";
    auto zent = makeRef<TestZent>(2.0f, cpv(240, 110));  // off-centre to the right
    world->spawnPhysConstruct(zent.get());
    world->spawnPhysConstruct(p.get());
    p->onZentConnectedAt(zent.get(), cpv(240, 105), cpv(0, -200));
    EXPECT_TRUE(p->zentConnectedToConstruct());
    EXPECT_NEAR(cpBodyGetAngularVelocity(p->body()), 0, 1e-12) << "a landing on a plain hinge pushes nothing";
    for (int i = 0; i < 20; ++i) world->tick(1.0f / 60, false);
    EXPECT_LT(cpBodyGetAngle(p->body()), -0.01) << "turned clockwise, down on the creature's side";
    expectNear(p->pos(), cpv(200, 100), 1e-3);  // about its own initial position
    EXPECT_TRUE(p->dirty()) << "its picture and outlines follow the swing";
    EXPECT_FLOAT_EQ(p->pathAngularVelocity(), p->angularVelocity());
    EXPECT_NEAR(p->angularVelocity(), cpBodyGetAngularVelocity(p->body()), 1e-3);

    // Jumping off pushes the platform back; the answer to the creature is nothing.
    const double w = cpBodyGetAngularVelocity(p->body());
    const cpVect answer = p->onZentDisconnectedAt(zent.get(), cpv(240, 105), cpv(0, 100));
    EXPECT_TRUE(cpveql(answer, cpvzero));
    EXPECT_LT(cpBodyGetAngularVelocity(p->body()), w) << "the jump's push down on the right";
    EXPECT_FALSE(p->zentConnected());
    EXPECT_FALSE(p->zentConnectedToConstruct());
}

TEST_F(HingeTest, ChainFollowerPlatformDrivesAFreeChainByTheCreaturesWeight) {
    // A chain round one gear, a follower riding on it, and the platform as the follower's tick child.
    auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true, 0.0f, 10.0f,
                                 10.0f, 0, "", "", -FLT_MAX, FLT_MAX, 0.0f, PlistValue::dict());
    chain->setUniqueName("ring");
    chain->addStraightPart(cpv(0, 0), cpv(100, 0));
    chain->addCurvePartAround(cpv(100, 50), static_cast<float>(-kPi / 2), static_cast<float>(kPi / 2), false, true, 50,
                              "", "", 10);
    chain->addStraightPart(cpv(100, 100), cpv(0, 100));
    chain->closeChain();
    chain->setChainMaxSpeed(600);
    chain->setChainMoment(1);
    auto path = ChainFollowerPath::initWithChainID("ring", false, false, cpv(1, 0));
    auto follower = rider(path.get(), "carrier");
    path->setConstruct(follower.get());
    path->setOffsetLength(100 + static_cast<float>(50 * kPi / 2));  // at the right of the gear: heading up
    auto p = platform(cpv(150, 50), chain.get(), "", nullptr);
    EXPECT_EQ(p->hingeType(), HingedMetalArea::kChainFollower);
    EXPECT_EQ(p->parentChain(), chain.get());
    p->setTickParent(follower.get());
    follower->addTickChild(p.get());
    auto zent = makeRef<TestZent>(10.0f, cpv(150, 60));
    world->spawnPhysConstruct(zent.get());
    world->spawnPhysConstruct(chain.get());
    world->spawnPhysConstruct(follower.get());
    world->spawnPhysConstruct(p.get());
    path->onLevelStarted(world.get());
    ASSERT_EQ(p->chainPath(), path.get());
    expectNear(p->chainDirAtPos(cpv(150, 60)), cpv(0, -1), 1e-4);  // the chain's direction there, reversed

    p->onZentConnectedAt(zent.get(), cpv(150, 55), cpv(0, -100));
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 0) << "a surface at rest takes no landing";
    p->tick(kDt, world.get(), true);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 0) << "the chain is not free";
    chain->setIsFreeChain(true);
    for (int i = 1; i <= 3; ++i) {
        p->tick(kDt, world.get(), true);
        EXPECT_NEAR(chain->chainSpeed(), -300 * kDt * i, 1e-3) << "weight down the rising run, at most 300 dt a step";
    }
    // Walking pushes by at most 5.
    const float before = chain->chainSpeed();
    p->onZent(zent.get(), cpv(0, -100));
    EXPECT_NEAR(chain->chainSpeed() - before, 5, 1e-4);
    // A landing on a moving surface.
    const float moving = chain->chainSpeed();
    p->onZentConnectedAt(zent.get(), cpv(150, 55), cpv(0, 0));
    EXPECT_NE(chain->chainSpeed(), moving);
    EXPECT_TRUE(std::isfinite(chain->chainSpeed()));
}

TEST_F(HingeTest, GearPlatformTurnsItsChainAndMissingPartsKeepDefinedAnswers) {
    auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true, 0.0f, 10.0f,
                                 10.0f, 0, "", "", -FLT_MAX, FLT_MAX, 0.0f, PlistValue::dict());
    chain->setUniqueName("geared");
    chain->addCurvePartAround(cpv(0, 0), 0, static_cast<float>(kPi), false, true, 20, "cog", "", 6);
    chain->addStraightPart(cpv(-20, 0), cpv(20, 0));
    chain->closeChain();
    chain->setChainMaxSpeed(600);
    chain->setChainMoment(1);
    chain->setIsFreeChain(true);
    auto p = platform(cpv(0, 0), chain.get(), "cog", nullptr);
    EXPECT_EQ(p->hingeType(), HingedMetalArea::kChainGear);
    ASSERT_EQ(p->gear(), chain->findGearPathPart("cog"));
    auto zent = makeRef<TestZent>(1.0f, cpv(40, 5));  // on the right, at twice the gear's radius
    world->spawnPhysConstruct(zent.get());
    world->spawnPhysConstruct(p.get());
    EXPECT_FLOAT_EQ(p->chainMomentMultiplierAt(cpv(40, 0)), 2);
    expectNear(p->chainDirAtPos(cpv(40, 0)), cpv(0, -1), 1e-9);  // reversed tangent of an anticlockwise gear
    p->onZentConnectedAt(zent.get(), cpv(40, 5), cpv(0, -100));
    p->tick(kDt, world.get(), true);
    // The weight at the creature turns the gear clockwise, bounded by 300 dt over k = |r| / radius.
    EXPECT_NEAR(chain->chainSpeed(), -300 * kDt / (cpvlength(cpv(40, 5)) / 20), 1e-4);

    // A gear name that is not on the chain, a chain follower without a follower above it, a rail motor
    // without a rail: answers stay defined.
    auto noGear = platform(cpv(0, 0), chain.get(), "not_a_gear", nullptr);
    EXPECT_EQ(noGear->hingeType(), HingedMetalArea::kChainGear);
    EXPECT_EQ(noGear->gear(), nullptr);
    EXPECT_TRUE(cpveql(noGear->applyChainImpulse(cpv(0, -10), cpv(40, 0), true, -1), cpvzero));
    EXPECT_FLOAT_EQ(noGear->chainMomentMultiplierAt(cpv(40, 0)), 1);
    auto orphan = platform(cpv(0, 0), chain.get(), "", nullptr);
    world->spawnPhysConstruct(orphan.get());
    EXPECT_EQ(orphan->chainPath(), nullptr);
    orphan->onZentConnectedAt(zent.get(), cpv(0, 0), cpv(0, -100));
    orphan->tick(kDt, world.get(), true);
    EXPECT_TRUE(cpveql(orphan->chainDirAtPos(cpv(1, 1)), cpvzero));
    {
        RefPtr<Chain2> gone = straightChain("gone", 100, 10);
        auto widowed = platform(cpv(0, 0), gone.get(), "", nullptr);
        gone = nullptr;
        EXPECT_EQ(widowed->parentChain(), nullptr);
        widowed->onZentConnectedAt(zent.get(), cpv(0, 0), cpv(0, -100));
        EXPECT_TRUE(cpveql(widowed->applyChainImpulse(cpv(0, -10), cpv(1, 0), true, -1), cpvzero));
    }
}

TEST_F(HingeTest, RailPlatformPushesItsWheel) {
    auto wheel = makeRef<RailedObject>(cpv(50, 0), std::vector<cpVect>{cpv(0, 0), cpv(100, 0)}, 1.0f, 10.0f, 1.0f,
                                       0.0f, 100.0f);
    auto p = platform(cpv(50, 0), nullptr, "", wheel.get());
    EXPECT_EQ(p->hingeType(), HingedMetalArea::kRailWheel);
    EXPECT_EQ(p->parentChain(), wheel.get());
    auto zent = makeRef<TestZent>(1.0f, cpv(60, 5));
    world->spawnPhysConstruct(zent.get());
    world->spawnPhysConstruct(wheel.get());
    world->spawnPhysConstruct(p.get());
    p->onZentConnectedAt(zent.get(), cpv(60, 5), cpv(0, -50));
    p->tick(kDt, world.get(), true);
    EXPECT_LT(wheel->rollSpeed(), 0) << "weight right of the axle: rolls towards the end";
    wheel->tick(kDt, world.get(), true);
    EXPECT_GT(wheel->pos().x, 50);
    EXPECT_FLOAT_EQ(p->chainMomentMultiplierAt(cpvadd(wheel->pos(), cpv(0, 20))), 2);

    // Both a chain and a rail: a gear platform that drives the wheel.
    auto chain = straightChain("both", 100, 0);
    auto both = platform(cpv(0, 0), chain.get(), "cog", wheel.get());
    EXPECT_EQ(both->hingeType(), HingedMetalArea::kChainGear);
    EXPECT_EQ(both->parentChain(), wheel.get());
}

}  // namespace

namespace {
class HingeBodyTest : public testsupport::WorldFixture {};

// A platform whose body the game places (infinite mass) cannot hang on a pin: the pin would be an
// unsolvable constraint for the physics library. It stays where it is.
TEST_F(HingeBodyTest, PlainHingeOnAGamePlacedBodyIsNotPinned) {
    cpBody* body = PhysicsBody::newRogueBody();
    PhysicsBody::setPosition(body, cpv(10, 10));
    auto p = makeRef<HingedMetalArea>(body, std::vector<cpShape*>{PhysicsShape::newBox(body, 50, 5)}, nullptr, nullptr,
                                      "", nullptr);
    world->spawnPhysConstruct(p.get());
    for (int i = 0; i < 5; ++i) world->tick(1.0f / 60, false);
    EXPECT_NEAR(p->pos().x, 10, 1e-9);
    EXPECT_NEAR(p->pos().y, 10, 1e-9);
}
}  // namespace

namespace {
// A scene of a free chain driven through a follower platform by the creature's weight, a plain hinge
// swinging under that weight, a falling box and a rail wheel rolling, run by the world: the same run gives the same state.
uint64_t runScene() {
    EventSystem::initializeEventSystem();
    uint64_t hash = 1469598103934665603ull;
    {
        auto world = makeRef<GameRunner>();
        auto chain = straightChain("ring", 400, 30);
        chain->setIsFreeChain(true);
        chain->setChainMoment(3);
        chain->setChainDamping(0.995f);
        auto path = ChainFollowerPath::initWithChainID("ring", true, false, cpv(1, 0));
        auto carrier = rider(path.get(), "carrier");
        path->setConstruct(carrier.get());
        cpBody* pb = PhysicsBody::newBody(20, 2000);
        PhysicsBody::setPosition(pb, cpv(0, 0));
        auto platform = makeRef<HingedMetalArea>(pb, std::vector<cpShape*>{PhysicsShape::newBox(pb, 40, 4)}, nullptr,
                                                 chain.get(), "", nullptr);
        platform->setTickParent(carrier.get());
        carrier->addTickChild(platform.get());
        cpBody* hb = PhysicsBody::newBody(50, 5000);
        PhysicsBody::setPosition(hb, cpv(300, 100));
        auto hinge = makeRef<HingedMetalArea>(hb, std::vector<cpShape*>{PhysicsShape::newBox(hb, 100, 10)}, nullptr,
                                              nullptr, "", nullptr);
        cpBody* bb = PhysicsBody::newBody(5, 50);
        PhysicsBody::setPosition(bb, cpv(330, 120));
        auto box = makeRef<SimpleConstruct>(1, bb, std::vector<cpShape*>{PhysicsShape::newBox(bb, 10, 10)}, nullptr);
        auto wheel = makeRef<RailedObject>(cpv(500, 50), std::vector<cpVect>{cpv(450, 0), cpv(600, 80)}, 2.0f, 8.0f,
                                           0.999f, 300.0f, 50.0f);
        auto zent = makeRef<TestZent>(3.0f, cpv(10, 10));
        for (PhysConstruct* c : std::initializer_list<PhysConstruct*>{zent.get(), chain.get(), carrier.get(),
                                                                      platform.get(), hinge.get(), box.get(), wheel.get()})
            world->spawnPhysConstruct(c);
        path->onLevelStarted(world.get());
        platform->onZentConnectedAt(zent.get(), cpv(10, 2), cpv(0, -80));
        hinge->onZentConnectedAt(zent.get(), cpv(10, 2), cpv(0, -80));  // a weight far to its left
        for (int i = 0; i < 240; ++i) world->tick(1.0f / 60, false);
        auto mix = [&](double v) {
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
        };
        for (PhysConstruct* c : std::initializer_list<PhysConstruct*>{chain.get(), carrier.get(), platform.get(),
                                                                      hinge.get(), box.get(), wheel.get()}) {
            cpBody* b = c->body();
            mix(cpBodyGetPosition(b).x), mix(cpBodyGetPosition(b).y), mix(cpBodyGetAngle(b));
            mix(cpBodyGetVelocity(b).x), mix(cpBodyGetVelocity(b).y), mix(cpBodyGetAngularVelocity(b));
        }
        mix(chain->chainSpeed()), mix(chain->firstLinkOffset()), mix(path->posOnChain()), mix(wheel->rollSpeed());
        EXPECT_NE(chain->chainSpeed(), 30.0f) << "the weight changed the chain's speed";
        EXPECT_GT(cpBodyGetAngle(hb), 0.0) << "the weight swung the hinge";
    }
    EventSystem::teardown();
    return hash;
}

TEST(ChainScenario, RunsTheSameTwice) { EXPECT_EQ(runScene(), runScene()); }
}  // namespace
