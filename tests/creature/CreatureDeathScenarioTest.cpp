// How the creature dies: on spikes (a burst into three parts), in water (a ragdoll), in slime (its own
// probes and sweeps), by its own hand, by an enemy; and the eating hooks that hand legs to the feast.
#include <gtest/gtest.h>

#include <set>

#include "CreatureHazardSupport.h"
#include "creature/ZentBodyPart.h"
#include "effects/CollisionEffects.h"
#include "effects/SlimeBall.h"
#include "effects/SlimeCollisionsHandler.h"
#include "bunnies/ExplodingBunny.h"
#include "effects/SlimeParticles.h"
#include "physics/PhysicsSpace.h"
#include "physics/SpikeArea.h"
#include "physics/WaterArea.h"

namespace {

using hazardtest::HazardWorld;
using hazardtest::Step;

// Keeps every collision report instead of making sounds and droplets of it.
struct Report {
    cpVect point, normal, relativeSpeed;
    bool big;
    int32_t type;
    std::string subType;
    int32_t color;
};
class ReportingEffects : public CollisionEffects {
public:
    void onCollisionAt(cpVect point, cpVect normal, cpVect relativeSpeed, bool bigObject, int32_t collisionType,
                       const std::string& colliderSubType, int32_t slimeColor) override {
        reports.push_back({point, normal, relativeSpeed, bigObject, collisionType, colliderSubType, slimeColor});
    }
    std::vector<Report> reports;
};

// An empty bunny placed at the point (where the creature's death position goes when it eats it) that
// counts the creature's notice that the feast proper started.
class FeastCountingBunny : public ExplodingBunny {
public:
    int32_t feastStarted = 0;
    void onFeastStarted() override { ++feastStarted; }
};
template <class B>
RefPtr<B> bunnyAt(cpVect at) {
    auto b = makeRef<B>();
    b->repositionTo(at);
    return b;
}

class DeathScenario : public HazardWorld {
protected:
    // A box-shaped hazard whose top is y = 0, from x = -100 to 100.
    template <class Area>
    RefPtr<Area> addHazard(std::function<RefPtr<Area>(cpBody*, std::vector<cpShape*>)> make) {
        cpBody* body = PhysicsBody::newStaticBody();
        const cpVect ring[] = {cpv(-100, -40), cpv(-100, 0), cpv(100, 0), cpv(100, -40)};
        cpShape* shape = PhysicsShape::newPolygon(body, ring, 4, cpvzero);
        RefPtr<Area> area = make(body, {shape});
        world->spawnPhysConstruct(area.get());
        return area;
    }
    // A shape of the collision type on the space's static body, straight into the space (the slime
    // test only asks the world's queries).
    cpShape* addCircle(cpCollisionType type, cpVect centre, double radius) {
        cpShape* s = PhysicsShape::newCircle(cpSpaceGetStaticBody(world->physicsSpace()->space()), radius, centre);
        cpShapeSetCollisionType(s, type);
        world->physicsSpace()->addShape(s);
        extraShapes.push_back(s);
        return s;
    }
    cpShape* addStrip(cpCollisionType type, double left, double right, double bottom, double top) {
        const cpVect ring[] = {cpv(left, bottom), cpv(left, top), cpv(right, top), cpv(right, bottom)};
        cpShape* s = PhysicsShape::newPolygon(cpSpaceGetStaticBody(world->physicsSpace()->space()), ring, 4, cpvzero);
        cpShapeSetCollisionType(s, type);
        world->physicsSpace()->addShape(s);
        extraShapes.push_back(s);
        return s;
    }
    // A slime ball (colour 2) or a slime droplet of the colour, resting at the point in the space.
    SlimeBall* addBall(cpVect at) {
        RefPtr<SlimeBall> ball = SlimeBall::init();
        cpBodySetPosition(ball->body(), at);
        ball->addToSpace(world->physicsSpace());
        balls.push_back(ball);
        return ball.get();
    }
    SlimeParticle* addDroplet(cpVect at, int32_t color = 1) {
        RefPtr<SlimeParticle> droplet = SlimeParticle::initWithColor(color);
        cpBodySetPosition(droplet->body(), at);
        GameRunner::addBodyLogging(world->physicsSpace(), droplet->body());
        GameRunner::addShapeLogging(world->physicsSpace(), droplet->shape());
        droplets.push_back(droplet);
        return droplet.get();
    }
    // Collision reports go to `effects` from here on.
    void reportEffects() {
        effects = makeRef<ReportingEffects>();
        CollisionEffects::setInstance(effects);
    }
    void TearDown() override {
        balls.clear();
        droplets.clear();
        effects.reset();
        CollisionEffects::setInstance(nullptr);
        for (cpShape* s : extraShapes) {
            if (world && world->physicsSpace()->containsShape(s)) cpSpaceRemoveShape(world->physicsSpace()->space(), s);
            cpShapeFree(s);
        }
        extraShapes.clear();
        HazardWorld::TearDown();
    }
    // The distinct bodies the legs hang from.
    std::set<cpBody*> legHolders() {
        std::set<cpBody*> holders;
        for (const auto& leg : zent->allTentacles()) holders.insert(leg->currentTentacleHolder());
        return holders;
    }
    std::vector<cpShape*> extraShapes;
    std::vector<RefPtr<SlimeBall>> balls;
    std::vector<RefPtr<SlimeParticle>> droplets;
    RefPtr<ReportingEffects> effects;
};

TEST_F(DeathScenario, OnSpikesTheCreatureBurstsIntoThreePartsThatCarryItsLegs) {
    auto scenario = [&]() -> uint64_t {
        addHazard<SpikeArea>([](cpBody* b, std::vector<cpShape*> s) {
            return makeRef<SpikeArea>(SpikeArea::kCollisionType, b, s, nullptr);
        });
        zent = Zent2::initAt(cpv(0, 100));
        world->spawnPhysConstruct(zent.get());
        startLog();
        std::vector<Step> rows = {
            {0, "alive above the spikes", {}, [&] { EXPECT_FALSE(zent->isDying()); }},
            {120, "burst on the spikes", {},
             [&] {
                 EXPECT_TRUE(zent->isDying());
                 EXPECT_TRUE(zent->bodyRemoved());
                 EXPECT_TRUE(zent->inExplodedState());
                 EXPECT_TRUE(zent->inRagdollState());
                 EXPECT_EQ(zent->currentState(), Zent2::kStateDead);
                 EXPECT_EQ(zent->deathCause(), Zent2::kDeathBySpikes);
                 EXPECT_NEAR(zent->deathPos().y, 0, 20) << "where it touched the spikes";
                 EXPECT_EQ(log->names, std::vector<std::string>{"ZENT_DIED"});
                 EXPECT_FALSE(world->physicsSpace()->containsBody(zent->body()));
                 EXPECT_EQ(zent->headCollisionShape(), nullptr);
                 int parts = 0;
                 for (const auto& c : world->constructs()) parts += dynamic_cast<ZentBodyPart*>(c.get()) ? 1 : 0;
                 EXPECT_EQ(parts, 3);
                 EXPECT_EQ(legHolders().size(), 3u) << "every leg hangs from one of the three parts";
                 EXPECT_EQ(legHolders().count(zent->body()), 0u);
                 EXPECT_TRUE(zent->connectedTentacles().empty());
             }},
            {121, "a second burst changes nothing", [&] { zent->explodeAt(cpv(50, 50), 0, cpvzero, 1); },
             [&] {
                 EXPECT_EQ(zent->deathCause(), Zent2::kDeathBySpikes);
                 EXPECT_EQ(log->names.size(), 1u);
             }},
        };
        return run(rows);
    };
    const uint64_t first = scenario();
    restart();
    EXPECT_EQ(first, scenario());
}

TEST_F(DeathScenario, InWaterTheCreatureDrownsAsARagdollInOnePiece) {
    auto scenario = [&]() -> uint64_t {
        addHazard<WaterArea>([](cpBody* b, std::vector<cpShape*> s) { return makeRef<WaterArea>(b, s); });
        zent = Zent2::initAt(cpv(0, 100));
        world->spawnPhysConstruct(zent.get());
        startLog();
        std::vector<Step> rows = {
            {150, "drowned", {},
             [&] {
                 EXPECT_TRUE(zent->isDying());
                 EXPECT_EQ(zent->deathCause(), 4);
                 EXPECT_EQ(zent->currentState(), Zent2::kStateDead);
                 EXPECT_TRUE(zent->inRagdollState());
                 EXPECT_FALSE(zent->inExplodedState());
                 EXPECT_FALSE(zent->bodyRemoved());
                 EXPECT_TRUE(world->physicsSpace()->containsBody(zent->body()));
                 EXPECT_EQ(cpShapeGetCollisionType(zent->headCollisionShape()), 813u);
                 // The legs were hung before the state became dead: from the holder, which follows the body.
                 EXPECT_EQ(legHolders(), std::set<cpBody*>{zent->tentacleHolder()});
                 EXPECT_EQ(zent->freeTentacles().size(), 9u);
                 EXPECT_TRUE(zent->allwaysFreeTentacles().empty());
                 EXPECT_EQ(log->names, std::vector<std::string>{"ZENT_DIED"});
             }},
            {151, "an enemy touching the dead creature changes neither cause nor position",
             [&] { zent->handleCollisionWithEnemy(floor.get(), cpv(0, 1)); },
             [&] { EXPECT_EQ(zent->deathCause(), 4); }},
        };
        return run(rows);
    };
    const uint64_t first = scenario();
    restart();
    EXPECT_EQ(first, scenario());
}

TEST_F(DeathScenario, SuicideFiresItsEventBeforeTheDeath) {
    struct Case {
        const char* what;
        bool dyingFirst;  // hurt by an enemy in the same step, before the suicide
    };
    for (const Case c : {Case{"standing", false}, Case{"already dying but not yet dead", true}}) {
        SCOPED_TRACE(c.what);
        auto scenario = [&]() -> uint64_t {
            spawnFloorAndCreature(cpv(0, 60));
            startLog();
            std::vector<Step> rows = {
                {200, "three fingers",
                 [&] {
                     ASSERT_FALSE(zent->connectedTentacles().empty());
                     world->setDelayedCommandsLock(true);  // as if during the physics step
                     if (c.dyingFirst) zent->takeDamage(0, false, cpv(5, 5), Zent2::kDeathByEnemy);
                     zent->commitSuicide();
                     world->setDelayedCommandsLock(false);
                 },
                 [&] {
                     EXPECT_TRUE(zent->bodyRemoved());
                     EXPECT_EQ(log->names, std::vector<std::string>{"SUICIDE_COMMITTED"});
                 }},
                {201, "dead and burst", {},
                 [&] {
                     EXPECT_EQ(zent->currentState(), Zent2::kStateDead);
                     EXPECT_TRUE(zent->inExplodedState());
                     EXPECT_EQ(zent->deathCause(), Zent2::kDeathBySuicide);
                     EXPECT_EQ(log->names, (std::vector<std::string>{"SUICIDE_COMMITTED", "ZENT_DIED"}));
                 }},
                {202, "once dead, no second suicide", [&] { zent->commitSuicide(); },
                 [&] { EXPECT_EQ(log->names.size(), 2u); }},
            };
            return run(rows);
        };
        const uint64_t first = scenario();
        restart();
        EXPECT_EQ(first, scenario());
        restart();
    }
}

TEST_F(DeathScenario, TwoBurstsInOneStepKeepTheFirst) {
    spawnFloorAndCreature(cpv(0, 60));
    ticks(10);
    world->setDelayedCommandsLock(true);
    zent->explodeAt(cpv(1, 2), 350, cpvzero, Zent2::kDeathBySpikes);
    zent->explodeAt(cpv(9, 9), 350, cpv(5, 0), Zent2::kDeathByShredder);
    world->setDelayedCommandsLock(false);
    ticks(1);
    EXPECT_EQ(zent->deathCause(), Zent2::kDeathBySpikes);
    EXPECT_EQ(zent->deathPos().x, 1);
    EXPECT_EQ(zent->deathPos().y, 2);
    EXPECT_TRUE(zent->inExplodedState());
}

// The slime test on its own: shapes put next to the creature, then one call of the per-step test.
TEST_F(DeathScenario, SlimeProbesAndSweeps) {
    struct Case {
        const char* what;
        bool standing;
        bool mini;
        std::vector<std::tuple<cpCollisionType, cpVect, double>> circles;  // offsets from the body
        bool strip;        // a thin slime strip crossed between two steps
        bool dies;
    };
    const cpCollisionType slime = 104, ball = 817, metal = 25;
    const std::vector<Case> cases = {
        {"standing in slime", true, false, {{slime, cpv(0, 0), 2}}, false, true},
        {"standing, slime behind metal in the same probe", true, false, {{slime, cpv(0, 0), 2}, {metal, cpv(0, 0), 2}}, false, false},
        {"standing, mini mode", true, true, {{slime, cpv(0, 0), 2}}, false, false},
        {"flying, a slime ball nearer than metal", false, false, {{ball, cpv(0, -6), 2}, {metal, cpv(8, 0), 2}}, false, true},
        {"flying, metal nearer than slime", false, false, {{metal, cpv(-5, 0), 2}, {slime, cpv(0, 8), 2}}, false, false},
        {"flying through a thin pool between two steps", false, false, {}, true, true},
        {"flying, nothing", false, false, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spawnFloorAndCreature(c.standing ? cpv(0, 60) : cpv(0, 300));
        ticks(c.standing ? 240 : 1);
        ASSERT_EQ(zent->connectedTentacles().empty(), !c.standing);
        zent->setMiniZentMode(c.mini);
        cpVect at = zent->pos();
        if (c.strip) {
            // The pool lies halfway between the last position and the new one; neither end touches it.
            addStrip(slime, -50, 50, at.y - 101, at.y - 100);
            at = cpvadd(at, cpv(0, -200));
            PhysicsBody::setPosition(zent->body(), at);
        }
        for (const auto& [type, offset, radius] : c.circles) addCircle(type, cpvadd(at, offset), radius);
        zent->reactToSlime();
        EXPECT_EQ(zent->bodyRemoved(), c.dies);
        EXPECT_EQ(zent->isInsideSlime(), c.dies);
        if (c.dies) {
            EXPECT_EQ(zent->deathCause(), Zent2::kDeathBySlime);
            EXPECT_EQ(zent->slimeDepth(), 0);
            EXPECT_EQ(zent->gravityController(), SlimeCollisionsHandler::instance());
        }
        restart();
    }
}

// Droplets thrown off a splash are slime-ball shapes too, but harmless: wherever the slime test meets
// one it goes on as if it were not there, while a slime ball in the same place kills.
TEST_F(DeathScenario, SlimeDropletsNeverKillTheCreature) {
    struct Case {
        const char* what;
        bool standing;
        bool ball;      // a slime ball instead of a droplet
        cpVect offset;  // from the body (after the move when sweeping)
        bool sweep;     // the creature moves 200 down between two steps, past the slime
        bool dies;
    };
    const std::vector<Case> cases = {
        {"standing, a droplet in the centre probe", true, false, cpv(0, 0), false, false},
        {"standing, a droplet in a rim probe", true, false, cpv(11.5, 0), false, false},
        {"standing, a ball in the centre probe", true, true, cpv(0, 0), false, true},
        {"flying, a droplet nearby", false, false, cpv(0, -8), false, false},
        {"flying, a ball nearby", false, true, cpv(0, -8), false, true},
        {"flying past a droplet between two steps", false, false, cpv(0, 100), true, false},
        {"flying past a ball between two steps", false, true, cpv(0, 100), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spawnFloorAndCreature(c.standing ? cpv(0, 60) : cpv(0, 300));
        ticks(c.standing ? 240 : 1);
        ASSERT_EQ(zent->connectedTentacles().empty(), !c.standing);
        cpVect at = zent->pos();
        if (c.sweep) {
            at = cpvadd(at, cpv(0, -200));
            PhysicsBody::setPosition(zent->body(), at);
        }
        const cpVect slimeAt = cpvadd(at, c.offset);
        if (c.ball) addBall(slimeAt);
        else addDroplet(slimeAt);
        zent->reactToSlime();
        EXPECT_EQ(zent->bodyRemoved(), c.dies);
        EXPECT_EQ(zent->isInsideSlime(), c.dies);
        restart();
    }
    // A droplet touching the slime circle is refused without harm; a ball there bursts the creature.
    spawnFloorAndCreature(cpv(0, 300));
    ticks(1);
    SlimeParticle* droplet = addDroplet(cpvadd(zent->pos(), cpv(0, -18)));
    EXPECT_FALSE(zent->handleCollisionWith(droplet->shape(), cpvadd(zent->pos(), cpv(0, -18)), cpv(0, -1), 1));
    EXPECT_FALSE(zent->bodyRemoved());
    EXPECT_FALSE(zent->isInsideSlime());
}

// Death in slime is reported to the collision effects as a big slime hit of the creature, with the
// velocity against the slime and the slime's colour; a body that hits metal after its death reports
// the impact as a ground hit.
TEST_F(DeathScenario, SlimeDeathsAndDeadImpactsAreReported) {
    // The slime test, flying: a ball right below the falling creature.
    spawnFloorAndCreature(cpv(0, 300));
    ticks(1);
    reportEffects();
    SlimeBall* ball = addBall(cpvadd(zent->pos(), cpv(0, -8)));
    PhysicsBody::setVelocity(ball->body(), cpv(10, 0));
    PhysicsBody::setVelocity(zent->body(), cpv(30, -250));
    zent->reactToSlime();
    ASSERT_TRUE(zent->bodyRemoved());
    EXPECT_EQ(zent->gravityController(), SlimeCollisionsHandler::instance());
    ASSERT_EQ(effects->reports.size(), 1u);
    const Report& fromTest = effects->reports[0];
    EXPECT_EQ(fromTest.type, CollisionEffects::kSlimeCollision);
    EXPECT_EQ(fromTest.subType, "ZENT");
    EXPECT_TRUE(fromTest.big);
    EXPECT_EQ(fromTest.color, SlimeBall::kColor);
    EXPECT_NEAR(fromTest.relativeSpeed.x, 20, 1e-9);
    EXPECT_NEAR(fromTest.relativeSpeed.y, -250, 1e-9);
    EXPECT_LT(cpvdist(fromTest.point, ball->position()), SlimeBall::kRadius + 12 + 1e-6) << "where the ball was met";
    restart();

    // A ball on the slime circle: the contact's point and normal are reported; mini mode ignores it.
    for (const bool mini : {false, true}) {
        SCOPED_TRACE(mini ? "mini mode" : "full size");
        spawnFloorAndCreature(cpv(0, 300));
        ticks(1);
        reportEffects();
        zent->setMiniZentMode(mini);
        SlimeBall* touching = addBall(cpvadd(zent->pos(), cpv(25, 0)));
        PhysicsBody::setVelocity(zent->body(), cpv(300, 0));
        EXPECT_FALSE(zent->handleCollisionWith(touching->shape(), cpv(1, 2), cpv(1, 0), 5));
        EXPECT_EQ(zent->bodyRemoved(), !mini);
        EXPECT_EQ(zent->isInsideSlime(), !mini);
        if (mini) {
            EXPECT_TRUE(effects->reports.empty());
        } else {
            ASSERT_EQ(effects->reports.size(), 1u);
            const Report& r = effects->reports[0];
            EXPECT_EQ(r.point.x, 1);
            EXPECT_EQ(r.point.y, 2);
            EXPECT_EQ(r.normal.x, 1);
            EXPECT_EQ(r.type, CollisionEffects::kSlimeCollision);
            EXPECT_EQ(r.subType, "ZENT");
            EXPECT_EQ(r.color, SlimeBall::kColor);
            EXPECT_NEAR(r.relativeSpeed.x, 300, 1e-9);
        }
        restart();
    }

    // Metal: nothing is reported while the creature lives; after its death the ragdoll's body reports
    // its impacts.
    spawnFloorAndCreature(cpv(0, 300));
    ticks(1);
    reportEffects();
    cpShape* metal = floor->shapes().front();
    PhysicsBody::setVelocity(zent->body(), cpv(0, -400));
    zent->handleCollisionWith(metal, cpv(0, 0), cpv(0, 1), 1);
    EXPECT_TRUE(effects->reports.empty());
    zent->takeDamage(100, false, zent->pos(), Zent2::kDeathByEnemy);
    ticks(1);
    ASSERT_EQ(zent->currentState(), Zent2::kStateDead);
    PhysicsBody::setVelocity(zent->body(), cpv(0, -400));
    zent->handleCollisionWith(metal, cpv(3, 0), cpv(0, 1), 1);
    ASSERT_EQ(effects->reports.size(), 1u);
    EXPECT_EQ(effects->reports[0].type, CollisionEffects::kGroundCollision);
    EXPECT_EQ(effects->reports[0].subType, "ZENT");
    EXPECT_TRUE(effects->reports[0].big);
    EXPECT_EQ(effects->reports[0].point.x, 3);
    EXPECT_NEAR(effects->reports[0].relativeSpeed.y, -400, 1e-9);
}

// A ball that falls onto the creature reaches it through the world's collision dispatch: the outer
// slime circle meets the ball before any probe does, and the creature bursts with the splash.
TEST_F(DeathScenario, AFallingBallBurstsTheStandingCreatureThroughItsSlimeCircle) {
    spawnFloorAndCreature(cpv(0, 60));
    ticks(240);
    ASSERT_FALSE(zent->connectedTentacles().empty());
    reportEffects();
    SlimeBall* ball = addBall(cpvadd(zent->pos(), cpv(0, 45)));
    PhysicsBody::setVelocity(ball->body(), cpv(0, -300));
    double distanceAtDeath = -1;
    for (int i = 0; i < 30 && distanceAtDeath < 0; ++i) {
        ticks(1);
        if (zent->bodyRemoved()) distanceAtDeath = cpvdist(ball->position(), zent->deathPos());
    }
    ASSERT_GE(distanceAtDeath, 0) << "the ball never burst the creature";
    EXPECT_GT(distanceAtDeath, 12 + SlimeBall::kRadius) << "the slime circle met it, not the probes";
    EXPECT_EQ(zent->deathCause(), Zent2::kDeathBySlime);
    ASSERT_FALSE(effects->reports.empty());
    EXPECT_EQ(effects->reports[0].subType, "ZENT");
    EXPECT_EQ(effects->reports[0].color, SlimeBall::kColor);
}

TEST_F(DeathScenario, EatingHandsTheRightLegsToTheFeast) {
    struct Case {
        const char* what;
        bool roped;
    };
    for (const Case c : {Case{"without a rope", false}, Case{"on a rope", true}}) {
        SCOPED_TRACE(c.what);
        auto scenario = [&]() -> uint64_t {
            spawnFloorAndCreature(cpv(0, 150));
            RefPtr<MetalArea> ceiling = addBox(-300, 300, 340, 300, "ceiling");
            RefPtr<FeastCountingBunny> bunny = bunnyAt<FeastCountingBunny>(cpv(30, 40));
            startLog();
            std::vector<RefPtr<Tentacle4>> freeBefore;
            std::vector<Step> rows = {
                {1, "rope or not",
                 [&] {
                     if (c.roped) zent->ninjaRopeAt(cpv(0, 300), ceiling->findEdgeWithNormal(cpv(0, -1), cpv(0, 300), 5));
                 },
                 [&] { ASSERT_EQ(zent->ropeTentacles().size(), c.roped ? 1u : 0u); }},
                {10, "the bunny is caught",
                 [&] {
                     zent->startEating(bunny.get());
                 },
                 [&] {
                     EXPECT_EQ(zent->currentState(), Zent2::kStateEating);
                     EXPECT_TRUE(zent->isRagdoll());
                     EXPECT_EQ(zent->grabbedBunny(), bunny.get());
                     EXPECT_TRUE(bunny->grabbed());
                     EXPECT_EQ(zent->deathPos().x, 30);
                     EXPECT_EQ(log->names, std::vector<std::string>{"EATING_STARTED"});
                     // Free legs after the ragdoll: 0..8 but the rope leg. Without a rope the first of
                     // them and the first long leg after it stay free.
                     const auto& free = zent->freeTentacles();
                     const auto& eating = zent->eatingTentacles();
                     EXPECT_EQ(zent->eatTentacleOrganizer()->tentacles(), eating);
                     if (c.roped) {
                         EXPECT_TRUE(free.empty());
                         EXPECT_EQ(eating.size(), 8u);
                     } else {
                         ASSERT_EQ(free.size(), 2u);
                         EXPECT_EQ(free[0]->ndx(), 0);
                         EXPECT_EQ(free[1]->ndx(), 3);
                         EXPECT_EQ(eating.size(), 7u);
                     }
                     for (const auto& leg : eating) EXPECT_FALSE(leg->isLong() && !c.roped && leg->ndx() == 3);
                 }},
                {11, "a second catch changes nothing but the death position",
                 [&] { zent->startEating(bunnyAt<ExplodingBunny>(cpv(-5, 5)).get()); },
                 [&] {
                     EXPECT_EQ(zent->grabbedBunny(), bunny.get());
                     EXPECT_EQ(log->names.size(), 1u);
                     EXPECT_EQ(zent->deathPos().x, -5);
                 }},
                {12, "the feast starts", [&] { zent->startFeast(); },
                 [&] {
                     EXPECT_TRUE(zent->isFeasting());
                     EXPECT_EQ(bunny->feastStarted, 1);
                 }},
                {72, "the feast clock runs", {}, [&] { EXPECT_NEAR(zent->feastTimer(), 60 * 0.85f / 60, 1e-3); }},
                {73, "water cannot burst an eating creature", [&] { zent->explodeAt(zent->pos(), 0, cpvzero, 4); },
                 [&] { EXPECT_FALSE(zent->bodyRemoved()); }},
                {74, "spikes can", [&] { zent->explodeAt(zent->pos(), 350, cpvzero, Zent2::kDeathBySpikes); },
                 [&] {
                     EXPECT_TRUE(zent->bodyRemoved());
                     EXPECT_EQ(zent->currentState(), Zent2::kStateDead);
                     EXPECT_EQ(log->names, (std::vector<std::string>{"EATING_STARTED", "ZENT_DIED"}));
                 }},
            };
            return run(rows);
        };
        const uint64_t first = scenario();
        restart();
        EXPECT_EQ(first, scenario());
        restart();
    }
}

}  // namespace
