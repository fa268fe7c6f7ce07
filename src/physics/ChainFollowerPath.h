#pragma once
// The movement path of a construct riding on a chain: it stands at a distance along the chain that
// grows with the chain's speed (times speedFraction + 1), optionally turned with the chain's direction
// (and by pi on the other side) and spun at an extra angular speed.
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>

#include "physics/MovePath.h"
#include "physics/PosAndRot.h"

class Chain2;
class PhysConstructBase;

class ChainFollowerPath : public MovePath {
public:
    // The rotation vector is not used further.
    ChainFollowerPath(const std::string& chainID, bool rotate, bool swapSide, cpVect initialRot);
    static RefPtr<ChainFollowerPath> initWithChainID(const std::string& chainID, bool rotate, bool swapSide,
                                                     cpVect initialRot) {
        return makeRef<ChainFollowerPath>(chainID, rotate, swapSide, initialRot);
    }

    // Finds the chain (unless known) and applies the target speed given by the level data.
    void onLevelStarted(GameRunner* world) override;
    // Kept as the speed factor for level start (the follower's own speed is not changed).
    void setSpeed(float speed) override { targetSpeed_ = speed; }
    // The starting distance along the chain.
    void setOffsetLength(float offset) { posOnChain_ = offset; }
    void setConstruct(PhysConstructBase* construct) override;
    void reset() override { posOnChain_ = 0; }
    float calculateLength() override;
    cpVect startPos() override;
    // Waypoint operations mean nothing on a chain.
    void setOffset(cpVect, cpVect) override {}
    void setTimeOffsetTo(cpVect) override {}
    float updateSpeed(float) override { return speed(); }

    cpVect nextPos(float dt) override;
    float nextRot(float dt) override;
    // The last chain position (the follower keeps no position of its own).
    cpVect currentPos() override { return posAndRot_ ? posAndRot_->pos() : cpvzero; }
    float currentAngle() override;
    cpVect currentVelocity() override;
    float angularV() override;
    void afterInitWithEntity(PhysConstructBase*) override {}

    const std::optional<PosAndRot>& posAndRot() const { return posAndRot_; }
    const std::string& chainID() const { return chainID_; }
    const std::optional<float>& targetSpeed() const { return targetSpeed_; }
    Chain2* parentChain() const;
    void setParentChain(Chain2* chain);
    bool rotateWithChain() const { return rotateWithChain_; }
    bool swappedSide() const { return swappedSide_; }
    float speedFraction() const { return speedFraction_; }
    void setSpeedFraction(float f) { speedFraction_ = f; }
    float rotationSpeed() const { return rotationSpeed_; }
    void setRotationSpeed(float w) { rotationSpeed_ = w; }
    float timePassed() const { return timePassed_; }
    float posOnChain() const { return posOnChain_; }
    PhysConstructBase* construct() const;

private:
    float rotationAngle() const;

    std::optional<PosAndRot> posAndRot_;
    std::string chainID_;
    std::optional<float> targetSpeed_;
    WeakRef<Chain2> parentChain_;
    bool rotateWithChain_;
    bool swappedSide_;
    float speedFraction_ = 1;
    float rotationSpeed_ = 0;
    float timePassed_ = 0;
    float posOnChain_ = 0;
    WeakRef<PhysConstructBase> construct_;
};
