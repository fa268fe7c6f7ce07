#pragma once
// A level object (collision type 164) that, once a "START_MUSIC" event has come, scales the music by
// the creature's distance from it: full volume up to 700 units, silence from 2500, linear between.
#include "physics/SimpleConstruct.h"

class MusicDistanceFader : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 164;
    static constexpr float kFullVolumeDistance = 700;
    static constexpr float kSilentDistance = 2500;

    MusicDistanceFader(uint64_t type, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite);

    void onBirthInWorld(GameRunner* world) override;
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;

    bool fadingEnabled() const { return fadingEnabled_; }
    // The music factor at a distance from the fader.
    static float factorForDistance(float distance);

private:
    bool fadingEnabled_ = false;
};
