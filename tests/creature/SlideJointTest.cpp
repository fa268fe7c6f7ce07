// The rope's slide joints: the library's rule where nothing rides a chain (slack in between, the
// accumulated impulse reset), the pull along a moving chain met as a mass at the chain's speed, and
// every other slide joint left as the library makes it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "creature/RopeJoint.h"
#include "physics/ChipmunkPrivate.h"
#include "physics/CollisionHandler.h"
#include "physics/FreeSurface.h"
#include "physics/SimpleConstruct.h"

namespace {

constexpr double kDt = 0.85 / 60;

struct Pair {
    cpSpace* space = cpSpaceNew();
    cpBody* a = cpBodyNew(1, 10);
    cpBody* b = cpBodyNew(2, 20);
    Pair(cpVect pa, cpVect pb, cpVect va, cpVect vb) {
        cpSpaceAddBody(space, a);
        cpSpaceAddBody(space, b);
        cpBodySetPosition(a, pa), cpBodySetPosition(b, pb);
        cpBodySetVelocity(a, va), cpBodySetVelocity(b, vb);
    }
    ~Pair() {
        cpSpaceRemoveBody(space, a);
        cpSpaceRemoveBody(space, b);
        cpSpaceFree(space);
        cpBodyFree(a);
        cpBodyFree(b);
    }
};

// Runs one step of a rope joint and of a library slide joint set up alike; answers both velocities of b.
struct Outcome {
    cpVect rope, library;
    double ropeImpulse, libraryImpulse;
};
Outcome stepBoth(double min, double max, cpVect pb, cpVect vb) {
    Outcome o{};
    for (int kind = 0; kind < 2; ++kind) {
        Pair p(cpv(0, 0), pb, cpv(0, 0), vb);
        cpConstraint* j = kind == 0 ? RopeJoint::make(p.a, p.b, cpvzero, cpvzero, min, max)
                                    : cpSlideJointNew(p.a, p.b, cpvzero, cpvzero, min, max);
        cpSpaceAddConstraint(p.space, j);
        cpSpaceStep(p.space, kDt);
        (kind == 0 ? o.rope : o.library) = cpBodyGetVelocity(p.b);
        (kind == 0 ? o.ropeImpulse : o.libraryImpulse) = cpConstraintGetImpulse(j);
        cpSpaceRemoveConstraint(p.space, j);
        cpConstraintFree(j);
    }
    return o;
}

TEST(RopeJoint, WithoutAChainItFollowsTheLibrarysSlideJoint) {
    struct Case {
        const char* what;
        double min, max;
        cpVect pb, vb;
        bool pulls;
    };
    const Case cases[] = {
        {"stretched beyond the maximum", 0, 50, cpv(60, 0), cpv(30, 0), true},
        {"slack in between", 0, 50, cpv(30, 0), cpv(30, 0), false},
        {"pressed below the minimum", 20, 50, cpv(10, 0), cpv(-30, 0), true},
        {"at a slant, moving away", 0, 40, cpv(30, 30), cpv(10, 40), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = stepBoth(c.min, c.max, c.pb, c.vb);
        EXPECT_EQ(o.rope, o.library);
        EXPECT_DOUBLE_EQ(o.ropeImpulse, o.libraryImpulse);
        if (c.pulls) EXPECT_GT(o.ropeImpulse, 0);
        else EXPECT_EQ(o.ropeImpulse, 0) << "nothing exerted, the accumulated impulse reset";
    }
}

TEST(RopeJoint, ItsAccessorsReadAndChangeTheJoint) {
    Pair p(cpv(0, 0), cpv(10, 0), cpvzero, cpvzero);
    cpConstraint* rope = RopeJoint::make(p.a, p.b, cpv(1, 2), cpv(3, 4), 0, 50);
    cpConstraint* plain = cpSlideJointNew(p.a, p.b, cpvzero, cpvzero, 0, 50);
    EXPECT_TRUE(RopeJoint::isRopeJoint(rope));
    EXPECT_FALSE(RopeJoint::isRopeJoint(plain)) << "other slide joints stay the library's";
    EXPECT_TRUE(cpConstraintIsSlideJoint(plain));
    EXPECT_EQ(RopeJoint::anchorA(rope), cpv(1, 2));
    RopeJoint::setMax(rope, 12.5);
    RopeJoint::setAnchorB(rope, cpv(7, 8));
    EXPECT_EQ(RopeJoint::max(rope), 12.5);
    EXPECT_EQ(RopeJoint::min(rope), 0);
    EXPECT_EQ(RopeJoint::anchorB(rope), cpv(7, 8));
    cpConstraintFree(rope);
    cpConstraintFree(plain);
}

// A construct riding a chain that moves at a fixed speed along a fixed direction.
class ChainRider : public SimpleConstruct, public FreeSurface {
public:
    ChainRider(cpBody* body, cpVect dir, float speed, float moment, bool realSpeed)
        : SimpleConstruct(25, body, std::vector<cpShape*>{}, nullptr), dir_(dir), speed_(speed), moment_(moment),
          real_(realSpeed) {}
    FreeSurface* connectedChain() override { return this; }
    cpVect chainDirAt(cpVect) override { return dir_; }
    float chainMomentMultiplierAt(cpVect) override { return 1; }
    bool useRealSpeed() override { return real_; }
    float chainSpeed() override { return speed_; }
    float chainMoment() override { return moment_; }

private:
    cpVect dir_;
    float speed_, moment_;
    bool real_;
};

// One impulse step by hand on a rope from a (mass 1, at rest) to the rider (mass 2) 60 away along x with
// maximum 50, so n = (1, 0) and the library's effective mass is 1 / (1 + 1/2).
struct Step {
    double jn, bias;
};
Step chainStep(cpVect dir, float speed, float moment, bool realSpeed, cpVect riderVelocity) {
    Pair p(cpv(0, 0), cpv(60, 0), cpvzero, riderVelocity);
    auto rider = makeRef<ChainRider>(p.b, dir, speed, moment, realSpeed);
    setBodyOwner(p.b, rider.get());
    cpConstraint* j = RopeJoint::make(p.a, p.b, cpvzero, cpvzero, 0, 50);
    cpSpaceAddConstraint(p.space, j);
    RopeJoint::ropeJointPreStep(j, kDt);
    RopeJoint::ropeJointApplyImpulse(j, kDt);
    const auto* s = reinterpret_cast<cpSlideJoint*>(j);
    const Step out{s->jnAcc, s->bias};
    cpSpaceRemoveConstraint(p.space, j);
    cpConstraintFree(j);
    setBodyOwner(p.b, nullptr);
    return out;
}

TEST(RopeJoint, APullAlongAChainMeetsTheChainsMassAtTheChainsSpeed) {
    const double libraryMass = 1.0 / (1.0 + 0.5);
    const double chainMass = 1.0 / (1.0 / 4.0 + 1.0);  // 1/(m M) + a's inverse mass
    struct Case {
        const char* what;
        cpVect dir;
        bool realSpeed;
        cpVect riderVelocity;
        double mass, speedTerm;  // jn = mass * (bias + speedTerm)
    };
    const Case cases[] = {
        // The grip moves at -(m s) d = (-20, 0): the rope is 20 per second less stretched.
        {"chain along the rope", cpv(1, 0), false, cpv(500, 0), chainMass, 20},
        // The direction is not made a unit: a longer one scales the grip speed it stands for.
        {"a longer chain direction", cpv(3, 0), false, cpvzero, chainMass, 60},
        // Across the rope: the library's mass, and the chain's speed is across n.
        {"chain across the rope", cpv(0, 1), false, cpv(500, 0), libraryMass, 0},
        // Real speed: the rider's own velocity, still against the chain's mass.
        {"real speed of the grip", cpv(1, 0), true, cpv(100, 0), chainMass, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Step st = chainStep(c.dir, 20, 4, c.realSpeed, c.riderVelocity);
        ASSERT_LT(st.bias, 0);
        EXPECT_NEAR(st.jn, std::min(0.0, c.mass * (st.bias + c.speedTerm)), 1e-9);
    }
    // A diagonal chain splits the pull between the two masses.
    const Step diag = chainStep(cpv(1, 1), 0, 4, false, cpvzero);
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(diag.jn, h * libraryMass * diag.bias + h * chainMass * diag.bias, 1e-9);
}

TEST(RopeJoint, AZeroChainDirectionFallsBackToTheLibrarysStep) {
    const Step zero = chainStep(cpvzero, 20, 4, false, cpv(30, 0));
    EXPECT_TRUE(std::isfinite(zero.jn));
    EXPECT_NEAR(zero.jn, (1.0 / 1.5) * (zero.bias - 30), 1e-9);
}

}  // namespace
