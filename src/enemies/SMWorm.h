#pragma once
// A worm that crawls along any surface (radius 10, group 905): from its start it walks the nearest
// metal edge at 50 points a second, 10 points out, over every corner, its body turned to each edge.
#include "enemies/StateMachineEnemy.h"

class SMWorm : public StateMachineEnemy {
public:
    static constexpr int32_t kSubType = 60;
    static constexpr float kRadius = 10;
    static constexpr int32_t kCrawling = 6;

    static RefPtr<SMWorm> initAt(cpVect at, bool clockwise);

    std::optional<int32_t> subType() override { return kSubType; }
    RefPtr<Behaviour> behaviourForState(int32_t state) override;
    RefPtr<SpriteAnimationWrapper> animationForState(int32_t state) override;

    bool goingClockwise() const { return goingClockwise_; }
    void setGoingClockwise(bool c) { goingClockwise_ = c; }

private:
    bool goingClockwise_ = false;
};
