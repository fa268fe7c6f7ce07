// Walking along a surface: waypoints at the corners of the moved edge lines, stopping short of steep
// corners, carrying the rest of a step onto the next edge, turning the body, keeping the distance,
// and an outline whose waypoints all coincide.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EnemyTestSupport.h"
#include "enemies/EnemyBehaviours.h"
#include "enemies/FlyingEnemyBase.h"

namespace {

using namespace enemytest;

// A closed loop of edges through the points (each edge from one point to the next), without a
// construct: local coordinates are world coordinates. Normals point left of the walking direction
// (up for an edge walked to +x).
std::vector<RefPtr<Edge>> loopOf(const std::vector<cpVect>& points) {
    std::vector<RefPtr<Edge>> edges;
    for (size_t i = 0; i < points.size(); ++i) {
        const cpVect a = points[i], b = points[(i + 1) % points.size()];
        const cpVect d = cpvsub(b, a);
        const cpVect n = cpvlengthsq(d) > 0 ? cpvnormalize(cpvperp(d)) : cpv(0, 1);
        edges.push_back(Edge::edgeFrom(a, b, n, 25));
    }
    for (size_t i = 0; i < edges.size(); ++i) {
        edges[i]->setNextEdge(edges[(i + 1) % edges.size()].get());
        edges[(i + 1) % edges.size()]->setPreviousEdge(edges[i].get());
    }
    return edges;
}

// An enemy that only carries a body for the behaviour under test; it is never put into a world.
class Carrier : public StateMachineEnemy {
public:
    static RefPtr<Carrier> at(cpVect p) {
        auto c = makeRef<Carrier>();
        c->initAt(p, kShapeCollisionType, 0, 10);
        return c;
    }
    std::optional<int32_t> subType() override { return 98; }
    RefPtr<Behaviour> behaviourForState(int32_t) override { return nullptr; }
    RefPtr<SpriteAnimationWrapper> animationForState(int32_t) override { return nullptr; }
};

constexpr float kQuarter = static_cast<float>(M_PI / 4);

struct Walk {
    RefPtr<Carrier> enemy;
    RefPtr<WalkOnSurface> walk;
    cpVect p() const { return cpBodyGetPosition(enemy->body()); }
    bool signalled(int32_t s) const {
        for (int32_t q : enemy->signals())
            if (q == s) return true;
        return false;
    }
};

Walk walkOn(Edge* edge, cpVect from, bool clockwise, float speed = 50, float rotationSpeed = 0) {
    Walk w{Carrier::at(from), nullptr};
    w.walk = WalkOnSurface::initWithOptimalSurfaceNormal(cpv(0, 1), kQuarter, edge, speed, rotationSpeed, clockwise, 10);
    w.walk->setBehaver(w.enemy.get());
    w.walk->start();
    return w;
}

double distanceToLine(Edge* e, cpVect p) { return cpvdot(cpvsub(p, e->startPoint()), e->normal()); }

TEST(BehaviourWalk, CornersToWalkableEdgesAreTheCrossingOfTheMovedLines) {
    // Flat floor, then a slope of 26.6 degrees, then a wall, then the bottom.
    auto loop = loopOf({cpv(-300, 0), cpv(0, 0), cpv(200, 100), cpv(200, -40), cpv(-300, -40)});
    Edge *flat = loop[0].get(), *slope = loop[1].get();
    Walk w = walkOn(flat, cpv(-100, 10), true);
    const double s = std::sqrt(5.0);
    const cpVect corner = cpv(-10 / s + 2 * (10 - 20 / s), 10);  // the moved slope line at y = 10
    EXPECT_NEAR(w.walk->currentWaypoint().x, corner.x, 1e-4);
    EXPECT_NEAR(w.walk->currentWaypoint().y, corner.y, 1e-4);

    // Walking clockwise the walker reaches the slope and keeps 10 from it.
    for (int i = 0; i < 150 && w.walk->currentEdge() == flat; ++i) w.walk->tick(kFrame);
    ASSERT_EQ(w.walk->currentEdge(), slope);
    for (int i = 0; i < 30; ++i) w.walk->tick(kFrame);
    EXPECT_NEAR(distanceToLine(slope, w.p()), 10, 1e-6);
    EXPECT_GT(w.p().x, corner.x);
    EXPECT_FALSE(w.signalled(StateMachineBehaviourBase::kSignalSurfaceLost));
    EXPECT_EQ(cpBodyGetVelocity(w.enemy->body()).x, 0) << "walking sets positions, not velocities";
}

TEST(BehaviourWalk, ASteepCornerStopsTheWalkerShortAndItLosesItsSurface) {
    struct Case {
        const char* name;
        bool clockwise;
        cpVect from, stop;
    };
    // A floor from x = -100 to 100 between two walls going up.
    auto loop = loopOf({cpv(-100, 100), cpv(-100, 0), cpv(100, 0), cpv(100, 100), cpv(200, 100), cpv(200, -40),
                        cpv(-200, -40), cpv(-200, 100)});
    Edge* floor = loop[1].get();
    for (const Case& c : {Case{"towards the right wall", true, cpv(50, 10), cpv(90, 10)},
                          Case{"towards the left wall", false, cpv(-50, 10), cpv(-90, 10)}}) {
        SCOPED_TRACE(c.name);
        Walk w = walkOn(floor, c.from, c.clockwise);
        EXPECT_NEAR(w.walk->currentWaypoint().x, c.stop.x, 1e-9);
        EXPECT_NEAR(w.walk->currentWaypoint().y, c.stop.y, 1e-9);
        int n = 0;
        while (w.walk->currentEdge() && n < 200) w.walk->tick(kFrame), ++n;
        EXPECT_EQ(w.walk->currentEdge(), nullptr);
        EXPECT_TRUE(w.signalled(StateMachineBehaviourBase::kSignalSurfaceLost));
        EXPECT_NEAR(w.p().x, c.stop.x, 1e-9);
        EXPECT_NEAR(n * kFrame * 50, 40, 50 * kFrame) << "at walking speed";
        // Without an edge it stands still.
        w.walk->tick(kFrame);
        EXPECT_NEAR(w.p().x, c.stop.x, 1e-9);
    }
}

TEST(BehaviourWalk, TheRestOfAStepCarriesOntoTheNextEdge) {
    auto loop = loopOf({cpv(-300, 0), cpv(0, 0), cpv(200, 100), cpv(200, -40), cpv(-300, -40)});
    Walk w = walkOn(loop[0].get(), cpv(-100, 10), true);
    const cpVect corner = w.walk->currentWaypoint();
    PhysicsBody::setPosition(w.enemy->body(), cpvsub(corner, cpv(1, 0)));
    w.walk->tick(0.1f);  // 5 points: 1 to the corner, 4 up the slope
    EXPECT_EQ(w.walk->currentEdge(), loop[1].get());
    EXPECT_NEAR(cpvdist(w.p(), corner), 4, 1e-4);
    EXPECT_GT(w.p().y, corner.y);
}

TEST(BehaviourWalk, ParallelEdgesMeetAtTheirSharedPointMovedOut) {
    auto loop = loopOf({cpv(-100, 0), cpv(0, 0), cpv(100, 0), cpv(100, -40), cpv(-100, -40)});
    Walk w = walkOn(loop[0].get(), cpv(-50, 10), true);
    for (auto [p, q] : {std::pair{loop[0].get(), loop[1].get()}, std::pair{loop[1].get(), loop[0].get()}}) {
        const cpVect c = w.walk->calculateIntersecrtionOfEdges(p, q);
        EXPECT_NEAR(c.x, 0, 1e-12);
        EXPECT_NEAR(c.y, 10, 1e-12);
    }
}

TEST(BehaviourWalk, RotationTurnsTheBodyUpAlongTheEdgeNormalOnlyWithASpeed) {
    auto loop = loopOf({cpv(-300, 0), cpv(0, 0), cpv(200, 100), cpv(200, -40), cpv(-300, -40)});
    Edge* slope = loop[1].get();
    const double upright = std::atan2(slope->normal().y, slope->normal().x) - M_PI / 2;
    {
        Walk w = walkOn(slope, cpv(50, 40), true, 50, 0);
        for (int i = 0; i < 30; ++i) w.walk->tick(kFrame);
        EXPECT_EQ(cpBodyGetAngle(w.enemy->body()), 0) << "rotation speed 0 never turns the body";
    }
    {
        Walk w = walkOn(slope, cpv(50, 40), true, 50, 0.1f);
        w.walk->tick(kFrame);
        EXPECT_NEAR(cpBodyGetAngle(w.enemy->body()), 0.01 * (upright < 0 ? -1 : 1), 1e-6) << "a step of speed x speed";
        for (int i = 0; i < 100; ++i) w.walk->tick(kFrame);
        EXPECT_NEAR(cpBodyGetAngle(w.enemy->body()), upright, 1e-9);
    }
}

TEST(BehaviourWalk, AnOutlineWhoseWaypointsAllCoincideStopsTheWalkerWithoutNaN) {
    // Three edges of length 0 at one point with the walker standing on it at distance 0.
    auto loop = loopOf({cpv(5, 5), cpv(5, 5), cpv(5, 5)});
    Walk w{Carrier::at(cpv(5, 5)), nullptr};
    w.walk = WalkOnSurface::initWithOptimalSurfaceNormal(cpv(0, 1), kQuarter, loop[0].get(), 50, 0, true, 0);
    w.walk->setBehaver(w.enemy.get());
    w.walk->tick(kFrame);  // must return
    EXPECT_TRUE(w.walk->stalled());
    EXPECT_TRUE(std::isfinite(w.p().x) && std::isfinite(w.p().y));
    EXPECT_EQ(w.p().x, 5);
    EXPECT_EQ(w.p().y, 5);
    EXPECT_NE(w.walk->currentEdge(), nullptr) << "it keeps its surface";
}

// A marker carrying an order, as script locations do.
class Order : public FlyingEnemyBase {
public:
    explicit Order(std::string c) : command_(std::move(c)) {}
    std::optional<int32_t> subType() override { return Enemy::kScriptLocationSubType; }
    bool isEatable() override { return false; }
    std::string command() override { return command_; }

private:
    std::string command_;
};

TEST(BehaviourWalk, WithoutAnEdgeTheWalkerStandsAndItsMetalContactsLoseTheSurface) {
    Walk w = walkOn(nullptr, cpv(7, 12), true);
    w.walk->tick(kFrame);
    EXPECT_EQ(w.p().x, 7);
    EXPECT_EQ(w.p().y, 12);
    EXPECT_TRUE(w.walk->onCollidedWithGround(nullptr, cpv(7, 2), cpv(0, 1), 0.1f)) << "the contact is resolved";
    EXPECT_TRUE(w.signalled(StateMachineBehaviourBase::kSignalSurfaceLost));
}

TEST(BehaviourWalk, OnlyAJumpOrderMakesTheWalkerJump) {
    auto loop = loopOf({cpv(-100, 0), cpv(100, 0), cpv(100, -40), cpv(-100, -40)});
    Walk w = walkOn(loop[0].get(), cpv(0, 10), true);
    auto wait = makeRef<Order>("wait");
    auto jump = makeRef<Order>("jump");
    w.walk->handleScriptCollisionStarted(wait.get());
    EXPECT_TRUE(w.enemy->signals().empty());
    w.walk->handleScriptCollisionStarted(jump.get());
    EXPECT_TRUE(w.signalled(StateMachineBehaviourBase::kSignalScriptJump));
}

}  // namespace
