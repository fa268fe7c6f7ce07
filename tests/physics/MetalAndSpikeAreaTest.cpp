// Metal areas (their set-up and the order of their edge searches) and the lethal areas: what spikes,
// blades and shredders do to each kind of part, the metal that spares a part, and a part that really
// falls onto spikes in a small world.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/BetterParticleSystem.h"
#include "effects/CollisionEffects.h"
#include "framework/CCNode.h"
#include "physics/MetalArea.h"
#include "physics/SpikeArea.h"
#include "physics/AreaTestSupport.h"

namespace {

using namespace areatest;

// Metal box of the given size with its lower left corner at `at`, with no outline.
RefPtr<MetalArea> metalAt(cpVect at, double w = 20, double h = 20) {
    cpBody* body = bodyAt(at, 0);
    return makeRef<MetalArea>(body, std::vector<cpShape*>{boxShape(body, cpvzero, cpv(w, h))}, nullptr);
}

TEST(MetalArea, SetsUpItsShapesAndFlags) {
    auto metal = metalAt(cpvzero);
    EXPECT_EQ(metal->collisionType(), 25u);
    EXPECT_FALSE(metal->affectedByGravity());
    EXPECT_TRUE(metal->shootShredderParticles());
    EXPECT_FALSE(metal->customColorMode());
    EXPECT_TRUE(metal->canBeGrabbed());
    EXPECT_TRUE(metal->canBeNinjaroped());
    for (cpShape* s : metal->shapes()) {
        EXPECT_EQ(PhysicsShape::group(s), 902u);
        EXPECT_EQ(PhysicsShape::layers(s), 112u);
        EXPECT_EQ(cpShapeGetCollisionType(s), 25u);
    }
}

TEST(MetalArea, SearchesOutlinesInIdOrderFixedByTheFirstSearch) {
    auto metal = metalAt(cpvzero);
    EXPECT_EQ(metal->findEdgesWithCircleAt(cpv(0, 0), 50), nullptr);
    EXPECT_TRUE(metal->findEdgesWithCircleAt2(cpv(0, 0), 50).empty());
    EXPECT_TRUE(metal->findEdgesWithDirectionFrom(cpv(0, -50), cpv(0, 0), 100).empty());

    auto other = metalAt(cpvzero);
    // "a" lies farther from the point than "b" but comes first.
    addOutline(other.get(), "b", {cpv(0, 0), cpv(0, 10), cpv(10, 10), cpv(10, 0)}, 25);
    addOutline(other.get(), "a", {cpv(30, 0), cpv(30, 10), cpv(40, 10), cpv(40, 0)}, 25);
    const cpVect p = cpv(15, 5);
    Edge* first = other->findEdgesWithCircleAt(p, 20);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->surfaceOutline()->ID(), "a");
    // Every edge of both: a's first.
    std::vector<Edge*> all = other->findEdgesWithCircleAt2(p, 40);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.front()->surfaceOutline()->ID(), "a");
    EXPECT_EQ(all.back()->surfaceOutline()->ID(), "b");
    // An outline added after the first search is not searched.
    addOutline(other.get(), "0", {cpv(14, 4), cpv(14, 6), cpv(16, 6), cpv(16, 4)}, 25);
    EXPECT_EQ(other->findEdgesWithCircleAt(p, 20)->surfaceOutline()->ID(), "a");
    EXPECT_EQ(other->findEdgesWithCircleAt2(p, 40).size(), 8u);
}

// The construct's own ordered outlines may be fixed before the area has all of its outlines (the
// loader draws a chain's outlines after adding each, and attaches outlines named by shape later):
// the area's searches still cover every outline it has at its first search.
TEST(MetalArea, FirstSearchCoversOutlinesAddedAfterTheConstructOrderedItsOwn) {
    auto metal = metalAt(cpvzero, 60, 20);
    addOutline(metal.get(), "a", {cpv(0, 0), cpv(0, 10), cpv(10, 10), cpv(10, 0)}, 25);
    metal->generateCollisionOutlines(ccColor4F{1, 0, 0, 1});
    metal->updateOutlines();
    ASSERT_EQ(metal->orderedOutlines().size(), 1u);
    addOutline(metal.get(), "b", {cpv(40, 0), cpv(40, 10), cpv(50, 10), cpv(50, 0)}, 25);

    const cpVect besideB = cpv(45, 12);
    Edge* edge = metal->findEdgesWithCircleAt(besideB, 5);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->surfaceOutline()->ID(), "b");
    std::vector<Edge*> all = metal->findEdgesWithCircleAt2(besideB, 5);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], edge);
    bool aimedAtB = false;
    for (auto& r : metal->findEdgesWithDirectionFrom(cpv(45, 30), besideB, 40))
        aimedAtB = aimedAtB || (r->edge() && r->edge()->surfaceOutline()->ID() == "b");
    EXPECT_TRUE(aimedAtB);
    ASSERT_EQ(metal->sortedOutlines().size(), 2u);
    EXPECT_EQ(metal->sortedOutlines()[0]->ID(), "a");
    EXPECT_EQ(metal->sortedOutlines()[1]->ID(), "b");
}

// Counts the explosion hooks.
class CountingEffects : public CollisionEffects {
public:
    void onSpikeExplosion() override { ++spike; }
    void onShredderExplosion() override { ++shredder; }
    int spike = 0, shredder = 0;
};

class LethalAreaTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        effects = makeRef<CountingEffects>();
        CollisionEffects::setInstance(effects);
        layer = makeRef<CCNode>();
        world->setBeforeZentLayer(layer.get());
    }
    void TearDown() override {
        CollisionEffects::setInstance(nullptr);
        WorldFixture::TearDown();
    }
    template <class Area>
    RefPtr<Area> area(cpVect at) {
        cpBody* body = bodyAt(at, 0);
        return makeRef<Area>(SpikeArea::kCollisionType, body,
                             std::vector<cpShape*>{boxShape(body, cpv(-50, -10), cpv(50, 10))}, nullptr);
    }
    int bloodSplats() {
        int n = 0;
        for (auto& child : layer->children())
            if (auto* p = dynamic_cast<BetterParticleSystem*>(child.get())) n += p->bufferedFile() == "blood_splatter_new.plist";
        return n;
    }

    RefPtr<CountingEffects> effects;
    RefPtr<CCNode> layer;
};

enum class Kind { Spike, Blade, Shredder };

struct Case {
    Kind kind;
    uint64_t otherType;
    bool metal;       // metal at the contact point
    bool mini;        // the creature is in mini mode (703 only)
    bool answer;      // the contact is resolved physically
    const char* hurt; // "explode", "damage" or ""
    int cause;
    int spikeHooks, shredderHooks, blood;
};

TEST_F(LethalAreaTest, EachAreaTreatsEachKindOfPart) {
    const Case cases[] = {
        // Spikes explode every ragdoll part; the creature's own body without the spike hook.
        {Kind::Spike, 703, false, false, true, "explode", 0, 0, 0, 0},
        {Kind::Spike, 703, false, true, false, "", -1, 0, 0, 0},
        {Kind::Spike, 810, false, false, true, "explode", 0, 1, 0, 0},
        {Kind::Spike, 811, false, false, true, "explode", 0, 1, 0, 0},
        {Kind::Spike, 813, false, false, true, "explode", 0, 1, 0, 0},
        {Kind::Spike, 810, true, false, true, "", -1, 0, 0, 0},
        {Kind::Spike, 800, false, false, false, "", -1, 0, 0, 0},
        {Kind::Spike, 1, false, false, true, "", -1, 0, 0, 0},
        // Blades cut the body, ragdoll boxes and body parts; they ignore segments and stiff limbs.
        {Kind::Blade, 703, false, false, true, "damage", 10, 0, 0, 1},
        {Kind::Blade, 811, false, false, true, "damage", 10, 0, 0, 1},
        {Kind::Blade, 813, false, false, true, "damage", 10, 0, 0, 1},
        {Kind::Blade, 813, true, false, true, "", -1, 0, 0, 0},
        {Kind::Blade, 810, false, false, true, "", -1, 0, 0, 0},
        {Kind::Blade, 812, false, false, true, "", -1, 0, 0, 0},
        {Kind::Blade, 800, false, false, false, "", -1, 0, 0, 0},
        // Shredders explode every part, also the creature in mini mode.
        {Kind::Shredder, 703, false, true, true, "explode", 1, 0, 1, 0},
        {Kind::Shredder, 812, false, false, true, "explode", 1, 0, 1, 0},
        {Kind::Shredder, 812, true, false, true, "", -1, 0, 0, 0},
        {Kind::Shredder, 800, false, false, false, "", -1, 0, 0, 0},
        {Kind::Shredder, 5, false, false, true, "", -1, 0, 0, 0},
    };
    auto spikes = area<SpikeArea>(cpv(0, 0));
    auto blades = area<BladeArea>(cpv(0, 0));
    auto shredder = area<ShredderArea>(cpv(0, 0));
    world->spawnPhysConstruct(spikes.get());
    // Metal where the "metal" cases touch.
    auto metal = metalAt(cpv(190, -10));
    world->spawnPhysConstruct(metal.get());

    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        effects->spike = effects->shredder = 0;
        layer->removeAllChildrenWithCleanup();
        const cpVect p = c.metal ? cpv(200, 0) : cpv(0, 10);
        RefPtr<PhysConstructBase> owner;
        std::vector<Hurt>* hurts = nullptr;
        cpShape* shape = nullptr;
        if (c.otherType == 703) {
            auto z = makeRef<TestZent>(cpv(0, 20));
            z->mini = c.mini;
            hurts = &z->hurts;
            shape = z->shape();
            owner = z;
        } else {
            auto part = makeRef<Part>(c.otherType, cpv(0, 20));
            hurts = &part->hurts;
            shape = part->shape();
            owner = part;
        }
        cpBodySetVelocity(cpShapeGetBody(shape), cpv(3, -40));
        SpikeArea* a = c.kind == Kind::Spike ? spikes.get() : c.kind == Kind::Blade ? static_cast<SpikeArea*>(blades.get())
                                                                                      : shredder.get();
        // The area's question as collision dispatch asks it (with its own shape).
        EXPECT_EQ(a->handleCollisionWith(shape, a->shapes()[0], p, cpv(0, 1), 1.0f), c.answer);
        if (*c.hurt) {
            ASSERT_EQ(hurts->size(), 1u);
            const Hurt& h = hurts->front();
            EXPECT_EQ(h.what, c.hurt);
            EXPECT_EQ(h.cause, c.cause);
            EXPECT_EQ(h.point.x, p.x);
            EXPECT_EQ(h.point.y, p.y);
            EXPECT_FLOAT_EQ(h.amount, h.what == "damage" ? 100.0f : 350.0f);
            if (c.kind == Kind::Shredder) {
                // A quarter turn anticlockwise from the normal (0, 1).
                EXPECT_NEAR(h.impulse.x, -105, 1e-9);
                EXPECT_NEAR(h.impulse.y, 0, 1e-9);
            } else {
                EXPECT_EQ(h.impulse.x, 0);
                EXPECT_EQ(h.impulse.y, 0);
            }
        } else {
            EXPECT_TRUE(hurts->empty());
        }
        EXPECT_EQ(effects->spike, c.spikeHooks);
        EXPECT_EQ(effects->shredder, c.shredderHooks);
        EXPECT_EQ(bloodSplats(), c.blood);
    }
}

TEST_F(LethalAreaTest, AreasAreSetUpAsLethalSurfaces) {
    auto shredder = area<ShredderArea>(cpvzero);
    auto spikes = area<SpikeArea>(cpvzero);
    EXPECT_NE(dynamic_cast<ShredderAreaCollisionHandler*>(shredder->proxiedCH()), nullptr);
    for (SpikeArea* a : {static_cast<SpikeArea*>(spikes.get()), static_cast<SpikeArea*>(shredder.get())}) {
        EXPECT_FALSE(a->affectedByGravity());
        EXPECT_FALSE(a->isStatic());
        EXPECT_TRUE(a->canBeWalkedIn());
        EXPECT_TRUE(a->canBeNinjaRopedIn());
        EXPECT_EQ(PhysicsShape::group(a->shapes()[0]), 902u);
        EXPECT_EQ(PhysicsShape::layers(a->shapes()[0]), 96u);
    }
}

TEST_F(LethalAreaTest, ABodyFallingOntoSpikesExplodesOnceAndAnEnemyFallsThrough) {
    auto spikes = area<SpikeArea>(cpv(0, 0));
    auto limb = makeRef<Part>(811, cpv(-20, 40));
    auto enemy = makeRef<Part>(800, cpv(20, 40));
    for (PhysConstruct* c : {static_cast<PhysConstruct*>(spikes.get()), static_cast<PhysConstruct*>(limb.get()),
                             static_cast<PhysConstruct*>(enemy.get())})
        world->spawnPhysConstruct(c);
    for (int i = 0; i < 120; ++i) world->tick(kDt, false);
    ASSERT_EQ(limb->hurts.size(), 1u);
    EXPECT_EQ(limb->hurts[0].cause, 0);
    EXPECT_EQ(effects->spike, 1);
    // The limb rests on the spikes; the enemy fell through them.
    EXPECT_GT(cpBodyGetPosition(limb->body()).y, 10);
    EXPECT_LT(cpBodyGetPosition(enemy->body()).y, -10);
    EXPECT_TRUE(enemy->hurts.empty());
}

TEST(SpikeAreaGravityController, StopsWithoutGravity) {
    auto c = SpikeAreaGravityController::gravityControllerWithCollisionPosition(cpv(4, 5));
    EXPECT_EQ(c->collisionPos().x, 4);
    cpBody* body = PhysicsBody::newBody(2, 1);
    cpBodySetForce(body, cpv(10, 10));
    cpBodySetVelocity(body, cpv(10, -20));
    cpBodySetAngularVelocity(body, 3);
    c->applyForces(body);
    EXPECT_EQ(cpBodyGetForce(body).x, 0);
    EXPECT_EQ(cpBodyGetForce(body).y, 0);
    EXPECT_DOUBLE_EQ(cpBodyGetVelocity(body).x, 1);
    EXPECT_DOUBLE_EQ(cpBodyGetVelocity(body).y, -2);
    EXPECT_NEAR(cpBodyGetAngularVelocity(body), 0.3, 1e-12);
    PhysicsBody::freeBody(body);
}

}  // namespace
