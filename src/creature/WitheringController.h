#pragma once
// Zero-gravity withering after a teleport. Stand-in until withering is built: it will float the
// creature, hurt it on events and take it apart; the creature already ticks it and passes the events.
#include <chipmunk/chipmunk.h>

#include "platform/Ref.h"

class Zent2;

class WitheringController : public Ref {
public:
    static RefPtr<WitheringController> initWithZent(Zent2* zent) {
        (void)zent;
        return makeRef<WitheringController>();
    }
    void startWitheringAt(cpVect point) { (void)point; }
    void tick(float dt) { (void)dt; }
    void startPain() {}
    void stopPain() {}
    void freeze() {}
    void unfreeze() {}
    void kick() {}
    void setDamping(float damping) { (void)damping; }
};
