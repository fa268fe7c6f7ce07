#pragma once
// The creature's eye. Stand-in until the eye is built: it will follow the body, look along the
// predicted flight and blink; the creature already ticks it and tells it when it lands.
#include "platform/Ref.h"

class Zent2;

class ZentSingleEye : public Ref {
public:
    static RefPtr<ZentSingleEye> initWithZent(Zent2* zent) {
        (void)zent;
        return makeRef<ZentSingleEye>();
    }
    void tickWithZent(Zent2* zent, float dt) { (void)zent, (void)dt; }
    void onLanded() {}
    // The rope is pulled in, the creature died, the eating and the feast started.
    void onShorten() {}
    void onZentDied() {}
    void onEatingStarted() {}
    void onFeastStarted() {}
};
