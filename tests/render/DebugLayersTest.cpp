// The debug drawing layers read the current world: joints as red segments between their world
// anchors, collision outlines of the constructs that have them.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "LevelLayersSupport.h"
#include "render/CustomShaders.h"
#include "render/DebugLayers.h"

using namespace rendertest;

// The event system is set up before the game runner is made and torn down only after the runner is
// gone, in reverse order.
class DebugLayersTest : public GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        EventSystem::initializeEventSystem();
        world = makeRef<GameRunner>();
    }
    void TearDown() override {
        world.reset();
        EventSystem::teardown();
        GLRenderTest::TearDown();
    }
    // Makes a construct on a kinematic body placed at p and turned by angle radians, to be spawned
    // into the world by each test.
    RefPtr<PhysConstructBase> bodyAt(cpVect p, double angle) {
        auto c = makeRef<PhysConstructBase>(5);
        cpBody* b = cpBodyNewKinematic();
        cpBodySetPosition(b, p);
        cpBodySetAngle(b, angle);
        c->setBody(b);
        return c;
    }
    RefPtr<GameRunner> world;
};

TEST_F(DebugLayersTest, JointLayerDrawsPinSlideAndSpringJointsOnly) {
    auto a = bodyAt(cpv(100, 100), M_PI / 2), b = bodyAt(cpv(300, 100), 0);
    cpBody *ba = a->body(), *bb = b->body();
    a->addConstraint(cpPinJointNew(ba, bb, cpv(10, 0), cpv(0, 5)));
    a->addConstraint(cpSlideJointNew(ba, bb, cpv(0, 0), cpv(0, 0), 0, 10));
    a->addConstraint(cpDampedSpringNew(ba, bb, cpv(0, 0), cpv(1, 0), 10, 1, 1));
    a->addConstraint(cpPivotJointNew(ba, bb, cpv(200, 100)));
    a->addConstraint(cpDampedRotarySpringNew(ba, bb, 0, 1, 1));
    world->spawnPhysConstruct(a.get());
    world->spawnPhysConstruct(b.get());
    auto layer = ConstraintDBGLayer::node();
    // The layer draws into this offscreen target, which the pixel check below reads.
    levellayers::OffscreenTarget target(400, 200);
    layer->visit();
    const auto& s = layer->lastSegments();
    // Pin, slide and damped-spring joints add two end points each, giving six; the pivot joint and
    // the rotary spring add none.
    ASSERT_EQ(s.size(), 6u);
    // The pin joint's first anchor (10, 0) turned a quarter: (0, 10) from (100, 100).
    EXPECT_NEAR(s[0].x, 100, 1e-9);
    EXPECT_NEAR(s[0].y, 110, 1e-9);
    // The pin's second anchor (0, 5) on the unturned body b lands at (300, 105); s[5] is the
    // spring's anchor (1, 0) on b, at x = 301.
    EXPECT_NEAR(s[1].x, 300, 1e-9);
    EXPECT_NEAR(s[1].y, 105, 1e-9);
    EXPECT_NEAR(s[5].x, 301, 1e-9);
    // The segment is drawn in red.
    auto px = target.pixel(200, 100);
    EXPECT_GT(px[0], 128);
    EXPECT_LT(px[1], 64);
}

TEST_F(DebugLayersTest, CollisionShapeLayerSkipsConstructsWithoutRenderData) {
    auto with = bodyAt(cpv(50, 50), 0), without = bodyAt(cpv(150, 50), 0);
    cpShape* box = cpBoxShapeNew(with->body(), 40, 40, 0);
    with->addShape(box);
    with->generateCollisionLines(ccColor4F{1, 0, 0, 1});
    // Collision lines must be generated before spawning; the layer draws only constructs whose
    // render data is not empty.
    ASSERT_FALSE(with->collisionRenderData().empty());
    world->spawnPhysConstruct(with.get());
    world->spawnPhysConstruct(without.get());
    auto layer = CollisionShapeLayer::node();
    EXPECT_EQ(CollisionShapeLayer::instance(), layer.get());
    levellayers::OffscreenTarget target(200, 100);
    layer->visit();
    // The construct without render data adds nothing, so the count equals the boxed construct's
    // render-data items alone.
    EXPECT_EQ(layer->lastDrawnCount(), int(with->collisionRenderData().size()));
    layer.reset();
    // The instance is cleared as soon as the last reference to the layer goes.
    EXPECT_EQ(CollisionShapeLayer::instance(), nullptr);

    // No data layer: texts go nowhere; with one, they reach it (or its missing font).
    EXPECT_EQ(DebugDataLayer::instance(), nullptr);
    auto data = DebugDataLayer::node();
    ASSERT_TRUE(data);
    EXPECT_EQ(DebugDataLayer::instance(), data.get());
    // Setting text goes through the registered instance and must not fail even when the layer has
    // no font to draw it with.
    DebugDataLayer::instance()->setText("blend 0.5");
    data.reset();
    EXPECT_EQ(DebugDataLayer::instance(), nullptr);
}
