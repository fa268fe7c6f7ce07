#pragma once
// A state-machine roach that flies along its movement path (radius 10, group 905). Its machine has one
// state: every signal it reacts to leads back to state 0, whose behaviour follows the path.
#include "enemies/StateMachineEnemy.h"

class SMFlyingRoach : public StateMachineEnemy {
public:
    static constexpr int32_t kSubType = 43;
    static constexpr float kRadius = 10;

    static RefPtr<SMFlyingRoach> initAt(cpVect at);

    std::optional<int32_t> subType() override { return kSubType; }
    RefPtr<Behaviour> behaviourForState(int32_t state) override;
    RefPtr<SpriteAnimationWrapper> animationForState(int32_t state) override;
};
