#pragma once
// Bird spawn positions (collision type 72) and the collectible bird made at the initial one. The least
// the level loader's stages and post-load phase need: the collectibles subsystem builds on them.
#include "physics/PhysicsBody.h"
#include "physics/SimpleConstruct.h"

class BirdSpawnPosition : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 72;

    BirdSpawnPosition(cpVect at) : SimpleConstruct(kCollisionType, anchorAt(at), {}, nullptr) {
        cpBodySetUserData(body(), this);
        setAffectedByGravity(false);
        postInit();
    }
    static RefPtr<BirdSpawnPosition> initAt(cpVect at) { return makeRef<BirdSpawnPosition>(at); }
    bool isInitialSpawnPos() const { return isInitialSpawnPos_; }
    void setIsInitialSpawnPos(bool v) { isInitialSpawnPos_ = v; }

private:
    static cpBody* anchorAt(cpVect at) {
        cpBody* b = PhysicsBody::newRogueBody();
        cpBodySetPosition(b, at);
        return b;
    }
    bool isInitialSpawnPos_ = false;
};

class Bird : public SimpleConstruct {
public:
    Bird(BirdSpawnPosition* spawn) : SimpleConstruct(800, 15.0f) {
        if (spawn) cpBodySetPosition(body(), spawn->pos());
        setCollisionGroup(905);
        setAffectedByGravity(false);
        postInit();
    }
    static RefPtr<Bird> initWithSpawnLocation(BirdSpawnPosition* spawn) { return makeRef<Bird>(spawn); }
};
