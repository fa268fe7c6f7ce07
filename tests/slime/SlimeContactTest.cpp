// Slime contact of colliding bodies: counting contacts with slime-area centres, the gravity swap on
// entering and leaving, the slime drag, and the reports of hits.
#include <cmath>

#include "SlimeBallTestWorld.h"
#include "creature/Tentacle4.h"
#include "creature/TentaclePointCollisionWrapper.h"
#include "creature/ZentBodyPart.h"
#include "audio/ZetSoundSource.h"
#include "effects/CollisionEffects.h"
#include "effects/UnaccurateSlimeCollider.h"

namespace slimetest {
namespace {

// Keeps every hit passed to report, in order, so tests can count and inspect them; it does not
// call the base report, so these hits go only into the vector.
class RecordingHandler : public UnaccurateSlimeCollisionHandler {
public:
    using UnaccurateSlimeCollisionHandler::UnaccurateSlimeCollisionHandler;
    void report(const Hit& hit) override { hits.push_back(hit); }
    std::vector<Hit> hits;
};

class Gate : public CollisionCallback {
public:
    // The handler asks this before reporting; the closed-gate test shows that while it answers
    // false no hit is reported, yet the part still enters the slime.
    bool playSoundsOnCollision(uint64_t) override { return open; }
    bool open = true;
};

// A small round body part.
class Part : public UnaccurateSlimeCollider {
public:
    // The circle is added and adopted before the handler is made, because the handler is built
    // over shapes(); the collider type set last is what each hit carries as colliderSubType.
    explicit Part(cpVect at) : UnaccurateSlimeCollider(813, bodyAt(at), {}, nullptr) {
        addShape(PhysicsShape::newCircle(body(), 5, cpvzero));
        adoptShape(shapes().back());
        setAlwaysActive(true);
        setFreeMovement(true);
        postInit();
        setCollisionHandler(makeRef<RecordingHandler>(this, shapes()));
        collisionHandler()->setColliderType("ZENT_PART");
    }
    // The cast holds only while the handler set in the constructor is in place; after
    // setCollisionHandler swaps in another handler, as in the collision-effects test, this must
    // not be called.
    RecordingHandler* recorder() const { return static_cast<RecordingHandler*>(collisionHandler()); }
    // Velocity is zeroed with the jump so the next tick checks contact at the new place without
    // momentum carried from before.
    void moveTo(cpVect p) {
        PhysicsBody::setPosition(body(), p);
        PhysicsBody::setVelocity(body(), cpvzero);
    }

private:
    // Mass 1 and moment 10, placed before the collider takes the body.
    static cpBody* bodyAt(cpVect at) {
        cpBody* b = PhysicsBody::newBody(1, 10);
        cpBodySetPosition(b, at);
        return b;
    }
};

class SlimeContact : public SlimeWorld {
protected:
    // An area of a kinematic body whose centre shapes are the boxes (left, bottom, right, top).
    RefPtr<SlimeAreaConstruct> pool(const std::vector<std::array<double, 4>>& boxes, cpVect velocity = cpvzero,
                                    double spin = 0) {
        // The body's inner and outer shape lists stay empty, so every box counts as a centre
        // shape, the kind that puts a part into slime.
        cpBody* body = PhysicsBody::newRogueBody();
        std::vector<cpShape*> centre;
        for (const auto& b : boxes)
            for (cpShape* s : boxShapes(body, b[0], b[1], b[2], b[3])) centre.push_back(s);
        auto area = SlimeAreaConstruct::initWithBody(body, {}, centre, {});
        PhysicsBody::setVelocity(body, velocity);
        PhysicsBody::setAngularVelocity(body, spin);
        // A moving pool keeps its velocity in the world (as one on a path would).
        area->setAlwaysActive(true);
        area->setFreeMovement(true);
        return area;
    }
    RefPtr<Part> part(cpVect at) {
        auto p = makeRef<Part>(at);
        // Spawning puts the part into the world's collision pass; the returned reference keeps it
        // alive for the test.
        world->spawnPhysConstruct(p.get());
        return p;
    }
    // Inside slime the part's gravity controller is the shared slime handler; plainGravity checks
    // for the default controller type instead.
    static bool inSlime(Part* p) { return p->gravityController() == SlimeCollisionsHandler::instance(); }
    static bool plainGravity(Part* p) { return dynamic_cast<DefaultGracvityController*>(p->gravityController()) != nullptr; }
};

TEST_F(SlimeContact, TwoCentreShapesOfOneAreaCountTwiceAndGravityReturnsAfterTheLast) {
    // Boxes x -100..0 and x -50..100: the point x = -25 lies in both, x = 50 lies only in the
    // second, and x = 400 lies in neither.
    auto area = pool({{-100, -100, 0, 100}, {-50, -100, 100, 100}});
    world->spawnPhysConstruct(area.get());
    auto p = part(cpv(-25, 0));  // inside both boxes
    EXPECT_TRUE(plainGravity(p.get()));
    ticks(1);
    // The count is per centre shape, not per area, so one area can count 2.
    EXPECT_EQ(p->collisionHandler()->collisionCount(area.get()), 2);
    EXPECT_TRUE(inSlime(p.get()));
    EXPECT_FALSE(p->subjectToGrabity());

    p->moveTo(cpv(50, 0));  // only the second box
    ticks(1);
    EXPECT_EQ(p->collisionHandler()->collisionCount(area.get()), 1);
    EXPECT_TRUE(inSlime(p.get()));

    p->moveTo(cpv(400, 0));
    ticks(1);
    EXPECT_EQ(p->collisionHandler()->collisionCount(area.get()), 0);
    EXPECT_TRUE(plainGravity(p.get()));
    // Once the count reaches 0 the area leaves the handler's list and the default controller comes
    // back.
    EXPECT_TRUE(p->collisionHandler()->slimeAreas().empty());
    // Outside slime the part falls by its own controller.
    const double y = p->pos().y;
    ticks(10);
    EXPECT_LT(p->pos().y, y - 1);
}

TEST_F(SlimeContact, TimeUnderSlimeRisesToHalfASecondAndDecaysAfter) {
    auto area = pool({{-100, -100, 100, 100}});
    world->spawnPhysConstruct(area.get());
    auto p = part(cpv(0, 0));
    ticks(12);
    // The timer grows by one dt for each tick spent under the slime.
    EXPECT_NEAR(p->collisionHandler()->timeUnderSlime(area.get()), 12 * dt(), 1e-4);
    ticks(60);
    // After 72 ticks the timer stays at its cap of 0.5 s.
    EXPECT_FLOAT_EQ(p->collisionHandler()->timeUnderSlime(area.get()), 0.5f);
    // Out and quickly back in: the drag starts where the timer had decayed to.
    auto other = pool({{300, -100, 500, 100}});
    world->spawnPhysConstruct(other.get());
    p->moveTo(cpv(400, 0));
    ticks(7);
    EXPECT_TRUE(inSlime(p.get()));
    // The part is in slime through the other pool, yet the first area's timer falls by one dt per
    // tick spent away: 0.5 - 7 dt.
    EXPECT_NEAR(p->collisionHandler()->timeUnderSlime(area.get()), 0.5f - 7 * dt(), 1e-4);
    p->moveTo(cpv(0, 0));
    ticks(2);
    // Back in the area, two ticks add 2 dt to the decayed value: 0.5 - 7 dt + 2 dt = 0.5 - 5 dt.
    EXPECT_NEAR(p->collisionHandler()->timeUnderSlime(area.get()), 0.5f - 5 * dt(), 1e-4);
}

// The drag on a body in two areas moving at (100, 0) and (0, 0): 35% of the way towards (50, 0) per
// tick at full weight; a body under slime for only 0.1 s has weight 0.2.
TEST_F(SlimeContact, DragPullsTowardsTheWeightedMeanSlimeVelocity) {
    struct Case {
        const char* what;
        int ticksUnder;
        double weight;
    };
    for (const Case& c : {Case{"full weight", 40, 1.0}, Case{"0.1 s under slime", 6, 0.2}}) {
        SCOPED_TRACE(c.what);
        auto fast = pool({{-100, -100, 100, 100}}, cpv(100, 0));
        auto still = pool({{-100, -100, 100, 100}});
        auto p = makeRef<Part>(cpv(0, 0));
        UnaccurateSlimeCollisionHandler* h = p->collisionHandler();
        h->addCollision(fast.get());
        h->addCollision(still.get());
        p->setGravityController(SlimeCollisionsHandler::instance());
        for (int i = 0; i < c.ticksUnder; ++i) h->tick(kFrame);
        // 40 ticks pass the 0.5 s cap; the 6 ticks of the second case stay below it.
        ASSERT_NEAR(h->timeUnderSlime(fast.get()), std::min(c.ticksUnder * kFrame, 0.5f), 1e-5);
        const cpVect v = cpv(-20, 40);
        PhysicsBody::setVelocity(p->body(), v);
        PhysicsBody::setAngularVelocity(p->body(), 2);
        SlimeCollisionsHandler::instance()->applyForces(p->body(), h);
        const cpVect got = cpBodyGetVelocity(p->body());
        // Worked numbers: with w = 1 and v = (-20, 40), x moves by 0.35 * (50 + 20) = 24.5 and y
        // by -14; with w = 0.2, x moves by 0.35 * (10 + 4) = 4.9 and y by -2.8.
        const double w = std::min(2.0 * h->timeUnderSlime(fast.get()), 1.0);
        EXPECT_NEAR(w, c.weight, 1e-5);
        EXPECT_NEAR(got.x - v.x, 0.35 * (w * 50 - w * v.x), 1e-4);
        EXPECT_NEAR(got.y - v.y, 0.35 * (0 - w * v.y), 1e-4);
        // The spin of 2 keeps 35 %, 0.7, whatever the weight.
        EXPECT_NEAR(cpBodyGetAngularVelocity(p->body()), 0.7, 1e-6);
    }
}

TEST_F(SlimeContact, RotatingAreaDragsFarBodiesFaster) {
    // Spin 1 rad/s about the body's origin: a point at x = r moves at (0, r), so the pull is 0.35
    // * 10 = 3.5 near the centre and 0.35 * 300 = 105 far from it.
    auto spinning = pool({{-500, -500, 500, 500}}, cpvzero, 1.0);
    auto pulledAt = [&](cpVect at) {
        auto p = makeRef<Part>(at);
        p->collisionHandler()->addCollision(spinning.get());
        PhysicsBody::setVelocity(p->body(), cpvzero);
        // No time under slime yet: give it the full weight first.
        p->setGravityController(SlimeCollisionsHandler::instance());
        // 40 ticks pass the 0.5 s cap, which gives the full weight 1.
        for (int i = 0; i < 40; ++i) p->collisionHandler()->tick(kFrame);
        // The part starts from rest, so the velocity read back is the drag alone.
        PhysicsBody::setVelocity(p->body(), cpvzero);
        SlimeCollisionsHandler::instance()->applyForces(p->body(), p->collisionHandler());
        return cpBodyGetVelocity(p->body());
    };
    const cpVect near = pulledAt(cpv(10, 0)), far = pulledAt(cpv(300, 0));
    EXPECT_NEAR(near.y, 0.35 * 10, 1e-5);
    EXPECT_NEAR(far.y, 0.35 * 300, 1e-4);
}

TEST_F(SlimeContact, ClosedSoundGateStillSinksTheBody) {
    auto area = pool({{-100, -100, 100, 100}});
    world->spawnPhysConstruct(area.get());
    auto p = part(cpv(0, 0));
    Gate gate;
    gate.open = false;
    p->collisionHandler()->setCollisionCallback(&gate);
    ticks(1);
    EXPECT_TRUE(inSlime(p.get()));
    // A closed gate suppresses the hit report but not the gravity swap.
    EXPECT_TRUE(p->recorder()->hits.empty());
    gate.open = true;
    p->moveTo(cpv(400, 0));
    ticks(1);
    // Leaving and re-entering with the gate open gives exactly one new report.
    p->moveTo(cpv(0, 0));
    ticks(1);
    ASSERT_EQ(p->recorder()->hits.size(), 1u);
    EXPECT_EQ(p->recorder()->hits[0].collisionType, 0);
    EXPECT_EQ(p->recorder()->hits[0].colliderSubType, "ZENT_PART");
    // The callback is cleared before the local gate is destroyed at the end of the test.
    p->collisionHandler()->setCollisionCallback(nullptr);
}

TEST_F(SlimeContact, AreaColourIsReportedWithTheHit) {
    auto area = pool({{-100, -100, 100, 100}});
    // By the colour table tested below, a glowing area has colour 2, whatever its texture.
    area->setGroupToGroup2(true, false, true);
    world->spawnPhysConstruct(area.get());
    auto p = part(cpv(0, 0));
    ticks(1);
    ASSERT_EQ(p->recorder()->hits.size(), 1u);
    EXPECT_EQ(p->recorder()->hits[0].slimeColor, 2);
}

TEST_F(SlimeContact, SlimeBallsHitPartsAndAreReportedAsSlime) {
    auto p = part(cpv(0, 0));
    SlimeBall* ball = cache->initBallAt(cpv(0, 14));
    PhysicsBody::setVelocity(ball->body(), cpv(0, -50));
    cache->spawnBall(ball);
    ticks(1);
    ASSERT_EQ(p->recorder()->hits.size(), 1u);
    const auto& hit = p->recorder()->hits[0];
    EXPECT_EQ(hit.collisionType, 0);
    EXPECT_EQ(hit.slimeColor, 2);
    EXPECT_NEAR(hit.relativeSpeed.y, 50, 1e-6);
    ticks(2);
    // The contact was kept: the heavy ball pushes the part down much faster than gravity would.
    EXPECT_LT(cpBodyGetVelocity(p->body()).y, -30);
    EXPECT_TRUE(plainGravity(p.get()));
}

TEST_F(SlimeContact, InnerAndOuterShapesDoNotTouchBodyParts) {
    cpBody* body = PhysicsBody::newStaticBody();
    // Inner box and outer box only, with no centre shapes, so nothing should make a hit or a
    // gravity swap.
    auto area = SlimeAreaConstruct::initWithBody(body, boxShapes(body, -100, -100, 100, 100), {},
                                                 boxShapes(body, -200, -200, 200, 200));
    world->spawnPhysConstruct(area.get());
    auto p = part(cpv(0, 0));
    ticks(1);
    EXPECT_TRUE(p->recorder()->hits.empty());
    EXPECT_FALSE(inSlime(p.get()));
}

// A part the creature's body bursts into sinks into a pool and is carried along by it.
TEST_F(SlimeContact, CreaturePartsAreDraggedBySlime) {
    auto area = pool({{-200, -200, 200, 200}}, cpv(60, 0));
    world->spawnPhysConstruct(area.get());
    RefPtr<ZentBodyPart> part = ZentBodyPart::initWithZent(nullptr, 0);
    ASSERT_TRUE(part->collisionHandler());
    EXPECT_EQ(part->collisionHandler()->colliderSubType(), "ZENT_PART");
    world->spawnPhysConstruct(part.get());
    // 120 ticks give the drag time to bring the part close to the pool's (60, 0).
    ticks(120);
    EXPECT_EQ(part->gravityController(), SlimeCollisionsHandler::instance());
    EXPECT_NEAR(cpBodyGetVelocity(part->body()).x, 60, 1);
    EXPECT_NEAR(cpBodyGetVelocity(part->body()).y, 0, 1);
}

// A segment of a ragdolled leg owns its handler directly and sinks the same way.
TEST_F(SlimeContact, LegSegmentsSinkIntoSlime) {
    auto area = pool({{-200, -200, 200, 200}});
    world->spawnPhysConstruct(area.get());
    cpBody* body = PhysicsBody::newBody(1, 10);
    cpShape* shape = PhysicsShape::newCircle(body, 3, cpvzero);
    cpShapeSetCollisionType(shape, 810);
    auto segment = TentaclePointCollisionWrapper::initWithBody(body, shape, nullptr);
    // Linking the shape to the segment lets a contact on this bare shape find the segment's
    // handler.
    setShapeOwner(shape, segment.get());
    world->physicsSpace()->addBody(body);
    world->physicsSpace()->addShape(shape);
    ASSERT_TRUE(segment->collisionHandler());
    EXPECT_EQ(segment->collisionHandler()->colliderSubType(), "TENTACLE");
    EXPECT_EQ(PhysicsShape::layers(shape), 33u);
    for (int i = 0; i < 30; ++i) {
        // The segment was put into the space directly, not spawned, so it is ticked by hand after
        // each world step.
        ticks(1);
        segment->tick(dt());
    }
    EXPECT_EQ(segment->gravityController(), SlimeCollisionsHandler::instance());
    EXPECT_NEAR(cpBodyGetVelocity(body).y, 0, 1);  // held by the slime instead of falling
    // Body and shape leave the space before they are freed.
    world->physicsSpace()->removeShape(shape);
    world->physicsSpace()->removeBody(body);
    cpShapeFree(shape);
    cpBodyFree(body);
}

// Without a handler of its own kind, a hit reaches the collision effects: a fast slime ball makes a
// splash of its colour.
TEST_F(SlimeContact, HitsReachTheCollisionEffects) {
    class Splashes : public CollisionEffects {
    public:
        void shootSlimeParticlesAt(cpVect, cpVect, cpVect, bool, int32_t color) override { colors.push_back(color); }
        std::vector<int32_t> colors;
    };
    auto effects = makeRef<Splashes>();
    // The effects are uninstalled before the ASSERT below, so a failure cannot leave the recording
    // instance in place.
    CollisionEffects::setInstance(effects);
    auto p = part(cpv(0, 0));
    // A plain handler takes the place of the recording one, so hits go on to the collision
    // effects; recorder() is no longer valid for this part.
    p->setCollisionHandler(UnaccurateSlimeCollisionHandler::initWithParent(p.get(), p->shapes()));
    SlimeBall* ball = cache->initBallAt(cpv(0, 16));
    PhysicsBody::setVelocity(ball->body(), cpv(0, -400));
    cache->spawnBall(ball);
    ticks(1);
    CollisionEffects::setInstance(nullptr);
    ASSERT_EQ(effects->colors.size(), 1u);
    EXPECT_EQ(effects->colors[0], 2);
}

TEST(SlimeAreaColour, Group2FlagsGiveTheColourIndex) {
    struct Case {
        bool textured, glowing;
        int color;
    };
    // Glowing gives 2; otherwise textured gives 0 and plain gives 1.
    for (const Case& c : {Case{false, false, 1}, Case{true, true, 2}, Case{true, false, 0}, Case{false, true, 2}}) {
        cpBody* body = PhysicsBody::newStaticBody();
        auto area = SlimeAreaConstruct::initWithBody(body, {}, {}, {});
        area->setGroupToGroup2(true, c.textured, c.glowing);
        EXPECT_EQ(area->color(), c.color) << c.textured << c.glowing;
        EXPECT_TRUE(area->renderAsSprite());
    }
}

}  // namespace
}  // namespace slimetest
