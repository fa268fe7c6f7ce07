// Constructs with surface outlines: the world's nearest-edge query over metal boxes, outlines that
// follow a moving construct, and positions carried along a conveyor surface.
#include <gtest/gtest.h>

#include <cmath>

#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"
#include "physics/MetalArea.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "render/OutlineRenderData.h"
#include "support/WorldFixture.h"

namespace {

// A 100 x 100 metal box with its lower left corner at `at`, carrying its surface outline. Edges:
// 0 left (normal -x), 1 top (+y), 2 right (+x), 3 bottom (-y).
RefPtr<MetalArea> metalBox(cpVect at, const std::string& name) {
    cpBody* body = PhysicsBody::newRogueBody();
    PhysicsBody::setPosition(body, at);
    const cpVect corners[] = {cpv(0, 0), cpv(0, 100), cpv(100, 100), cpv(100, 0)};
    cpShape* box = PhysicsShape::newPolygon(body, corners, 4, cpvzero);
    auto metal = makeRef<MetalArea>(body, std::vector<cpShape*>{box}, nullptr);
    metal->setUniqueName(name);
    // Outline records hold level coordinates.
    std::vector<cpVect> points;
    for (cpVect c : corners) points.push_back(cpvadd(c, at));
    auto record = SurfaceOutlineData::initWithPoint(points, 25, nullptr);
    metal->outlines()[name + "_outline"] =
        SurfaceOutline::initWithEdges(record->createEdgesForConstruct(metal.get()), {}, name + "_outline", metal.get(), true);
    return metal;
}

Edge* edgeOf(MetalArea* m, int i) { return m->orderedOutlines()[0]->edges()[static_cast<size_t>(i)].get(); }

class ConstructSurfaceTest : public testsupport::WorldFixture {};

TEST_F(ConstructSurfaceTest, NearestEdgeAcrossMetalBoxes) {
    auto left = metalBox(cpv(0, 0), "left");
    auto right = metalBox(cpv(103, 0), "right");  // a 3-wide gap at x 100..103
    world->spawnPhysConstruct(left.get());
    world->spawnPhysConstruct(right.get());
    // In the gap: each box offers its nearest edge; the preferred normal picks between them.
    EXPECT_EQ(world->findNearesEdgeAt(cpv(101.5, 50), 5, cpv(1, 0)), edgeOf(left.get(), 2));
    EXPECT_EQ(world->findNearesEdgeAt(cpv(101.5, 50), 5, cpv(-1, 0)), edgeOf(right.get(), 0));
    // Above the left box only its top is near.
    EXPECT_EQ(world->findNearesEdgeAt(cpv(50, 102), 5, cpv(-1, 0)), edgeOf(left.get(), 1));
    EXPECT_EQ(world->findNearesEdgeAt(cpv(50, 300), 5, cpv(0, 1)), nullptr);
    // The construct's own search for an edge facing a normal.
    EXPECT_EQ(left->findEdgeWithNormal(cpv(0, 1), cpv(50, 101), 5), edgeOf(left.get(), 1));
    EXPECT_EQ(left->findEdgeWithNormal(cpv(0, -1), cpv(50, 101), 5), nullptr);
}

// A path that slides its construct along x at a constant speed.
class SlidePath : public MovePath {
public:
    cpVect nextPos(float dt) override {
        x_ += 20.0 * dt;
        return currentPos();
    }
    cpVect currentPos() override { return cpv(x_, 0); }
    cpVect currentVelocity() override { return cpv(20, 0); }

private:
    double x_ = 0;
};

TEST_F(ConstructSurfaceTest, OutlinesFollowAMovingConstruct) {
    auto box = metalBox(cpv(0, 0), "box");
    box->setPath(makeRef<SlidePath>().get());
    world->spawnPhysConstruct(box.get());
    for (int i = 0; i < 60; ++i) world->tick(0, false);
    const double x = box->pos().x;
    EXPECT_GT(x, 10);
    auto* outline = box->orderedOutlines()[0].get();
    EXPECT_NEAR(outline->parentOldPos().x, x, 1e-9);
    EXPECT_EQ(world->findNearesEdgeAt(cpv(x + 50, 102), 5, cpv(0, 1)), edgeOf(box.get(), 1));
    EXPECT_NEAR(edgeOf(box.get(), 1)->startPoint().x, x, 1e-6);
}

TEST_F(ConstructSurfaceTest, ConveyorCarriesPositionsAlongItsSurface) {
    auto belt = metalBox(cpv(0, 0), "belt");
    Edge* top = edgeOf(belt.get(), 1);
    struct Row {
        float speed;
        double expectX;
    };
    // The top edge runs from (0, 100) to (100, 100) in the loop's direction; a negative speed carries
    // along that direction.
    for (Row r : {Row{10, 40}, Row{-10, 60}, Row{0, 50}}) {
        SCOPED_TRACE(r.speed);
        belt->setSurfaceVelocity(r.speed);
        EXPECT_EQ(belt->surfaceSpeedAtEdge(top), r.speed);
        const float offset = top->calcOffsetAt(cpv(50, 100));
        auto moved = belt->findNewPositionWithTimeStep(1.0f, offset, top);
        ASSERT_NE(moved, nullptr);
        EXPECT_NEAR(moved->stepPosition().x, r.expectX, 1e-3);
        EXPECT_NEAR(moved->stepPosition().y, 100, 1e-3);
        auto fromPoint = belt->findNewPositionWithTimeStep(1.0f, cpv(50, 100), top);
        ASSERT_NE(fromPoint, nullptr);
        EXPECT_NEAR(fromPoint->stepPosition().x, r.expectX, 1e-3);
    }
    EXPECT_EQ(belt->findNewPositionWithTimeStep(1.0f, 0.0f, nullptr), nullptr);
}

}  // namespace

namespace {

TEST(ConstructDebugGeometry, CollisionLinesAndOutlinesPerShapeAndOutline) {
    auto box = metalBox(cpv(0, 0), "box");
    cpShape* seg = PhysicsShape::newSegment(box->body(), cpv(0, 0), cpv(5, 5), 1);
    box->addShape(seg);
    box->addShape(PhysicsShape::newCircle(box->body(), 3, cpvzero));
    box->generateCollisionLines(ccColor4F{1, 0, 0, 1});
    EXPECT_EQ(box->collisionRenderData().size(), 2u);  // the polygon and the circle, not the segment
    box->generateCollisionOutlines(ccColor4F{1, 1, 1, 1});
    ASSERT_EQ(box->collisionOutlineRenderDatas().size(), 1u);
    EXPECT_EQ(box->collisionOutlineRenderDatas()[0]->nVerts(), 8);  // two per edge
    box->generateCollisionOutlines(ccColor4F{1, 1, 1, 1});
    EXPECT_EQ(box->collisionOutlineRenderDatas().size(), 1u);  // replaced, not added
}

}  // namespace
