#pragma once
// A spawner of enemies (collision type 47) on an anchor body at a point. The least the level loader
// needs: the enemies subsystem reads its configuration and spawns.
#include "physics/PhysicsBody.h"
#include "physics/MovePath.h"
#include "physics/SimpleConstruct.h"
#include "platform/PropertyList.h"

class EnemySpawner : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 47;

    EnemySpawner(cpVect at, cpVect direction, const PlistValue& config, MovePath* path)
        : SimpleConstruct(kCollisionType, anchorAt(at), {}, nullptr), direction_(direction), config_(config) {
        cpBodySetUserData(body(), this);
        if (path) setPath(path);
        setAffectedByGravity(false);
        postInit();
    }
    static RefPtr<EnemySpawner> initAt(cpVect at, cpVect direction, const PlistValue& config, MovePath* path) {
        return makeRef<EnemySpawner>(at, direction, config, path);
    }
    cpVect direction() const { return direction_; }
    const PlistValue& config() const { return config_; }

private:
    static cpBody* anchorAt(cpVect at) {
        cpBody* b = PhysicsBody::newRogueBody();
        cpBodySetPosition(b, at);
        return b;
    }
    cpVect direction_;
    PlistValue config_;
};
