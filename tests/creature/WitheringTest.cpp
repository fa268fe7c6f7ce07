// Withering and the burst: the level events that take the creature to a point in zero gravity and
// then hurt, stiffen, relax and kick its legs; the pull of a leg towards its creature; the three body
// parts, the legs each carries, what they collide with and a second explosion.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "CreatureHazardSupport.h"
#include "creature/ExplosionDataWrapper.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/TentaclePointCollisionWrapper.h"
#include "creature/WitherGravityController.h"
#include "creature/WitheringController.h"
#include "creature/ZentBodyPart.h"
#include "physics/PhysicsShape.h"

namespace {

using hazardtest::HazardWorld;

// Returns null when the leg's representation is not an inertia model; segmentPositions skips such
// legs.
InertiaTentacleRepresentation* modelOf(Tentacle4* leg) {
    return dynamic_cast<InertiaTentacleRepresentation*>(leg->representation());
}

class Withering : public HazardWorld {
protected:
    // Spawns at (0, 40) and runs 30 ticks so the creature has landed before any event fires.
    void landedCreature() {
        spawnFloorAndCreature(cpv(0, 40));
        ticks(30);
    }
    // Positions of every segment of every leg.
    std::vector<cpVect> segmentPositions() {
        // Filled leg by leg in allTentacles order and segment by segment within each leg, so two
        // calls match index for index as long as the legs do not change.
        std::vector<cpVect> out;
        for (const auto& leg : zent->allTentacles())
            if (auto* m = modelOf(leg.get()))
                for (cpBody* b : m->segmentBodies()) out.push_back(cpBodyGetPosition(b));
        return out;
    }
};

TEST_F(Withering, EventsBeforeATeleportChangeNothing) {
    landedCreature();
    // None of these events creates the withering controller, kills the creature or starts the
    // eye's pain when it is fired before any teleport.
    for (const auto& [name, data] : std::vector<std::pair<const char*, const char*>>{
             {"ZENT_KICK", nullptr}, {"ZENT_FREEZE", nullptr}, {"ZENT_SET_DAMPING", "0"}, {"ZENT_START_PAIN", nullptr}}) {
        SCOPED_TRACE(name);
        // A null data entry fires with an empty payload; the damping event carries the text "0".
        EventSystem::fire(name, nullptr, data ? EventPayload(data) : EventPayload());
        EXPECT_EQ(zent->witherer(), nullptr);
        EXPECT_EQ(zent->currentState(), Zent2::kStateAlive);
        EXPECT_FALSE(zent->eyes()->painMode());
    }
}

TEST_F(Withering, ATeleportKillsTheCreatureAndHoldsItAtThePointInZeroGravity) {
    landedCreature();
    // Already limp, so the legs' chains are not laid out again by the teleport's own ragdoll switch.
    zent->ragdollify();
    const cpVect from = zent->pos();
    const std::vector<cpVect> before = segmentPositions();
    // The payload text "{100, 300}" gives the teleport point, and the new controller starts with
    // damping 0.98.
    EventSystem::fire("TELEPORT", nullptr, EventPayload("{100, 300}"));
    WitheringController* w = zent->witherer();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->teleportPos().x, 100);
    EXPECT_EQ(w->teleportPos().y, 300);
    EXPECT_FLOAT_EQ(w->damping(), 0.98f);
    EXPECT_TRUE(zent->isDying());
    EXPECT_EQ(zent->currentState(), Zent2::kStateDead);
    EXPECT_TRUE(zent->inRagdollState());
    // Zero gravity comes from the creature's default controller having its constant set to 0, and
    // the body and the legs' holder are moved to the point at once.
    auto* g = dynamic_cast<DefaultGracvityController*>(zent->gravityController());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->gravityConstant(), 0);
    EXPECT_EQ(cpBodyGetPosition(zent->body()).x, 100);
    EXPECT_EQ(cpBodyGetPosition(zent->tentacleHolder()).y, 300);
    // The free legs moved with the body (they keep their shape) and lost their gravity.
    const std::vector<cpVect> after = segmentPositions();
    ASSERT_EQ(after.size(), before.size());
    ASSERT_FALSE(after.empty());
    // Every segment moved by exactly the body's displacement, within 1e-9, so the legs were
    // translated rigidly rather than laid out again.
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].x - before[i].x, 100 - from.x, 1e-9);
        EXPECT_NEAR(after[i].y - before[i].y, 300 - from.y, 1e-9);
    }
    // Every free leg, and each of its collision wrappers, now uses the creature's zero-gravity
    // controller, and the leg wiggles at half strength.
    for (const auto& leg : zent->freeTentacles()) {
        auto* m = modelOf(leg.get());
        EXPECT_EQ(m->gravityController(), zent->gravityController());
        EXPECT_FLOAT_EQ(m->wiggleMultiplier(), 0.5f);
        for (const auto& s : m->pointCollisionWrappers()) EXPECT_EQ(s->gravityController(), zent->gravityController());
    }
    // Held at the point step after step: the body does not fall.
    ticks(120);
    // After 120 more ticks the body is still within 2 units of (100, 300).
    EXPECT_NEAR(zent->pos().x, 100, 2);
    EXPECT_NEAR(zent->pos().y, 300, 2);
    EXPECT_EQ(zent->currentState(), Zent2::kStateDead);

    // A second teleport makes a new controller at the new point.
    EventSystem::fire("TELEPORT", nullptr, EventPayload("{-50, 200}"));
    // A later teleport replaces the controller instead of reusing the old one, and the body
    // follows to the new point.
    EXPECT_NE(zent->witherer(), w);
    ticks(10);
    EXPECT_NEAR(zent->pos().x, -50, 2);
}

TEST_F(Withering, DampingScalesTheLegsSegmentVelocitiesEachStep) {
    landedCreature();
    EventSystem::fire("TELEPORT", nullptr, EventPayload("{0, 300}"));
    WitheringController* w = zent->witherer();
    struct Case {
        const char* data;
        double factor;
    };
    // Each case sets the factor through the event's text and checks that one controller tick
    // scales a velocity of (30, -40) on every segment body: 0.5 gives (15, -20), 0 stops the body
    // and 1 leaves it as it was.
    for (const Case c : {Case{"1", 1.0}, Case{"0", 0.0}, Case{"0.5", 0.5}}) {
        SCOPED_TRACE(c.data);
        EventSystem::fire("ZENT_SET_DAMPING", nullptr, EventPayload(c.data));
        EXPECT_FLOAT_EQ(w->damping(), float(c.factor));
        std::vector<cpVect> v;
        for (const auto& leg : zent->freeTentacles())
            for (const auto& s : modelOf(leg.get())->pointCollisionWrappers()) {
                PhysicsBody::setVelocity(s->body(), cpv(30, -40));
                // The reference is the velocity read back from the body, not the one that was set.
                v.push_back(cpBodyGetVelocity(s->body()));
            }
        ASSERT_FALSE(v.empty());
        // A time step of 0 shows the scaling does not depend on the length of the step.
        w->tick(0);
        size_t i = 0;
        // Walks the legs and wrappers in the same order as the loop above, so index i pairs each
        // body with its own recorded velocity.
        for (const auto& leg : zent->freeTentacles())
            for (const auto& s : modelOf(leg.get())->pointCollisionWrappers()) {
                EXPECT_NEAR(cpBodyGetVelocity(s->body()).x, v[i].x * c.factor, 1e-6);
                EXPECT_NEAR(cpBodyGetVelocity(s->body()).y, v[i].y * c.factor, 1e-6);
                ++i;
            }
    }
}

TEST_F(Withering, PainFreezeUnfreezeAndKickReachTheEyeAndTheFreeLegs) {
    landedCreature();
    EventSystem::fire("TELEPORT", nullptr, EventPayload("{0, 300}"));
    // Pain switches on here because the teleport has created the controller; compare the first
    // test, where the same event did nothing.
    EventSystem::fire("ZENT_START_PAIN");
    EXPECT_TRUE(zent->eyes()->painMode());
    EventSystem::fire("ZENT_STOP_PAIN");
    EXPECT_FALSE(zent->eyes()->painMode());

    EventSystem::fire("ZENT_FREEZE");
    for (const auto& leg : zent->freeTentacles())
        for (const auto& s : modelOf(leg.get())->pointCollisionWrappers()) EXPECT_TRUE(s->freezed());
    EventSystem::fire("ZENT_UNFREEZE");
    for (const auto& leg : zent->freeTentacles())
        for (const auto& s : modelOf(leg.get())->pointCollisionWrappers()) EXPECT_FALSE(s->freezed());

    EventSystem::fire("ZENT_KICK");
    for (const auto& leg : zent->freeTentacles()) {
        cpBody* tip = modelOf(leg.get())->pointCollisionWrappers().back()->body();
        // The kick puts each free leg's last segment exactly 500 from the body's centre, within
        // 1e-6.
        EXPECT_NEAR(cpvdist(cpBodyGetPosition(tip), cpBodyGetPosition(zent->body())), 500, 1e-6) << "kicked straight out";
    }
}

TEST_F(Withering, TheWitherPullDrawsABodyFromTheLegsRootTowardsTheCreature) {
    landedCreature();
    Tentacle4* leg = zent->allTentacles()[2].get();
    auto pull = WitherGravityController::initWithTentacle(modelOf(leg));
    cpBody* b = PhysicsBody::newBody(1, 1);
    // expected is built from the leg's start position and the creature's position only: a force of
    // 1000 along the unit direction from the first to the second.
    pull->applyForces(b);
    const cpVect expected = cpvmult(cpvnormalize(cpvsub(zent->pos(), leg->tentacleStartPosition())), 1000);
    EXPECT_NEAR(cpBodyGetForce(b).x, expected.x, 1e-6);
    EXPECT_NEAR(cpBodyGetForce(b).y, expected.y, 1e-6);
    PhysicsBody::freeBody(b);
}

class BodyParts : public HazardWorld {};

TEST_F(BodyParts, TheSectorsShareTheCircleAndABorderLegBelongsToOnePart) {
    spawnFloorAndCreature(cpv(0, 100));
    RefPtr<ZentBodyPart> parts[3];
    for (int i = 0; i < 3; ++i) parts[i] = ZentBodyPart::initWithZent(zent.get(), i);
    // Part 0 spans 130 ± 50 degrees (80 to 180), part 1 spans 30 ± 50 (-20 to 80) and part 2 spans
    // -100 ± 80 (-180 to -20); together that is 100 + 100 + 160 = 360 degrees.
    const double middles[3] = {130, 30, -100};
    const double halves[3] = {50, 50, 80};
    auto legAt = [](double degrees) {
        // A bare leg with only its start offset set, a unit vector at the given angle, is enough
        // for these sector checks.
        auto leg = makeRef<Tentacle4>();
        leg->setStartOffset(cpvforangle(degrees * M_PI / 180));
        return leg;
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Only the x of the middle direction is compared; sectionAngle is the half width in
        // radians.
        EXPECT_NEAR(parts[i]->middleDir().x, std::cos(middles[i] * M_PI / 180), 1e-12);
        EXPECT_NEAR(parts[i]->sectionAngle(), halves[i] * M_PI / 180, 1e-6);
        EXPECT_TRUE(parts[i]->shouldContainTentacle(legAt(middles[i]).get()));
        // A leg just inside the upper border belongs to the part; one just outside either border
        // does not.
        EXPECT_TRUE(parts[i]->shouldContainTentacle(legAt(middles[i] + halves[i] - 1e-2).get()));
        EXPECT_FALSE(parts[i]->shouldContainTentacle(legAt(middles[i] - halves[i] - 1e-2).get()));
        EXPECT_FALSE(parts[i]->shouldContainTentacle(legAt(middles[i] + halves[i] + 1e-2).get()));
    }
    // Every leg of the creature lies in exactly one sector.
    for (const auto& leg : zent->allTentacles()) {
        int owners = 0;
        for (const auto& p : parts) owners += p->shouldContainTentacle(leg.get()) ? 1 : 0;
        EXPECT_EQ(owners, 1) << "leg " << leg->ndx();
    }
    // Every direction in steps of a degree, and the borders between sectors (80, 180 and -20 degrees).
    for (double d : {80.0, 180.0, -20.0}) {
        int owners = 0;
        for (const auto& p : parts) owners += p->shouldContainTentacle(legAt(d).get()) ? 1 : 0;
        EXPECT_EQ(owners, 1) << "border " << d;
    }
    for (int d = -180; d < 180; ++d) {
        int owners = 0;
        // Sampling at half degrees keeps every probe off the borders checked above.
        for (const auto& p : parts) owners += p->shouldContainTentacle(legAt(d + 0.5).get()) ? 1 : 0;
        EXPECT_EQ(owners, 1) << d;
    }
}

TEST_F(BodyParts, TheBurstGivesThreeBleedingPartsCarryingTheLegsAndASecondExplosionEndsThem) {
    spawnFloorAndCreature(cpv(0, 100));
    ticks(2);
    // Death by spikes at the body's own centre, with strength 0 and no impulse; two ticks later
    // the world holds the three parts.
    zent->explodeAt(zent->pos(), 0, cpvzero, Zent2::kDeathBySpikes);
    ticks(2);
    std::vector<ZentBodyPart*> parts;
    for (const auto& c : world->constructs())
        if (auto* p = dynamic_cast<ZentBodyPart*>(c.get())) parts.push_back(p);
    ASSERT_EQ(parts.size(), 3u);
    std::set<Tentacle4*> carried;
    for (ZentBodyPart* p : parts) {
        SCOPED_TRACE(p->ndx());
        EXPECT_FALSE(p->affectedByGravity()) << "it applies its own gravity controller";
        // Each part has a third of the creature's cube radius and a mass of 100/3; its wound uses
        // the small spill settings without heart beat, and the x of its offset is the negative of
        // its middle direction's x.
        EXPECT_FLOAT_EQ(p->approximateCubeRadius(), zent->approximateCubeRadius() / 3);
        EXPECT_TRUE(p->isBigCollider());
        ASSERT_NE(p->bloodEmitter(), nullptr);
        EXPECT_EQ(p->bloodEmitter()->settings(), "blood_spill_small_3.plist");
        EXPECT_FALSE(p->bloodEmitter()->useHeartBeat());
        EXPECT_EQ(p->bloodEmitter()->offset().x, -p->middleDir().x);
        EXPECT_FLOAT_EQ(p->body() ? float(cpBodyGetMass(p->body())) : 0, 100.0f / 3);
        for (const auto& leg : p->connectedTentacles()) {
            EXPECT_EQ(leg->currentTentacleHolder(), p->body());
            EXPECT_TRUE(p->shouldContainTentacle(leg.get()));
            carried.insert(leg.get());
        }
    }
    // The set counts each leg once, so 9 means the parts share no leg and drop none.
    EXPECT_EQ(carried.size(), 9u) << "the three parts carry all nine legs, each once";

    // A part falls by its own gravity controller (300 per second per second) and is not held still by
    // the world: one away from everything else, without legs.
    RefPtr<ZentBodyPart> loose = ZentBodyPart::initWithZent(zent.get(), 1);
    world->spawnPhysConstruct(loose.get());
    PhysicsBody::setPosition(loose->body(), cpv(1000, 1000));
    PhysicsBody::setVelocity(loose->body(), cpv(50, 0));
    ticks(1);
    // One step of 0.85/60 seconds at 300 downward gives -300 × 0.85 / 60 = -4.25 in y, while the x
    // speed of 50 is unchanged, so the step adds no damping.
    EXPECT_NEAR(cpBodyGetVelocity(loose->body()).y, -300 * 0.85 / 60, 1e-3);
    EXPECT_NEAR(cpBodyGetVelocity(loose->body()).x, 50, 1e-9);

    // Parts pass through leg segments and collide with anything else.
    cpShape* segment = PhysicsShape::newCircle(parts[0]->body(), 1, cpvzero);
    cpShape* metal = PhysicsShape::newCircle(parts[0]->body(), 1, cpvzero);
    cpShapeSetCollisionType(segment, 810);
    cpShapeSetCollisionType(metal, 25);
    EXPECT_FALSE(parts[0]->handleCollisionWith(segment, cpvzero, cpv(0, 1), 0));
    EXPECT_TRUE(parts[0]->handleCollisionWith(metal, cpvzero, cpv(0, 1), 0));
    cpShapeFree(segment);
    cpShapeFree(metal);

    // A second explosion: passed to the legs still attached, the bleeding stops, the part goes.
    ZentBodyPart* p = parts[0];
    // Held by a reference so that stopped() can still be read after the part lets go of its
    // emitter.
    RefPtr<BloodEmitter> blood(p->bloodEmitter());
    std::vector<RefPtr<Tentacle4>> legs = p->connectedTentacles();
    ASSERT_FALSE(legs.empty());
    std::vector<int32_t> counts;
    for (const auto& leg : legs) counts.push_back(leg->explosionCounter());
    // Strength 300, 20 units below the part's position.
    p->explodeAt(cpvadd(p->pos(), cpv(0, -20)), 300, cpvzero, Zent2::kDeathByMine);
    EXPECT_TRUE(blood->stopped());
    EXPECT_EQ(p->bloodEmitter(), nullptr);
    EXPECT_TRUE(p->connectedTentacles().empty());
    EXPECT_EQ(p->state(), 2);
    // The part's own velocity field plus its body's velocity must point up, away from the blast
    // below.
    EXPECT_GT(p->velocity().y + cpBodyGetVelocity(p->body()).y, 0) << "thrown away from the explosion";
    ticks(2);
    // Two ticks later the world's constructs no longer include the part.
    for (const auto& c : world->constructs()) EXPECT_NE(c.get(), static_cast<PhysConstruct*>(p)) << "the world removed it";
}

TEST(ExplosionData, KeepsPositionStrengthAndImpulse) {
    // The wrapper returns the three values it was built with; one component of each is checked.
    auto e = ExplosionDataWrapper::explosionDataAt(cpv(1, 2), 3.5f, cpv(-4, 5));
    EXPECT_EQ(e->explosionPos().y, 2);
    EXPECT_EQ(e->strength(), 3.5f);
    EXPECT_EQ(e->explosionImpulse().x, -4);
}

}  // namespace
