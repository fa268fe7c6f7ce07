// Conveyor and saw chains: the ring built from level records (parts, link count and positions, ring
// length), gears turning with the links, speed limits, events, acceleration and linked chains, pushes
// of a free chain, the saw's kill and the plain chain's carrying surface, and the degenerate records.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "core/EventSystem.h"
#include "creature/Zent2.h"
#include "level/ConstructData.h"
#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"
#include "physics/Chain2.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/SimpleConstruct.h"
#include "platform/PropertyList.h"
#include "support/WorldFixture.h"

namespace {

constexpr float kDt = 0.85f / 60.0f;
constexpr double kPi = 3.14159265358979323846;

const PlistValue& fixtures() {
    static const PlistValue records = [] {
        auto p = Plist::readFile(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/physics/fixtures/chains.plist");
        return p ? *p : PlistValue::dict();
    }();
    return records;
}

RefPtr<ChainConstructData2> record(const std::string& name) {
    const PlistValue* r = fixtures().find(name);
    EXPECT_NE(r, nullptr) << name;
    return ChainConstructData2::initWithData(r ? *r : PlistValue::dict(), nullptr);
}

// A chain as the loader makes it from a record: a game-placed body, the given shapes, no limits on
// acceleration, the record's speed, link length and moment, then the ring.
RefPtr<Chain2> chainFrom(ChainConstructData2* data, bool saw = false, std::vector<cpShape*> shapes = {}) {
    cpBody* body = PhysicsBody::newRogueBody();
    auto chain = makeRef<Chain2>(body, shapes, true, saw, true, data->chainSpeed(), data->linkLength(),
                                 data->linkHeight(), 0, "", "", -FLT_MAX, FLT_MAX, 0.0f, data->customData());
    chain->setUniqueName(data->ID());
    chain->setChainMoment(data->moment());
    data->addPathPartsToChain(chain.get());
    return chain;
}

cpVect linkCenter(const Chain2& chain, int walkIndex) {
    int slot = (walkIndex - chain.totalOffset()) % chain.nLinks();
    if (slot < 0) slot += chain.nLinks();
    const float* q = chain.verts() + slot * 8;
    return cpv((q[0] + q[2] + q[4] + q[6]) / 4.0, (q[1] + q[3] + q[5] + q[7]) / 4.0);
}

// Unit direction of a link's quad from its first to its second vertex.
cpVect linkDir(const Chain2& chain, int walkIndex) {
    int slot = (walkIndex - chain.totalOffset()) % chain.nLinks();
    if (slot < 0) slot += chain.nLinks();
    const float* q = chain.verts() + slot * 8;
    return cpvnormalize(cpv(q[2] - q[0], q[3] - q[1]));
}

void expectNear(cpVect a, cpVect b, double tol = 1e-3) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// A creature with a body of the given mass, standing on a given edge.
class TestZent : public Zent2 {
public:
    explicit TestZent(float mass) {
        setBody(PhysicsBody::newBody(mass, 1));
        bodyShape = PhysicsShape::newCircle(body_, 12, cpvzero);
        cpShapeSetCollisionType(bodyShape, 703);
        setShapeOwner(bodyShape, this);
        addShape(bodyShape);
    }
    Edge* centerEdge() override { return edge.get(); }
    Edge* previousCenterEdge() override { return edge.get(); }
    void explodeAt(cpVect point, float strength, cpVect impulse, int32_t deathCause) override {
        ++explosions;
        lastPoint = point, lastStrength = strength, lastImpulse = impulse, lastCause = deathCause;
    }
    RefPtr<Edge> edge;
    cpShape* bodyShape = nullptr;
    int explosions = 0;
    cpVect lastPoint = cpvzero, lastImpulse = cpvzero;
    float lastStrength = 0;
    int32_t lastCause = -1;
};

class ChainTest : public testsupport::WorldFixture {
protected:
    RefPtr<SimpleConstruct> spawnMarker(const std::string& name) {
        auto c = makeRef<SimpleConstruct>(1, PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, nullptr);
        c->setUniqueName(name);
        world->spawnPhysConstruct(c.get());
        return c;
    }
};

TEST_F(ChainTest, RecordsBuildTheRingOfStraightRunsAndArcs) {
    RefPtr<ChainConstructData2> data = record("stadium");
    EXPECT_FLOAT_EQ(data->moment(), 1e7f) << "a moment of 0 becomes 1e7";
    EXPECT_TRUE(data->chainIsHinged());
    EXPECT_FLOAT_EQ(data->linkHeight(), 10.0f);
    auto chain = chainFrom(data.get());

    // Four parts: the outer curve, the text entry and the unknown type add nothing.
    std::vector<ChainPathPart2*> parts;
    for (ChainPathPart2* p = chain->firstPart(); p; p = p->nextPart()) parts.push_back(p);
    ASSERT_EQ(parts.size(), 4u);
    const double arc = 20 * kPi;
    EXPECT_NEAR(chain->chainLength(), 200 + 2 * arc, 1e-3);
    EXPECT_EQ(chain->nLinks(), 32) << "ceil(325.66 / 10) - 1";
    EXPECT_NEAR(parts[1]->startOffset(), 100, 1e-4);
    EXPECT_NEAR(parts[1]->endOffset(), 100 + arc, 1e-3);
    EXPECT_NEAR(parts[3]->startOffset(), 200 + arc, 1e-3);
    EXPECT_EQ(parts[3]->iteratorNext(), parts[0]) << "the ring wraps to the first part";
    EXPECT_EQ(parts[0]->prevPart(), parts[3]);
    EXPECT_EQ(chain->firstCurveCW(), -1) << "anticlockwise first curve inside the chain";
    EXPECT_EQ(chain->findGearPathPart("gearA"), parts[1]);
    EXPECT_EQ(chain->findGearPathPart("nothing"), nullptr);
    EXPECT_EQ(chain->findGearPathPartAt(cpv(5, 25)), parts[3]);
    EXPECT_EQ(chain->pathPartForOffset(150), parts[1]);
    EXPECT_EQ(chain->pathPartForOffset(1e6f), parts[3]) << "offsets beyond the ring are taken at its end";
    EXPECT_NEAR(chain->distanceFromSource(cpv(50, 10)), 10, 1e-4);

    // One tick at rest places link i at ring offset 10 i.
    chain->setChainMaxSpeed(600);
    chain->updateSpeed(0);
    chain->tick(kDt, world.get(), true);
    expectNear(linkCenter(*chain, 3), cpv(30, 0));
    expectNear(linkDir(*chain, 3), cpv(1, 0));
    const double theta = -kPi / 2 + 20.0 / 20.0;  // offset 120: 20 into the first arc
    expectNear(linkCenter(*chain, 12), cpv(100 + 20 * std::cos(theta), 20 + 20 * std::sin(theta)));
    expectNear(linkDir(*chain, 12), cpv(-std::sin(theta), std::cos(theta)));
    expectNear(linkCenter(*chain, 20), cpv(100 - (200 - (100 + arc)), 40));
    expectNear(linkDir(*chain, 20), cpv(-1, 0));
    // The quad is the link picture's size (square links of the link length without a picture).
    const float* q = chain->verts() + 3 * 8;
    EXPECT_NEAR(q[0], 25, 1e-4);
    EXPECT_NEAR(q[1], -5, 1e-4);
    EXPECT_NEAR(q[4], 35, 1e-4);
    EXPECT_NEAR(q[5], 5, 1e-4);
}

TEST_F(ChainTest, PartGeometry) {
    RefPtr<Chain2> chain = chainFrom(record("empty").get());
    // A straight part from (0, 0) to (30, 40) starting at offset 10.
    StraightChainPathPart straight(cpv(0, 0), cpv(30, 40), 10, chain.get());
    EXPECT_FLOAT_EQ(straight.endOffset(), 60);
    ChainPosAndRot pr;
    straight.setPosAndRotAtOffset(35, pr);
    expectNear(pr.pos, cpv(15, 20), 1e-9);
    expectNear(pr.rot, cpv(0.6, 0.8), 1e-9);
    EXPECT_NEAR(straight.shortestDistanceFrom(cpv(30, 0)), 24, 1e-4);
    EXPECT_EQ(straight.angularV(), 0);

    // A clockwise arc from 0 to pi/2 sweeps three quarters of a turn clockwise.
    CurveChainPathPart cw(cpv(0, 0), 10, true, 0, static_cast<float>(kPi / 2), 0, chain.get(), "", "", 4);
    EXPECT_NEAR(cw.dA(), -1.5 * kPi, 1e-5);
    EXPECT_NEAR(cw.length(), 1.5 * kPi * 10, 1e-4);
    cw.setPosAndRotAtOffset(static_cast<float>(0.5 * kPi * 10), pr);  // a quarter turn clockwise: angle -pi/2
    expectNear(pr.pos, cpv(0, -10), 1e-4);
    expectNear(pr.rot, cpv(-1, 0), 1e-4);  // along decreasing angle
    CurveChainPathPart ccw(cpv(0, 0), 10, false, static_cast<float>(kPi / 2), 0, 0, chain.get(), "", "", 4);
    EXPECT_NEAR(ccw.dA(), 1.5 * kPi, 1e-5);
    ccw.setPosAndRotAtOffset(0, pr);
    expectNear(pr.pos, cpv(0, 10), 1e-4);
    expectNear(pr.rot, cpv(-1, 0), 1e-4);  // along increasing angle
    EXPECT_NEAR(ccw.shortestDistanceFrom(cpv(0, 25)), 15, 1e-4);
}

TEST_F(ChainTest, LinkCountIsOneLessThanTheLinkLengthsCoveringTheRing) {
    const std::pair<float, int> cases[] = {{100, 9}, {105, 10}, {9, 0}, {10, 0}, {11, 1}};
    for (auto [length, links] : cases) {
        auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true, 0.0f,
                                     10.0f, 10.0f, 0, "", "", -FLT_MAX, FLT_MAX, 0.0f, PlistValue::dict());
        chain->addStraightPart(cpv(0, 0), cpv(length, 0));
        chain->closeChain();
        EXPECT_EQ(chain->nLinks(), links) << "ring of length " << length;
        chain->tick(kDt, world.get(), true);  // no links is no fault
    }
}

// A ring that asks for more links than it may have gets as many as it may, lengthened so that they
// still span the ring one link length apart; one that asks for no more keeps its links.
TEST_F(ChainTest, RingsThatAskForMoreLinksThanAllowedGetLongerLinks) {
    constexpr int kMax = Chain2::kMaxLinks;
    const struct {
        float linkLength;
        int maxLinks;
        int links;
        double spacing;
    } cases[] = {
        {10, 5, 5, 100.0 / 6},
        {10, 9, 9, 10},
        {10, kMax, 9, 10},
        {1e-6f, kMax, kMax, 100.0 / (kMax + 1)},
        {1e-6f, kMax * 4, kMax, 100.0 / (kMax + 1)},
        {1e-6f, 3, 3, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.linkLength << " at most " << c.maxLinks);
        auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true, 0.0f,
                                     c.linkLength, c.linkLength, 0, "", "", -FLT_MAX, FLT_MAX, 0.0f, PlistValue::dict());
        chain->addStraightPart(cpv(0, 0), cpv(100, 0));
        EXPECT_EQ(chain->linksToCover(), std::ceil(100.0 / c.linkLength) - 1);
        chain->closeChain(c.maxLinks);
        EXPECT_EQ(chain->nLinks(), c.links);
        EXPECT_EQ(chain->linksAskedFor(), std::ceil(100.0 / c.linkLength) - 1);
        EXPECT_NEAR(chain->linkLength(), c.spacing, c.spacing * 1e-6);
        chain->tick(kDt, world.get(), true);
        expectNear(linkCenter(*chain, 0), cpv(0, 0));
        expectNear(linkCenter(*chain, c.links - 1), cpv((c.links - 1) * c.spacing, 0));
    }
}

// Rings that ask for no countable number of links: none at all, or the cap for an endless ring
// (whose links are not lengthened), or nothing when none are allowed; each closes and steps.
TEST_F(ChainTest, RingsOfEndlessOrUnallowedLinksCloseAndStep) {
    const float inf = INFINITY;
    const struct {
        cpVect end;
        float linkLength;
        int maxLinks;
        int links;
    } cases[] = {
        {cpv(inf, 0), inf, Chain2::kMaxLinks, 0},
        {cpv(inf, 0), 10, 100, 100},
        {cpv(100, 0), 10, 0, 0},
        {cpv(100, 0), 10, -5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.end.x << " in links of " << c.linkLength << " at most " << c.maxLinks);
        auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true, 10.0f,
                                     c.linkLength, c.linkLength, 0, "", "", -FLT_MAX, FLT_MAX, 0.0f, PlistValue::dict());
        chain->addStraightPart(cpv(0, 0), c.end);
        chain->closeChain(c.maxLinks);
        EXPECT_EQ(chain->nLinks(), c.links);
        EXPECT_EQ(chain->linkLength(), c.linkLength);
        for (int i = 0; i < 3; ++i) chain->tick(kDt, world.get(), true);
    }
}

TEST_F(ChainTest, DegenerateRecordsGiveChainsWithoutLinks) {
    for (const char* name : {"empty", "zero_link", "text_path"}) {
        SCOPED_TRACE(name);
        RefPtr<ChainConstructData2> data = record(name);
        auto chain = chainFrom(data.get());
        EXPECT_EQ(chain->nLinks(), 0);
        chain->onBirthInWorld(world.get());
        for (int i = 0; i < 3; ++i) chain->tick(kDt, world.get(), true);
        EXPECT_EQ(chain->firstLinkOffset(), 0);
        if (!chain->firstPart()) {
            EXPECT_FALSE(chain->posAndRotAtOffset(5).has_value());
            EXPECT_EQ(chain->distanceFromSource(cpv(0, 0)), -1);
            EXPECT_EQ(chain->angularVAtOffset(3), 0);
        }
    }
    EXPECT_FLOAT_EQ(record("empty")->moment(), 1e7f);
    EXPECT_FLOAT_EQ(record("zero_link")->moment(), 250);
}

TEST_F(ChainTest, LinksAdvanceWithTheSpeedAndGearsTurnOneToothPerLink) {
    auto hub = spawnMarker("hubA");
    auto gear = spawnMarker("gearA");
    auto chain = chainFrom(record("stadium").get());
    world->spawnPhysConstruct(chain.get());
    const float v = 50;
    ASSERT_FLOAT_EQ(chain->chainSpeed(), v);
    auto* curve = chain->findGearPathPart("gearA");

    chain->tick(kDt, world.get(), true);
    EXPECT_EQ(curve->spriteObj(), gear.get()) << "bound on the first tick";
    EXPECT_TRUE(gear->freeMovement());
    EXPECT_EQ(hub->path(), curve);
    EXPECT_TRUE(hub->actionStopped());
    EXPECT_NEAR(chain->firstLinkOffset(), v * kDt, 1e-4);

    // The gear stands at its start angle less a quarter turn, plus one tooth (2 pi / 8) per link length
    // that the first link on its arc has travelled into it.
    auto expectedGear = [&] {
        return -kPi + (2 * kPi / 8) * (v * kDt + chain->firstLinkOffset()) / 10.0;
    };
    EXPECT_NEAR(cpBodyGetAngle(gear->body()), expectedGear(), 1e-4);
    double before = cpBodyGetAngle(gear->body());
    chain->tick(kDt, world.get(), true);
    EXPECT_NEAR(cpBodyGetAngle(gear->body()) - before, (2 * kPi / 8) * v * kDt / 10, 1e-4);

    // 30 ticks: the ring has moved 30 v dt; the phase wraps and the slots turn with it.
    for (int i = 0; i < 28; ++i) chain->tick(kDt, world.get(), true);
    const double travel = 30 * v * kDt;
    EXPECT_NEAR(chain->firstLinkOffset(), std::fmod(travel, 10.0), 1e-3);
    EXPECT_EQ(chain->totalOffset(), static_cast<int>(travel / 10));
    EXPECT_NEAR(cpBodyGetAngle(gear->body()), expectedGear(), 1e-4);
    expectNear(linkCenter(*chain, 0), cpv(chain->firstLinkOffset(), 0));
    // The middle construct turns with the chain's angular speed v / r.
    EXPECT_NEAR(curve->currentGearAngle(), 30 * v * kDt / 20, 1e-4);
    EXPECT_NEAR(curve->angularV(), v / 20, 1e-6);
    hub->tick(kDt, world.get(), true);
    EXPECT_NEAR(cpBodyGetAngle(hub->body()), curve->currentGearAngle(), 1e-5);
    expectNear(hub->pos(), cpv(100, 20), 1e-9);
    EXPECT_NEAR(chain->angularVAtOffset(130), v / 20, 1e-6);
    EXPECT_EQ(chain->angularVAtOffset(30), 0);
    EXPECT_FLOAT_EQ(chain->surfaceVelocity(), v) << "-(firstCurveCW x speed)";
}

TEST_F(ChainTest, LinkPhaseKeepsUpWithStepsLongerThanALink) {
    auto chain = chainFrom(record("stadium").get());
    chain->setChainMaxSpeed(5000);
    chain->updateSpeed(4000);  // 56.7 points a tick with links of 10
    for (int i = 0; i < 5; ++i) {
        chain->tick(kDt, world.get(), true);
        EXPECT_GE(chain->firstLinkOffset(), 0);
        EXPECT_LT(chain->firstLinkOffset(), 10);
        EXPECT_GE(chain->totalOffset(), 0);
        EXPECT_LT(chain->totalOffset(), chain->nLinks());
    }
    EXPECT_NEAR(chain->firstLinkOffset(), std::fmod(5 * 4000.0 * kDt, 10.0), 1e-2);
}

TEST_F(ChainTest, SpeedLimitsAndDirectionStops) {
    auto chain = chainFrom(record("stadium").get());
    world->spawnPhysConstruct(chain.get());
    chain->setChainMaxSpeed(600);
    chain->updateSpeed(700);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 600);
    EventSystem::fire("STOP_CHAIN_POSITIVE", nullptr, "other_chain");
    chain->updateSpeed(700);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 600) << "the event names another chain";
    EventSystem::fire("STOP_CHAIN_POSITIVE", nullptr, "belt");
    chain->tick(kDt, world.get(), true);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 0) << "the tick applies the new bound";
    chain->updateSpeed(-250);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), -250) << "the other direction still runs";
    chain->updateSpeed(-900);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), -600);
    EventSystem::fire("START_CHAIN_POSITIVE", nullptr, "belt");
    chain->updateSpeed(700);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 600);
    EventSystem::fire("STOP_CHAIN_NEGATIVE", nullptr, "belt");
    chain->updateSpeed(-10);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 0);
    EXPECT_FLOAT_EQ(Chain2::limitDV(7, 5), 5);
    EXPECT_FLOAT_EQ(Chain2::limitDV(-7, 5), -5);
    EXPECT_FLOAT_EQ(Chain2::limitDV(-7, -1), -7);
    EXPECT_FLOAT_EQ(Chain2::limitDV(3, 5), 3);
}

TEST_F(ChainTest, AccelerationTowardsAnEventsTargetSpeed) {
    cpBody* body = PhysicsBody::newRogueBody();
    auto chain = makeRef<Chain2>(body, std::vector<cpShape*>{}, true, false, true, 0.0f, 10.0f, 10.0f, 0, "", "",
                                 -FLT_MAX, FLT_MAX, 100.0f, PlistValue::dict());
    chain->setUniqueName("acc");
    chain->addStraightPart(cpv(0, 0), cpv(200, 0));
    chain->closeChain();
    world->spawnPhysConstruct(chain.get());
    EXPECT_TRUE(chain->accelerationStarted()) << "an acceleration without a start event runs from birth";
    EventSystem::fire("acc_SET_SPEED", nullptr, "200");
    EXPECT_FLOAT_EQ(chain->targetSpeed(), 200);
    const int ticks = static_cast<int>(std::ceil(2.0 / kDt));  // 2 s of simulation
    for (int i = 1; i < ticks; ++i) {
        chain->tick(kDt, world.get(), true);
        ASSERT_TRUE(chain->accelerationStarted()) << i;
        ASSERT_NEAR(chain->chainSpeed(), 100 * kDt * i, 1e-3);
    }
    chain->tick(kDt, world.get(), true);
    EXPECT_FALSE(chain->accelerationStarted());
    EXPECT_NEAR(chain->chainSpeed(), 200, 100 * kDt) << "reached within one step";
    const float reached = chain->chainSpeed();
    chain->tick(kDt, world.get(), true);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), reached);

    // Slowing down to a lower target; the acceleration and moment events retune the chain.
    EventSystem::fire("acc_SET_ACC", nullptr, "1000");
    EventSystem::fire("acc_SET_SPEED", nullptr, "-50");
    for (int i = 0; i < 30 && chain->accelerationStarted(); ++i) chain->tick(kDt, world.get(), true);
    EXPECT_FALSE(chain->accelerationStarted());
    EXPECT_NEAR(chain->chainSpeed(), -50, 1000 * kDt);
    EventSystem::fire("acc_SET_MOMENT", nullptr, "42");
    EXPECT_FLOAT_EQ(chain->chainMoment(), 42);
    EventSystem::fire("acc_SET_MOMENT", nullptr, "0");
    EXPECT_FLOAT_EQ(chain->chainMoment(), 1e7f) << "a moment of 0 would divide pushes by zero";
    EventSystem::fire("acc_SET_DAMPING", nullptr, "0.5");
    EXPECT_FLOAT_EQ(chain->chainDamping(), 0.5f);
}

TEST_F(ChainTest, AccelerationWaitsForItsStartEvent) {
    auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true, 0.0f, 10.0f,
                                 10.0f, 0, "GO", "HALT", 0.0f, 300.0f, 600.0f, PlistValue::dict());
    chain->addStraightPart(cpv(0, 0), cpv(200, 0));
    chain->closeChain();
    world->spawnPhysConstruct(chain.get());
    EventSystem::fire(chain->setSpeedEvent(), nullptr, "1000");
    EventSystem::fire("HALT", nullptr, nullptr);
    chain->tick(kDt, world.get(), true);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 0);
    EventSystem::fire("GO", nullptr, nullptr);
    for (int i = 0; i < 100; ++i) chain->tick(kDt, world.get(), true);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 300) << "held at the highest speed acceleration may reach";
}

TEST_F(ChainTest, LinkedChainsShareTheirSpeed) {
    auto make = [&](const std::string& name) {
        auto c = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true, 0.0f, 10.0f,
                                 10.0f, 0, "", "", -FLT_MAX, FLT_MAX, 0.0f, PlistValue::dict());
        c->setUniqueName(name);
        c->addStraightPart(cpv(0, 0), cpv(100, 0));
        c->closeChain();
        c->setChainMaxSpeed(600);
        return c;
    };
    auto first = make("first"), second = make("second"), third = make("third");
    first->setLinkedChainID("second");
    first->setLinkedChainSpeedMultiplier(2);
    world->spawnPhysConstruct(second.get());
    world->spawnPhysConstruct(first.get());
    ASSERT_EQ(first->linkedChain(), second.get());
    first->updateSpeed(100);
    EXPECT_FLOAT_EQ(second->chainSpeed(), 200);
    EXPECT_FLOAT_EQ(first->chainSpeed(), 100);
    first->updateSpeed(400);
    EXPECT_FLOAT_EQ(second->chainSpeed(), 600) << "limited";
    EXPECT_FLOAT_EQ(first->chainSpeed(), 300) << "the limited speed divided by the multiplier";

    // A loop of links ends at the chain already visited.
    second->setLinkedChainID("first");
    second->setLinkedChainSpeedMultiplier(0.5f);
    second->onBirthInWorld(world.get());
    first->updateSpeed(100);
    EXPECT_FLOAT_EQ(first->chainSpeed(), 100);

    // A multiplier of 0 holds the linked chain still and divides by nothing.
    third->setLinkedChainID("missing_chain");
    world->spawnPhysConstruct(third.get());
    EXPECT_EQ(third->linkedChain(), nullptr) << "a name of no chain leaves it on its own";
    third->updateSpeed(50);
    EXPECT_FLOAT_EQ(third->chainSpeed(), 50);
    third->setLinkedChainID("second");
    third->onBirthInWorld(world.get());
    second->setLinkedChainID("");
    second->onBirthInWorld(world.get());
    third->updateSpeed(70);
    EXPECT_FLOAT_EQ(third->chainSpeed(), 70);
    EXPECT_FLOAT_EQ(second->chainSpeed(), 0);
    EXPECT_TRUE(std::isfinite(third->chainSpeed()));
}

TEST_F(ChainTest, TheCreaturesWeightPushesAFreeChainOnly) {
    auto chain = chainFrom(record("stadium").get());
    chain->setChainMaxSpeed(600);
    chain->setChainMoment(1);
    chain->updateSpeed(0);
    auto zent = makeRef<TestZent>(10.0f);
    // An edge rising at 30 degrees.
    zent->edge = Edge::edgeFrom(cpv(0, 0), cpv(std::cos(kPi / 6) * 50, std::sin(kPi / 6) * 50), cpv(-0.5, 0.866), 80);
    world->spawnPhysConstruct(zent.get());
    world->spawnPhysConstruct(chain.get());
    chain->onZentConnectedAt(zent.get(), cpv(0, 0), cpv(0, -100));
    ASSERT_TRUE(chain->zentConnected());

    chain->tick(kDt, world.get(), true);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 0) << "a chain that is not free ignores the weight";
    EXPECT_TRUE(cpveql(chain->applyImpulse(cpv(100, 0), cpv(0, 20), cpv(0, 0), 20, true, -1), cpvzero));

    chain->setIsFreeChain(true);
    // The weight 300 m dt along the edge (down the slope) is more than the bound 300 dt: clipped.
    const float bound = 300 * kDt;
    for (int i = 1; i <= 3; ++i) {
        chain->tick(kDt, world.get(), true);
        EXPECT_NEAR(chain->chainSpeed(), i * bound, 1e-4) << "down the slope against the winding (-1)";
    }
    // Walking changes nothing once the creature has left.
    const cpVect jump = chain->onZentDisconnectedAt(zent.get(), cpv(0, 0), cpv(0, 0));
    EXPECT_TRUE(cpveql(jump, cpvzero));
    const float s = chain->chainSpeed();
    chain->onZent(zent.get(), cpv(100, 0));
    EXPECT_FLOAT_EQ(chain->chainSpeed(), s);

    // A push on a gear: torque over the moment, bounded; the answer is the change along the tangent.
    chain->updateSpeed(0);
    const cpVect dv = chain->applyImpulse(cpv(0, 3), cpv(10, 0), cpv(0, 0), 10, false, -1);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 3);
    expectNear(dv, cpv(0, 3), 1e-6);
    chain->applyImpulse(cpv(0, -30), cpv(20, 0), cpv(0, 0), 10, true, 4);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 1) << "k = 2: |T| = 60, bound 4 / 2 = 2";
    EXPECT_TRUE(cpveql(chain->applyImpulse(cpv(0, 3), cpv(0, 0), cpv(0, 0), 10, true, -1), cpvzero))
        << "a push at the axis turns nothing";
    // Along the ring at an offset (no winding factor).
    chain->updateSpeed(0);
    chain->applyImpulse(cpv(-4, 0), 150.0f + static_cast<float>(10 * kPi), -1);  // top of the first arc: (-1, 0)
    EXPECT_NEAR(chain->chainSpeed(), 4, 1e-4);
}

TEST_F(ChainTest, FreeChainIsDampedAndPulledByTheRope) {
    auto chain = chainFrom(record("stadium").get());
    chain->setChainMaxSpeed(600);
    chain->setChainMoment(2);
    chain->setIsFreeChain(true);
    chain->setChainDamping(0.5f);
    chain->updateSpeed(100);
    chain->tick(kDt, world.get(), true);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 50);

    class Rope : public Tentacle4 {
    public:
        Rope() {
            lastImpulse_ = cpv(-10, 0);
            edge_ = Edge::edgeFrom(cpv(0, 0), cpv(1, 0), cpv(0, 1), 80);
        }
    };
    chain->setChainDamping(1);
    auto rope = makeRef<Rope>();
    chain->onRope(nullptr, rope.get());
    chain->tick(kDt, world.get(), true);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 55) << "|J| / moment x winding (-1) x sign (-1)";
    expectNear(chain->chainDirAt(cpvzero), cpv(1, 0), 1e-9);
    chain->onRopeDisconnected(nullptr, rope.get());
    chain->tick(kDt, world.get(), true);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 55);
}

TEST_F(ChainTest, SawChainExplodesTheCreatureUnlessMetalIsThere) {
    cpBody* body = PhysicsBody::newRogueBody();
    cpShape* blade = PhysicsShape::newBox(body, 100, 20);
    auto saw = chainFrom(record("stadium").get(), true, {blade});
    EXPECT_EQ(cpShapeGetCollisionType(blade), 38u);
    EXPECT_EQ(PhysicsShape::group(blade), 902u);
    EXPECT_EQ(saw->collisionType(), 38u);
    auto zent = makeRef<TestZent>(1.0f);
    world->spawnPhysConstruct(zent.get());
    world->spawnPhysConstruct(saw.get());

    EXPECT_TRUE(saw->handleCollisionWith(zent->bodyShape, blade, cpv(500, 500), cpv(0, 1), -0.5f));
    ASSERT_EQ(zent->explosions, 1);
    EXPECT_EQ(zent->lastCause, 6);
    EXPECT_FLOAT_EQ(zent->lastStrength, 300);
    expectNear(zent->lastImpulse, cpv(300, 0), 1e-9);  // the normal turned a quarter turn clockwise
    expectNear(zent->lastPoint, cpv(500, 500), 1e-9);

    // Enemies pass through, other shapes collide unharmed.
    cpShape* enemy = PhysicsShape::newCircle(nullptr, 3, cpvzero);
    cpShapeSetCollisionType(enemy, 800);
    setShapeOwner(enemy, zent.get());
    EXPECT_FALSE(saw->handleCollisionWith(enemy, blade, cpv(500, 500), cpv(0, 1), -0.5f));
    cpShapeSetCollisionType(enemy, 5);
    EXPECT_TRUE(saw->handleCollisionWith(enemy, blade, cpv(500, 500), cpv(0, 1), -0.5f));
    EXPECT_EQ(zent->explosions, 1);
    PhysicsShape::freeShape(enemy);

    // Metal at the contact point spares the creature.
    cpBody* metalBody = PhysicsBody::newRogueBody();
    PhysicsBody::setPosition(metalBody, cpv(500, 500));
    auto metal = makeRef<MetalArea>(metalBody, std::vector<cpShape*>{PhysicsShape::newBox(metalBody, 10, 10)}, nullptr);
    world->spawnPhysConstruct(metal.get());
    world->tick(1.0f / 60, false);
    const int before = zent->explosions;
    EXPECT_TRUE(saw->handleCollisionWith(zent->bodyShape, blade, cpv(500, 500), cpv(0, 1), -0.5f));
    EXPECT_EQ(zent->explosions, before);
}

// The plain chain carries what touches it: the shape's surface velocity makes the physics library move
// a body resting on it with the links.
TEST_F(ChainTest, PlainChainCarriesABodyWithItsLinks) {
    // The stadium's top run moves to the left for a positive speed; the chain's shape is the box
    // under it, with the surface outline the creature walks on.
    cpBody* body = PhysicsBody::newStaticBody();
    const cpVect corners[] = {cpv(0, 0), cpv(0, 40), cpv(100, 40), cpv(100, 0)};
    cpShape* box = PhysicsShape::newPolygon(body, corners, 4, cpvzero);
    auto chain = chainFrom(record("stadium").get(), false, {box});
    chain->setChainMaxSpeed(600);
    std::vector<cpVect> points(std::begin(corners), std::end(corners));
    auto outline = SurfaceOutlineData::initWithPoint(points, 80, nullptr);
    chain->outlines()["belt_outline"] =
        SurfaceOutline::initWithEdges(outline->createEdgesForConstruct(chain.get()), {}, "belt_outline", chain.get(), true);

    auto zent = makeRef<TestZent>(1.0f);
    EXPECT_TRUE(chain->handleCollisionWith(zent->bodyShape, box, cpv(50, 40), cpv(0, 1), -0.2f));
    const cpVect sv = cpShapeGetSurfaceVelocity(box);
    EXPECT_NEAR(sv.x, -50, 1e-4) << "with the top run's links";
    EXPECT_NEAR(sv.y, 0, 1e-4);
    // Shapes other than the creature's parts and slime are not carried, and not collided with.
    cpShape* other = PhysicsShape::newCircle(nullptr, 3, cpvzero);
    cpShapeSetCollisionType(other, 5);
    EXPECT_FALSE(chain->handleCollisionWith(other, box, cpv(50, 40), cpv(0, 1), -0.2f));
    PhysicsShape::freeShape(other);

    // The library moves a ball resting on the box that way.
    cpSpace* space = cpSpaceNew();
    cpSpaceSetGravity(space, cpv(0, -300));
    cpSpaceAddShape(space, box);
    cpBody* ball = cpSpaceAddBody(space, cpBodyNew(1, cpMomentForCircle(1, 0, 5, cpvzero)));
    cpBodySetPosition(ball, cpv(50, 45));
    cpShape* ballShape = cpSpaceAddShape(space, cpCircleShapeNew(ball, 5, cpvzero));
    cpShapeSetFriction(ballShape, 1);
    cpShapeSetFriction(box, 1);
    for (int i = 0; i < 120; ++i) cpSpaceStep(space, kDt);
    EXPECT_LT(cpBodyGetVelocity(ball).x, -10);
    cpSpaceRemoveShape(space, ballShape);
    cpSpaceRemoveShape(space, box);
    cpSpaceRemoveBody(space, ball);
    cpShapeFree(ballShape);
    cpBodyFree(ball);
    cpSpaceFree(space);
}

// The loader adds a chain's outlines one by one and draws them after each: the chain carries on
// every outline, not only on the first.
TEST_F(ChainTest, EveryOutlineOfAChainCarries) {
    cpBody* body = PhysicsBody::newStaticBody();
    const cpVect left[] = {cpv(0, 0), cpv(0, 40), cpv(100, 40), cpv(100, 0)};
    const cpVect right[] = {cpv(200, 0), cpv(200, 40), cpv(300, 40), cpv(300, 0)};
    cpShape* leftBox = PhysicsShape::newPolygon(body, left, 4, cpvzero);
    cpShape* rightBox = PhysicsShape::newPolygon(body, right, 4, cpvzero);
    auto chain = chainFrom(record("stadium").get(), false, {leftBox, rightBox});
    chain->setChainMaxSpeed(600);
    for (auto [name, corners] : {std::pair{"belt_a", left}, std::pair{"belt_b", right}}) {
        auto outline = SurfaceOutlineData::initWithPoint(std::vector<cpVect>(corners, corners + 4), 80, nullptr);
        chain->outlines()[name] =
            SurfaceOutline::initWithEdges(outline->createEdgesForConstruct(chain.get()), {}, name, chain.get(), true);
        chain->generateCollisionOutlines(ccColor4F{1, 0, 0, 1});
    }

    auto zent = makeRef<TestZent>(1.0f);
    for (auto [box, point] : {std::pair{leftBox, cpv(50, 40)}, std::pair{rightBox, cpv(250, 40)}}) {
        EXPECT_TRUE(chain->handleCollisionWith(zent->bodyShape, box, point, cpv(0, 1), -0.2f));
        const cpVect sv = cpShapeGetSurfaceVelocity(box);
        EXPECT_NEAR(sv.x, -50, 1e-4) << point.x;
        EXPECT_NEAR(sv.y, 0, 1e-4) << point.x;
    }
}

}  // namespace
