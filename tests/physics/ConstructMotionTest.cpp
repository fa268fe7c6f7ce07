// Constructs moving along their paths and with their tick parents: placement, the velocities handed to
// bodies, the tick-parent tree (with loops refused), following and unfollowing a parent.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "ConstructTestSupport.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "physics/SimpleConstruct.h"
#include "support/WorldFixture.h"

namespace {

using physicstest::rogueConstruct;
using physicstest::linkToTickParent;

constexpr float kDt = 0.85f / 60.0f;

// A path that moves at a constant velocity from its start and turns at a constant rate.
class LinearPath : public MovePath {
public:
    LinearPath(cpVect start, cpVect v, float w) : start_(start), v_(v), w_(w) {}
    cpVect nextPos(float dt) override {
        t_ += dt;
        return currentPos();
    }
    float nextRot(float) override { return currentAngle(); }
    cpVect currentPos() override { return cpvadd(start_, cpvmult(v_, t_)); }
    float currentAngle() override { return static_cast<float>(w_ * t_); }
    cpVect currentVelocity() override { return v_; }
    float angularV() override { return w_; }
    bool waitForFollowEvent() override { return followEvents; }
    double time() const { return t_; }
    bool followEvents = false;

private:
    cpVect start_, v_;
    float w_;
    double t_ = 0;
};

void expectNear(cpVect a, cpVect b, double tol = 1e-6) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

cpVect rotated(cpVect d, double angle) { return cpvrotate(d, cpvforangle(angle)); }

class MotionTest : public testsupport::WorldFixture {
protected:
    void tickTopLevel(PhysConstructBase* c, int n = 1) {
        for (int i = 0; i < n; ++i) c->tick(kDt, world.get(), true);
    }
    // A parent moving right at 10 a second with a child linked 5 to its right, both spawned.
    std::pair<RefPtr<SimpleConstruct>, RefPtr<SimpleConstruct>> spawnMovingParentWithChild() {
        auto parent = rogueConstruct(cpv(0, 0), "parent");
        parent->setPath(makeRef<LinearPath>(cpv(0, 0), cpv(10, 0), 0.0f).get());
        auto child = rogueConstruct(cpv(5, 0), "child");
        linkToTickParent(child.get(), parent.get());
        world->spawnPhysConstruct(parent.get());
        world->spawnPhysConstruct(child.get());
        return {parent, child};
    }
};

TEST_F(MotionTest, ChildFollowsAMovingTurningParentRigidly) {
    auto parent = rogueConstruct(cpv(0, 0), "parent");
    auto path = makeRef<LinearPath>(cpv(0, 0), cpv(30, 0), 0.5f);
    parent->setPath(path.get());
    auto child = rogueConstruct(cpv(20, 0), "child");
    linkToTickParent(child.get(), parent.get());
    tickTopLevel(parent.get(), 60);
    const double t = path->time();
    const double angle = static_cast<float>(0.5 * t);
    expectNear(parent->pos(), cpv(30 * t, 0), 1e-4);
    // The child keeps its level offset from the parent, turned with the parent.
    expectNear(child->pos(), cpvadd(parent->pos(), rotated(cpv(20, 0), angle)), 1e-4);
    EXPECT_NEAR(cpBodyGetAngle(child->body()), cpBodyGetAngle(parent->body()), 1e-6);
    // Its body gets the velocity of that motion: the parent's velocity plus the spin of the arm.
    EXPECT_NEAR(cpBodyGetAngularVelocity(child->body()), 0.5, 1e-6);
    const cpVect arm = cpvsub(child->pos(), parent->pos());
    expectNear(cpBodyGetVelocity(child->body()), cpvadd(cpv(30, 0), cpvmult(cpvperp(arm), 0.5)), 0.2);
    EXPECT_TRUE(child->dirty());
}

TEST_F(MotionTest, ChildWithoutRotateWithParentOnlyTranslates) {
    auto parent = rogueConstruct(cpv(0, 0), "parent");
    parent->setPath(makeRef<LinearPath>(cpv(0, 0), cpv(30, 0), 1.0f).get());
    auto child = rogueConstruct(cpv(20, 0), "child");
    child->setRotateWithParent(false);
    linkToTickParent(child.get(), parent.get());
    tickTopLevel(parent.get(), 30);
    expectNear(child->pos(), cpvadd(parent->pos(), cpv(20, 0)), 1e-4);
    EXPECT_NEAR(cpBodyGetAngle(child->body()), 0, 1e-9);
}

// Waypoints are level coordinates, read relative to where the parent stood when the link was made.
TEST_F(MotionTest, ChildPathIsReadRelativeToTheParentAtLinkTime) {
    auto parent = rogueConstruct(cpv(100, 50), "parent");
    auto parentPath = makeRef<LinearPath>(cpv(100, 50), cpv(10, 0), 0.0f);
    parent->setPath(parentPath.get());
    auto child = rogueConstruct(cpv(120, 50), "child");
    auto childPath = makeRef<LinearPath>(cpv(120, 50), cpv(0, 5), 0.0f);
    child->setPath(childPath.get());
    linkToTickParent(child.get(), parent.get());
    tickTopLevel(parent.get(), 20);
    const double t = parentPath->time();
    expectNear(child->pos(), cpv(120 + 10 * t, 50 + 5 * t), 1e-4);
    // Path velocity plus the parent's.
    expectNear(cpBodyGetVelocity(child->body()), cpv(10, 5), 1e-6);
    expectNear(child->pathVelocity(), cpv(10, 5), 1e-6);
}

TEST_F(MotionTest, StationaryParentLeavesPathlessChildrenAlone) {
    auto parent = rogueConstruct(cpv(0, 0), "parent");
    parent->setPath(makeRef<LinearPath>(cpv(0, 0), cpv(10, 0), 0.0f).get());
    parent->setStationary(true);
    auto child = rogueConstruct(cpv(5, 0), "child");
    linkToTickParent(child.get(), parent.get());
    PhysicsBody::setVelocity(parent->body(), cpv(3, 3));
    PhysicsBody::setVelocity(child->body(), cpv(4, 4));
    tickTopLevel(parent.get(), 5);
    // Neither is placed: both stay, and their bodies' velocities are zeroed.
    expectNear(parent->pos(), cpv(0, 0));
    expectNear(child->pos(), cpv(5, 0));
    expectNear(cpBodyGetVelocity(parent->body()), cpvzero);
    expectNear(cpBodyGetVelocity(child->body()), cpvzero);
    EXPECT_FALSE(child->dirty());
}

// Placement decision and body writes for a top-level construct, per flag combination.
TEST_F(MotionTest, TopLevelPlacementFlags) {
    struct Row {
        const char* name;
        bool path, alwaysActive, actionStopped, freeMovement, negate;
        cpVect expectPos;
        double expectAngle;
    };
    const double t = kDt * 10;
    const Row rows[] = {
        {"no path, not active: not placed", false, false, false, false, false, cpv(7, 7), 0.3},
        {"no path, always active: pinned to initialPos", false, true, false, false, false, cpv(1, 2), 0},
        {"path runs", true, false, false, false, false, cpv(1 + 10 * t, 2), 0.5 * t},
        {"action stopped at top level: not placed", true, false, true, false, false, cpv(7, 7), 0.3},
        {"free movement: body left to physics", true, false, false, true, false, cpv(7, 7), 0.3},
        {"negated rotation: angle 0", true, false, false, false, true, cpv(1 + 10 * t, 2), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto c = rogueConstruct(cpv(1, 2), "c");
        RefPtr<LinearPath> path;
        if (r.path) {
            path = makeRef<LinearPath>(cpv(1, 2), cpv(10, 0), 0.5f);
            c->setPath(path.get());
        }
        c->setAlwaysActive(r.alwaysActive);
        c->setActionStopped(r.actionStopped);
        c->setFreeMovement(r.freeMovement);
        c->setNegateParentRotation(r.negate);
        // Physics moved the body somewhere else meanwhile.
        PhysicsBody::setPosition(c->body(), cpv(7, 7));
        PhysicsBody::setAngle(c->body(), 0.3);
        tickTopLevel(c.get(), 10);
        expectNear(c->pos(), r.expectPos, 1e-4);
        EXPECT_NEAR(cpBodyGetAngle(c->body()), r.expectAngle, 1e-5);
        const bool placed = (r.path && !r.actionStopped) || r.alwaysActive;
        EXPECT_EQ(c->dirty(), placed);
        if (r.actionStopped) {
            EXPECT_EQ(path->time(), 0);  // the path did not advance
            expectNear(c->pathVelocity(), cpvzero);
        }
    }
}

// A stopped path does not advance, but under a moving parent the body is still put at the path's
// current point, read relative to the parent.
TEST_F(MotionTest, StoppedChildIsStillCarriedByItsParent) {
    auto parent = rogueConstruct(cpv(0, 0), "parent");
    parent->setPath(makeRef<LinearPath>(cpv(0, 0), cpv(10, 0), 0.0f).get());
    auto child = rogueConstruct(cpv(0, 10), "child");
    auto childPath = makeRef<LinearPath>(cpv(0, 10), cpv(0, 5), 0.0f);
    child->setPath(childPath.get());
    child->setActionStopped(true);
    linkToTickParent(child.get(), parent.get());
    tickTopLevel(parent.get(), 10);
    EXPECT_EQ(childPath->time(), 0);
    expectNear(child->pos(), cpvadd(parent->pos(), cpv(0, 10)), 1e-6);
    expectNear(child->pathVelocity(), cpvzero);
}

TEST_F(MotionTest, PathOffsetTurnsWithThePathAngle) {
    auto c = rogueConstruct(cpv(0, 0), "c");
    c->setPath(makeRef<LinearPath>(cpv(0, 0), cpv(0, 0), 1.0f).get());
    c->setPathOffset(cpv(10, 0));
    tickTopLevel(c.get(), 20);
    const double a = cpBodyGetAngle(c->body());
    expectNear(c->pos(), rotated(cpv(10, 0), a), 1e-6);
    // The offset point circles the path point: velocity w x offset.
    expectNear(cpBodyGetVelocity(c->body()), cpvmult(cpvperp(rotated(cpv(10, 0), a)), 1.0), 1e-4);
}

TEST_F(MotionTest, WorldTicksOnlyTopLevelConstructsAndParentsTickChildren) {
    auto [parent, child] = spawnMovingParentWithChild();
    for (int i = 0; i < 10; ++i) world->tick(kDt, false);
    // Placed once per tick (by its parent), not twice.
    expectNear(child->pos(), cpvadd(parent->pos(), cpv(5, 0)), 1e-6);
    EXPECT_NEAR(parent->pos().x, 10 * 10 * kDt, 1e-4);
}

TEST_F(MotionTest, RemovedParentNoLongerCarriesItsChild) {
    auto [parent, child] = spawnMovingParentWithChild();
    for (int i = 0; i < 5; ++i) world->tick(kDt, false);
    const cpVect before = child->pos();
    const cpVect lastVelocity = cpBodyGetVelocity(child->body());
    parent->setState(2);
    for (int i = 0; i < 5; ++i) world->tick(kDt, false);
    EXPECT_FALSE(world->physicsSpace()->containsBody(parent->body()));
    // Nobody places the child any more: the step only carries it on by the velocity it was last given.
    expectNear(child->pos(), cpvadd(before, cpvmult(lastVelocity, 5 * kDt)));
    expectNear(cpBodyGetVelocity(child->body()), lastVelocity);
    // Once the parent object is gone the weak link reads null and the child stands on its own.
    EventSystem::teardown();
    world.reset();
    parent.reset();
    EXPECT_EQ(child->tickParent(), nullptr);
}

TEST_F(MotionTest, LoopsOfTickParentsAreRefused) {
    auto a = rogueConstruct(cpv(0, 0), "a");
    auto b = rogueConstruct(cpv(1, 0), "b");
    auto c = rogueConstruct(cpv(2, 0), "c");
    linkToTickParent(b.get(), a.get());
    linkToTickParent(c.get(), b.get());
    // c -> b -> a; making a a child of c would close the loop.
    a->setTickParent(c.get());
    EXPECT_EQ(a->tickParent(), nullptr);
    c->addTickChild(a.get());
    EXPECT_TRUE(c->tickChildren().empty());
    a->setTickParent(a.get());
    EXPECT_EQ(a->tickParent(), nullptr);
    a->addTickChild(a.get());
    EXPECT_EQ(a->tickChildren().size(), 1u);  // only b
    // The refused links leave a tree that ticks and ends.
    a->setPath(makeRef<LinearPath>(cpv(0, 0), cpv(1, 0), 0.0f).get());
    tickTopLevel(a.get(), 3);
    EXPECT_TRUE(c->dirty());
}

TEST_F(MotionTest, StopAndStartFollowingTheParent) {
    auto parent = rogueConstruct(cpv(0, 0), "parent");
    auto parentPath = makeRef<LinearPath>(cpv(0, 0), cpv(10, 0), 0.0f);
    parent->setPath(parentPath.get());
    auto child = rogueConstruct(cpv(20, 0), "rider");
    auto childPath = makeRef<LinearPath>(cpv(20, 0), cpv(0, 0), 0.0f);
    childPath->followEvents = true;
    child->setPath(childPath.get());
    linkToTickParent(child.get(), parent.get());
    child->onBirthInWorld(world.get());
    EXPECT_EQ(child->followEventName(), "rider_START_FOLLOWING");
    EXPECT_EQ(child->unfollowEventName(), "rider_STOP_FOLLOWING");

    tickTopLevel(parent.get(), 10);
    expectNear(child->pos(), cpvadd(parent->pos(), cpv(20, 0)), 1e-6);
    EventSystem::fire("rider_STOP_FOLLOWING");
    const cpVect frozen = child->pos();
    tickTopLevel(parent.get(), 10);
    // Placed against the parent's pose at the stop, with its velocity computed as if parentless.
    expectNear(child->pos(), frozen, 1e-6);
    expectNear(cpBodyGetVelocity(child->body()), cpvzero);
    EventSystem::fire("rider_START_FOLLOWING");
    const cpVect parentAtStart = parent->pos();
    tickTopLevel(parent.get(), 10);
    // Resumes from where it was held, moving with the parent again (no jump).
    expectNear(child->pos(), cpvadd(frozen, cpvsub(parent->pos(), parentAtStart)), 1e-6);
    expectNear(cpBodyGetVelocity(child->body()), cpv(10, 0), 1e-6);

    // A dead construct hears no more events.
    child->setState(2);
    child->onDeathInWorld(world.get());
    EventSystem::fire("rider_STOP_FOLLOWING");
    EXPECT_FALSE(child->notFollowing());
}

}  // namespace
