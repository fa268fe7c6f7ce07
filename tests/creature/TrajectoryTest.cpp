// The jump trajectory predictor: a free flight against the same body really flying in a space, landings
// on metal and their landing spot, deadly areas winning over metal, hits ignored before the minimum
// time, the rope, empty predictions, and the step budget on any arguments and geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "creature/TrajectoryPoint.h"
#include "creature/ZentTrajectory.h"
#include "level/Edge.h"
#include "level/StepPosition.h"
#include "physics/AreaTestSupport.h"
#include "physics/GravityController.h"
#include "physics/MetalArea.h"
#include "physics/PhysicsBody.h"
#include "physics/SpikeArea.h"
#include "support/WorldFixture.h"

namespace {

using namespace areatest;

constexpr float kDt = 0.85f / 60.0f;

class TrajectoryTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        TrajectoryPoint::preInitMemory();
        trajectory = ZentTrajectory::init();
    }
    void TearDown() override {
        trajectory.reset();
        WorldFixture::TearDown();
    }
    // A metal box with its top edge as a walkable outline, spawned into the world.
    RefPtr<MetalArea> metalBox(cpVect lowerLeft, double w, double h) {
        cpBody* body = bodyAt(lowerLeft, 0);
        auto metal = makeRef<MetalArea>(body, std::vector<cpShape*>{boxShape(body, cpvzero, cpv(w, h))}, nullptr);
        addOutline(metal.get(), "top", {cpv(0, 0), cpv(w, 0), cpv(w, h), cpv(0, h)}, 25);
        world->spawnPhysConstruct(metal.get());
        return metal;
    }
    RefPtr<SpikeArea> spikeBox(cpVect lowerLeft, double w, double h) {
        cpBody* body = bodyAt(lowerLeft, 0);
        auto spikes = makeRef<SpikeArea>(38, body, std::vector<cpShape*>{boxShape(body, cpvzero, cpv(w, h))}, nullptr);
        world->spawnPhysConstruct(spikes.get());
        return spikes;
    }
    void predict(cpVect from, cpVect v, float minTime = 20 * kDt, float maxTime = 1.0f) {
        trajectory->calcTrajectoryFrom(from, v, kDt, 10 * kDt, minTime, maxTime);
    }
    const std::vector<RefPtr<TrajectoryPoint>>& points() { return trajectory->trajectoryPoints(); }

    RefPtr<ZentTrajectory> trajectory;
};

TEST_F(TrajectoryTest, FreeFlightFollowsTheBodysRealFlight) {
    const cpVect from = cpv(10, 20), v0 = cpv(150, 220);
    const float now = world->time();
    predict(from, v0);
    ASSERT_EQ(points().size(), 8u);
    float stamp = now;
    for (int i = 0; i < 8; ++i) {
        stamp += 10 * kDt;
        EXPECT_EQ(points()[size_t(i)]->type(), TrajectoryPoint::kFreeFlight);
        EXPECT_NEAR(points()[size_t(i)]->timeStamp(), stamp, 1e-5);
    }
    EXPECT_NEAR(points().back()->timeStamp() - now, 1.1333f, 1e-3);
    EXPECT_NEAR(trajectory->trajectoryTime(), 7 * 10 * kDt, 1e-4);
    // No gravity in the first step: the first point lies on the line along the initial velocity.
    const cpVect p0 = points()[0]->p();
    EXPECT_NEAR(cpvcross(cpvsub(p0, from), v0), 0, 1e-6);
    EXPECT_NEAR(cpvdist(p0, from), cpvlength(v0) * 10 * kDt, 1e-3);

    // The same body flying in a space at the world's step with its gravity applied every step.
    cpSpace* space = cpSpaceNew();
    cpBody* body = PhysicsBody::newBody(100, 7200);
    cpSpaceAddBody(space, body);
    cpBodySetPosition(body, from);
    cpBodySetVelocity(body, v0);
    DefaultGracvityController gravity;
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < 10; ++k) {
            PhysicsBody::resetForces(body);
            gravity.applyForces(body);
            cpSpaceStep(space, kDt);
        }
        // The predictor steps ten world steps at once, and a step moves the body before it takes up
        // the force: its drop lags the finely stepped one by about 3/2·g·t·(10dt - dt), never more.
        const double t = (i + 1) * 10 * kDt;
        const double bound = 1.5 * 300.0 * t * (9 * kDt) + 1.0;
        const cpVect real = cpBodyGetPosition(body);
        const cpVect predicted = points()[size_t(i)]->p();
        EXPECT_NEAR(predicted.x, real.x, 1e-4) << "point " << i;
        EXPECT_NEAR(predicted.y, real.y, bound) << "point " << i;
        EXPECT_GT(predicted.y, real.y - 1e-6) << "point " << i;  // the predictor falls later, not sooner
    }
    cpSpaceRemoveBody(space, body);
    PhysicsBody::freeBody(body);
    cpSpaceFree(space);
}

TEST_F(TrajectoryTest, LandsOnMetalAndFindsTheSpotOnItsTopEdge) {
    auto floor = metalBox(cpv(-200, -40), 400, 40);  // top edge at y = 0
    predict(cpv(0, 60), cpv(40, 0));
    ASSERT_FALSE(points().empty());
    ASSERT_LT(points().size(), 8u);
    EXPECT_EQ(points().back()->type(), TrajectoryPoint::kLanding);
    for (size_t i = 0; i + 1 < points().size(); ++i) EXPECT_EQ(points()[i]->type(), TrajectoryPoint::kFreeFlight);
    RefPtr<StepPosition> spot = trajectory->landingSurfaceNormal();
    ASSERT_TRUE(spot);
    ASSERT_NE(spot->edge(), nullptr);
    EXPECT_NEAR(spot->stepPosition().y, 0, 1e-6);
    EXPECT_NEAR(spot->stepPosition().x, points().back()->p().x, 1e-6);
    EXPECT_NEAR(spot->edge()->normal().y, 1, 1e-9);
}

TEST_F(TrajectoryTest, DeadlyAreaWinsOverMetalInTheSameStep) {
    auto floor = metalBox(cpv(-200, -40), 400, 40);
    auto spikes = spikeBox(cpv(-200, -40), 400, 40);
    predict(cpv(0, 60), cpv(0, -50));
    ASSERT_FALSE(points().empty());
    EXPECT_EQ(points().back()->type(), TrajectoryPoint::kDeadly);
    EXPECT_FALSE(trajectory->landingSurfaceNormal());
}

TEST_F(TrajectoryTest, HitsBeforeTheMinimumTimeDoNotCutThePath) {
    // Starting inside metal and flying out upwards: the first step overlaps the metal.
    auto block = metalBox(cpv(-50, -50), 100, 60);
    predict(cpv(0, 0), cpv(0, 20), 20 * kDt);
    ASSERT_GE(points().size(), 2u);
    EXPECT_EQ(points()[0]->type(), TrajectoryPoint::kFreeFlight);
    // With no minimum time the same flight stops at its first point.
    predict(cpv(0, 0), cpv(0, 20), 0);
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0]->type(), TrajectoryPoint::kLanding);
}

TEST_F(TrajectoryTest, NoLandingSpotWithoutAMetalEdgeWithin24) {
    // A metal box without an outline: the path lands, but there is no edge to stand on.
    cpBody* body = bodyAt(cpv(-200, -40), 0);
    auto bare = makeRef<MetalArea>(body, std::vector<cpShape*>{boxShape(body, cpvzero, cpv(400, 40))}, nullptr);
    world->spawnPhysConstruct(bare.get());
    predict(cpv(0, 60), cpv(0, 0));
    ASSERT_FALSE(points().empty());
    EXPECT_EQ(points().back()->type(), TrajectoryPoint::kLanding);
    EXPECT_FALSE(trajectory->landingSurfaceNormal());
}

TEST_F(TrajectoryTest, EmptyPredictionAnswersNeutralValues) {
    predict(cpv(0, 0), cpv(10, 10), 0, 0);
    EXPECT_TRUE(points().empty());
    EXPECT_FALSE(trajectory->landingSurfaceNormal());
    EXPECT_FLOAT_EQ(trajectory->timeLeft(2.5f), -2.5f);
    EXPECT_FLOAT_EQ(trajectory->trajectoryTime(), 0);
}

TEST_F(TrajectoryTest, RopeKeepsThePathWithinTheStartingDistance) {
    const cpVect anchor = cpv(0, 100), from = cpv(80, 100);
    trajectory->calcTrajectoryFrom(from, cpv(0, -100), kDt, 10 * kDt, 0, 1.0f, anchor);
    ASSERT_EQ(points().size(), 8u);
    // A step moves the body along its velocity before the rope acts, so a point may lie outside the
    // circle by the chord of one step, never by more.
    // (The move of a step uses the velocity the previous step ended with.)
    const double h = 10 * kDt;
    cpVect moveV = cpv(0, -100);
    for (auto& p : points()) {
        const double chord = std::sqrt(80.0 * 80.0 + cpvlengthsq(moveV) * h * h) - 80.0;
        EXPECT_LE(cpvdist(p->p(), anchor), 80 + chord + 0.01);
        moveV = p->v();
    }
    // The rope leaves the private space with the prediction.
    EXPECT_EQ(cpConstraintGetSpace(trajectory->ropeConstraint()), nullptr);
    // Without the rope the same start falls freely, well past the rope's reach.
    predict(from, cpv(0, -100), 0);
    EXPECT_GT(cpvdist(points().back()->p(), anchor), 200);
}

TEST_F(TrajectoryTest, EndsWithinItsStepBudgetOnAnyArgumentsAndGeometry) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float dt, maxTime, minTime;
    } cases[] = {
        {"open space, endless flight", kDt, 1e9f, 0},
        {"open space, infinite time", kDt, inf, 0},
        {"zero step", 0, 1.0f, 0},
        {"negative step", -kDt, 1.0f, 0},
        {"step not a number", nan, 1.0f, 0},
    };
    for (const Case& c : cases) {
        trajectory->calcTrajectoryFrom(cpv(0, 0), cpv(10, 0), c.dt, 10 * kDt, c.minTime, c.maxTime);
        EXPECT_LE(points().size(), size_t(ZentTrajectory::kMaxSteps)) << c.what;
    }
    // A closed metal box around the start whose hits are ignored for the whole flight: the path never
    // stops on a hit and still ends.
    metalBox(cpv(-300, -300), 600, 20);
    metalBox(cpv(-300, 280), 600, 20);
    metalBox(cpv(-300, -300), 20, 600);
    metalBox(cpv(280, -300), 20, 600);
    trajectory->calcTrajectoryFrom(cpv(0, 0), cpv(300, 300), kDt, kDt, 1e9f, 1e9f);
    EXPECT_EQ(points().size(), size_t(ZentTrajectory::kMaxSteps));
}

TEST_F(TrajectoryTest, PredictionsReusePooledPoints) {
    predict(cpv(0, 0), cpv(10, 10));
    const size_t made = TrajectoryPoint::pool().madeCount();
    for (int i = 0; i < 50; ++i) predict(cpv(i, 0), cpv(10, 10));
    EXPECT_EQ(TrajectoryPoint::pool().madeCount(), made);
    EXPECT_EQ(points().size(), 8u);
}

}  // namespace
