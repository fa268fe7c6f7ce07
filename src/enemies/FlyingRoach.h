#pragma once
// A flying roach: a circle (radius 10, group 905) that floats where it is, passes through metal, and
// hurts the creature as the state-machine enemies do (damage 100) without dying of the touch. Rolling
// kills it.
#include "enemies/FlyingEnemyBase.h"

class FlyingRoach : public FlyingEnemyBase {
public:
    static constexpr int32_t kSubType = 43;
    static constexpr float kRadius = 10;

    static RefPtr<FlyingRoach> initAt(cpVect at);

    std::optional<int32_t> subType() override { return kSubType; }
    bool isEatable() override { return true; }
    bool affectedByGravity() override { return false; }
    bool dieOnCollisionWithZent() override { return false; }
    bool onCollidedWithGround(cpShape*, cpVect, cpVect, float) override { return false; }
    void handleCOllisionWithZent(Zent2* zent, cpVect normal) override;
    bool canBeKilledWithRolling() override { return true; }
    void onHitBy(Ref*, bool) override { setState(2); }
};
