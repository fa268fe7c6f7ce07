#pragma once
// Small worlds for the level's areas: parts that can be hurt (recording what they are told and
// applying their gravity controller each tick, as the creature and its parts do), a creature, and
// area bodies built from boxes with their surface outlines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "creature/RagdollActor.h"
#include "creature/Zent2.h"
#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/SimpleConstruct.h"
#include "support/WorldFixture.h"

namespace areatest {

constexpr float kDt = 0.85f / 60.0f;

// What an actor was told.
struct Hurt {
    std::string what;  // "damage" or "explode"
    float amount = 0;  // damage or explosion strength
    cpVect point = cpvzero;
    cpVect impulse = cpvzero;
    int cause = -1;
};

// The RagdollActor answers of a construct, recording damage and explosions.
#define AREATEST_RAGDOLL_ACTOR(radius)                                                                   \
    void takeDamage(float d, bool, cpVect from, int32_t cause) override {                                   \
        hurts.push_back({"damage", d, from, cpvzero, cause});                                            \
    }                                                                                                    \
    float approximateCubeRadius() override { return radius; }                                           \
    void explodeAt(cpVect p, float s, cpVect impulse, int32_t cause) override {                             \
        hurts.push_back({"explode", s, p, impulse, cause});                                              \
    }                                                                                                    \
    GravityController* gravityController() override { return PhysConstructBase::gravityController(); } \
    void setGravityController(GravityController* c) override { PhysConstructBase::setGravityController(c); } \
    GravityController* previousGravityController() override {                                          \
        return PhysConstructBase::previousGravityController();                                          \
    }                                                                                                    \
    void setPreviousGravityController(GravityController* c) override {                                  \
        PhysConstructBase::setPreviousGravityController(c);                                             \
    }                                                                                                    \
    std::vector<Hurt> hurts;

inline cpBody* bodyAt(cpVect at, double mass) {
    cpBody* b = mass > 0 ? PhysicsBody::newBody(mass, 100) : PhysicsBody::newRogueBody();
    PhysicsBody::setPosition(b, at);
    return b;
}

// A circle of one collision type that is pulled by its own gravity controller.
class Part : public SimpleConstruct, public RagdollActor {
public:
    Part(uint64_t type, cpVect at, double radius = 5, double mass = 1, float cubeRadius = 4)
        : SimpleConstruct(type, bodyAt(at, mass), {}, nullptr), cubeRadius_(cubeRadius) {
        cpShape* s = PhysicsShape::newCircle(body(), radius, cpvzero);
        addShape(s);
        adoptShape(s);
        setAffectedByGravity(false);
        // Moved by the physics step only.
        setFreeMovement(true);
        setAlwaysActive(true);
    }
    void tick(float dt, GameRunner* world, bool parentStationary) override {
        SimpleConstruct::tick(dt, world, parentStationary);
        if (GravityController* g = gravityController()) g->applyForces(body());
    }
    cpShape* shape() { return shapes()[0]; }
    AREATEST_RAGDOLL_ACTOR(cubeRadius_)

private:
    float cubeRadius_;
};

// The creature: its body circle (703), mini mode and connected tentacles as a test sets them.
class TestZent : public Zent2 {
public:
    explicit TestZent(cpVect at, double mass = 1) {
        setBody(bodyAt(at, mass));
        cpShape* s = PhysicsShape::newCircle(body(), 12, cpvzero);
        cpShapeSetCollisionType(s, 703);
        setShapeOwner(s, this);
        addShape(s);
        setFreeMovement(true);
        setAlwaysActive(true);
        postInit();
    }
    void tick(float dt, GameRunner* world, bool parentStationary) override {
        Zent2::tick(dt, world, parentStationary);
        if (GravityController* g = gravityController()) g->applyForces(body());
    }
    bool miniZentMode() override { return mini; }
    void setConnectedTentacles(int n) {
        connectedTentacles_.clear();
        for (int i = 0; i < n; ++i) connectedTentacles_.push_back(makeRef<Tentacle4>());
    }
    cpShape* shape() { return shapes()[0]; }
    AREATEST_RAGDOLL_ACTOR(9.0f)
    bool mini = false;
};

// An axis-aligned box polygon around the body, in body coordinates.
inline cpShape* boxShape(cpBody* body, cpVect lowerLeft, cpVect upperRight) {
    const cpVect corners[] = {lowerLeft, cpv(lowerLeft.x, upperRight.y), upperRight, cpv(upperRight.x, lowerLeft.y)};
    return PhysicsShape::newPolygon(body, corners, 4, cpvzero);
}

// Gives the construct a surface outline through the level coordinates (a closed loop).
inline void addOutline(PhysConstructBase* c, const std::string& name, const std::vector<cpVect>& points, int type) {
    auto record = SurfaceOutlineData::initWithPoint(points, type, nullptr);
    c->outlines()[name] = SurfaceOutline::initWithEdges(record->createEdgesForConstruct(c), {}, name, c, true);
}

}  // namespace areatest
