// The world's queries against a small fixed scene: radius and shape queries filtered by type or policy
// (nearest first), the nearest edge, ray casts for metal, and the walk and rope tests.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "physics/MetalArea.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "physics/SpikeArea.h"
#include "physics/SurfaceOutline.h"
#include "support/WorldFixture.h"

namespace {

// An edge with the given outward normal and surface type.
RefPtr<Edge> makeEdge(cpVect normal, uint64_t type) { return Edge::edgeFrom(cpv(0, 0), cpv(1, 0), normal, type); }

RefPtr<StepPosition> stepAt(Edge* edge, cpVect p) { return StepPosition::positionAt(edge, p); }

cpBody* rogueAt(cpVect p) {
    cpBody* b = PhysicsBody::newRogueBody();
    PhysicsBody::setPosition(b, p);
    return b;
}

// Metal whose edge search answers a fixed edge (or none).
class TestMetal : public MetalArea {
public:
    TestMetal(cpVect at, double r, RefPtr<Edge> edge) : MetalArea(rogueAt(at), {}, nullptr), edge_(edge) {
        cpShape* s = PhysicsShape::newCircle(body(), r, cpvzero);
        addShape(s);
        adoptShape(s);
    }
    Edge* findEdgesWithCircleAt(cpVect, float) override {
        ++asked;
        return edge_.get();
    }
    int asked = 0;

private:
    RefPtr<Edge> edge_;
};

class TestSpike : public SpikeArea {
public:
    TestSpike(uint64_t type, cpVect at, bool walk, bool rope)
        : SpikeArea(type, rogueAt(at), {}, nullptr), walk_(walk), rope_(rope) {
        cpShape* s = PhysicsShape::newCircle(body(), 10, cpvzero);
        addShape(s);
        adoptShape(s);
    }
    bool canBeWalkedIn() override { return walk_; }
    bool canBeNinjaRopedIn() override { return rope_; }

private:
    bool walk_, rope_;
};

class TypesPolicy : public QueryIncludePolicy {
public:
    explicit TypesPolicy(std::set<uint64_t> types) : types_(std::move(types)) {}
    bool includeShape(cpShape* s) override { return types_.count(cpShapeGetCollisionType(s)) > 0; }

private:
    std::set<uint64_t> types_;
};

class WorldQueriesTest : public testsupport::WorldFixture {
protected:
    // A construct of the type with circles of the radius at the points (one body per construct).
    RefPtr<SimpleConstruct> add(uint64_t type, const std::string& name, cpVect at, double r,
                                std::vector<cpVect> moreCircles = {}) {
        cpBody* b = rogueAt(at);
        std::vector<cpShape*> shapes{PhysicsShape::newCircle(b, r, cpvzero)};
        for (cpVect o : moreCircles) shapes.push_back(PhysicsShape::newCircle(b, r, o));
        auto c = makeRef<SimpleConstruct>(type, b, shapes, nullptr);
        c->setUniqueName(name);
        world->spawnPhysConstruct(c.get());
        return c;
    }
    template <class T>
    T* spawn(RefPtr<T> c) {
        world->spawnPhysConstruct(c.get());
        kept.push_back(c);
        return c.get();
    }
    static std::vector<std::string> names(QueryResult* r) {
        std::vector<std::string> out;
        for (auto* c : r->resultAs<PhysConstruct>()) out.push_back(c->uniqueName());
        return out;
    }

    std::vector<RefPtr<PhysConstruct>> kept;
};

TEST_F(WorldQueriesTest, RadiusQueriesAnswerOwnersOfTheTypeNearestFirst) {
    add(800, "far", cpv(40, 0), 5);
    add(800, "near", cpv(10, 0), 5);
    add(800, "twice", cpv(0, 25), 3, {cpv(0, -3)});  // two circles inside
    add(800, "outside", cpv(200, 0), 5);
    add(25, "metal", cpv(0, 0), 5);
    auto r = world->findEntitiesWithRadius(50, cpv(0, 0), GameRunner::kQuerySide, 800);
    EXPECT_EQ(names(r.get()), (std::vector<std::string>{"near", "twice", "twice", "far"}));
    // The shared result is refilled by the next non-safe query; the safe form keeps its own.
    auto safe = world->findEntitiesWithRadius(50, cpv(0, 0), GameRunner::kQuerySide, 25, true);
    auto again = world->findEntitiesWithRadius(50, cpv(0, 0), GameRunner::kQuerySide, 25);
    EXPECT_EQ(again.get(), r.get());
    EXPECT_EQ(names(r.get()), (std::vector<std::string>{"metal"}));
    EXPECT_NE(safe.get(), r.get());
    world->findEntitiesWithRadius(50, cpv(0, 0), GameRunner::kQuerySide, 800);
    EXPECT_EQ(names(safe.get()), (std::vector<std::string>{"metal"}));
    EXPECT_TRUE(world->findEntitiesWithRadius(5, cpv(500, 500), GameRunner::kQuerySide, 800)->empty());
    // The closest owner by body position.
    EXPECT_EQ(world->findClosestEntityWithRadius(50, cpv(0, 0), GameRunner::kQuerySide, 800),
              world->findConstructWithID("near"));
    EXPECT_EQ(world->findClosestEntityWithRadius(1, cpv(500, 0), GameRunner::kQuerySide, 800), nullptr);
}

TEST_F(WorldQueriesTest, PolicyQueriesFilterByPolicy) {
    add(800, "enemy", cpv(20, 0), 5);
    add(25, "metal", cpv(-10, 0), 5);
    add(38, "spikes", cpv(0, 5), 5);
    add(51, "trigger", cpv(0, 30), 5);
    TypesPolicy policy({800, 25, 51});
    auto r = world->findEntitiesWithRadius(40, cpv(0, 0), &policy);
    EXPECT_EQ(names(r.get()), (std::vector<std::string>{"metal", "enemy", "trigger"}));
    // Collision records: where the circle meets each accepted shape, with the contact normal.
    auto hits = world->findCollisionsWithRadius(12, cpv(0, 0), &policy);
    auto records = hits->resultAs<RayCastResult>();
    ASSERT_EQ(records.size(), 1u);  // only the metal reaches into 12
    EXPECT_EQ(cpShapeGetCollisionType(records[0]->shape), 25u);
    EXPECT_NEAR(records[0]->hitLocation.x, -8.5, 1e-6);  // midway between -5 (metal edge) and -12 (circle)
    EXPECT_NEAR(std::abs(records[0]->normal.x), 1, 1e-9);
}

TEST_F(WorldQueriesTest, ShapeQueriesAtAPositionAndLayerMasks) {
    add(800, "a", cpv(100, 0), 5);
    add(800, "b", cpv(0, 100), 5);
    // A body-less shape placed for the query.
    cpShape* probe = PhysicsShape::newBox(nullptr, 10, 10);
    EXPECT_EQ(names(world->findEntitiesWithShape(probe, cpv(100, 3), GameRunner::kQuerySide, 800).get()),
              (std::vector<std::string>{"a"}));
    EXPECT_EQ(cpShapeGetBody(probe), nullptr);
    // A shape on its own body is queried where that body holds it; the position form leaves it there.
    cpBody* own = rogueAt(cpv(0, 100));
    cpShape* onBody = PhysicsShape::newCircle(own, 2, cpvzero);
    EXPECT_EQ(names(world->findEntitiesWithShape(onBody, GameRunner::kQuerySide, 800).get()),
              (std::vector<std::string>{"b"}));
    EXPECT_EQ(names(world->findEntitiesWithShape(onBody, cpv(100, 0), GameRunner::kQuerySide, 800).get()),
              (std::vector<std::string>{"a"}));
    EXPECT_EQ(cpShapeGetBody(onBody), own);
    // Layer masks: nothing in the layers near the box answers null.
    TypesPolicy all({800});
    EXPECT_TRUE(world->anythingInLayers(PhysicsShape::kAllLayers, cpBBNew(-1, 95, 1, 105)));
    EXPECT_FALSE(world->anythingInLayers(PhysicsShape::kAllLayers, cpBBNew(40, 40, 60, 60)));
    for (cpShape* s : world->findConstructWithID("b")->shapes()) PhysicsShape::setLayers(s, 2);
    EXPECT_FALSE(world->anythingInLayers(1, cpBBNew(-1, 95, 1, 105)));
    EXPECT_EQ(world->findEntitiesWithShape(onBody, 1u, &all), nullptr);
    EXPECT_EQ(world->findEntitiesWithShapeInTrajLayer(onBody, &all), nullptr);  // layers 0 and 6
    ASSERT_NE(world->findEntitiesWithShape(onBody, 2u, &all), nullptr);
    PhysicsShape::freeShape(probe);
    PhysicsShape::freeShape(onBody);
    PhysicsBody::freeBody(own);
}

TEST_F(WorldQueriesTest, RaysFindTheNearestMetal) {
    add(25, "metalFar", cpv(300, 0), 10);
    add(25, "metalNear", cpv(100, 0), 10);
    add(25, "metalBehindKilly", cpv(0, 200), 10);
    add(13, "killy", cpv(0, 100), 10);
    add(800, "enemy", cpv(50, 0), 10);

    auto hit = world->findMetalBetween(cpv(0, 0), cpv(400, 0));
    EXPECT_TRUE(hit->hitFound);
    EXPECT_NEAR(hit->hitLocation.x, 90, 1e-6);
    EXPECT_NEAR(hit->normal.x, -1, 1e-9);
    EXPECT_EQ(shapeOwner(hit->shape), world->findConstructWithID("metalNear"));
    EXPECT_EQ(hit->targetedBody, world->findConstructWithID("metalNear")->body());
    // A killing shape in front of the metal blocks it, whatever order the library reports them in.
    auto blocked = world->findMetalBetween(cpv(0, 0), cpv(0, 400));
    EXPECT_FALSE(blocked->hitFound);
    EXPECT_FALSE(world->lineOfSightFrom(cpv(0, 0), cpv(400, 0), 1000));
    EXPECT_TRUE(world->lineOfSightFrom(cpv(0, 0), cpv(400, 0), 50));

    // The ray from a start towards a target is 1000 long, whatever the target's distance.
    auto ray = world->findMetalWithRayFrom(cpv(200, 0), cpv(201, 0));
    EXPECT_TRUE(ray->hitFound);
    EXPECT_NEAR(ray->end.x, 1200, 1e-9);
    EXPECT_NEAR(ray->hitLocation.x, 290, 1e-6);
    // From inside a killing shape: no hit, start and end left unset.
    auto inside = world->findMetalWithRayFrom(cpv(0, 100), cpv(100, 100));
    EXPECT_FALSE(inside->hitFound);
    EXPECT_EQ(inside->end.x, 0);
    // Nothing on the ray.
    EXPECT_FALSE(world->findMetalWithRayFrom(cpv(0, -50), cpv(100, -50))->hitFound);

    // The first object the policy accepts; no policy accepts nothing.
    TypesPolicy enemies({800});
    auto first = world->findFirstObjetFrom(cpv(0, 0), cpv(400, 0), &enemies);
    EXPECT_TRUE(first->hitFound);
    EXPECT_NEAR(first->hitLocation.x, 40, 1e-6);
    EXPECT_EQ(first->includePolicy, &enemies);
    EXPECT_FALSE(world->findFirstObjetFrom(cpv(0, 0), cpv(400, 0), nullptr)->hitFound);

    // The metal under a point: the nearest one.
    EXPECT_EQ(shapeOwner(world->findMetalAt(cpv(100, 5))), world->findConstructWithID("metalNear"));
    EXPECT_EQ(shapeOwner(world->findMetalAt(cpv(190, 0), 105)), world->findConstructWithID("metalNear"));
    EXPECT_EQ(world->findMetalAt(cpv(200, 0)), nullptr);
}

TEST_F(WorldQueriesTest, NearestEdgeFacesMostAlongThePreferredNormal) {
    auto up = makeEdge(cpv(0, 1), 25);
    auto right = makeEdge(cpv(1, 0), 25);
    auto* a = spawn(makeRef<TestMetal>(cpv(0, 0), 10, up));
    auto* none = spawn(makeRef<TestMetal>(cpv(5, 25), 10, nullptr));  // no edge within the radius
    auto* b = spawn(makeRef<TestMetal>(cpv(10, 0), 10, right));
    EXPECT_EQ(world->findNearesEdgeAt(cpv(5, 0), 20, cpv(0.9, 0.1)), right.get());
    EXPECT_EQ(world->findNearesEdgeAt(cpv(5, 0), 20, cpv(0.1, 0.9)), up.get());
    // Equal answers: the edge of the nearer metal wins.
    EXPECT_EQ(world->findNearesEdgeAt(cpv(1, 0), 20, cpv(1, 1)), up.get());
    EXPECT_GT(none->asked, 0);
    EXPECT_GT(a->asked, 0);
    EXPECT_GT(b->asked, 0);
    // Only the edgeless metal is near: no edge.
    EXPECT_EQ(world->findNearesEdgeAt(cpv(5, 30), 0, cpv(0, 1)), nullptr);
    EXPECT_EQ(world->findNearesEdgeAt(cpv(500, 0), 20, cpv(0, 1)), nullptr);
}

TEST_F(WorldQueriesTest, WalkAndRopeTests) {
    add(53, "slide", cpv(0, 0), 10);
    add(48, "slippery", cpv(100, 0), 10);
    spawn(makeRef<TestSpike>(38, cpv(200, 0), false, true));   // spikes that cannot be walked in
    spawn(makeRef<TestSpike>(38, cpv(300, 0), true, true));    // spikes that can
    spawn(makeRef<TestSpike>(73, cpv(400, 0), true, false));   // wind that refuses ropes
    spawn(makeRef<TestSpike>(73, cpv(500, 0), true, true));
    struct Row {
        double x;
        bool slide, unwalkable, unropable;
    };
    for (Row r : {Row{0, true, false, false}, Row{100, false, true, true}, Row{200, false, true, false},
                  Row{300, false, false, false}, Row{400, false, false, true}, Row{500, false, false, false},
                  Row{600, false, false, false}}) {
        SCOPED_TRACE(r.x);
        EXPECT_EQ(world->isSlideableAt(cpv(r.x, 0)), r.slide);
        EXPECT_EQ(world->isUnwalkableAt(cpv(r.x, 0)), r.unwalkable);
        EXPECT_EQ(world->isUnropableAt(cpv(r.x, 0)), r.unropable);
    }
    auto slipperyEdge = makeEdge(cpv(0, 1), 48);
    auto metalEdge = makeEdge(cpv(0, 1), 25);
    EXPECT_TRUE(world->isUnwalkableAtStepPos(stepAt(slipperyEdge.get(), cpv(600, 0)).get()));
    EXPECT_FALSE(world->isUnwalkableAtStepPos(stepAt(metalEdge.get(), cpv(600, 0)).get()));
    EXPECT_TRUE(world->isUnwalkableAtStepPos(stepAt(metalEdge.get(), cpv(200, 0)).get()));
    EXPECT_FALSE(world->isUnwalkableAtStepPos(nullptr));
}

TEST_F(WorldQueriesTest, BadNumbersFindNothing) {
    add(800, "e", cpv(0, 0), 10);
    const double nan = std::nan("");
    EXPECT_TRUE(world->findEntitiesWithRadius(5, cpv(nan, 0), GameRunner::kQuerySide, 800)->empty());
    EXPECT_TRUE(world->findEntitiesWithRadius(std::nanf(""), cpv(0, 0), GameRunner::kQuerySide, 800)->empty());
    EXPECT_EQ(world->findMetalAt(cpv(0, nan)), nullptr);
    EXPECT_FALSE(world->findMetalBetween(cpv(nan, 0), cpv(1, 1))->hitFound);
    EXPECT_FALSE(world->findMetalWithRayFrom(cpv(0, 0), cpv(0, 0))->hitFound);
    EXPECT_FALSE(world->anythingInLayers(PhysicsShape::kAllLayers, cpBBNew(nan, 0, 1, 1)));
}

}  // namespace
