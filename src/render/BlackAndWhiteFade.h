#pragma once
// The feast's fade to grey: when "EATING_STARTED" fires, over 0.5 s the level's layers and shapes
// behind the world lose their colour and the slime turns grey.
#include <string>

#include "core/EventListener.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class BlackAndWhiteFade : public Ref, public Tickable, public EventListener {
public:
    void onBirthInWorld(GameRunner* world) override;
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return true; }

    // 1 before the fade, falling to 0 over it.
    static float colorMultiplier() { return multiplier(); }
    float fadeTimer() const { return fadeTimer_; }

private:
    static float& multiplier() {
        static float m = 1.0f;
        return m;
    }
    float fadeTimer_ = 0;
};
