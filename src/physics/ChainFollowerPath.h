#pragma once
// The path of a construct riding on a chain at a distance along it. This is the least its callers (the
// movement records and the follower spawner) need; the chains work builds the real path on it.
#include <optional>
#include <string>

#include "physics/MovePath.h"

class ChainFollowerPath : public MovePath {
public:
    ChainFollowerPath(std::string chainID, bool rotate, bool swapSide, cpVect initialRot)
        : chainID_(std::move(chainID)), rotateWithChain_(rotate), swappedSide_(swapSide) {
        (void)initialRot;
    }
    static RefPtr<ChainFollowerPath> initWithChainID(std::string chainID, bool rotate, bool swapSide, cpVect initialRot) {
        return makeRef<ChainFollowerPath>(std::move(chainID), rotate, swapSide, initialRot);
    }
    // Kept as the speed factor applied at level start; the inherited speed is not touched.
    void setSpeed(float s) override { targetSpeed_ = s; }
    // The starting distance along the chain.
    void setOffsetLength(float length) { posOnChain_ = length; }
    void setRotationSpeed(float radiansPerSecond) { rotationSpeed_ = radiansPerSecond; }

    const std::string& chainID() const { return chainID_; }
    bool rotateWithChain() const { return rotateWithChain_; }
    bool swappedSide() const { return swappedSide_; }
    const std::optional<float>& targetSpeed() const { return targetSpeed_; }
    float rotationSpeed() const { return rotationSpeed_; }
    float posOnChain() const { return posOnChain_; }

private:
    std::string chainID_;
    bool rotateWithChain_;
    bool swappedSide_;
    std::optional<float> targetSpeed_;
    float rotationSpeed_ = 0;
    float posOnChain_ = 0;
};
