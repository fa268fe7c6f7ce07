// The world's collision-handler table: for every pair of collision types it handles, two shapes of
// those types meet in a small world and the test checks what happens: no contact, contact, the kill of
// the second owner's parent, or the owners being asked and told (with point, normal and depth).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/GameRunner.h"
#include "core/ZentCollisionCallbacks.h"
#include "effects/SlimeBall.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "physics/SimpleConstruct.h"

namespace {

// Step length used for every step in this file; with a closing speed of 20 the bodies come 20 *
// 0.85/60 ≈ 0.283 closer per step, so the first contact is about 5.283 deep.
constexpr double kDt = 0.85 / 60.0;

// What an owner was asked or told.
struct Call {
    // Which notice was recorded; the fields after it stay at their zero defaults for notices that
    // carry no type, point, normal or depth.
    std::string what;  // "ask", "end", "update", "solved", "grab", "velocity", "leftGround"
    uint64_t otherType = 0;
    cpVect point = cpvzero;
    cpVect normal = cpvzero;
    float depth = 0;
};

// A construct of one circle that records every collision question and notice it gets.
class Probe : public SimpleConstruct, public ZentCollisionCallbacks {
public:
    // Builds a body of mass 1 and moment 100 at the point, gives it one centred circle of the
    // given radius, and turns gravity off, so the probe moves only by its velocity and contacts.
    Probe(uint64_t type, cpVect at, double radius = 10)
        : SimpleConstruct(type, makeBody(at), {}, nullptr) {
        cpShape* s = PhysicsShape::newCircle(body(), radius, cpvzero);
        addShape(s);
        adoptShape(s);
        setAffectedByGravity(false);
    }
    // Also used to build the body of a plain construct outside a probe.
    static cpBody* makeBody(cpVect at) {
        cpBody* b = PhysicsBody::newBody(1, 100);
        PhysicsBody::setPosition(b, at);
        return b;
    }

    // Records the question with the other shape's collision type and the point, normal and depth
    // as given, then returns `answer`, so a test can make the owner refuse.
    bool handleCollisionWith(cpShape* other, cpShape* own, cpVect p, cpVect n, float d) override {
        EXPECT_EQ(shapeOwner(own), this);
        calls.push_back({"ask", cpShapeGetCollisionType(other), p, n, d});
        return answer;
    }
    using SimpleConstruct::handleCollisionWith;
    void handleCollisionEndWith(cpShape* other) override { calls.push_back({"end", cpShapeGetCollisionType(other)}); }
    void handleCollisionUpdateWith(cpShape* other, cpVect p, cpVect n, float d) override {
        calls.push_back({"update", cpShapeGetCollisionType(other), p, n, d});
    }
    // This overload, taking the arbiter, is the one the test counts as "solved"; the one-argument
    // form above counts as "end".
    void handleCollisionEndWith(cpShape* other, PhysicsArbiter&) override {
        calls.push_back({"solved", cpShapeGetCollisionType(other)});
    }
    // A null metal construct is recorded as type 0.
    void addDelayedGrabPoint(cpVect point, PhysConstruct* metal) override {
        calls.push_back({"grab", metal ? metal->collisionType() : 0, point});
    }
    void setVelocityBeforeCollision(cpVect v) override { calls.push_back({"velocity", 0, v}); }
    void onSensorLeftGround() override { calls.push_back({"leftGround"}); }

    // Counts the recorded calls of one kind by a full scan.
    int count(const std::string& what) const {
        int n = 0;
        for (auto& c : calls) n += c.what == what;
        return n;
    }
    // The pointer points into `calls` and stops being valid once `calls` grows.
    const Call* first(const std::string& what) const {
        for (auto& c : calls)
            if (c.what == what) return &c;
        return nullptr;
    }

    std::vector<Call> calls;
    // The answer given to every question; true unless a test changes it.
    bool answer = true;
};

// The table as the game is meant to have it, written out independently of the code under test.
const char* const kRefused[] = {
    "703: 704 815 700 702 706 705",
    "710: 703 13 706 705 702 14 700",
    "13: 700 702 704 705 706",
    "14: 700 702 704 706 705",
    "24: 24 700 702 704 705 706 710 13 14 714 21",
    "25: 25 703 815 820 700 702 704 705 706 710 13 14 714 21",
    "720: 720 815 718 719 26 27 24 703 700 702 704 705 706 710 13 14 714 21 104 817",
    "815: 104",
    "1: 820",
    "800: 30 720 815 718 719 26 27 24 700 702 704 705 706 710 13 14 714 21 820",
    "33: 800 30 33 718 719 26 27 24 700 702 704 705 706 710 13 14 714 21",
    "38: 33 30 720 718 719 26 27 24 700 702 704 705 706 710 13 14 714 21",
    "51: 38 33 30 720 815 718 719 26 27 24 700 702 704 705 706 710 13 14 714 21 810 811 813 812",
    "39: 33 30 718 719 26 27 24 700 702 704 705 706 710 13 14 714 21",
    "807: 33 30 718 719 26 27 24 700 702 704 705 706 710 13 14 714 21",
    "48: 807 33 800 30 720 815 718 719 26 27 24 703 700 702 704 705 706 710 13 14 714 21 811 813 812 810",
    "53: 48 807 33 800 30 720 815 718 719 26 27 24 703 700 702 704 705 706 710 13 14 714 21",
    "810: 810 812",
    "812: 812 811 720",
    "73: 33 38 30 720 815 718 719 26 27 24 700 702 704 705 706 710 13 14 714 21 53",
    "94: 703 720 815",
    "816: 30 720 815 800 718 719 26 27 24 703 700 702 704 705 706 710 13 14 714 21 810 812 811 813 51",
    "817: 1",
    "109: 816 815 820 720 703 810 812 811 813 51 702",
};

// Outcomes a pair can have; each Case carries one, and the test of every pair switches on it.
enum class Kind { Refuse, RefuseEachStep, KillParent, Dispatch, DispatchEnd, RefuseEnd, DispatchUpdateEnd, EveryStep, Sensor, Solved };

struct KindPairs {
    Kind kind;
    const char* pairs;
};

// Pairs written as "first-second": the first number becomes the type of the shape at the origin,
// the second that of the shape at x = 15.
const KindPairs kOthers[] = {
    {Kind::RefuseEachStep, "33-25 38-25 39-25 807-25 48-25 53-25 73-25"},
    {Kind::KillParent, "13-703 13-815 24-703 24-815 25-24"},
    {Kind::Dispatch, "800-703 33-703 33-815 51-800 51-25 39-800 39-703 807-800 807-703 812-813 812-25 811-25 "
                     "810-25 813-25 812-703 810-811 810-813 817-109 817-820 812-817 813-817 810-817 703-817"},
    {Kind::DispatchEnd, "800-800 800-810 800-812 800-811 800-813 38-800 38-811 38-813 38-812 38-810 38-703 "
                        "38-815 51-101 51-703 73-800 73-811 73-813 73-812 73-810 73-703 703-104"},
    {Kind::RefuseEnd, "33-720 39-720 807-720"},
    {Kind::DispatchUpdateEnd, "812-104 813-104 810-104"},
    {Kind::EveryStep, "800-25 816-25"},
    {Kind::Sensor, "720-25"},
    {Kind::Solved, "25-817"},
};

struct Case {
    uint64_t first, second;
    Kind kind;
};

// Expands both tables into one case per pair. A refused row such as "815: 104" reads 815, skips
// the colon, and gives one Refuse case {815, 104}; a pair such as "33-25" is split at its dash
// into {33, 25} with its group's kind.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const char* row : kRefused) {
        std::istringstream in(row);
        uint64_t first;
        char colon;
        in >> first >> colon;
        uint64_t other;
        while (in >> other) cases.push_back({first, other, Kind::Refuse});
    }
    for (const KindPairs& k : kOthers) {
        std::istringstream in(k.pairs);
        std::string pair;
        while (in >> pair) {
            const auto dash = pair.find('-');
            cases.push_back({std::stoull(pair.substr(0, dash)), std::stoull(pair.substr(dash + 1)), k.kind});
        }
    }
    return cases;
}

// Label such as "33-25", shown by SCOPED_TRACE on failures.
std::string name(const Case& c) { return std::to_string(c.first) + "-" + std::to_string(c.second); }

// Two circles of radius 10, 15 apart (5 deep) and closing in, in a fresh world, stepped without the world's gravity.
struct Meeting {
    // Each meeting has its own world, so no contact or handler state carries over between cases.
    explicit Meeting(const Case& c) {
        world = makeRef<GameRunner>();
        a = makeRef<Probe>(c.first, cpv(0, 0));
        b = makeRef<Probe>(c.second, cpv(15, 0));
        // The parents are never spawned and sit far from both circles, so they never touch
        // anything; they only receive what happens to a part's parent.
        parentOfA = makeRef<Probe>(999, cpv(500, 500));
        parentOfB = makeRef<Probe>(999, cpv(-500, 500));
        a->setParent(parentOfA.get());
        b->setParent(parentOfB.get());
        world->spawnPhysConstruct(a.get());
        world->spawnPhysConstruct(b.get());
        // Closing speed 20 along x; from centres 15 apart with radii 10 the circles already
        // overlap by 5 before the first step.
        PhysicsBody::setVelocity(a->body(), cpv(10, 0));
        PhysicsBody::setVelocity(b->body(), cpv(-10, 0));
    }
    // Releases the world before the probes; members alone would destroy the probes first, since
    // they are declared after it.
    ~Meeting() { world.reset(); }
    // Steps the physics space directly rather than ticking the world.
    void step() { world->physicsSpace()->step(kDt); }
    // The bodies approach each other at 20; a contact response stops that.
    bool pushed() const { return cpBodyGetVelocity(a->body()).x - cpBodyGetVelocity(b->body()).x < 1; }
    // Moves b to x = 200, beyond the 20 that both radii reach, and steps once so the separation
    // notices are sent.
    void separate() {
        PhysicsBody::setPosition(b->body(), cpv(200, 0));
        step();
    }

    RefPtr<GameRunner> world;
    RefPtr<Probe> a, b, parentOfA, parentOfB;
};

// Equal sizes of the list and the unordered set mean no pair is listed twice in either order; the
// world must register exactly one handler per listed pair.
TEST(CollisionDispatch, TableHasOneHandlerPerListedPair) {
    auto cases = allCases();
    std::set<std::pair<uint64_t, uint64_t>> unordered;
    for (auto& c : cases) unordered.insert(std::minmax(c.first, c.second));
    EXPECT_EQ(cases.size(), 364u);
    EXPECT_EQ(unordered.size(), 364u);
    auto world = makeRef<GameRunner>();
    EXPECT_EQ(world->physicsSpace()->collisionHandlerCount(), 364u);
}

// Every case starts with one step; each branch adds what its kind needs.
TEST(CollisionDispatch, EveryPairOfTheTableHasItsOutcome) {
    for (const Case& c : allCases()) {
        SCOPED_TRACE(name(c));
        Meeting m(c);
        m.step();
        const bool sameTypes = c.first == c.second;
        switch (c.kind) {
            // A refused pair is never pushed apart and neither owner hears anything, not even
            // after separating.
            case Kind::Refuse:
            case Kind::RefuseEachStep:
                m.step();
                EXPECT_FALSE(m.pushed());
                EXPECT_TRUE(m.a->calls.empty());
                EXPECT_TRUE(m.b->calls.empty());
                m.separate();
                EXPECT_TRUE(m.a->calls.empty());
                EXPECT_TRUE(m.b->calls.empty());
                break;
            // After one step the pair has not been pushed, the test expects state 2 on b's parent
            // while a's parent stays at 0, and neither part is asked.
            case Kind::KillParent:
                EXPECT_FALSE(m.pushed());
                EXPECT_EQ(m.parentOfB->state(), 2);
                EXPECT_EQ(m.parentOfA->state(), 0);
                EXPECT_TRUE(m.a->calls.empty());
                EXPECT_TRUE(m.b->calls.empty());
                break;
            // Dispatch pairs are asked once at first contact and, when both answer yes, pushed
            // apart by the second step.
            case Kind::Dispatch:
            case Kind::DispatchEnd: {
                m.step();
                EXPECT_TRUE(m.pushed());
                ASSERT_EQ(m.a->count("ask"), 1);  // at first contact only
                ASSERT_EQ(m.b->count("ask"), 1);
                const Call* qa = m.a->first("ask");
                const Call* qb = m.b->first("ask");
                EXPECT_EQ(qa->otherType, c.second);
                EXPECT_EQ(qb->otherType, c.first);
                // The normal points from the asked owner's shape to the other one; the point lies
                // between the circles; the depth is the same overlap for both.
                if (!sameTypes) {
                    EXPECT_NEAR(qa->normal.x, 1, 1e-9);
                    EXPECT_NEAR(qb->normal.x, -1, 1e-9);
                }
                EXPECT_NEAR(qa->normal.x, -qb->normal.x, 1e-9);
                // The centres move symmetrically (+10·dt and −10·dt), so the midpoint between them
                // stays at 7.5.
                EXPECT_NEAR(qa->point.x, 7.5, 1e-6);
                // The step moves the bodies (20 * dt closer) before it looks for contacts.
                EXPECT_NEAR(qa->depth, -(5 + 20 * kDt), 1e-4);
                // Both owners must see the very same depth value, not just a close one.
                EXPECT_EQ(qa->depth, qb->depth);
                m.separate();
                // Only the DispatchEnd kind expects one end notice per owner after separating;
                // plain Dispatch expects none.
                const int ends = c.kind == Kind::DispatchEnd ? 1 : 0;
                EXPECT_EQ(m.a->count("end"), ends);
                EXPECT_EQ(m.b->count("end"), ends);
                break;
            }
            // Not pushed and never asked, but each owner still gets one end notice when the shapes
            // separate.
            case Kind::RefuseEnd:
                m.step();
                EXPECT_FALSE(m.pushed());
                EXPECT_EQ(m.a->count("ask") + m.b->count("ask"), 0);
                m.separate();
                EXPECT_EQ(m.a->count("end"), 1);
                EXPECT_EQ(m.b->count("end"), 1);
                break;
            // Asked once, told of the contact on each of the two steps, never pushed apart, then
            // told of the end.
            case Kind::DispatchUpdateEnd: {
                m.step();
                EXPECT_FALSE(m.pushed());
                EXPECT_EQ(m.a->count("ask"), 1);
                EXPECT_EQ(m.b->count("ask"), 1);
                ASSERT_EQ(m.a->count("update"), 2);  // every step
                ASSERT_EQ(m.b->count("update"), 2);
                // Both owners are told the negated normal of the first shape's.
                EXPECT_NEAR(m.a->first("update")->normal.x, -1, 1e-9);
                EXPECT_NEAR(m.b->first("update")->normal.x, -1, 1e-9);
                m.separate();
                EXPECT_EQ(m.a->count("end"), 1);
                EXPECT_EQ(m.b->count("end"), 1);
                break;
            }
            // Both owners are asked on each of the two steps, and the pair is pushed apart.
            case Kind::EveryStep:
                m.step();
                EXPECT_TRUE(m.pushed());
                EXPECT_EQ(m.a->count("ask"), 2);
                EXPECT_EQ(m.b->count("ask"), 2);
                break;
            // Only the first owner hears anything: a grab point and its velocity on each step,
            // then leftGround when the shapes separate.
            case Kind::Sensor: {
                m.step();
                EXPECT_FALSE(m.pushed());
                EXPECT_EQ(m.a->count("grab"), 2);  // one contact, two steps
                EXPECT_EQ(m.a->count("velocity"), 2);
                EXPECT_EQ(m.a->first("grab")->otherType, c.second);
                EXPECT_NEAR(m.a->first("grab")->point.x, 7.5, 1e-6);
                EXPECT_TRUE(m.b->calls.empty());
                m.separate();
                EXPECT_EQ(m.a->count("leftGround"), 1);
                break;
            }
            // Pushed apart and told of the solved contact on both steps, without any question
            // being asked.
            case Kind::Solved:
                m.step();
                EXPECT_TRUE(m.pushed());
                EXPECT_EQ(m.a->count("solved"), 2);
                EXPECT_EQ(m.b->count("solved"), 2);
                EXPECT_EQ(m.a->count("ask") + m.b->count("ask"), 0);
                break;
        }
    }
}

// These pairs have no entry in either table, so the default contact applies and no owner is
// called.
TEST(CollisionDispatch, PairsOutsideTheTableCollideAndTellNobody) {
    for (Case c : {Case{1, 1, Kind::Refuse}, Case{25, 94, Kind::Refuse}, Case{703, 703, Kind::Refuse}, Case{818, 25, Kind::Refuse}}) {
        SCOPED_TRACE(name(c));
        Meeting m(c);
        m.step();
        EXPECT_TRUE(m.pushed());
        EXPECT_TRUE(m.a->calls.empty());
        EXPECT_TRUE(m.b->calls.empty());
    }
}

// Both owners are asked even when the first says no; the pair collides only when both say yes.
TEST(CollisionDispatch, DispatchAsksBothOwnersAndNeedsBothYes) {
    // The two owners' answers and whether the pair should then be pushed apart.
    struct Row {
        bool first, second, collides;
    };
    for (Row r : {Row{true, true, true}, Row{false, true, false}, Row{true, false, false}, Row{false, false, false}}) {
        SCOPED_TRACE(std::to_string(r.first) + std::to_string(r.second));
        // 800-703 is a Dispatch pair, so each owner is asked once at first contact.
        Meeting m({800, 703, Kind::Dispatch});
        m.a->answer = r.first;
        m.b->answer = r.second;
        m.step();
        m.step();
        // Over two steps each owner is asked once, even when the other owner says no.
        EXPECT_EQ(m.a->count("ask"), 1);
        EXPECT_EQ(m.b->count("ask"), 1);
        EXPECT_EQ(m.pushed(), r.collides);
    }
}

// An enemy on metal is asked every step; a "no" in one step only skips that step's response.
TEST(CollisionDispatch, EnemyOnMetalDecidesEveryStep) {
    // 800-25 is an EveryStep pair: a refused first step leaves the bodies closing, and a yes on
    // the second step pushes them apart.
    Meeting m({800, 25, Kind::EveryStep});
    m.a->answer = false;
    m.step();
    EXPECT_FALSE(m.pushed());
    m.a->answer = true;
    m.step();
    EXPECT_TRUE(m.pushed());
    EXPECT_EQ(m.a->count("ask"), 2);
    EXPECT_EQ(m.b->count("ask"), 2);
}

// A shape owner that is not a construct (a proxy without questions of its own) and a construct that
// hands its question to a proxied handler.
class NoAnswers : public Ref, public CollisionHandler {
public:
    // Counts each question and always refuses.
    bool handleCollisionWith(cpShape*, cpVect, cpVect, float) override {
        ++asked;
        return false;
    }
    int asked = 0;
};

// Replaces b in the meeting with a plain construct of type 703 at the same place, whose question
// goes to the proxy.
TEST(CollisionDispatch, ProxiedHandlerAnswersForTheConstruct) {
    Meeting m({800, 703, Kind::Dispatch});
    auto proxy = makeRef<NoAnswers>();
    // The probe records its own answer first; a plain construct would ask its proxy.
    auto plain = makeRef<SimpleConstruct>(703, Probe::makeBody(cpv(15, 0)), std::vector<cpShape*>{}, nullptr);
    cpShape* s = PhysicsShape::newCircle(plain->body(), 10, cpvzero);
    plain->addShape(s);
    // The plain construct is not a probe, so its shape's type and owner are set by hand.
    cpShapeSetCollisionType(s, 703);
    setShapeOwner(s, plain.get());
    plain->setProxiedCH(proxy);
    // Takes b's shape out of the space, so only the plain construct meets a.
    m.world->physicsSpace()->removeShape(m.b->shapes()[0]);
    m.world->spawnPhysConstruct(plain.get());
    PhysicsBody::setVelocity(plain->body(), cpv(-10, 0));
    m.step();
    EXPECT_EQ(proxy->asked, 1);
    EXPECT_EQ(m.a->count("ask"), 1);
    // A velocity still at −10 after the step shows that no contact response was applied.
    EXPECT_NEAR(cpBodyGetVelocity(plain->body()).x, -10, 1e-9);  // the proxy said no
}

// With b detached there is no parent to receive the kill, so the contact is only refused; b itself
// and its former parent stay at 0.
TEST(CollisionDispatch, KillingAPartWithoutParentOnlyRefuses) {
    Meeting m({13, 703, Kind::KillParent});
    m.b->setParent(nullptr);
    m.step();
    EXPECT_FALSE(m.pushed());
    EXPECT_EQ(m.b->state(), 0);
    EXPECT_EQ(m.parentOfB->state(), 0);
}

// The metal probe is counted once for the solved contact after one step, and the ball records an
// impact strength above zero.
TEST(CollisionDispatch, SlimeBallOnMetalGetsTheSolvedContact) {
    auto world = makeRef<GameRunner>();
    auto metal = makeRef<Probe>(25, cpv(0, 0));
    auto ball = SlimeBall::init();
    PhysicsBody::setPosition(ball->body(), cpv(15, 0));
    PhysicsBody::setVelocity(ball->body(), cpv(-10, 0));
    world->spawnPhysConstruct(metal.get());
    ball->addToSpace(world->physicsSpace());
    world->physicsSpace()->step(kDt);
    EXPECT_GT(ball->lastImpactStrength(), 0);
    EXPECT_EQ(metal->count("solved"), 1);
}

}  // namespace
