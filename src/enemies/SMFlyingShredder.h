#pragma once
// A spinning blade that flies on its launch velocity (in a straight line without gravity), passes
// through walls for its ghost time and dies at its first metal or spike contact after it.
#include "enemies/StateMachineEnemy.h"

class SMFlyingShredder : public StateMachineEnemy {
public:
    static constexpr const char* kPicture = "small_shredder.png";
    static constexpr int32_t kSubType = 56;
    static constexpr float kRadius = 16;
    static constexpr uint64_t kGroup = 905;

    static RefPtr<SMFlyingShredder> initAt(cpVect at, cpVect initialV, float ghostTime, bool dropWithGravity);

    std::optional<int32_t> subType() override { return kSubType; }
    RefPtr<Behaviour> behaviourForState(int32_t state) override;
    RefPtr<SpriteAnimationWrapper> animationForState(int32_t state) override;
    void onSignalCallback(int32_t signal) override;
    bool canBeKilledWithRolling() override { return false; }

    float ghostTime() const { return ghostTime_; }
    void setGhostTime(float t) { ghostTime_ = t; }
    bool dropWithGravity() const { return dropWithGravity_; }
    void setDropWithGravity(bool d) { dropWithGravity_ = d; }

private:
    float ghostTime_ = -1;
    bool dropWithGravity_ = true;
};
