#pragma once
// A bunny blown into parts that the creature can catch and eat. Stand-in until the bunnies are built:
// where it was when it burst, and the two calls the creature makes on it (caught, feast started),
// counted so the creature's callers can be checked.
#include <chipmunk/chipmunk.h>

#include <cstdint>

#include "platform/Ref.h"

class ExplodingBunny : public Ref {
public:
    static RefPtr<ExplodingBunny> initAt(cpVect position) {
        auto b = makeRef<ExplodingBunny>();
        b->initialPosition_ = position;
        return b;
    }
    cpVect initialPosition() const { return initialPosition_; }
    virtual void onGrabbed() { ++grabbedCount_; }
    virtual void onFeastStarted() { ++feastStartedCount_; }
    int32_t grabbedCount() const { return grabbedCount_; }
    int32_t feastStartedCount() const { return feastStartedCount_; }

private:
    cpVect initialPosition_ = cpvzero;
    int32_t grabbedCount_ = 0;
    int32_t feastStartedCount_ = 0;
};
