#pragma once
// The bunny shooter (collision type 151): when the level fires "SPAWN_BUNNY" it shoots an exploding
// bunny, ungrabbed, along its own direction at `shootSpeed`, and hangs it by its two hind limbs on
// ropes: a main rope over the level's rope path from a fixed point to a free end, and from that end
// one rope to each limb. It shoots once; later events do nothing.
//
// It sits on an anchor body of infinite mass turned to its rotation, with no shapes and no sprite,
// and is not affected by gravity.
#include <chipmunk/chipmunk.h>

#include <map>
#include <string>
#include <vector>

#include "core/VectorWrapper.h"
#include "physics/SimpleConstruct.h"

class ExplodingBunny;
class BunnyRope;

class BunnySpawner : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 151;
    static constexpr float kRopeSectionLength = 5;
    using RopeDatas = std::map<std::string, std::vector<RefPtr<VectorWrapper>>>;

    BunnySpawner(cpVect at, cpVect rot, RopeDatas ropes);
    ~BunnySpawner() override;
    static RefPtr<BunnySpawner> initAt(cpVect at, cpVect rot, const RopeDatas& ropes) {
        return makeRef<BunnySpawner>(at, rot, ropes);
    }

    // Listens for "SPAWN_BUNNY".
    void onBirthInWorld(GameRunner* world) override;
    // The spawner stays where it was put.
    void tick(float, GameRunner*, bool) override {}
    bool tickInPausedMode() override { return false; }
    bool isFinished() const { return false; }

    // Shoots the bunny (once); the event's name and data are not examined.
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    float shootSpeed() const { return shootSpeed_; }
    void setShootSpeed(float s) { shootSpeed_ = s; }
    float collisionsDisabledTimer() const { return collisionsDisabledTimer_; }
    void setCollisionsDisabledTimer(float t) { collisionsDisabledTimer_ = t; }
    const RopeDatas& ropeDatasByRopeNames() const { return ropeDatasByRopeNames_; }
    void setRopeDatasByRopeNames(RopeDatas r) { ropeDatasByRopeNames_ = std::move(r); }
    bool bunnySpawned() const { return bunnySpawned_; }
    // What the spawn made (null / empty before it), for the level's tests.
    ExplodingBunny* spawnedBunny() const { return spawnedBunny_.get(); }
    const std::vector<RefPtr<BunnyRope>>& spawnedRopes() const { return spawnedRopes_; }

private:
    static cpBody* anchorAt(cpVect at, cpVect rot);
    void hangOnRope(GameRunner* world, ExplodingBunny* bunny, const std::vector<RefPtr<VectorWrapper>>& path);

    float shootSpeed_ = 0;
    float collisionsDisabledTimer_ = 0;
    RopeDatas ropeDatasByRopeNames_;
    bool bunnySpawned_ = false;
    RefPtr<ExplodingBunny> spawnedBunny_;
    std::vector<RefPtr<BunnyRope>> spawnedRopes_;
};
