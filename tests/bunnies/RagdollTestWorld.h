#pragma once
// A small world for ragdolls: the level's event system, clock and random numbers, a world, and a
// ragdoll bunny whose root can be hung from a fixed point; helpers to read a limb's angle against its
// parent and to hash every limb body for comparing two runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "bunnies/RagdollBunny.h"
#include "bunnies/StiffLimb.h"
#include "physics/ChipmunkHelper.h"
#include "physics/PhysicsSpace.h"

namespace ragdolltest {

constexpr float kFrame = 1.0f / 60;

// The names of the bunny's limbs, parents before children.
inline const char* const kLimbNames[] = {"root",     "leftThigh", "leftLeg",   "rightThigh", "rightLeg",
                                         "leftHand", "rightHand", "leftEar1",  "leftEar2",   "leftEar3",
                                         "rightEar1", "rightEar2", "rightEar3"};

class RagdollWorld : public ::testing::Test {
protected:
    void SetUp() override {
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        world = makeRef<GameRunner>();
    }
    void TearDown() override {
        for (cpConstraint** j : {&hanger_, &upright_}) {
            if (!*j) continue;
            if (world && world->physicsSpace()) world->physicsSpace()->removeConstraint(*j);
            cpConstraintFree(*j);
            *j = nullptr;
        }
        bunny.reset();
        world.reset();
        EventSystem::teardown();
    }
    // A bunny at the point, ticked by the world.
    RagdollBunny* makeBunny(cpVect at) {
        bunny = RagdollBunny::initAt(at);
        world->addTickable(bunny);
        return bunny.get();
    }
    // Hangs the bunny's root by its centre from the point where it is now, held upright.
    void hangRoot() {
        cpBody* root = bunny->rootLimb()->body();
        cpBody* fixed = cpSpaceGetStaticBody(world->space());
        hanger_ = cpPivotJointNew(fixed, root, cpBodyGetPosition(root));
        upright_ = cpRotaryLimitJointNew(fixed, root, 0, 0);
        world->physicsSpace()->addConstraint(hanger_);
        world->physicsSpace()->addConstraint(upright_);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(kFrame, false);
    }
    RagdollLimb* limb(const std::string& name) { return bunny->findLimbForName(name); }
    StiffLimb* stiff(const std::string& name) { return dynamic_cast<StiffLimb*>(limb(name)); }
    // How far the limb is turned from its rest direction against its parent (radians, short way).
    double offRest(const std::string& name) {
        StiffLimb* l = stiff(name);
        const double torque = StiffLimb::springTorque(l->angleJoint(), 0);
        return torque / cpDampedRotarySpringGetStiffness(l->angleJoint());
    }

    RefPtr<GameRunner> world;
    RefPtr<RagdollBunny> bunny;

private:
    cpConstraint* hanger_ = nullptr;
    cpConstraint* upright_ = nullptr;
};

class StateHash {
public:
    void mix(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        value_ = (value_ ^ bits) * 1099511628211ull;
    }
    void mix(cpBody* b) {
        mix(cpBodyGetPosition(b).x), mix(cpBodyGetPosition(b).y), mix(cpBodyGetAngle(b));
        mix(cpBodyGetVelocity(b).x), mix(cpBodyGetVelocity(b).y), mix(cpBodyGetAngularVelocity(b));
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 1469598103934665603ull;
};

}  // namespace ragdolltest
