// The slime point query: how deep inside a pool's slime a small circle lies.
#include "SlimeBallTestWorld.h"
#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"

namespace slimetest {
namespace {

// Builds one static pool with its three box layers and a searchable square outline, then adds it
// to the world so findSlimeAt can hit it.
class SlimeAreaQuery : public SlimeWorld {
protected:
    // A pool whose outline is the square of half side 100 (searchable edges), with an inner core of
    // half side 50 and an outer rim out to 150.
    void SetUp() override {
        SlimeWorld::SetUp();
        cpBody* body = PhysicsBody::newStaticBody();
        area = SlimeAreaConstruct::initWithBody(body, boxShapes(body, -50, -50, 50, 50), boxShapes(body, -100, -100, 100, 100),
                                                boxShapes(body, -150, -150, 150, 150));
        const std::vector<cpVect> ring = {cpv(-100, -100), cpv(-100, 100), cpv(100, 100), cpv(100, -100)};
        auto record = SurfaceOutlineData::initWithPoint(ring, SlimeAreaConstruct::kCollisionType, nullptr);
        // The outline record's edges give the query its boundary; without them, depth inside and
        // just outside the outline could not be measured.
        area->setInnerEdges(SurfaceOutline::initWithEdges(record->createEdgesForConstruct(area.get()), {}, "", area.get(), true));
        // Spawning puts the pool's shapes into the world; before this, the query finds nothing.
        world->spawnPhysConstruct(area.get());
    }
    RefPtr<SlimeAreaConstruct> area;
};

TEST_F(SlimeAreaQuery, DepthFromTheCoreTheOutlineAndTheRim) {
    struct Case {
        const char* what;
        cpVect at;
        bool found, inside;
        float depth;
    };
    // Expected depth 5 units outside the outline, across the 50-unit rim (150 − 100): (1 −
    // (4.9/50)²)² = (1 − 0.009604)² ≈ 0.98088.
    const float rim5 = std::pow(1 - std::pow((5 - 0.1f) / 50, 2.0f), 2.0f);
    const Case cases[] = {
        {"in the core", cpv(0, 0), true, true, 1},
        {"inside the outline", cpv(90, 0), true, false, 0.75f},
        {"just outside the outline", cpv(105, 0), true, false, rim5},
        {"far out on the rim", cpv(125, 0), false, false, 0},
        {"outside every shape", cpv(300, 0), false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<SlimeQueryResult> r = SlimeAreaConstruct::findSlimeAt(c.at);
        // A missing or unexpected result stops this case before the result is used.
        ASSERT_EQ(static_cast<bool>(r), c.found);
        if (!r) continue;
        EXPECT_EQ(r->insideEdge(), c.inside);
        EXPECT_NEAR(r->depth(), c.depth, 1e-5);
        // All points lie on the x axis, so the normal must point along x; its sign is not checked.
        EXPECT_NEAR(std::fabs(r->collisionNormal().x), 1, 1e-6);
        EXPECT_NEAR(r->collisionNormal().y, 0, 1e-6);
    }
}

// Each of the three lists holds one sensor shape, with collision type 103, 104 or 105, layer mask
// 2, 1 or 4, group 1007, and the pool as its owner.
TEST_F(SlimeAreaQuery, ShapesAreSensorsOfTheirLists) {
    ASSERT_EQ(area->shapes().size(), 3u);
    struct Expect {
        const std::vector<cpShape*>* list;
        uint64_t type;
        uint32_t layers;
    };
    for (const Expect& e : {Expect{&area->innerShapes(), 103, 2}, Expect{&area->centerShapes(), 104, 1},
                            Expect{&area->outerShapes(), 105, 4}}) {
        ASSERT_EQ(e.list->size(), 1u);
        cpShape* s = e.list->front();
        EXPECT_EQ(cpShapeGetCollisionType(s), e.type);
        EXPECT_EQ(PhysicsShape::layers(s), e.layers);
        EXPECT_EQ(PhysicsShape::group(s), 1007u);
        EXPECT_TRUE(cpShapeGetSensor(s));
        EXPECT_EQ(shapeOwner(s), area.get());
    }
}

}  // namespace
}  // namespace slimetest
