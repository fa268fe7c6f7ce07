// The adapter between the game and the physics library: each test pins one behaviour the game relies
// on that the library does not give by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "physics/ChipmunkPrivate.h"
#include "physics/PhysicsArbiter.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"

namespace {

// Fixed step length for most tests; motion checks are written in it, e.g. the rogue body expects x
// = 10 + 5 × 100 × kDt after five steps.
constexpr double kDt = 0.85 / 60.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Owns what a test puts into a space and frees it in the right order.
struct Scene {
    // Declared first, so it is destroyed last: the destructor body and the two vectors finish
    // before the space goes, and the remove calls in ~Scene still have a live space.
    PhysicsSpace space;
    // Shapes are freed before bodies in ~Scene, so a shape never outlives the body it was made on.
    std::vector<cpShape*> shapes;
    std::vector<cpBody*> bodies;

    // Goes through the adapter, so a bad mass or moment is replaced as BadNumbersAreRefused
    // checks. The position is set before the body joins the space, and the body is recorded for
    // teardown.
    cpBody* dynamicBody(cpVect p, double mass = 1, double moment = 1) {
        cpBody* b = PhysicsBody::newBody(mass, moment);
        PhysicsBody::setPosition(b, p);
        space.addBody(b);
        bodies.push_back(b);
        return b;
    }
    // The collision type lets handlers registered for a type pair, such as (1, 2), see contacts of
    // this shape.
    cpShape* circle(cpBody* body, double r, cpCollisionType type, cpVect offset = cpvzero) {
        cpShape* s = PhysicsShape::newCircle(body, r, offset);
        cpShapeSetCollisionType(s, type);
        space.addShape(s);
        shapes.push_back(s);
        return s;
    }
    // Removes and frees every recorded shape, then every body. Some tests have already taken a
    // shape out, e.g. ShapeNumbering re-adds only one of three. They rely on removeShape skipping
    // shapes that are not in the space, as ChangesAskedForDuringTheStep checks.
    ~Scene() {
        for (cpShape* s : shapes) {
            space.removeShape(s);
            PhysicsShape::freeShape(s);
        }
        for (cpBody* b : bodies) {
            space.removeBody(b);
            PhysicsBody::freeBody(b);
        }
    }
};

// Iterations 10, damping 1.0 (velocity kept each step) and zero gravity. fromSpace must map the
// library space back to the adapter that owns it.
TEST(PhysicsSpaceTest, UsesTheGameSettings) {
    PhysicsSpace s;
    EXPECT_EQ(cpSpaceGetIterations(s.space()), 10);
    EXPECT_EQ(cpSpaceGetDamping(s.space()), 1.0);
    EXPECT_EQ(cpSpaceGetGravity(s.space()).x, 0.0);
    EXPECT_EQ(cpSpaceGetGravity(s.space()).y, 0.0);
    EXPECT_EQ(PhysicsSpace::fromSpace(s.space()), &s);
}

// Mass 2 and force 4 give acceleration 2, so velocity is 2 after one unit step and 4 after two.
// After resetForces a third step adds nothing.
TEST(PhysicsBodyTest, ForcesStayOnTheBodyUntilReset) {
    Scene sc;
    cpBody* b = sc.dynamicBody(cpvzero, 2, 1);
    PhysicsBody::applyForce(b, cpv(4, 0), cpvzero);
    sc.space.step(1.0);
    EXPECT_DOUBLE_EQ(cpBodyGetVelocity(b).x, 2.0);  // a = F / m
    EXPECT_DOUBLE_EQ(cpBodyGetForce(b).x, 4.0);      // still there after the step
    sc.space.step(1.0);
    EXPECT_DOUBLE_EQ(cpBodyGetVelocity(b).x, 4.0);
    PhysicsBody::resetForces(b);
    sc.space.step(1.0);
    EXPECT_DOUBLE_EQ(cpBodyGetVelocity(b).x, 4.0);
    EXPECT_EQ(cpBodyGetForce(b).x, 0.0);
}

// Moment 2 is the divisor for the torque of 3, so each unit step adds 1.5 to the angular velocity.
TEST(PhysicsBodyTest, ForceOffCentreAddsTorqueThatAlsoStays) {
    Scene sc;
    cpBody* b = sc.dynamicBody(cpvzero, 1, 2);
    PhysicsBody::applyForce(b, cpv(0, 3), cpv(1, 0));  // torque = 1 * 3
    EXPECT_DOUBLE_EQ(cpBodyGetTorque(b), 3.0);
    sc.space.step(1.0);
    sc.space.step(1.0);
    EXPECT_DOUBLE_EQ(cpBodyGetAngularVelocity(b), 3.0);  // 2 steps of 3 / 2
}

// A world that goes takes everything out of its space first, so that the makers of bodies, shapes
// and joints can free them afterwards in any order.
TEST(PhysicsSpaceTest, RemoveEverythingEmptiesTheSpace) {
    cpBody* a = PhysicsBody::newBody(1, 1);
    cpBody* b = PhysicsBody::newBody(1, 1);
    cpBody* fixed = cpBodyNewStatic();
    cpShape* circle = PhysicsShape::newCircle(a, 2, cpvzero);
    cpShape* ground = cpSegmentShapeNew(fixed, cpv(-5, 0), cpv(5, 0), 0);
    cpConstraint* pin = cpPinJointNew(a, b, cpvzero, cpvzero);
    {
        auto s = std::make_unique<PhysicsSpace>();
        for (cpBody* body : {a, b}) s->addBody(body);
        // Added with the library call rather than addBody, so removeEverything must also take out
        // bodies the adapter did not add itself.
        cpSpaceAddBody(s->space(), fixed);
        s->addShape(circle);
        s->addShape(ground);
        s->addConstraint(pin);
        // Takes out both bodies, both shapes and the pin joint while the space still exists.
        s->removeEverything();
        // The joint's bodies may now go before the joint.
        PhysicsBody::freeBody(a);
        // Cleared so the later loops never touch the freed body; only b and fixed are freed at the
        // end.
        a = nullptr;
    }
    // Checked after the block, where the adapter space has already been destroyed.
    for (cpBody* body : {b, fixed}) EXPECT_EQ(cpBodyGetSpace(body), nullptr);
    EXPECT_EQ(cpShapeGetSpace(circle), nullptr);
    EXPECT_EQ(cpShapeGetSpace(ground), nullptr);
    EXPECT_EQ(cpConstraintGetSpace(pin), nullptr);
    cpConstraintFree(pin);
    cpShapeFree(circle);
    cpShapeFree(ground);
    for (cpBody* body : {b, fixed}) PhysicsBody::freeBody(body);
}

// A body from cpBodyNew lacks the adapter's integration until addBody adopts it. Once adopted, its
// force stays after a step, as in ForcesStayOnTheBodyUntilReset.
TEST(PhysicsBodyTest, BodiesMadeElsewhereAreAdoptedWhenAdded) {
    PhysicsSpace s;
    cpBody* b = cpBodyNew(1, 1);
    EXPECT_FALSE(PhysicsBody::hasGameIntegration(b));
    s.addBody(b);
    EXPECT_TRUE(PhysicsBody::hasGameIntegration(b));
    cpBodySetForce(b, cpv(1, 0));
    s.step(1.0);
    EXPECT_DOUBLE_EQ(cpBodyGetForce(b).x, 1.0);
    s.removeBody(b);
    cpBodyFree(b);
}

TEST(PhysicsBodyTest, VelocityLimitsClampTheIntegratedVelocity) {
    Scene sc;
    cpBody* b = sc.dynamicBody(cpvzero);
    PhysicsBody::setVelocityLimit(b, 5);
    PhysicsBody::setAngularVelocityLimit(b, 0.5);
    // Unclamped, one unit step would give velocity (30, 40) of length 50. The limit of 5 scales it
    // to (3, 4), keeping x/y = 0.75. The angular velocity of -30 is clamped to -0.5.
    PhysicsBody::applyForce(b, cpv(30, 40), cpv(0, 1));  // torque -30
    sc.space.step(1.0);
    cpVect v = cpBodyGetVelocity(b);
    EXPECT_NEAR(cpvlength(v), 5.0, 1e-12);
    EXPECT_NEAR(v.x / v.y, 0.75, 1e-12);  // direction kept
    EXPECT_DOUBLE_EQ(cpBodyGetAngularVelocity(b), -0.5);
    EXPECT_EQ(PhysicsBody::velocityLimit(b), 5.0);
    // Without a limit the body is free.
    PhysicsBody::setVelocityLimit(b, kInf);
    sc.space.step(1.0);
    EXPECT_GT(cpvlength(cpBodyGetVelocity(b)), 5.0);
}

TEST(PhysicsBodyTest, InfiniteMassBodyInTheSpaceMovesByItsVelocityOnly) {
    Scene sc;
    // Infinite mass and moment make the body kinematic, which the adapter calls rogue.
    cpBody* rogue = PhysicsBody::newBody(kInf, kInf);
    ASSERT_TRUE(PhysicsBody::isRogue(rogue));
    EXPECT_EQ(cpBodyGetType(rogue), CP_BODY_TYPE_KINEMATIC);
    sc.space.addBody(rogue);
    sc.bodies.push_back(rogue);
    PhysicsBody::setPosition(rogue, cpv(10, 0));
    PhysicsBody::setVelocity(rogue, cpv(100, 0));
    PhysicsBody::setAngularVelocity(rogue, 2);
    // Neither a force nor an impulse changes a kinematic body's velocity.
    PhysicsBody::applyForce(rogue, cpv(0, -1e6), cpvzero);
    PhysicsBody::applyImpulse(rogue, cpv(0, 1e6), cpvzero);
    // Five steps at velocity 100 and angular velocity 2 move x from 10 by 500 × kDt and turn the
    // body by 10 × kDt. The force and impulse above leave both velocities exactly as set.
    for (int i = 0; i < 5; ++i) sc.space.step(kDt);
    EXPECT_NEAR(cpBodyGetPosition(rogue).x, 10.0 + 5 * 100 * kDt, 1e-9);
    EXPECT_EQ(cpBodyGetPosition(rogue).y, 0.0);
    EXPECT_NEAR(cpBodyGetAngle(rogue), 5 * 2 * kDt, 1e-12);
    EXPECT_EQ(cpBodyGetVelocity(rogue).x, 100.0);
    EXPECT_EQ(cpBodyGetVelocity(rogue).y, 0.0);
    EXPECT_EQ(cpBodyGetAngularVelocity(rogue), 2.0);
}

TEST(PhysicsBodyTest, InfiniteMassBodyOutOfTheSpaceStaysWhereTheGamePutsIt) {
    Scene sc;
    cpBody* inSpace = sc.dynamicBody(cpv(0, 0));  // something for the space to step
    (void)inSpace;
    // Never added to the space, so stepping the space must not integrate it, although its
    // velocities are non-zero.
    cpBody* rogue = PhysicsBody::newRogueBody();
    PhysicsBody::setPosition(rogue, cpv(3, 4));
    PhysicsBody::setVelocity(rogue, cpv(50, 50));
    PhysicsBody::setAngularVelocity(rogue, 1);
    for (int i = 0; i < 5; ++i) sc.space.step(kDt);
    EXPECT_EQ(cpBodyGetPosition(rogue).x, 3.0);
    EXPECT_EQ(cpBodyGetPosition(rogue).y, 4.0);
    EXPECT_EQ(cpBodyGetAngle(rogue), 0.0);
    PhysicsBody::freeBody(rogue);
}

TEST(PhysicsBodyTest, DynamicBodyRestingOnAMovingPlatformIsCarriedAlong) {
    Scene sc;
    // Gravity keeps the box pressed on the platform so friction can carry it.
    cpSpaceSetGravity(sc.space.space(), cpv(0, -500));
    cpBody* platform = PhysicsBody::newRogueBody();
    sc.space.addBody(platform);
    sc.bodies.push_back(platform);
    cpShape* floor = PhysicsShape::newBox(platform, 400, 20);
    cpShapeSetFriction(floor, 1);
    sc.space.addShape(floor);
    sc.shapes.push_back(floor);
    // Infinite moment keeps the box from tipping, so only sliding or being carried can change its
    // x.
    cpBody* box = sc.dynamicBody(cpv(0, 20), 1, kInf);
    cpShape* boxShape = PhysicsShape::newBox(box, 20, 20);
    cpShapeSetFriction(boxShape, 1);
    sc.space.addShape(boxShape);
    sc.shapes.push_back(boxShape);
    // Lets the box fall the short gap and come to rest before the platform starts moving.
    for (int i = 0; i < 30; ++i) sc.space.step(kDt);  // settle
    PhysicsBody::setVelocity(platform, cpv(60, 0));
    const double platformStart = cpBodyGetPosition(platform).x;
    const double boxStart = cpBodyGetPosition(box).x;
    for (int i = 0; i < 120; ++i) sc.space.step(kDt);
    const double platformTravel = cpBodyGetPosition(platform).x - platformStart;
    // 120 steps at 60 per second give 120 × 60 × 0.85 / 60 = 102 units for the platform. The box
    // must follow within 5 % and end within 3 of the platform's speed.
    EXPECT_NEAR(platformTravel, 120 * 60 * kDt, 1e-6);
    EXPECT_NEAR(cpBodyGetPosition(box).x - boxStart, platformTravel, 0.05 * platformTravel);
    EXPECT_NEAR(cpBodyGetVelocity(box).x, 60.0, 3.0);
}

TEST(PhysicsBodyTest, RogueBodyVelocityPushesDynamicBodiesOnContact) {
    Scene sc;
    cpBody* rogue = PhysicsBody::newRogueBody();
    sc.space.addBody(rogue);
    sc.bodies.push_back(rogue);
    // Radius 10 at the origin against a radius-10 ball at x = 19 gives an overlap of 1 at the
    // first step.
    cpShape* wall = sc.circle(rogue, 10, 1);
    cpShapeSetElasticity(wall, 0);
    cpBody* ball = sc.dynamicBody(cpv(19, 0));
    sc.circle(ball, 10, 2);
    // The wall's velocity must reach the contact solver: one step must give the ball more than 10
    // to the right.
    PhysicsBody::setVelocity(rogue, cpv(50, 0));
    sc.space.step(kDt);
    EXPECT_GT(cpBodyGetVelocity(ball).x, 10.0);
}

TEST(PhysicsBodyTest, BadNumbersAreRefusedWithoutReachingTheLibrary) {
    struct Case {
        const char* name;
        double mass, moment;
        double expectMass, expectMoment;
    };
    // Each NaN, zero or negative mass or moment is replaced by 1, while the body stays dynamic. An
    // infinite moment is kept, the same value the platform test uses for a box that cannot turn.
    const Case cases[] = {
        {"nan mass", kNaN, 1, 1, 1},     {"zero mass", 0, 1, 1, 1},   {"negative mass", -3, 1, 1, 1},
        {"nan moment", 2, kNaN, 2, 1},   {"zero moment", 2, 0, 2, 1}, {"negative moment", 2, -1, 2, 1},
        {"infinite moment", 2, kInf, 2, kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cpBody* b = PhysicsBody::newBody(c.mass, c.moment);
        EXPECT_EQ(cpBodyGetType(b), CP_BODY_TYPE_DYNAMIC);
        EXPECT_EQ(cpBodyGetMass(b), c.expectMass);
        EXPECT_EQ(cpBodyGetMoment(b), c.expectMoment);
        PhysicsBody::freeBody(b);
    }
    Scene sc;
    cpBody* b = sc.dynamicBody(cpv(1, 2));
    // Each refused setter returns false and leaves the body as it was. After a step with a NaN
    // force the position is still exactly (1, 2).
    EXPECT_FALSE(PhysicsBody::setPosition(b, cpv(kNaN, 0)));
    EXPECT_FALSE(PhysicsBody::setPosition(b, cpv(0, kInf)));
    EXPECT_FALSE(PhysicsBody::setVelocity(b, cpv(kInf, 0)));
    EXPECT_FALSE(PhysicsBody::setAngle(b, kNaN));
    EXPECT_FALSE(PhysicsBody::setAngularVelocity(b, -kInf));
    EXPECT_FALSE(PhysicsBody::setMass(b, kInf));
    EXPECT_FALSE(PhysicsBody::setMoment(b, 0));
    PhysicsBody::applyForce(b, cpv(kNaN, 0), cpvzero);
    sc.space.step(kDt);
    EXPECT_EQ(cpBodyGetPosition(b).x, 1.0);
    EXPECT_EQ(cpBodyGetPosition(b).y, 2.0);
    // Forces that add up to infinity are refused.
    PhysicsBody::applyForce(b, cpv(1e308, 0), cpvzero);
    // 1e308 + 1e308 overflows to infinity, so this second force is refused and the stored force
    // stays 1e308.
    PhysicsBody::applyForce(b, cpv(1e308, 0), cpvzero);
    EXPECT_EQ(cpBodyGetForce(b).x, 1e308);
    // A velocity that overflows in the step stops the body instead of poisoning the space.
    cpBody* feather = sc.dynamicBody(cpv(5, 5), 1e-300, 1);
    PhysicsBody::applyForce(feather, cpv(1e308, 0), cpvzero);
    sc.space.step(kDt);
    EXPECT_EQ(cpBodyGetVelocity(feather).x, 0.0);
    EXPECT_EQ(cpBodyGetPosition(feather).x, 5.0);
}

TEST(PhysicsShapeTest, BadGeometryGivesAClearFailureNotAnAbort) {
    cpBody* b = PhysicsBody::newBody(1, 1);
    const cpVect line[] = {{0, 0}, {1, 0}, {2, 0}};
    const cpVect twoPoints[] = {{0, 0}, {1, 0}};
    const cpVect withNaN[] = {{0, 0}, {1, 0}, {kNaN, 1}};
    const cpVect square[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // clockwise: the hull fixes the winding
    // Collinear points, two points, a NaN vertex, a null array with a count of 4, and an infinite
    // offset each give nullptr rather than stopping the program.
    EXPECT_EQ(PhysicsShape::newPolygon(b, line, 3, cpvzero), nullptr);
    EXPECT_EQ(PhysicsShape::newPolygon(b, twoPoints, 2, cpvzero), nullptr);
    EXPECT_EQ(PhysicsShape::newPolygon(b, withNaN, 3, cpvzero), nullptr);
    EXPECT_EQ(PhysicsShape::newPolygon(b, nullptr, 4, cpvzero), nullptr);
    EXPECT_EQ(PhysicsShape::newPolygon(b, square, 4, cpv(kInf, 0)), nullptr);
    cpShape* poly = PhysicsShape::newPolygon(b, square, 4, cpv(10, 0));
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(cpPolyShapeGetCount(poly), 4);
    EXPECT_NEAR(cpShapeGetArea(poly), 1.0, 1e-12);
    // The NaN radius and NaN offset come out as 0, so the circle stays usable.
    cpShape* circle = PhysicsShape::newCircle(b, kNaN, cpv(kNaN, 0));
    EXPECT_EQ(cpCircleShapeGetRadius(circle), 0.0);
    EXPECT_EQ(cpCircleShapeGetOffset(circle).x, 0.0);
    cpShape* box = PhysicsShape::newBox(b, -1, kInf);
    EXPECT_NE(box, nullptr);
    // Every shape here was made on b but never added to a space, so freeing them directly is
    // enough.
    for (cpShape* s : {poly, circle, box}) PhysicsShape::freeShape(s);
    PhysicsBody::freeBody(b);
}

// The library's hull routine reads one vertex past its buffer for some inputs (this clockwise
// triangle is one); the adapter gives it room, and the shape still has the triangle's corners.
TEST(PhysicsShapeTest, ClockwiseTriangleBuildsItsShape) {
    cpBody* b = PhysicsBody::newBody(1, 1);
    // Base 100 and height 20 give an area of 100 × 20 / 2 = 1000.
    const cpVect triangle[] = {{50, 10}, {50, -10}, {-50, -10}};
    cpShape* poly = PhysicsShape::newPolygon(b, triangle, 3, cpvzero);
    ASSERT_NE(poly, nullptr);
    ASSERT_EQ(cpPolyShapeGetCount(poly), 3);
    EXPECT_NEAR(cpShapeGetArea(poly), 1000.0, 1e-9);
    for (int i = 0; i < 3; ++i) {
        cpVect v = cpPolyShapeGetVert(poly, i);
        bool corner = false;
        // Any order of the corners is accepted; each vertex must equal one of the inputs exactly.
        for (const cpVect& t : triangle) corner = corner || (v.x == t.x && v.y == t.y);
        EXPECT_TRUE(corner) << "vertex " << i << " at " << v.x << ", " << v.y;
    }
    PhysicsShape::freeShape(poly);
    PhysicsBody::freeBody(b);
}

// Layers and groups decide both collisions and queries.
TEST(PhysicsShapeTest, LayersAndGroupsFilterCollisionsAndQueries) {
    struct Case {
        const char* name;
        uint32_t layersA, layersB;
        uintptr_t groupA, groupB;
        bool meet;
    };
    // Two shapes meet when their layer masks share a bit and they are not in the same non-zero
    // group. 0b011 & 0b110 = 0b010 meets, while 0b001 & 0b010 = 0 does not.
    const Case cases[] = {
        {"common layer", 0b011, 0b110, 0, 0, true},
        {"no common layer", 0b001, 0b010, 0, 0, false},
        {"same non-zero group", 0b1, 0b1, 7, 7, false},
        {"different groups", 0b1, 0b1, 7, 8, true},
        {"group zero never filters", 0b1, 0b1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene sc;
        int begins = 0;
        // The four entries are begin, preSolve, postSolve and separate, in that order; only begin
        // is set here. It counts contacts and accepts them.
        sc.space.addCollisionHandler(1, 2, {[&](PhysicsArbiter&) { ++begins; return true; }, {}, {}, {}});
        // Radius-5 circles 8 apart overlap by 2, so with no filtering they collide in the first
        // step.
        cpShape* a = sc.circle(sc.dynamicBody(cpv(0, 0)), 5, 1);
        cpShape* b = sc.circle(sc.dynamicBody(cpv(8, 0)), 5, 2);
        PhysicsShape::setLayers(a, c.layersA);
        PhysicsShape::setGroup(a, c.groupA);
        PhysicsShape::setLayers(b, c.layersB);
        PhysicsShape::setGroup(b, c.groupB);
        EXPECT_EQ(PhysicsShape::layers(a), c.layersA);
        EXPECT_EQ(PhysicsShape::group(b), c.groupB);
        sc.space.step(kDt);
        EXPECT_EQ(begins > 0, c.meet);

        // A query with A's layers and group finds B exactly when the two shapes meet.
        int pointHits = 0, segmentHits = 0, bbHits = 0;
        // The point is B's centre, the segment crosses B vertically and the box surrounds B's
        // centre. Each query uses A's layers and group, so B counts only when the pair would
        // collide.
        sc.space.pointQuery(cpv(8, 0), 0, c.layersA, c.groupA, [&](cpShape* s, cpVect, cpFloat) { pointHits += s == b; });
        sc.space.segmentQuery(cpv(8, -20), cpv(8, 20), c.layersA, c.groupA,
                              [&](cpShape* s, cpFloat, cpVect) { segmentHits += s == b; });
        sc.space.bbQuery(cpBBNew(7, -1, 9, 1), c.layersA, c.groupA, [&](cpShape* s) { bbHits += s == b; });
        EXPECT_EQ(pointHits, c.meet ? 1 : 0);
        EXPECT_EQ(segmentHits, c.meet ? 1 : 0);
        EXPECT_EQ(bbHits, c.meet ? 1 : 0);
    }
}

TEST(PhysicsShapeTest, BodylessQueryShapeIsPlacedBeforeTheQuery) {
    Scene sc;
    cpShape* target = sc.circle(sc.dynamicBody(cpv(100, 50)), 5, 3);
    // A shape with no body takes its place only from placeDetached, so it must be placed before
    // each query.
    cpShape* probe = PhysicsShape::newCircle(nullptr, 2, cpvzero);
    std::vector<cpShape*> found;
    auto collect = [&](cpShape* s, const cpContactPointSet&) { found.push_back(s); };
    // At the origin the probe is about 112 away from the target, far more than the radii sum of 7.
    // At (104, 50) it is 4 away, so exactly the target is reported.
    PhysicsShape::placeDetached(probe, cpv(0, 0), cpv(1, 0));
    EXPECT_FALSE(sc.space.shapeQuery(probe, collect));
    PhysicsShape::placeDetached(probe, cpv(104, 50), cpv(1, 0));
    EXPECT_TRUE(sc.space.shapeQuery(probe, collect));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], target);
    PhysicsShape::freeShape(probe);
}

// Holds what the handler saw in its last begin call.
struct Seen {
    cpShape* first = nullptr;
    cpShape* second = nullptr;
    cpVect normal{}, point{};
    double depth = 0;
    int count = 0;
};

// Inside a handler the first shape is the one of the handler's first type; the normal points from it to
// the second; the depth is negative while they overlap; the point lies between the two surfaces.
TEST(PhysicsSpaceTest, ArbiterFollowsTheHandlersTypeOrderAndSignConventions) {
    // Same two shapes both times; only the type order of the registered handler changes, and the
    // shapes and normal must follow it.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "handler (2, 1)" : "handler (1, 2)");
        Scene sc;
        cpShape* a = sc.circle(sc.dynamicBody(cpv(0, 0)), 5, 1);
        cpShape* b = sc.circle(sc.dynamicBody(cpv(8, 0)), 5, 2);
        Seen seen;
        auto record = [&](PhysicsArbiter& arb) {
            seen.first = arb.firstShape();
            seen.second = arb.secondShape();
            seen.normal = arb.normal();
            seen.point = arb.point(0);
            seen.depth = arb.depth(0);
            seen.count = arb.contactCount();
            return true;
        };
        if (reversed)
            sc.space.addCollisionHandler(2, 1, {record, {}, {}, {}});
        else
            sc.space.addCollisionHandler(1, 2, {record, {}, {}, {}});
        sc.space.step(kDt);
        ASSERT_EQ(seen.count, 1);
        EXPECT_EQ(seen.first, reversed ? b : a);
        EXPECT_EQ(seen.second, reversed ? a : b);
        // The normal points from the first shape to the second: a to b is +x, while b to a is -x.
        EXPECT_NEAR(seen.normal.x, reversed ? -1.0 : 1.0, 1e-9);
        EXPECT_NEAR(seen.normal.y, 0.0, 1e-9);
        // Radii 5 + 5 against a distance of 8 give an overlap of 2, reported as -2. The contact x
        // of 4 lies midway between b's surface at 3 and a's at 5.
        EXPECT_NEAR(seen.depth, -2.0, 1e-9);
        EXPECT_NEAR(seen.point.x, 4.0, 1e-9);
        EXPECT_NEAR(seen.point.y, 0.0, 1e-9);
    }
}

TEST(PhysicsSpaceTest, HandlerPhasesAndRefusals) {
    struct Case {
        const char* name;
        bool beginAnswer, preSolveAnswer;
        bool expectPushed;
        bool expectPostSolve;
    };
    // Refusing in begin ignores the pair until it separates, while refusing in preSolve drops only
    // this step's response. In both cases postSolve is not called.
    const Case cases[] = {
        {"accept", true, true, true, true},
        {"begin refuses: ignored until they separate", false, true, false, false},
        {"pre-solve refuses: no response this step", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene sc;
        std::vector<std::string> log;
        sc.space.addCollisionHandler(
            1, 2,
            {[&](PhysicsArbiter&) { log.push_back("begin"); return c.beginAnswer; },
             [&](PhysicsArbiter&) { log.push_back("preSolve"); return c.preSolveAnswer; },
             [&](PhysicsArbiter&) { log.push_back("postSolve"); }, [&](PhysicsArbiter&) { log.push_back("separate"); }});
        cpBody* ba = sc.dynamicBody(cpv(0, 0));
        cpBody* bb = sc.dynamicBody(cpv(8, 0));
        sc.circle(ba, 5, 1);
        sc.circle(bb, 5, 2);
        PhysicsBody::setVelocity(bb, cpv(-10, 0));  // moving into the other body
        sc.space.step(kDt);
        EXPECT_EQ(log.front(), "begin");
        // bb starts at -10; any velocity above -9 means the contact slowed it.
        EXPECT_EQ(cpBodyGetVelocity(bb).x > -9, c.expectPushed);
        EXPECT_EQ(std::count(log.begin(), log.end(), "postSolve") > 0, c.expectPostSolve);
        if (!c.beginAnswer) { EXPECT_EQ(std::count(log.begin(), log.end(), "preSolve"), 0); }
        // Pull them apart: separate always comes.
        PhysicsBody::setPosition(bb, cpv(100, 0));
        PhysicsBody::setVelocity(bb, cpvzero);
        sc.space.step(kDt);
        EXPECT_EQ(log.back(), "separate");
    }
}

TEST(PhysicsSpaceTest, LaterRegistrationOfAPairReplacesTheEarlierOne) {
    Scene sc;
    int first = 0, second = 0;
    cpShape* seenFirstShape = nullptr;
    sc.space.addCollisionHandler(1, 2, {[&](PhysicsArbiter&) { ++first; return true; }, {}, {}, {}});
    // The same pair in the other order replaces the (1, 2) handler rather than adding a second
    // one. The first shape becomes the type-2 shape b.
    sc.space.addCollisionHandler(2, 1, {[&](PhysicsArbiter& a) {
                                            ++second;
                                            seenFirstShape = a.firstShape();
                                            return true;
                                        },
                                        {}, {}, {}});
    EXPECT_EQ(sc.space.collisionHandlerCount(), 1u);
    sc.circle(sc.dynamicBody(cpv(0, 0)), 5, 1);
    cpShape* b = sc.circle(sc.dynamicBody(cpv(8, 0)), 5, 2);
    sc.space.step(kDt);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(seenFirstShape, b);  // the new order of the types holds
}

TEST(PhysicsSpaceTest, ChangesAskedForDuringTheStepHappenAfterIt) {
    Scene sc;
    cpBody* late = PhysicsBody::newBody(1, 1);
    cpShape* lateShape = PhysicsShape::newCircle(late, 1, cpvzero);
    cpShape* b = nullptr;
    bool wasInSpaceDuringStep = true;
    // Adds and removes asked for inside a callback are deferred until the step ends. containsBody
    // is therefore still false here.
    sc.space.addCollisionHandler(1, 2, {[&](PhysicsArbiter&) {
                                            sc.space.addBody(late);
                                            sc.space.addShape(lateShape);
                                            sc.space.removeShape(b);
                                            wasInSpaceDuringStep = sc.space.containsBody(late);
                                            return true;
                                        },
                                        {}, {}, {}});
    sc.circle(sc.dynamicBody(cpv(0, 0)), 5, 1);
    b = sc.circle(sc.dynamicBody(cpv(8, 0)), 5, 2);
    sc.space.step(kDt);
    EXPECT_FALSE(wasInSpaceDuringStep);
    EXPECT_TRUE(sc.space.containsBody(late));
    EXPECT_TRUE(sc.space.containsShape(lateShape));
    EXPECT_FALSE(sc.space.containsShape(b));
    // Adding twice and removing what is not there are skipped.
    sc.space.addBody(late);
    sc.space.removeShape(b);
    sc.space.removeShape(lateShape);
    sc.space.removeBody(late);
    sc.space.removeBody(late);
    // late and lateShape are not tracked by Scene, so the test frees them itself. b stays in
    // sc.shapes, and the destructor's removeShape skips it.
    PhysicsShape::freeShape(lateShape);
    PhysicsBody::freeBody(late);
}

TEST(PhysicsSpaceTest, ShapeNumberingRestartsOnlyInAnEmptySpace) {
    Scene sc;
    std::vector<cpHashValue> ids;
    // hashid is the number the space gives each shape as it is added, counting from 0 in a new
    // space.
    for (int i = 0; i < 3; ++i) ids.push_back(sc.circle(sc.dynamicBody(cpv(i * 20, 0)), 1, 1)->hashid);
    EXPECT_EQ(ids, (std::vector<cpHashValue>{0, 1, 2}));  // a new space numbers from 0
    // Refused while shapes are in the space, since restarting the count could repeat a number
    // still in use.
    EXPECT_FALSE(sc.space.resetShapeIdCounter());
    for (cpShape* s : sc.shapes) sc.space.removeShape(s);
    EXPECT_TRUE(sc.space.resetShapeIdCounter());
    // Re-added after the reset, the third shape gets 0 again. The other two stay out and are
    // skipped by ~Scene.
    sc.space.addShape(sc.shapes[2]);
    EXPECT_EQ(sc.shapes[2]->hashid, 0u);
}

}  // namespace
