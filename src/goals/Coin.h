#pragma once
// A coin collectible: a still circle (radius 15, group 905) with its picture. The creature collects it
// by touching it and takes no damage; metal neither stops nor kills it.
#include "enemies/FlyingEnemyBase.h"

class Coin : public FlyingEnemyBase {
public:
    static constexpr int32_t kSubType = 49;
    static constexpr float kRadius = 15;

    static RefPtr<Coin> initAt(cpVect at);

    std::optional<int32_t> subType() override { return kSubType; }
    bool isEatable() override { return false; }
    bool affectedByGravity() override { return false; }
    bool onCollidedWithGround(cpShape*, cpVect, cpVect, float) override { return false; }
    void handleCOllisionWithZent(Zent2*, cpVect) override { setState(2); }
    // Its picture joins the world's enemies layer.
    void onBirthInWorld(GameRunner* world) override;
};
