#pragma once
// A debugging aid: restarts the current level after a short random wait, over and over, to exercise
// level loading. The level loader adds it only while its reload switch is on.
#include "core/Tickable.h"
#include "platform/Ref.h"

class ReloadMaster : public Ref, public Tickable {
public:
    // Waits a plain random time, uniform in [-0.1, 1.1) seconds.
    void onBirthInWorld(GameRunner* world) override;
    // Counts the wait down; once below zero, asks the current world for a restart every tick.
    void tick(float dt) override;
    float timeToWait() const { return timeToWait_; }
    void setTimeToWait(float t) { timeToWait_ = t; }

private:
    float timeToWait_ = 0;
};
