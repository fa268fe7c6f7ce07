// The construct base and its small kinds: creation and naming, ownership of bodies and shapes, the
// gravity controllers and their hand-over, paths among the life-cycle listeners, depth order, simple
// constructs' sprites and shapes, shape holders and composites.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "framework/CCNode.h"
#include "framework/CCParticleSystem.h"
#include "physics/GravityController.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "physics/SimpleConstruct.h"

namespace {

// Moment is fixed at 1. The returned body is handed to a construct, or freed by the caller.
cpBody* bodyAt(cpVect p, double mass = 1) {
    cpBody* b = PhysicsBody::newBody(mass, 1);
    PhysicsBody::setPosition(b, p);
    return b;
}

// Circles of radius 5 sit 3 apart along the body's x axis, all on one new body, and the construct
// takes `type` as its collision type.
RefPtr<SimpleConstruct> simple(uint64_t type, cpVect at, CCNode* sprite = nullptr, int shapes = 1) {
    cpBody* b = bodyAt(at);
    std::vector<cpShape*> list;
    for (int i = 0; i < shapes; ++i) list.push_back(PhysicsShape::newCircle(b, 5, cpv(i * 3, 0)));
    return makeRef<SimpleConstruct>(type, b, list, sprite);
}

// Force is mass 2 times the gravity constant 300, pulling down: -600. Damping 0.5 halves the
// velocity and 0 stops it. Damping of 1, -1 or NaN leaves the velocity untouched.
TEST(GravityControllers, DefaultAppliesGravityAndOptionalDamping) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double damping;
        cpVect expectV;
    };
    const Row rows[] = {{0.5, cpv(5, -2)}, {0, cpv(0, 0)}, {1, cpv(10, -4)}, {-1, cpv(10, -4)}, {nan, cpv(10, -4)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.damping);
        cpBody* b = PhysicsBody::newBody(2, 1);
        PhysicsBody::setVelocity(b, cpv(10, -4));
        PhysicsBody::setAngularVelocity(b, 3);
        // The controller is built fresh each row, so only its damping varies.
        DefaultGracvityController g(static_cast<float>(r.damping));
        g.applyForces(b);
        EXPECT_NEAR(cpBodyGetForce(b).x, 0, 1e-12);
        EXPECT_NEAR(cpBodyGetForce(b).y, -600, 1e-9);
        EXPECT_NEAR(cpBodyGetVelocity(b).x, r.expectV.x, 1e-6);
        EXPECT_NEAR(cpBodyGetVelocity(b).y, r.expectV.y, 1e-6);
        EXPECT_EQ(cpBodyGetAngularVelocity(b), 3);  // never damped
        g.applyForces(b);
        EXPECT_NEAR(cpBodyGetForce(b).y, -1200, 1e-9);  // once per call
        PhysicsBody::freeBody(b);
    }
    // A body that only the game moves is not pulled (its mass is infinite), but is still damped.
    cpBody* rogue = PhysicsBody::newRogueBody();
    PhysicsBody::setVelocity(rogue, cpv(4, 4));
    // Damping 0.5 takes the x velocity from 4 to 2.
    DefaultGracvityController(0.5f).applyForces(rogue);
    EXPECT_EQ(cpBodyGetForce(rogue).y, 0);
    EXPECT_EQ(cpBodyGetVelocity(rogue).x, 2);
    PhysicsBody::freeBody(rogue);
    // The default damping of -1 is one of the rows above that leave velocity unchanged.
    EXPECT_EQ(DefaultGracvityController().damping(), -1);
    EXPECT_EQ(DefaultGracvityController().gravityConstant(), 300);
}

TEST(GravityControllers, SwapKeepsThePreviousController) {
    auto c = simple(1, cpvzero);
    GravityController* original = c->gravityController();
    ASSERT_NE(original, nullptr);
    auto water = makeRef<DefaultGracvityController>(0.9f);
    c->setGravityController(water.get());
    EXPECT_EQ(c->gravityController(), water.get());
    EXPECT_EQ(c->previousGravityController(), original);
    // Reinstalling the previous controller makes water the previous one in turn.
    c->setGravityController(c->previousGravityController());
    EXPECT_EQ(c->gravityController(), original);
    // Null leaves no controller; a second swap in a row loses the first previous one.
    c->setGravityController(nullptr);
    EXPECT_EQ(c->gravityController(), nullptr);
    // Previous is now whatever was current just before the null, which is the original, so water
    // can no longer be reached this way.
    EXPECT_EQ(c->previousGravityController(), original);
}

// Areas that overlap are entered and left in any order; when all are left the default is back.
TEST(GravityControllers, OverlappingAreasHandOverAndRestoreTheDefault) {
    auto c = simple(1, cpvzero);
    RefPtr<GravityController> original = c->gravityController();
    auto water = makeRef<DefaultGracvityController>(0.9f);
    auto wind = makeRef<DefaultGracvityController>(0.5f);
    struct Step {
        bool install;
        GravityController* which;
        GravityController* expect;
    };
    // Entered water, then wind; left water first, then wind. And the other order of leaving.
    const std::vector<std::vector<Step>> orders = {
        {{true, water.get(), water.get()}, {true, wind.get(), wind.get()}, {false, water.get(), wind.get()},
         {false, wind.get(), original.get()}},
        {{true, water.get(), water.get()}, {true, wind.get(), wind.get()}, {false, wind.get(), water.get()},
         {false, water.get(), original.get()}},
        {{true, water.get(), water.get()}, {false, wind.get(), water.get()}, {false, water.get(), original.get()},
         {false, water.get(), original.get()}},
    };
    // Every order ends on the original controller, so the next order starts from the same state.
    // The third order releases wind, which was never installed, and releases water twice; neither
    // changes the current controller.
    for (const auto& order : orders) {
        for (const Step& s : order) {
            if (s.install)
                c->installGravityController(s.which);
            else
                c->releaseGravityController(s.which);
            EXPECT_EQ(c->gravityController(), s.expect);
        }
    }
}

// IDs count from 0 per level, and unique names are built from them. Entity type 72 and target
// layer 1 come from the base, while the collision type is the constructor argument.
TEST(PhysConstructBase, CreationNumbersAndNamesConstructsPerLevel) {
    PhysConstructBase::initializeLevel();
    auto a = makeRef<PhysConstructBase>(5);
    auto b = makeRef<PhysConstructBase>(6);
    EXPECT_EQ(a->ID(), 0);
    EXPECT_EQ(a->uniqueName(), "generated_id_0");
    EXPECT_EQ(b->uniqueName(), "generated_id_1");
    EXPECT_EQ(a->entityType(), 72);
    EXPECT_EQ(a->collisionType(), 5u);
    EXPECT_EQ(a->state(), 0);
    EXPECT_TRUE(a->rotateWithParent());
    EXPECT_TRUE(a->subjectToGrabity());
    EXPECT_EQ(a->targetLayer(), 1);
    EXPECT_FALSE(a->isSensor());
    PhysConstructBase::initializeLevel();
    // A fresh level restarts numbering, so the name 0 repeats.
    EXPECT_EQ(makeRef<PhysConstructBase>(5)->uniqueName(), "generated_id_0");
}

TEST(PhysConstructBase, DepthOrderByZIndexThenID) {
    PhysConstructBase::initializeLevel();
    std::vector<RefPtr<PhysConstructBase>> cs;
    // Eleven constructs give IDs 0 to 10, so the case 9 against 10 shows the comparison is
    // numeric, not textual.
    for (int i = 0; i < 11; ++i) cs.push_back(makeRef<PhysConstructBase>(1));
    struct Row {
        int a, za, b, zb, expect;
    };
    // IDs compare as numbers: 10 after 9.
    for (Row r : {Row{9, 0, 10, 0, -1}, Row{10, 0, 9, 0, 1}, Row{3, 0, 3, 0, 0}, Row{10, -1, 2, 0, -1}, Row{0, 5, 10, 4, 1}}) {
        // The constructs are shared across rows, so each row sets both z indexes before comparing.
        cs[r.a]->setZIndex(r.za);
        cs[r.b]->setZIndex(r.zb);
        // A lower z index sorts first whatever the IDs, as in 10 at -1 before 2 at 0. Equal z
        // indexes fall back to ID, and a construct equals itself.
        EXPECT_EQ(cs[r.a]->depthOrder(cs[r.b].get()), r.expect) << r.a << " vs " << r.b;
    }
}

// Counts the two life-cycle calls so the test can see who heard what.
class CountingPath : public MovePath {
public:
    void onBirthInWorld(GameRunner*) override { ++births; }
    void afterInitWithEntity(PhysConstructBase*) override { ++inits; }
    int births = 0, inits = 0;
};

TEST(PhysConstructBase, PathsHearLifeCycleEventsOnce) {
    auto c = simple(1, cpvzero);
    auto p1 = makeRef<CountingPath>();
    auto p2 = makeRef<CountingPath>();
    c->setPath(p1.get());
    // Setting the same path twice registers it as a listener only once.
    c->setPath(p1.get());
    EXPECT_EQ(c->lifeCycleEventListeners().size(), 1u);
    c->setPath(p2.get());
    // The replaced path keeps listening.
    EXPECT_EQ(c->lifeCycleEventListeners().size(), 2u);
    c->onBirthInWorld(nullptr);
    EXPECT_EQ(p1->births, 1);
    EXPECT_EQ(p2->births, 1);
    EXPECT_EQ(p1->inits, 0);
    // Birth reaches both paths, but only the current path, p2, is initialised with the entity.
    EXPECT_EQ(p2->inits, 1);
    c->setPath(nullptr);
    EXPECT_EQ(c->path(), nullptr);
    // Clearing the path also clears the velocity it contributed.
    EXPECT_EQ(c->pathVelocity().x, 0);
}

TEST(SimpleConstruct, OwnsBodyAndShapesAndTypesThem) {
    auto c = simple(38, cpv(3, 4), nullptr, 2);
    EXPECT_EQ(bodyOwner(c->body()), c.get());
    ASSERT_EQ(c->shapes().size(), 2u);
    for (cpShape* s : c->shapes()) {
        EXPECT_EQ(shapeOwner(s), c.get());
        // Every shape takes the construct's collision type, 38, and its owner link.
        EXPECT_EQ(cpShapeGetCollisionType(s), 38u);
    }
    EXPECT_EQ(c->initialPos().x, 3);
    EXPECT_EQ(c->initialPos().y, 4);
    // Layers and group reach the shapes there now; shapes added later keep their own.
    c->setCollisionLayers(4);
    c->setCollisionGroup(902);
    cpShape* late = PhysicsShape::newCircle(c->body(), 1, cpvzero);
    c->addShape(late);
    EXPECT_EQ(PhysicsShape::layers(c->shapes()[0]), 4u);
    EXPECT_EQ(PhysicsShape::group(c->shapes()[1]), 902u);
    EXPECT_EQ(PhysicsShape::layers(late), PhysicsShape::kAllLayers);
    EXPECT_EQ(PhysicsShape::group(late), 0u);
}

TEST(SimpleConstruct, RadiusConstructorMakesAUnitBodyWithOneCircle) {
    // A construct made from a radius alone gets a body of mass 1 with one circle of that radius.
    auto c = makeRef<SimpleConstruct>(800, 7.5f);
    ASSERT_NE(c->body(), nullptr);
    EXPECT_EQ(cpBodyGetMass(c->body()), 1);
    ASSERT_EQ(c->shapes().size(), 1u);
    EXPECT_EQ(cpCircleShapeGetRadius(c->shapes()[0]), 7.5);
    EXPECT_EQ(cpShapeGetCollisionType(c->shapes()[0]), 800u);
    EXPECT_EQ(shapeOwner(c->shapes()[0]), c.get());
}

TEST(SimpleConstruct, SpriteFollowsTheBodyOnlyWhenPlaced) {
    auto sprite = CCNode::node();
    cpBody* b = bodyAt(cpv(10, 20));
    // A quarter turn of pi/2 radians shows up on the sprite as -90 degrees.
    PhysicsBody::setAngle(b, M_PI / 2);
    auto c = makeRef<SimpleConstruct>(1, b, std::vector<cpShape*>{}, sprite.get());
    // At the body from the start, turned by minus the angle in degrees.
    EXPECT_EQ(sprite->position().x, 10);
    EXPECT_EQ(sprite->position().y, 20);
    EXPECT_NEAR(sprite->rotation(), -90, 1e-4);
    // Physics moves the body; a construct not placed this step leaves its sprite.
    PhysicsBody::setPosition(b, cpv(50, 50));
    // Without a path or always-active, the construct is not placed, so the sprite keeps (10,20).
    c->tick(0.01f, nullptr, true);
    EXPECT_EQ(sprite->position().x, 10);
    // A free-moving, always-active construct's sprite follows physics.
    c->setFreeMovement(true);
    c->setAlwaysActive(true);
    c->tick(0.01f, nullptr, true);
    // The body stays where physics put it, and the sprite copies it.
    EXPECT_EQ(sprite->position().x, 50);
    EXPECT_EQ(cpBodyGetPosition(b).x, 50);
}

TEST(SimpleConstruct, DestructionRemovesSpritesFromTheirParents) {
    auto parent = CCNode::node();
    auto sprite = CCNode::node();
    parent->addChild(sprite.get());
    {
        // The construct is released at the end of this block, which detaches its sprite from the
        // parent.
        auto c = makeRef<SimpleConstruct>(1, bodyAt(cpvzero), std::vector<cpShape*>{}, sprite.get());
    }
    EXPECT_EQ(sprite->parent(), nullptr);
}

// cpShapePointQuery returns a signed distance, negative inside. So (100,0) still being inside
// after the body moved to (500,0) and three ticks shows the held shape never left its birth place
// or entered the space.
TEST(ShapeHolder, ShapesStayOutOfTheSpaceWhereTheBodyWasAtBirth) {
    EventSystem::initializeEventSystem();
    auto world = makeRef<GameRunner>();
    cpBody* b = bodyAt(cpv(100, 0));
    cpShape* area = PhysicsShape::newCircle(b, 10, cpvzero);
    auto holder = makeRef<ShapeHolder>(5, b, std::vector<cpShape*>{area});
    EXPECT_TRUE(holder->shapes().empty());
    EXPECT_FALSE(holder->subjectToGrabity());
    world->spawnPhysConstruct(holder.get());
    EXPECT_FALSE(world->physicsSpace()->containsShape(area));
    EXPECT_LT(cpShapePointQuery(area, cpv(100, 0), nullptr), 0);
    PhysicsBody::setPosition(b, cpv(500, 0));
    for (int i = 0; i < 3; ++i) world->tick(0, false);
    EXPECT_LT(cpShapePointQuery(area, cpv(100, 0), nullptr), 0);
    // The world is released before the event system is torn down.
    world.reset();
    EventSystem::teardown();
}

TEST(CompositeConstruct, PartsAnswerForTheWhole) {
    auto whole = makeRef<CompositeConstruct>(7);
    auto a = simple(1, cpv(0, 0), nullptr, 2);
    auto b = simple(1, cpv(5, 0), nullptr, 1);
    whole->addPart(a.get());
    whole->addPart(b.get());
    EXPECT_EQ(a->parent(), whole.get());
    EXPECT_EQ(whole->shapes().size(), 3u);
    // Parts' shapes are joined in the order the parts were added: a's two, then b's one at index
    // 2.
    EXPECT_EQ(whole->shapes()[2], b->shapes()[0]);
    EXPECT_EQ(whole->bodies().size(), 2u);
    cpBodyApplyForceAtLocalPoint(a->body(), cpv(1, 0), cpvzero);
    // Resetting the whole resets each part, clearing the force applied to a.
    whole->reset();
    EXPECT_EQ(cpBodyGetForce(a->body()).x, 0);
    a->setAlwaysActive(true);
    PhysicsBody::setPosition(a->body(), cpv(9, 9));
    whole->tick(0.01f, nullptr, true);
    EXPECT_EQ(a->pos().x, 0);  // the part was placed back at its initial position
    OutlineConstruct outline;
    // A default outline construct has type 808, no gravity and the identity rotation (1,0).
    EXPECT_EQ(outline.collisionType(), 808u);
    EXPECT_FALSE(outline.subjectToGrabity());
    EXPECT_EQ(outline.rot().x, 1);
}

}  // namespace

namespace {

class Bleeder : public SimpleConstruct {
public:
    // Type 800, a body at (12,34) and no shapes, so the blood can be found at that exact point.
    Bleeder() : SimpleConstruct(800, bodyAt(cpv(12, 34)), {}, nullptr) {}
    bool spillBlood() override { return true; }
};

class Observer : public PhysConstructDelegate {
public:
    // Counts each kind of notice the world sends.
    void onDelegatedDied(PhysConstruct*) override { ++died; }
    void onDelegatedRemoved(PhysConstruct*) override { ++removed; }
    int died = 0, removed = 0;
};

// Death leaves blood behind the creature for constructs that bleed, and tells the delegate; removal
// tells it the other notice. The world sends one of the two, never both.
TEST(PhysConstructBase, DeathAndRemovalNotices) {
    EventSystem::initializeEventSystem();
    auto world = makeRef<GameRunner>();
    auto bleeder = makeRef<Bleeder>();
    auto plain = simple(800, cpv(1, 1));
    Observer observer;
    bleeder->setDelegate(&observer);
    plain->setDelegate(&observer);
    world->spawnPhysConstruct(bleeder.get());
    world->spawnPhysConstruct(plain.get());
    // The count before lets the one child added by the death be found as the last child.
    const size_t before = world->layerBehindZent()->children().size();
    // State 2 on the bleeder gives the death notice and the blood. State 1 on the plain construct
    // gives the removal notice.
    bleeder->setState(2);
    plain->setState(1);
    world->tick(0, false);
    EXPECT_EQ(observer.died, 1);
    EXPECT_EQ(observer.removed, 1);
    const auto& children = world->layerBehindZent()->children();
    ASSERT_EQ(children.size(), before + 1);
    // The blood is a particle system placed relative to its layer, at the bleeder's body position,
    // and removes itself once it finishes.
    auto* blood = dynamic_cast<CCParticleSystem*>(children.back().get());
    ASSERT_NE(blood, nullptr);
    EXPECT_EQ(blood->positionType(), kCCPositionTypeRelative);
    EXPECT_TRUE(blood->isAutoRemoveOnFinish());
    EXPECT_EQ(blood->position().x, 12);
    EXPECT_EQ(blood->position().y, 34);
    // The dead construct's body is taken out of the physics space.
    EXPECT_FALSE(world->physicsSpace()->containsBody(bleeder->body()));
    // The world goes before the event system, as in the holder test.
    world.reset();
    EventSystem::teardown();
}

}  // namespace
