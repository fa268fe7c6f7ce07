/*
 * Builds a shooter on its own anchor body, placed at `at` and turned to face `rot`, and keeps the
 * rope data it was given. The speed, the collision-disabled timer and the by-name rope map are
 * plain fields that other code sets and reads.
 */
#pragma once
// The bunny shooter (collision type 151) on an anchor body turned to its rotation. The least the
// level loader needs: the bunnies subsystem shoots the bunnies along the ropes.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "physics/PhysicsBody.h"
#include "core/VectorWrapper.h"
#include "physics/SimpleConstruct.h"

class BunnySpawner : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 151;
    using RopeDatas = std::map<std::string, std::vector<RefPtr<VectorWrapper>>>;

    // The anchor body is built by anchorAt before the base constructor takes it. The body's user
    // data then points back at this spawner.
    BunnySpawner(cpVect at, cpVect rot, RopeDatas ropes) : SimpleConstruct(kCollisionType, anchorAt(at, rot), {}, nullptr) {
        cpBodySetUserData(body(), this);
        ropeDatas_ = std::move(ropes);
        setAffectedByGravity(false);
        postInit();
    }
    static RefPtr<BunnySpawner> initAt(cpVect at, cpVect rot, const RopeDatas& ropes) { return makeRef<BunnySpawner>(at, rot, ropes); }
    void setRopeDatasByRopeNames(RopeDatas r) { ropeDatasByRopeNames_ = std::move(r); }
    const RopeDatas& ropeDatasByRopeNames() const { return ropeDatasByRopeNames_; }
    void setShootSpeed(float s) { shootSpeed_ = s; }
    float shootSpeed() const { return shootSpeed_; }
    void setCollisionsDisabledTimer(float t) { collisionsDisabledTimer_ = t; }
    float collisionsDisabledTimer() const { return collisionsDisabledTimer_; }

private:
    static cpBody* anchorAt(cpVect at, cpVect rot) {
        cpBody* b = PhysicsBody::newRogueBody();
        cpBodySetPosition(b, at);
        // atan2 turns the direction into an angle: rot (1, 0) gives 0, and (0, 1) gives pi/2.
        cpBodySetAngle(b, std::atan2(rot.y, rot.x));
        return b;
    }
    // ropeDatas_ is set only by the constructor, and ropeDatasByRopeNames_ only by its setter.
    RopeDatas ropeDatas_, ropeDatasByRopeNames_;
    float shootSpeed_ = 0, collisionsDisabledTimer_ = 0;
};
