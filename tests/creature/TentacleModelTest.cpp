// The physical tentacle chain hung from a fixed holder in a small world: its curled start, settling
// under its springs and gravity, the length guard, the wrapped spring torque, the ragdoll boxes,
// tearing off and taking the chain out of the space before it is freed; and the drawn rope curve.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "creature/CurveTentacleRepr.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/Tail.h"
#include "creature/Tentacle4.h"
#include "creature/TentaclePointCollisionWrapper.h"
#include "creature/Zent2.h"
#include "effects/BloodEmitter.h"
#include "physics/ChipmunkHelper.h"
#include "physics/PhysicsShape.h"
#include "level/Edge.h"
#include "physics/AreaTestSupport.h"
#include "physics/MetalArea.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSpace.h"
#include "creature/CreatureTestSupport.h"
#include "support/WorldFixture.h"

namespace {

constexpr float kDt = 0.85f / 60.0f;

std::set<cpBody*> bodiesIn(cpSpace* space) {
    std::set<cpBody*> out;
    cpSpaceEachBody(space, [](cpBody* b, void* data) { static_cast<std::set<cpBody*>*>(data)->insert(b); }, &out);
    return out;
}

std::set<cpConstraint*> jointsIn(cpSpace* space) {
    std::set<cpConstraint*> out;
    cpSpaceEachConstraint(
        space, [](cpConstraint* c, void* data) { static_cast<std::set<cpConstraint*>*>(data)->insert(c); }, &out);
    return out;
}

// A creature body standing on whatever legs a test connects.
class StandingZent : public Zent2 {
public:
    explicit StandingZent(cpVect at) {
        cpBody* b = PhysicsBody::newBody(1, 100);
        PhysicsBody::setPosition(b, at);
        setBody(b);
        setMeanSurfaceNormal(cpv(0, 1));
        setTargetSurfaceNormal(cpv(0, 1));
    }
    void connect(Tentacle4* leg) { connectedTentacles_.emplace_back(leg); }
};

class TentacleModelTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        holder = PhysicsBody::newRogueBody();
        PhysicsBody::setPosition(holder, cpv(100, 200));
        GameRunner::addBodyLogging(world->physicsSpace(), holder);
    }
    void TearDown() override {
        model.reset();
        tentacle.reset();
        if (world->physicsSpace()->containsBody(holder)) GameRunner::removeBodyLogging(world->physicsSpace(), holder);
        PhysicsBody::freeBody(holder);
        WorldFixture::TearDown();
    }
    // A tentacle of the index hanging from the holder, with its physical model.
    void make(int ndx, float angle) {
        tentacle = Tentacle4::initWithZent(nullptr, angle, ndx);
        tentacle->setCurrentTentacleHolder(holder);
        model = InertiaTentacleRepresentation::initWithZent(nullptr, tentacle->tentacleStartPosition(), tentacle.get());
        tentacle->setRepresentation(model.get());
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            model->tick(kDt);
            cpSpaceStep(world->space(), kDt);
        }
    }
    cpBody* seg(int i) { return model->segmentBodies()[size_t(i)]; }

    cpBody* holder = nullptr;
    RefPtr<Tentacle4> tentacle;
    RefPtr<InertiaTentacleRepresentation> model;
};

TEST_F(TentacleModelTest, StartsCurledWithALimpRootThatStiffensOnTheFirstStep) {
    make(0, 0);
    ASSERT_EQ(model->nSegments(), 6);
    const double s = 80.0 / 6;
    // Segment 0 points straight out from the holder; each further one turns 54 degrees clockwise.
    EXPECT_NEAR(cpBodyGetAngle(seg(0)), 0, 1e-9);
    for (int i = 1; i < 6; ++i) {
        const double turn = ChipmunkHelper::angleFrom(cpBodyGetRotation(seg(i - 1)), cpBodyGetRotation(seg(i)));
        EXPECT_NEAR(turn, -0.3 * M_PI, 1e-5) << "segment " << i;
    }
    EXPECT_NEAR(cpvdist(model->startPointOfSection(0), tentacle->tentacleStartPosition()), 0, 1e-9);
    for (int i = 1; i < 6; ++i) EXPECT_NEAR(cpvdist(model->startPointOfSection(i), model->endPointOfSection(i - 1)), 0, 1e-9);
    EXPECT_NEAR(model->sectionLength(), s, 1e-6);
    // Long tentacles are lighter and stiffer.
    EXPECT_FLOAT_EQ(model->massMultiplier(), 0.5f);
    EXPECT_NEAR(cpBodyGetMass(seg(0)), 0.5, 1e-9);
    EXPECT_NEAR(cpBodyGetMoment(seg(0)), 0.5 * (s * s + 1) / 12, 1e-5);
    // Every joint but the tip spring is in the space; the root spring is limp until the first step.
    const auto joints = jointsIn(world->space());
    EXPECT_EQ(joints.size(), 12u);
    EXPECT_EQ(joints.count(model->tipToGroundConstraint()), 0u);
    EXPECT_EQ(cpDampedRotarySpringGetStiffness(model->startRotJoint()), 0);
    step(1);
    EXPECT_FLOAT_EQ(float(cpDampedRotarySpringGetStiffness(model->startRotJoint())), 25000 * 1.4f);
    EXPECT_FLOAT_EQ(float(cpDampedRotarySpringGetDamping(model->startRotJoint())), 1000 * 1.4f);
}

TEST_F(TentacleModelTest, ChainSettlesUnderGravityWithItsJointsHolding) {
    for (int ndx : {0, 1}) {
        make(ndx, float(M_PI / 2));
        model->setWaveSpeed(0);  // a still wave: the chain comes to rest
        step(900);
        const cpVect root = tentacle->tentacleStartPosition();
        EXPECT_LT(cpvdist(model->startPointOfSection(0), root), 0.5) << "tentacle " << ndx;
        for (int i = 0; i < 6; ++i) {
            EXPECT_LT(cpvlength(cpBodyGetVelocity(seg(i))), 0.5) << "tentacle " << ndx << " segment " << i;
            EXPECT_LT(std::fabs(cpBodyGetAngularVelocity(seg(i))), 0.05) << "tentacle " << ndx << " segment " << i;
            if (i > 0) {
                EXPECT_LT(cpvdist(model->startPointOfSection(i), model->endPointOfSection(i - 1)), 0.5)
                    << "tentacle " << ndx << " segment " << i;
            }
        }
        // The springs hold the chain near its rest shape against gravity, bent downwards: the tip
        // hangs below the line the root segment points along.
        const cpVect d = model->dir();
        const cpVect tip = model->lastSectionTipPos();
        EXPECT_LT(cpvcross(d, cpvsub(tip, root)), 0) << "tentacle " << ndx;
        model.reset();
        tentacle.reset();
    }
}

TEST_F(TentacleModelTest, AirborneChainNeverStretchesBeyondTwiceItsLength) {
    make(1, 0);
    const double s = 50.0 / 6;
    const cpVect root = tentacle->tentacleStartPosition();
    for (int i = 0; i < 6; ++i) PhysicsBody::setPosition(seg(i), cpvadd(root, cpv(0, -1000.0 * (i + 1))));
    model->tick(kDt);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(cpvdist(cpBodyGetPosition(seg(i)), root), (2 * i + 1) * s, 1e-4) << "segment " << i;
    // Torn off, it has no such limit.
    model->ripOff();
    EXPECT_TRUE(model->rippedOf());
    PhysicsBody::setPosition(seg(5), cpvadd(root, cpv(0, -1000)));
    model->tick(kDt);
    EXPECT_GT(cpvdist(cpBodyGetPosition(seg(5)), root), 900);
}

TEST_F(TentacleModelTest, SpringTorqueUsesTheWrappedAngleBetweenTheBodies) {
    make(1, 0);
    cpConstraint* spring = model->angleConstraints()[1];
    cpBody* a = cpConstraintGetBodyA(spring);
    cpBody* b = cpConstraintGetBodyB(spring);
    const double k = cpDampedRotarySpringGetStiffness(spring);
    struct Case {
        double angleA, angleB, rest, expected;  // expected torque over stiffness
    } cases[] = {
        {0.5, 0.2, 0, 0.3},
        {0.2, 0.5, 0.1, -0.4},
        {4 * M_PI + 0.3, 0, 0, 0.3},       // whole turns do not wind the spring up
        {3.0, -3.0, 0, 6.0 - 2 * M_PI},    // the short way round
        {0, 0, 2.5, -2.5},
        {2.0, -1.0, -1.0, 4.0 - 2 * M_PI},  // beyond half a turn from its rest
    };
    for (const Case& c : cases) {
        cpBodySetAngle(a, c.angleA);
        cpBodySetAngle(b, c.angleB);
        cpDampedRotarySpringSetRestAngle(spring, c.rest);
        EXPECT_NEAR(InertiaTentacleRepresentation::wrappedSpringTorque(spring, 0) / k, c.expected, 1e-5)
            << c.angleA << " " << c.angleB << " " << c.rest;
    }
}

TEST_F(TentacleModelTest, RagdollMakesOneBoxPerSegmentOnceAndGathersSegmentsOutOfMetal) {
    make(1, 0);
    // Metal over the outer half of the chain: those segments gather at the last free one.
    cpBody* mb = areatest::bodyAt(cpv(0, 0), 0);
    const cpVect mid = cpBodyGetPosition(seg(2));
    const cpVect tipSide = cpBodyGetPosition(seg(3));
    auto metal = makeRef<MetalArea>(
        mb, std::vector<cpShape*>{areatest::boxShape(mb, cpvsub(tipSide, cpv(3, 3)), cpvadd(tipSide, cpv(3, 3)))},
        nullptr);
    world->spawnPhysConstruct(metal.get());
    model->ragdollify();
    model->ragdollify();
    ASSERT_EQ(model->collisionShapes().size(), 6u);
    ASSERT_EQ(model->pointCollisionWrappers().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        cpShape* s = model->collisionShapes()[size_t(i)];
        EXPECT_TRUE(world->physicsSpace()->containsShape(s));
        EXPECT_EQ(cpShapeGetCollisionType(s), 810u);
        EXPECT_EQ(cpShapeGetFilter(s).group, 1002u);
        EXPECT_EQ(shapeOwner(s), model->pointCollisionWrappers()[size_t(i)].get());
        EXPECT_EQ(bodyOwner(seg(i)), model->pointCollisionWrappers()[size_t(i)].get());
    }
    for (int i = 3; i < 6; ++i) {
        EXPECT_NEAR(cpvdist(cpBodyGetPosition(seg(i)), mid), 0, 1e-9) << "segment " << i;
        EXPECT_EQ(cpvlength(cpBodyGetVelocity(seg(i))), 0) << "segment " << i;
    }
    // Segments pass through bunny parts only.
    cpShape* bunnyPart = PhysicsShape::newCircle(mb, 1, cpvzero);
    cpShapeSetCollisionType(bunnyPart, 812);
    EXPECT_FALSE(model->pointCollisionWrappers()[0]->handleCollisionWith(bunnyPart, cpvzero, cpvzero, 0));
    cpShapeSetCollisionType(bunnyPart, 25);
    EXPECT_TRUE(model->pointCollisionWrappers()[0]->handleCollisionWith(bunnyPart, cpvzero, cpvzero, 0));
    cpShapeFree(bunnyPart);
    // A frozen segment is put back in its place every step although it keeps moving.
    model->freeze();
    const cpVect held = cpBodyGetPosition(seg(0));
    cpBodySetVelocity(seg(0), cpv(100, 0));
    step(5);
    EXPECT_GT(cpvdist(cpBodyGetPosition(seg(0)), held), 0);
    model->tick(kDt);
    EXPECT_NEAR(cpvdist(cpBodyGetPosition(seg(0)), held), 0, 1e-9);
    model->unfreeze();
}

TEST_F(TentacleModelTest, TearingOffReleasesTheRootAndRemovalEmptiesTheSpaceBeforeFreeing) {
    make(2, 1.0f);
    const auto before = bodiesIn(world->space());
    for (cpBody* b : model->segmentBodies()) EXPECT_EQ(before.count(b), 1u);
    EXPECT_EQ(before.count(model->tipToGroundBody()), 1u);
    model->ripOff();
    ASSERT_TRUE(model->bloodEmitter());
    EXPECT_EQ(model->bloodEmitter()->body(), seg(0));
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(model->startPinJoint()));
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(model->startRotJoint()));
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(model->lengthConstraints()[1]));
    model->switchToRagdoll();  // boxes too
    model->removeFromSpace();
    EXPECT_TRUE(model->cleaned());
    EXPECT_TRUE(model->bloodEmitter()->stopped());
    EXPECT_EQ(bodiesIn(world->space()), std::set<cpBody*>{holder});
    EXPECT_TRUE(jointsIn(world->space()).empty());
    for (cpShape* s : model->collisionShapes()) EXPECT_FALSE(world->physicsSpace()->containsShape(s));
    model->onRemoveInWorld();  // a second removal changes nothing
    EXPECT_EQ(bodiesIn(world->space()), std::set<cpBody*>{holder});
}

TEST_F(TentacleModelTest, ModelFreedWhileInTheSpaceLeavesItFirst) {
    make(4, 2.0f);
    model->ragdollify();
    tentacle->setRepresentation(nullptr);
    model.reset();  // the last holder: the chain, its joints and boxes leave the space as it goes
    EXPECT_EQ(bodiesIn(world->space()), std::set<cpBody*>{holder});
    EXPECT_TRUE(jointsIn(world->space()).empty());
    step(0);
    cpSpaceStep(world->space(), kDt);  // nothing dangling left in the space
}

TEST_F(TentacleModelTest, ReleasedRopeLaysTheChainOnTheLineToTheDrawnTip) {
    make(1, 0);
    const cpVect root = tentacle->tentacleStartPosition();
    tentacle->setTentacleState(Tentacle4::kStateRope);
    model->onRopeFormedAt(cpvadd(root, cpv(0, 300)), cpvzero, false);  // a missed throw upwards
    model->tick(kDt);
    const cpVect tip = model->ropeRepr()->tipPosition();
    tentacle->setTentacleState(Tentacle4::kStateFree);
    model->onNinjaRopeEnded();
    const double l = cpvdist(tip, root) / 6;
    const cpVect u = cpvnormalize(cpvsub(tip, root));
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(cpvdist(cpBodyGetPosition(seg(i)), cpvadd(root, cpvmult(u, l * (i + 0.5)))), 0, 1e-3);
        EXPECT_NEAR(cpvdot(cpBodyGetRotation(seg(i)), u), 1, 1e-6);
    }
}

TEST_F(TentacleModelTest, DrawnCurveOfAMissedThrowAndOfARopeToAnEdge) {
    make(1, 0);
    CurveTentacleRepr* curve = model->ropeRepr();
    ASSERT_TRUE(curve);
    tentacle->setTentacleState(Tentacle4::kStateRope);
    // Missed throw: no animation; the tip rests 10 short of the point 150 towards the tap (the creature
    // is at the origin in this world).
    curve->onRopeFormedAt(cpv(0, 400), cpvzero, false);
    const cpVect grab = cpv(0, 150);
    EXPECT_NEAR(cpvdist(curve->grabPos(), grab), 0, 1e-9);
    const cpVect toward = cpvnormalize(cpvsub(grab, tentacle->tentacleStartPosition()));
    EXPECT_NEAR(cpvdist(curve->tipPosition(), cpvsub(grab, cpvmult(toward, 10))), 0, 1e-4);
    EXPECT_NEAR(cpvdist(curve->softCurvePoints()[10], curve->tipPosition()), 0, 1e-4);
    EXPECT_NEAR(cpvdist(curve->softCurvePoints()[0], cpvzero), 0, 1e-9);

    // A rope to an edge: the tip slides from the physical tip for 0.1 s, then rests 10 inside the
    // surface; the curve ends in a straight piece along the edge's normal.
    auto edge = Edge::edgeFrom(cpv(-100, 120), cpv(100, 120), cpv(0, -1), 25);
    tentacle->setEdge(edge.get());
    tentacle->setCurrentRopeLength(130);
    const cpVect grip = cpv(20, 120);
    const cpVect start = model->lastSectionTipPos();
    curve->onRopeFormedAt(grip, cpv(0, -1), true);
    EXPECT_NEAR(cpvdist(curve->tipPosition(), start), 0, 1e-9);
    double last = cpvdist(start, grip);
    int steps = 0;
    while (curve->animationTimer() > 0 && steps < 20) {
        curve->tick(kDt);
        const double d = cpvdist(curve->tipPosition(), grip);
        if (curve->animationTimer() > 0) { EXPECT_LT(d, last); }
        last = d;
        ++steps;
    }
    EXPECT_GE(steps, 7);
    EXPECT_LE(steps, 8);
    curve->tick(kDt);
    EXPECT_NEAR(cpvdist(curve->tipPosition(), cpv(20, 130)), 0, 1e-4);
    const cpVect* q = curve->softCurvePoints();
    for (int k = 8; k <= 10; ++k) EXPECT_NEAR(q[k].x, 20, 1e-4) << "point " << k;
    EXPECT_NEAR(q[7].y, 115, 1e-4);
    EXPECT_NEAR(q[10].y, 130, 1e-4);
    // Knee points: the creature's centre until the first knee question, then 32 along the curve.
    EXPECT_NEAR(cpvdist(curve->pointsToKnee()[3], q[0]), 0, 1e-9);
    curve->kneePosition();
    curve->tick(kDt);
    EXPECT_NEAR(cpvdist(curve->pointsToKnee()[3], CurveTentacleRepr::posAlongCurve(q, 11, 32)), 0, 1e-9);
    tentacle->setEdge(nullptr);
}

TEST_F(TentacleModelTest, StandingCreatureParksItsChainsAndDrawsOnlyItsStandingLegs) {
    auto zent = makeRef<StandingZent>(cpv(100, 200));
    cpBodySetVelocity(zent->body(), cpv(7, 0));
    auto standing = Tentacle4::initWithZent(zent.get(), 0, 1);
    auto free = Tentacle4::initWithZent(zent.get(), 2, 2);
    RefPtr<InertiaTentacleRepresentation> models[2];
    Tentacle4* legs[2] = {standing.get(), free.get()};
    for (int k = 0; k < 2; ++k) {
        legs[k]->setCurrentTentacleHolder(holder);
        models[k] = InertiaTentacleRepresentation::initWithZent(zent.get(), legs[k]->tentacleStartPosition(), legs[k]);
        legs[k]->setRepresentation(models[k].get());
    }
    EXPECT_TRUE(models[1]->isVisible());  // in the air every leg shows
    auto ground = Edge::edgeFrom(cpv(0, 170), cpv(200, 170), cpv(0, 1), 25);
    cpBody* floorBody = PhysicsBody::newRogueBody();
    const cpVect grip = cpv(130, 170);
    standing->grabAtEdge(ground.get(), floorBody, grip, false);
    zent->connect(standing.get());
    for (auto& m : models) m->tick(kDt);

    EXPECT_TRUE(models[0]->isVisible());
    EXPECT_FALSE(models[1]->isVisible());
    for (auto& m : models)
        for (cpBody* b : m->segmentBodies()) {
            EXPECT_NEAR(cpvdist(cpBodyGetPosition(b), cpv(100, 200)), 0, 1e-9);
            EXPECT_NEAR(cpvdist(cpBodyGetVelocity(b), cpv(7, 0)), 0, 1e-9);
        }
    // The standing leg is drawn as the curve from the creature to its grip (no step arc: it had no
    // previous stand).
    EXPECT_NEAR(cpvdist(models[0]->walkPos(), grip), 0, 1e-9);
    models[0]->updateRenderData();
    const cpVect* q = models[0]->softCurvePoints();
    EXPECT_NEAR(cpvdist(q[0], cpv(100, 200)), 0, 1e-9);
    EXPECT_NEAR(cpvdist(q[models[0]->nSoftCurvePoints() - 1], grip), 0, 1e-4);
    const VBORenderDataVertIndicesColors* mesh = models[0]->renderData();
    ASSERT_TRUE(mesh);
    EXPECT_NEAR(mesh->verts()[1].x, 100, 1e-4);  // drawn from the creature's centre
    EXPECT_NEAR(mesh->verts()[mesh->nVerts() - 2].x, grip.x, 1e-4);
    EXPECT_NEAR(mesh->verts()[mesh->nVerts() - 2].y, grip.y, 1e-4);
    EXPECT_FLOAT_EQ(models[0]->flipperBodyRoundnessStrength(), 10);
    EXPECT_FLOAT_EQ(models[1]->flipperBodyRoundnessStrength(), 3);

    for (int k = 0; k < 2; ++k) legs[k]->setRepresentation(nullptr);
    standing->letGo();
    PhysicsBody::freeBody(floorBody);
}

// The standing curve starts at the leg's rest offset turned with the surface, and bows out on the side
// that turned offset lies on: legs on either side of the body bow away from each other, whichever
// way the surface faces. The trail of a leg starts at the last point of its drawn mesh.
TEST_F(TentacleModelTest, StandingLegsBowOutOnTheSideOfTheirTurnedOffsetAndTheTrailStartsAtTheDrawnTip) {
    struct Case {
        const char* what;
        cpVect normal;
        cpVect standOffset;
        cpVect grip;
    };
    const Case cases[] = {
        {"floor, offset to the right", cpv(0, 1), cpv(-10, -20), cpv(130, 170)},
        {"floor, offset to the left", cpv(0, 1), cpv(-10, 20), cpv(70, 170)},
        {"wall on the right, offset below", cpv(-1, 0), cpv(-10, -20), cpv(130, 170)},
        {"wall on the right, offset above", cpv(-1, 0), cpv(-10, 20), cpv(130, 230)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto zent = makeRef<StandingZent>(cpv(100, 200));
        zent->setMeanSurfaceNormal(c.normal);
        zent->setTargetSurfaceNormal(c.normal);
        auto leg = Tentacle4::initWithZent(zent.get(), 0, 1);
        leg->setCurrentTentacleHolder(holder);
        auto m = InertiaTentacleRepresentation::initWithZent(zent.get(), leg->tentacleStartPosition(), leg.get());
        leg->setRepresentation(m.get());
        m->setStepNdx(0);  // an outer walking leg: the full side step
        leg->setStandOffset(c.standOffset);
        const cpVect n = c.normal;
        auto ground = Edge::edgeFrom(cpvsub(c.grip, cpv(-n.y * 50, n.x * 50)), cpvadd(c.grip, cpv(-n.y * 50, n.x * 50)),
                                     n, 25);
        cpBody* groundBody = PhysicsBody::newRogueBody();
        leg->grabAtEdge(ground.get(), groundBody, c.grip, false);
        zent->connect(leg.get());
        m->tick(kDt);
        m->updateRenderData();

        const cpVect o = c.standOffset;
        const cpVect turned = cpv(o.x * n.x - o.y * n.y, o.x * n.y + o.y * n.x);
        const cpVect p0 = cpvadd(cpv(100, 200), turned);
        // The curve bows away from the body, along the surface, to the side of the turned offset.
        const cpVect along = cpv(-n.y, n.x);
        const cpVect side = cpvdot(turned, along) > 0 ? along : cpvneg(along);
        const cpVect p1 = cpvmult(cpvadd(cpvadd(p0, cpvmult(side, 40)), c.grip), 0.5);
        const int count = m->nSoftCurvePoints();
        const cpVect* q = m->softCurvePoints();
        EXPECT_NEAR(cpvdist(q[0], p0), 0, 1e-6);
        EXPECT_NEAR(cpvdist(q[count - 1], c.grip), 0, 1e-4);
        for (int k = 1; k < count - 1; ++k) {
            const double t = double(k) / (count - 1);
            const cpVect expected =
                cpvadd(cpvadd(cpvmult(p0, (1 - t) * (1 - t)), cpvmult(p1, 2 * t * (1 - t))), cpvmult(c.grip, t * t));
            EXPECT_NEAR(cpvdist(q[k], expected), 0, 1e-4) << "soft point " << k;
        }

        // The trail: the drawn tip is the mesh's last vertex, just beyond the end of the curve.
        const VBORenderDataVertIndicesColors* mesh = m->renderData();
        ASSERT_TRUE(mesh);
        const ccVertex2F last = mesh->verts()[mesh->nVerts() - 1];
        EXPECT_EQ(leg->graphicsTipPosition().x, last.x);
        EXPECT_EQ(leg->graphicsTipPosition().y, last.y);
        EXPECT_NEAR(cpvdist(leg->graphicsTipPosition(), c.grip), 1, 1e-4);
        leg->setTail(Tail::initWithNPoints(30, 0.5f, 0.6f, cpvzero, {1, 1, 1, 0}, false).get());
        leg->updateTail(kDt);
        EXPECT_EQ(leg->tail()->prevPos().x, last.x);
        EXPECT_EQ(leg->tail()->prevPos().y, last.y);

        leg->setRepresentation(nullptr);
        leg->letGo();
        PhysicsBody::freeBody(groundBody);
    }
}

// The chains of a real creature that falls onto a floor: in the last second before the predicted
// landing the tip springs pull; once it stands the chains are parked and the standing legs are
// drawn to their grips.
class CreatureChains : public creaturetest::CreatureWorld {
protected:
    void giveLegsChains() {
        for (const auto& leg : zent->allTentacles())
            if (!leg->representation())
                leg->setRepresentation(
                    InertiaTentacleRepresentation::initWithZent(zent.get(), leg->tentacleStartPosition(), leg.get())
                        .get());
    }
    InertiaTentacleRepresentation* chainOf(Tentacle4* leg) {
        return dynamic_cast<InertiaTentacleRepresentation*>(leg->representation());
    }
};

TEST_F(CreatureChains, TipSpringsPullBeforeLandingAndStandingLegsAreDrawnToTheirGrips) {
    spawnFloorAndCreature(cpv(20, 160));
    giveLegsChains();
    double strongestPull = 0;
    bool pulledWhileAirborne = false;
    for (int i = 0; i < 300; ++i) {
        ticks(1);
        if (!zent->connectedTentacles().empty()) continue;
        for (const auto& leg : zent->allTentacles()) {
            InertiaTentacleRepresentation* chain = chainOf(leg.get());
            ASSERT_TRUE(chain);
            cpConstraint* tip = chain->tipToGroundConstraint();
            if (world->physicsSpace()->containsConstraint(tip)) {
                pulledWhileAirborne = true;
                strongestPull = std::max(strongestPull, cpDampedSpringGetStiffness(tip));
            }
            for (cpBody* b : chain->segmentBodies()) {
                ASSERT_TRUE(std::isfinite(cpBodyGetPosition(b).x) && std::isfinite(cpBodyGetPosition(b).y));
            }
        }
    }
    EXPECT_TRUE(pulledWhileAirborne);
    EXPECT_GT(strongestPull, 0);
    EXPECT_LE(strongestPull, 1000);
    ASSERT_FALSE(zent->connectedTentacles().empty());
    for (const auto& leg : zent->allTentacles()) {
        InertiaTentacleRepresentation* chain = chainOf(leg.get());
        SCOPED_TRACE(leg->ndx());
        EXPECT_EQ(chain->isVisible(), leg->connected());
        for (cpBody* b : chain->segmentBodies()) EXPECT_NEAR(cpvdist(cpBodyGetPosition(b), zent->pos()), 0, 1e-6);
        if (!leg->connected()) continue;
        chain->updateRenderData();
        const cpVect* q = chain->softCurvePoints();
        EXPECT_NEAR(cpvdist(q[chain->nSoftCurvePoints() - 1], leg->grabPosition()), 0, 1e-3);
        // From the creature's centre moved by the leg's stand offset, turned by the surface normal.
        const cpVect n = zent->meanSurfaceNormal(), o = leg->standOffset();
        const cpVect root = cpvadd(zent->pos(), cpv(o.x * n.x - o.y * n.y, o.x * n.y + o.y * n.x));
        EXPECT_NEAR(cpvdist(q[0], root), 0, 1e-3);
    }
}

}  // namespace
