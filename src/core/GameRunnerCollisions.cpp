// The table of collision handlers per pair of collision types. Pairs without a handler collide
// normally and nobody is told. Handlers run inside the physics step: owners that want to change the
// world defer it through runWhenSafe.
#include <cstdint>
#include <initializer_list>

#include "core/GameRunner.h"
#include "core/ZentCollisionCallbacks.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysConstruct.h"
#include "physics/PhysicsSpace.h"

namespace {

using Handler = PhysicsSpace::CollisionHandler;

// Returns the shape's owner as a CollisionHandler, or null when that owner does not derive from
// CollisionHandler, so owners of other kinds are skipped without being told.
CollisionHandler* handlerOf(cpShape* shape) { return dynamic_cast<CollisionHandler*>(shapeOwner(shape)); }

// The values handed to the owners' handlers, all taken from the arbiter's first contact only, even
// when the pair has more than one.
struct Contact {
    cpVect point;
    cpVect normal;
    float depth;
};

// The pair's first contact: point, normal from the first shape to the second, depth.
Contact firstContact(PhysicsArbiter& arb) {
    // With no contact points the normal still comes from the arbiter, but the point is the origin
    // and the depth is zero.
    if (arb.contactCount() <= 0) return {cpvzero, arb.normal(), 0.0f};
    return {arb.point(0), arb.normal(), static_cast<float>(arb.depth(0))};
}

// Asks both owners; the second is asked even when the first says no. Collide only if both agree.
bool dispatch(PhysicsArbiter& arb) {
    cpShape* a = arb.firstShape();
    cpShape* b = arb.secondShape();
    // Holds a reference to each owner until the function returns, so neither owner is released
    // while the handlers are still being called.
    RefPtr<Ref> holdA(shapeOwner(a)), holdB(shapeOwner(b));
    const Contact c = firstContact(arb);
    bool first = true, second = true;
    // The first owner gets the arbiter's normal unchanged, with the other shape first and its own
    // shape second.
    if (CollisionHandler* h = handlerOf(a)) first = h->handleCollisionWith(b, a, c.point, c.normal, c.depth);
    // The second owner gets the negated normal, so each owner sees a normal that points from
    // itself towards the other.
    if (CollisionHandler* h = handlerOf(b)) second = h->handleCollisionWith(a, b, c.point, cpvneg(c.normal), c.depth);
    // Example: the first owner answers false and the second true, so the pair does not collide
    // this time.
    return first && second;
}

// Tells each owner, when it is a CollisionHandler, that the other shape has parted from it, using
// the same owner holds as dispatch.
void endNotice(PhysicsArbiter& arb) {
    cpShape* a = arb.firstShape();
    cpShape* b = arb.secondShape();
    RefPtr<Ref> holdA(shapeOwner(a)), holdB(shapeOwner(b));
    if (CollisionHandler* h = handlerOf(a)) h->handleCollisionEndWith(b);
    if (CollisionHandler* h = handlerOf(b)) h->handleCollisionEndWith(a);
}

// Both owners get the negated normal.
bool updateNotice(PhysicsArbiter& arb) {
    cpShape* a = arb.firstShape();
    cpShape* b = arb.secondShape();
    RefPtr<Ref> holdA(shapeOwner(a)), holdB(shapeOwner(b));
    const Contact c = firstContact(arb);
    // Unlike dispatch, the first owner here also gets the negated normal.
    if (CollisionHandler* h = handlerOf(a)) h->handleCollisionUpdateWith(b, c.point, cpvneg(c.normal), c.depth);
    if (CollisionHandler* h = handlerOf(b)) h->handleCollisionUpdateWith(a, c.point, cpvneg(c.normal), c.depth);
    // Returns false, the same answer refuse gives.
    return false;
}

// The composite that owns the second shape's construct dies; the pair never collides.
bool killParent(PhysicsArbiter& arb) {
    // Does nothing when the second body's owner is not a PhysConstruct or has no parent; the pair
    // is refused either way.
    if (auto* owner = dynamic_cast<PhysConstruct*>(bodyOwner(arb.secondBody()))) {
        if (PhysConstruct* parent = owner->parent()) parent->setState(2);
    }
    return false;
}

// The creature's grab sensor on metal: a delayed grab point per contact, never a push.
bool sensorOnMetal(PhysicsArbiter& arb) {
    // The sensor is taken to be the first body, matching the (720, 25) order used in the table.
    cpBody* sensorBody = arb.firstBody();
    auto* zent = dynamic_cast<ZentCollisionCallbacks*>(bodyOwner(sensorBody));
    // An owner that is not ZentCollisionCallbacks gets nothing, and the pair is still refused.
    if (!zent) return false;
    RefPtr<Ref> hold(bodyOwner(sensorBody));
    // May be null when the metal body's owner is not a PhysConstruct; the grab points are still
    // added with that null.
    auto* metal = dynamic_cast<PhysConstruct*>(bodyOwner(arb.secondBody()));
    // One grab point per contact: a pair touching at two points adds two grab points, both with
    // the same metal.
    for (int i = 0; i < arb.contactCount(); ++i) zent->addDelayedGrabPoint(arb.point(i), metal);
    zent->setVelocityBeforeCollision(cpBodyGetVelocity(sensorBody));
    return false;
}

void sensorLeftMetal(PhysicsArbiter& arb) {
    // Only the sensor's owner is told; the metal side gets no notice.
    if (auto* zent = dynamic_cast<ZentCollisionCallbacks*>(bodyOwner(arb.firstBody()))) zent->onSensorLeftGround();
}

void contactRecord(PhysicsArbiter& arb) {
    cpShape* a = arb.firstShape();
    cpShape* b = arb.secondShape();
    RefPtr<Ref> holdA(shapeOwner(a)), holdB(shapeOwner(b));
    // Uses the overload of handleCollisionEndWith that also takes the arbiter, called from the
    // third handler slot, not the last one.
    if (CollisionHandler* h = handlerOf(a)) h->handleCollisionEndWith(b, arb);
    if (CollisionHandler* h = handlerOf(b)) h->handleCollisionEndWith(a, arb);
}

// Rejects the pair whatever its contacts are.
bool refuse(PhysicsArbiter&) { return false; }
// Accepts the pair whatever its contacts are.
bool accept(PhysicsArbiter&) { return true; }

// Each pair in kRefusedPairs is registered with this handler; it fills only the first slot.
const Handler kRefuse{refuse, {}, {}, {}};
// Refuses through the second slot instead, the slot that the name ties to each step.
const Handler kRefuseEachStep{{}, refuse, {}, {}};
const Handler kKillParent{killParent, {}, {}, {}};
const Handler kDispatch{dispatch, {}, {}, {}};
const Handler kDispatchWithEnd{dispatch, {}, {}, endNotice};
const Handler kRefuseWithEnd{refuse, {}, {}, endNotice};
const Handler kDispatchUpdateEnd{dispatch, updateNotice, {}, endNotice};
// Always accepts in the first slot, then leaves the owners to decide through dispatch in the
// second.
const Handler kAcceptDispatchEveryStep{accept, dispatch, {}, {}};
const Handler kSensorOnMetal{{}, sensorOnMetal, {}, sensorLeftMetal};
const Handler kContactRecord{{}, {}, contactRecord, {}};

// One first type paired with each listed other type; a row with n others registers n pairs, so
// {815, {104}} gives just (815, 104), and a type can be refused against itself, as in (24, 24).
struct RefuseRow {
    cpCollisionType first;
    std::initializer_list<cpCollisionType> others;
};

// Pairs that never collide and tell nobody, by first type.
const RefuseRow kRefusedPairs[] = {
    {703, {704, 815, 700, 702, 706, 705}},
    {710, {703, 13, 706, 705, 702, 14, 700}},
    {13, {700, 702, 704, 705, 706}},
    {14, {700, 702, 704, 706, 705}},
    {24, {24, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21}},
    {25, {25, 703, 815, 820, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21}},
    {720, {720, 815, 718, 719, 26, 27, 24, 703, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21, 104, 817}},
    {815, {104}},
    {1, {820}},
    // Enemies pass through the creature's outer slime circle (820) to reach its body.
    {800, {30, 720, 815, 718, 719, 26, 27, 24, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21, 820}},
    {33, {800, 30, 33, 718, 719, 26, 27, 24, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21}},
    {38, {33, 30, 720, 718, 719, 26, 27, 24, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21}},
    {51, {38, 33, 30, 720, 815, 718, 719, 26, 27, 24, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21, 810, 811, 813, 812}},
    {39, {33, 30, 718, 719, 26, 27, 24, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21}},
    {807, {33, 30, 718, 719, 26, 27, 24, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21}},
    {48, {807, 33, 800, 30, 720, 815, 718, 719, 26, 27, 24, 703, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21, 811, 813, 812, 810}},
    {53, {48, 807, 33, 800, 30, 720, 815, 718, 719, 26, 27, 24, 703, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21}},
    {810, {810, 812}},
    {812, {812, 811, 720}},
    {73, {33, 38, 30, 720, 815, 718, 719, 26, 27, 24, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21, 53}},
    {94, {703, 720, 815}},
    {816, {30, 720, 815, 800, 718, 719, 26, 27, 24, 703, 700, 702, 704, 705, 706, 710, 13, 14, 714, 21, 810, 812, 811, 813, 51}},
    {817, {1}},
    {109, {816, 815, 820, 720, 703, 810, 812, 811, 813, 51, 702}},
};

// An ordered pair: handlers that treat the two shapes differently depend on it, such as
// killParent, which acts on the second body, and sensorOnMetal, which expects the sensor first.
struct Pair {
    cpCollisionType first, second;
};

// One shared handler for every pair in the row, pointed to rather than repeated.
struct KindRow {
    const Handler* handler;
    std::initializer_list<Pair> pairs;
};

// Pairs that need a handler other than a plain refusal, grouped by that handler; registration
// handles them after all the refused pairs.
const KindRow kOtherPairs[] = {
    {&kRefuseEachStep, {{33, 25}, {38, 25}, {39, 25}, {807, 25}, {48, 25}, {53, 25}, {73, 25}}},
    {&kKillParent, {{13, 703}, {13, 815}, {24, 703}, {24, 815}, {25, 24}}},
    {&kDispatch, {{800, 703}, {33, 703}, {33, 815}, {51, 800}, {51, 25}, {39, 800}, {39, 703}, {807, 800},
                  {807, 703}, {812, 813}, {812, 25}, {811, 25}, {810, 25}, {813, 25}, {812, 703}, {810, 811},
                  {810, 813}, {817, 109}, {817, 820}, {812, 817}, {813, 817}, {810, 817}, {703, 817}}},
    {&kDispatchWithEnd, {{800, 800}, {800, 810}, {800, 812}, {800, 811}, {800, 813}, {38, 800}, {38, 811},
                         {38, 813}, {38, 812}, {38, 810}, {38, 703}, {38, 815}, {51, 101}, {51, 703}, {73, 800},
                         {73, 811}, {73, 813}, {73, 812}, {73, 810}, {73, 703}, {703, 104}}},
    {&kRefuseWithEnd, {{33, 720}, {39, 720}, {807, 720}}},
    {&kDispatchUpdateEnd, {{812, 104}, {813, 104}, {810, 104}}},
    {&kAcceptDispatchEveryStep, {{800, 25}, {816, 25}}},
    {&kSensorOnMetal, {{720, 25}}},
    {&kContactRecord, {{25, 817}}},
};

}  // namespace

void GameRunner::registerCollisionHandlers() {
    // space_ must already hold a space, because the pointer is used without a check.
    PhysicsSpace* space = space_.get();
    for (const RefuseRow& row : kRefusedPairs)
        for (cpCollisionType other : row.others) space->addCollisionHandler(row.first, other, kRefuse);
    for (const KindRow& row : kOtherPairs)
        for (const Pair& p : row.pairs) space->addCollisionHandler(p.first, p.second, *row.handler);
}
