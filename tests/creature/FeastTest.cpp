// The feast on a caught bunny: which legs take which parts at the start, when the feast starts by itself
// or on a tap, the order in which automatic grabs choose parts, tearing teams and their pull, eating a
// small group, the strength of the bunny's joints over the feast, and the held-part joints that end
// (and leave the world's tickables) once a leg lets go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "CreatureHazardSupport.h"
#include "creature/EatTentacleOrganizer.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/RippingTentacleTeam.h"
#include "creature/TentacleExploBunnyConnection.h"
#include "bunnies/ExplodingBunny.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"

namespace {

using hazardtest::HazardWorld;
using hazardtest::Step;
using W = TentacleActionWrapper;

// One step of the world.
constexpr float kStep = 0.85f / 60;

// Counts the creature's notice that the feast proper started.
class FeastCountingBunny : public ExplodingBunny {
public:
    int32_t feastStarted = 0;
    void onFeastStarted() override { ++feastStarted; }
};

class Feast : public HazardWorld {
protected:
    // A creature that has landed on the floor.
    void landedCreature() {
        spawnFloorAndCreature(cpv(0, 40));
        ticks(30);
    }
    // A bunny made in code: round parts of mass 1 that float where they are put (no gravity), each a
    // grab part, joined by pin joints of the break impulse. Already grabbed, as the goal bunny's is.
    static RefPtr<ExplodingBunny> codeBunny(cpVect origin, const std::vector<cpVect>& offsets,
                                            const std::vector<int32_t>& types, const std::vector<int32_t>& grabOrders,
                                            const std::vector<std::pair<int, int>>& joins, double breakImpulse,
                                            RefPtr<ExplodingBunny> bunny = nullptr) {
        if (!bunny) bunny = ExplodingBunny::initAsBlack(false, false);
        bunny->setGrabbed(true);
        std::vector<RefPtr<MultiSpriteConstruct>> parts;
        std::map<std::string, std::string> aliases;
        std::vector<std::string> names;
        for (size_t i = 0; i < offsets.size(); ++i) {
            cpBody* body = PhysicsBody::newBody(1, cpMomentForCircle(1, 0, 3, cpvzero));
            PhysicsBody::setPosition(body, cpvadd(origin, offsets[i]));
            cpShape* shape = PhysicsShape::newCircle(body, 3, cpvzero);
            auto part = MultiSpriteConstruct::initWithCollisionType(
                MultiSpriteConstruct::kCollisionType, body, {shape}, {},
                i < types.size() ? types[i] : MultiSpriteConstruct::kSkin, false, bunny.get());
            const std::string name = "part" + std::to_string(i);
            part->setUniqueName(name);
            part->setGrabOrder(i < grabOrders.size() ? grabOrders[i] : static_cast<int32_t>(i));
            part->setGravityController(makeRef<DefaultGracvityController>().get());
            static_cast<DefaultGracvityController*>(part->gravityController())->setGravityConstant(0);
            aliases[name] = name;
            names.push_back(name);
            parts.push_back(part);
        }
        for (const auto& [a, b] : joins) {
            MultiSpriteConstruct* pa = parts[size_t(a)].get();
            MultiSpriteConstruct* pb = parts[size_t(b)].get();
            cpConstraint* joint = cpPinJointNew(pa->body(), pb->body(), cpvzero, cpvzero);
            pa->addConstraint(joint);
            bunny->addConstraintDetails(joint, static_cast<float>(breakImpulse),
                                        "joint" + std::to_string(a) + "_" + std::to_string(b), "");
            pa->nConnectionsByName()[pb->uniqueName()] += 1;
            pb->nConnectionsByName()[pa->uniqueName()] += 1;
        }
        bunny->setAliases(aliases);
        bunny->setGrabBodyPartNames(names);
        for (const auto& p : parts) bunny->addBodyPart(p.get());
        bunny->postInit();
        return bunny;
    }
    // Skin parts at the given offsets from the creature, each joined to the next: one group when
    // `chained`, else torn apart at every joint once in the world (a group per part).
    RefPtr<ExplodingBunny> bunnyWith(const std::vector<cpVect>& offsets, bool chained, double breakImpulse = 1e12,
                                     RefPtr<ExplodingBunny> into = nullptr) {
        std::vector<std::pair<int, int>> joins;
        for (size_t i = 1; i < offsets.size(); ++i) joins.emplace_back(int(i - 1), int(i));
        auto bunny = codeBunny(zent->pos(), offsets, {}, {}, joins, breakImpulse, into);
        bunny->spawn(false, cpvzero);
        if (!chained)
            for (const auto& [a, b] : joins) bunny->cutConstraintByName("joint" + std::to_string(a) + "_" + std::to_string(b));
        return bunny;
    }
    size_t count(const std::function<bool(Tickable*)>& pred) {
        size_t n = 0;
        for (const auto& t : world->tickables()) n += pred(t.get()) ? 1 : 0;
        return n;
    }
    size_t connections() {
        return count([](Tickable* t) { return dynamic_cast<TentacleExploBunnyConnection*>(t) != nullptr; });
    }
    EatTentacleOrganizer* eto() { return zent->eatTentacleOrganizer(); }
    void listenFeast() {
        startLog();
        EventSystem::listen(log.get(), "FEAST_STARTED");
    }
};

TEST_F(Feast, TheStartHandsTheNearestPartsToTheLegsInOrderAndFreesTheRest) {
    landedCreature();
    // Five parts of one large group, farther away by index: more legs (7) than parts.
    auto bunny = bunnyWith({cpv(10, 0), cpv(14, 0), cpv(18, 0), cpv(22, 0), cpv(26, 0)}, true);
    zent->startEating(bunny.get());
    EatTentacleOrganizer* o = eto();
    ASSERT_EQ(EatTentacleOrganizer::instance(), o);
    const auto& legs = zent->eatingTentacles();
    ASSERT_EQ(legs.size(), 7u);
    ASSERT_EQ(o->allTentacles().size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const RefPtr<W>& w = o->allTentacles()[i];
        EXPECT_EQ(w->tentacle(), legs[i].get()) << "wrappers in the order of the legs";
        if (i < 5) {
            EXPECT_EQ(w->grabbed(), bunny->bodyParts()[i].get()) << "leg i holds the i-th nearest part";
            EXPECT_EQ(bunny->bodyParts()[i]->grabber(), w.get());
            EXPECT_EQ(w->currentAction(), W::kActionHold);
            EXPECT_FLOAT_EQ(w->holdTimer(), 0.5f);
            auto* conn = dynamic_cast<TentacleExploBunnyConnection*>(legs[i]->bunnyConnection());
            ASSERT_NE(conn, nullptr);
            EXPECT_EQ(conn->limb(), bunny->bodyParts()[i].get());
            EXPECT_EQ(conn->uniqueName(), "TEXBC_" + legs[i]->uniqueName() + "_part" + std::to_string(i));
        } else {
            EXPECT_EQ(w->grabbed(), nullptr);
            EXPECT_EQ(w->currentAction(), W::kActionDisconnected);
        }
    }
    // The connected list ends up in reverse order; the free list keeps the order of the legs.
    ASSERT_EQ(o->connectedTentacles().size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(o->connectedTentacles()[i], o->allTentacles()[4 - i]);
    ASSERT_EQ(o->freeTentacles().size(), 2u);
    EXPECT_EQ(o->freeTentacles()[0], o->allTentacles()[5]);
    EXPECT_EQ(o->freeTentacles()[1], o->allTentacles()[6]);
    EXPECT_EQ(count([&](Tickable* t) { return t == o; }), 1u);
    EXPECT_EQ(connections(), 5u);
}

TEST_F(Feast, TheFeastStartsByItselfAfterAThirdOfASecondOrOnATapOnAPart) {
    struct Case {
        const char* what;
        cpVect tap;         // relative to the creature
        bool tapStarts;
    };
    const Case cases[] = {
        {"no tap", cpv(1000, 1000), false},
        {"a tap farther than 200 from the creature", cpv(0, 201), false},
        {"a tap with no part within 30", cpv(-60, 0), false},
        {"a tap on a part", cpv(20, 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        landedCreature();
        auto spy = makeRef<FeastCountingBunny>();
        auto bunny = bunnyWith({cpv(20, 0), cpv(24, 0), cpv(28, 0), cpv(32, 0), cpv(36, 0)}, true, 1e12, spy);
        listenFeast();
        zent->startEating(bunny.get());
        const bool started = eto()->handleGrabAt(cpvadd(zent->pos(), c.tap));
        EXPECT_EQ(started, c.tapStarts);
        EXPECT_EQ(eto()->autoEatingEnabled(), c.tapStarts);
        EXPECT_EQ(zent->isFeasting(), c.tapStarts);
        if (c.tapStarts) { EXPECT_FALSE(eto()->handleGrabAt(cpvadd(zent->pos(), cpv(20, 5)))) << "once on, taps are refused"; }
        // 0.3 s is 21.2 steps: the timer falls below 0 in the 22nd.
        ticks(21);
        EXPECT_EQ(zent->isFeasting(), c.tapStarts);
        ticks(1);
        EXPECT_TRUE(zent->isFeasting());
        EXPECT_TRUE(eto()->autoEatingEnabled());
        EXPECT_EQ(std::count(log->names.begin(), log->names.end(), "FEAST_STARTED"), 1) << "fired once either way";
        EXPECT_EQ(spy->feastStarted, 1);
        restart();
    }
}

TEST_F(Feast, AutomaticGrabsGoToTheGroupMostLegsHoldThenToTheLargest) {
    landedCreature();
    // Four groups, far apart so that none is near the start's grabs: A 5 parts, B 6 parts, C 5 parts
    // and a small group D of 2 with an edible part. Parts of C are taken by legs by hand.
    std::vector<cpVect> offsets;
    for (int i = 0; i < 18; ++i) offsets.push_back(cpv(-80 + 10 * i, 80));
    // Grab orders fall along each group, so a group gives its last part first; bones but the last part.
    // The groups are one chain at first, torn at the three joints between them.
    std::vector<int32_t> types(18, MultiSpriteConstruct::kBone), grabOrders;
    types[17] = MultiSpriteConstruct::kSkin;
    std::vector<std::pair<int, int>> joins;
    for (int i = 0; i < 18; ++i) grabOrders.push_back(100 - i);
    for (int i = 1; i < 18; ++i) joins.emplace_back(i - 1, i);
    auto bunny = codeBunny(zent->pos(), offsets, types, grabOrders, joins, 1e12);
    bunny->spawn(false, cpvzero);
    for (const char* bridge : {"joint4_5", "joint10_11", "joint15_16"}) bunny->cutConstraintByName(bridge);
    std::vector<RefPtr<MultiSpriteConstruct>> parts = bunny->bodyParts();
    PartGroup* A = parts[0]->parentGroup();
    PartGroup* B = parts[5]->parentGroup();
    PartGroup* C = parts[11]->parentGroup();
    PartGroup* D = parts[16]->parentGroup();
    ASSERT_EQ(bunny->partGroups().size(), 4u);
    EXPECT_FALSE(EatTentacleOrganizer::edible(A));
    EXPECT_TRUE(EatTentacleOrganizer::edible(D));

    // An organizer with no parts held yet.
    zent->startEating(ExplodingBunny::initAsBlack(false, false).get());
    EatTentacleOrganizer* o = eto();
    std::vector<MultiSpriteConstruct*> all;
    for (auto& p : parts) all.push_back(p.get());

    EXPECT_EQ(o->findPartToGrabInGroup(B), parts[10].get()) << "lowest grab order first";
    EXPECT_EQ(o->selectPartToGrab(all)->parentGroup(), B) << "nobody holds anything: the largest group";
    std::vector<MultiSpriteConstruct*> withoutB;
    for (auto* p : all)
        if (p->parentGroup() != B) withoutB.push_back(p);
    PartGroup* tie = o->selectPartToGrab(withoutB)->parentGroup();
    EXPECT_TRUE(tie == A || tie == C) << "A and C tie on size, both above D";

    // Legs take parts by hand: one on A, two on C.
    o->handleAutoFeastStart();
    auto grabByHand = [&](MultiSpriteConstruct* part) {
        RefPtr<W> w = o->nextFreeTentacle();
        ASSERT_TRUE(w);
        o->grabExploBunny(bunny.get(), w->tentacle(), part);
        const_cast<std::vector<RefPtr<W>>&>(o->connectedTentacles()).push_back(w);
        w->setConnectedTo(part);
    };
    grabByHand(parts[4].get());
    grabByHand(parts[15].get());
    EXPECT_NE(o->selectPartToGrab(all)->parentGroup(), B) << "a held group comes before a larger free one";
    grabByHand(parts[14].get());
    EXPECT_EQ(o->selectPartToGrab(all), parts[13].get()) << "the group most legs hold, its next part by grab order";
    EXPECT_EQ(o->findTentaclesInGroup(C).size(), 2u);
    // Held groups are kept even when they are not grabbable; static parts are left out.
    cpBodySetType(parts[13]->body(), CP_BODY_TYPE_STATIC);
    cpBodySetType(parts[12]->body(), CP_BODY_TYPE_STATIC);
    cpBodySetType(parts[11]->body(), CP_BODY_TYPE_STATIC);
    cpBodySetType(parts[14]->body(), CP_BODY_TYPE_STATIC);
    cpBodySetType(parts[15]->body(), CP_BODY_TYPE_STATIC);
    EXPECT_EQ(o->selectPartToGrab(all)->parentGroup(), A) << "C offers only static bodies";
    for (int i = 11; i <= 15; ++i) cpBodySetType(parts[size_t(i)]->body(), CP_BODY_TYPE_DYNAMIC);
}

TEST_F(Feast, ARippingTeamPullsItsPartsApartFromTheirMiddle) {
    landedCreature();
    auto bunny = bunnyWith({cpv(0, 40), cpv(30, 40), cpv(15, 40), cpv(15, 70), cpv(15, 40)}, true);
    zent->startEating(bunny.get());
    EatTentacleOrganizer* o = eto();
    std::vector<RefPtr<W>> members;
    for (size_t i = 0; i < 5; ++i) members.push_back(o->allTentacles()[i]);
    // Parts at (0,40), (30,40), (15,40), (15,70), (15,40): their middle is (15, 46).
    auto team = RippingTentacleTeam::initForPartGroup(bunny->bodyParts()[0]->parentGroup(), members);
    const cpVect centre = cpvadd(zent->pos(), cpv(15, 46));
    for (const auto& w : members) {
        EXPECT_EQ(w->currentAction(), W::kActionRip);
        EXPECT_FLOAT_EQ(w->actionTimer(), 0.1f);
        EXPECT_NEAR(cpvlength(w->currentForce()), 5000000, 1e-3);
        const cpVect away = cpvnormalize(cpvsub(w->grabbed()->pos(), centre));
        EXPECT_NEAR(cpvdot(cpvnormalize(w->currentForce()), away), 1, 1e-9);
    }
    EXPECT_FALSE(team->tick(kStep)) << "all members hold parts of the group";
    EXPECT_EQ(team->tentaclesInTeam().size(), 5u);

    // Two parts on the same spot: each lies exactly at the middle and pulls straight up.
    RefPtr<W> onSpotA(bunny->bodyParts()[2]->grabber()), onSpotB(bunny->bodyParts()[4]->grabber());
    auto two = RippingTentacleTeam::initForPartGroup(bunny->bodyParts()[0]->parentGroup(), {onSpotA, onSpotB});
    for (const auto& w : {onSpotA, onSpotB}) {
        EXPECT_EQ(w->currentForce().x, 0);
        EXPECT_EQ(w->currentForce().y, 5000000);
    }

    // A joining leg pulls in a direction anywhere on the circle (from the replay-safe generator).
    RefPtr<W> joiner(bunny->bodyParts()[0]->grabber());
    two->addTentacle(joiner.get());
    EXPECT_NEAR(cpvlength(joiner->currentForce()), 5000000, 1e-3);
    const double a = std::atan2(joiner->currentForce().y, joiner->currentForce().x);
    EXPECT_NEAR(std::fmod(a + 2 * M_PI, 2 * M_PI), GameRunner::safeRandom(6.2831855f) * 2 * M_PI, 1e-5);
    EXPECT_EQ(two->tentaclesInTeam().size(), 3u);

    // Finished with fewer than two members, or when a member's part leaves the group.
    auto lone = RippingTentacleTeam::initForPartGroup(bunny->bodyParts()[0]->parentGroup(), {joiner});
    EXPECT_TRUE(lone->tick(kStep));
    bunny->bodyParts()[3]->explodeAt(cpvzero, 0, cpvzero, MultiSpriteConstruct::kDeathByEaten);
    EXPECT_TRUE(team->tick(kStep));
}

TEST_F(Feast, TheJointsOfTheBunnyStandMoreAtFirstAndLessWhileTorn) {
    landedCreature();
    // Out of the automatic grabs' reach, so that none finds a part.
    auto bunny = bunnyWith({cpv(0, 400), cpv(5, 400), cpv(10, 400), cpv(15, 400), cpv(20, 400)}, true);
    zent->startEating(ExplodingBunny::initAsBlack(false, false).get());
    EatTentacleOrganizer* o = eto();
    PartGroup* g = bunny->bodyParts()[0]->parentGroup();
    // 11 falling to 1 over 2 s.
    EXPECT_FLOAT_EQ(o->maxImpulseMultiplierForGroup(g), 11);
    ticks(1);
    EXPECT_NEAR(o->maxImpulseMultiplierForGroup(g), (1 - kStep / 2) * 10 + 1, 1e-4);
    ticks(70);  // 1.0 s in all
    EXPECT_NEAR(o->maxImpulseMultiplierForGroup(g), 1 + 10 * (1 - 71 * kStep / 2), 1e-3);
    ticks(71);  // past 2 s
    EXPECT_FLOAT_EQ(o->maxImpulseMultiplierForGroup(g), 1);
    EXPECT_FALSE(o->rippingStarted());
}

TEST_F(Feast, ASmallEdibleGroupIsDrawnInAndEatenHalfASecondAfterItIsGrabbed) {
    landedCreature();
    // Two parts (one edible) joined, 40 away: edible from the start.
    auto bunny = bunnyWith({cpv(40, 20), cpv(44, 20)}, true);
    const size_t before = world->tickables().size();
    zent->startEating(bunny.get());
    EatTentacleOrganizer* o = eto();
    RefPtr<W> first = o->allTentacles()[0];
    RefPtr<MultiSpriteConstruct> part = bunny->bodyParts()[0];
    EXPECT_EQ(world->tickables().size(), before + 3) << "the organizer and two held parts";
    ticks(1);
    EXPECT_EQ(first->currentAction(), W::kActionEat) << "an edible group is eaten straight away";
    ASSERT_NE(first->joint(), nullptr) << "the eat joint is made after the step";
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(first->joint()));
    const float start = first->eatStartDistance();
    EXPECT_GT(start, 30);
    ticks(10);
    EXPECT_NEAR(cpSlideJointGetMax(first->joint()), 2 * first->actionTimer() * start, 1e-3) << "drawn in over 0.5 s";
    // 0.5 s is 35.3 steps: the part is eaten in the 37th after the grab (the first set the timer).
    ticks(25);
    EXPECT_EQ(part->state(), 0);
    ticks(1);
    EXPECT_TRUE(part->finished()) << "eaten";
    EXPECT_EQ(part->state(), 2);
    EXPECT_EQ(first->grabbed(), nullptr);
    EXPECT_EQ(first->currentAction(), W::kActionDisconnected);
    EXPECT_EQ(std::count(o->freeTentacles().begin(), o->freeTentacles().end(), first), 1);
    EXPECT_EQ(std::count(o->connectedTentacles().begin(), o->connectedTentacles().end(), first), 0);
    ticks(3);
    EXPECT_EQ(first->joint(), nullptr) << "the eat joint is gone";
    EXPECT_EQ(bunny->bodyParts()[1]->state(), 2) << "both parts eaten";
    EXPECT_EQ(connections(), 0u) << "the held-part joints have let go and left the world";
    EXPECT_EQ(world->tickables().size(), before + 1) << "only the organizer stays";
}

TEST_F(Feast, HeldPartJointsKeepThePartOnTheTipAndWithinReachUntilTheCreatureDies) {
    landedCreature();
    // A large group so that the legs only hold; farther than the legs reach, so it is pulled in (the
    // legs and the body joint meet gradually).
    auto bunny = bunnyWith({cpv(0, 120), cpv(4, 120), cpv(8, 120), cpv(12, 120), cpv(16, 120)}, true);
    zent->startEating(bunny.get());
    Tentacle4* leg = zent->eatingTentacles()[0].get();
    RefPtr<TentacleExploBunnyConnection> conn(dynamic_cast<TentacleExploBunnyConnection*>(leg->bunnyConnection()));
    ASSERT_TRUE(conn);
    auto* model = dynamic_cast<InertiaTentacleRepresentation*>(leg->representation());
    EXPECT_EQ(conn->tentacle(), model);
    EXPECT_FALSE(model->collisionsWithBunnyEnabled());
    PhysicsSpace* space = world->physicsSpace();
    ASSERT_TRUE(space->containsConstraint(conn->joint()));
    ASSERT_TRUE(space->containsConstraint(conn->zentJoint()));
    EXPECT_EQ(cpSlideJointGetMax(conn->zentJoint()), leg->restLength());
    EXPECT_EQ(cpConstraintGetBodyA(conn->joint()), model->tipBody());
    const double startReach = cpvdist(conn->limb()->pos(), zent->pos());
    ticks(50);  // the lone legs drop their parts 0.5 s after the feast starts (at 0.3 s)
    const double reach = cpvdist(conn->limb()->pos(), zent->pos());
    EXPECT_GT(startReach, 115);
    EXPECT_LT(reach, 80) << "pulled in towards the leg's reach";
    EXPECT_LT(cpvdist(cpBodyGetPosition(model->tipBody()), conn->limb()->pos()), 30) << "drawn onto the tip";

    EventSystem::fire("ZENT_DIED", zent.get());
    EXPECT_FALSE(space->containsConstraint(conn->zentJoint())) << "the dead creature no longer holds it";
    EXPECT_TRUE(space->containsConstraint(conn->joint())) << "the tip still does";
    EXPECT_FALSE(conn->isFinished());
    const size_t before = connections();
    conn->letGo();
    EXPECT_EQ(leg->bunnyConnection(), nullptr);
    ticks(1);
    EXPECT_FALSE(space->containsConstraint(conn->joint()));
    EXPECT_EQ(connections(), before - 1) << "finished and dropped by the world";
}

TEST_F(Feast, WhileEveryLegEatsAutomaticGrabsWaitForAFreeLeg) {
    landedCreature();
    // Eight single edible parts: the seven legs take the nearest seven and all eat at once.
    std::vector<cpVect> offsets;
    for (int i = 0; i < 8; ++i) offsets.push_back(cpv(-35 + 10 * i, 25 + i));
    auto bunny = bunnyWith(offsets, false);
    zent->startEating(bunny.get());
    EatTentacleOrganizer* o = eto();
    MultiSpriteConstruct* spare = nullptr;
    for (const auto& p : bunny->bodyParts())
        if (!p->grabber()) spare = p.get();
    ASSERT_NE(spare, nullptr);
    ticks(22);  // the feast starts and the first automatic grab runs
    ASSERT_TRUE(o->autoEatingEnabled());
    for (const auto& w : o->connectedTentacles()) EXPECT_EQ(w->currentAction(), W::kActionEat);
    EXPECT_EQ(o->nextFreeTentacle(), nullptr);
    EXPECT_EQ(spare->grabber(), nullptr) << "no leg to take it";
    EXPECT_TRUE(o->rippingStarted());
    ticks(20);  // the seven parts are eaten and their legs freed
    ASSERT_NE(spare->grabber(), nullptr) << "a freed leg takes it";
    EXPECT_EQ(spare->grabber()->currentAction(), W::kActionEat);
}

TEST_F(Feast, ALoneLegDropsItsPartOfALargeGroupAndTheTickablesDoNotGrow) {
    auto scenario = [&]() -> uint64_t {
        landedCreature();
        // Eight parts in one large group: the start gives the nearest seven to the seven legs; the first
        // automatic grab takes the leg that grabbed last away from its part for the eighth, and the
        // seven legs on the group form a team that tears it.
        std::vector<cpVect> offsets;
        for (int i = 0; i < 8; ++i) offsets.push_back(cpv(-20 + 6 * i, 30));
        auto bunny = bunnyWith(offsets, true, 50);
        const size_t before = world->tickables().size();
        zent->startEating(bunny.get());
        EatTentacleOrganizer* o = eto();
        EXPECT_EQ(o->connectedTentacles().size(), 7u);
        EXPECT_TRUE(o->freeTentacles().empty());
        RefPtr<W> lastConnected = o->connectedTentacles().front();
        size_t most = 0;
        bool teamSeen = false;
        for (int t = 0; t < 200; ++t) {
            ticks(1);
            most = std::max(most, world->tickables().size());
            if (!o->tentacleTeams().empty() && !teamSeen) {
                teamSeen = true;
                EXPECT_TRUE(o->rippingStarted());
                EXPECT_EQ(lastConnected->grabbed(), bunny->bodyParts()[7].get()) << "the leg that grabbed last took the spare part";
                EXPECT_EQ(o->tentacleTeams()[0]->tentaclesInTeam().size(), 7u);
                EXPECT_EQ(o->groupsBeingEaten().size(), 1u);
                EXPECT_FLOAT_EQ(o->maxImpulseMultiplierForGroup(o->tentacleTeams()[0]->rippedParts()), 0.5f);
            }
        }
        EXPECT_TRUE(teamSeen);
        EXPECT_GT(bunny->partGroups().size(), 1u) << "the group was torn";
        EXPECT_TRUE(o->tentacleTeams().empty());
        EXPECT_LE(most, before + 1 + 8) << "one held-part joint per leg at most, with the organizer";
        EXPECT_EQ(world->tickables().size(), before + 1 + connections());
        EXPECT_EQ(connections(), o->connectedTentacles().size()) << "finished joints left the world";
        return stateHash();
    };
    const uint64_t first = scenario();
    restart();
    EXPECT_EQ(first, scenario()) << "the same run twice";
}

}  // namespace
