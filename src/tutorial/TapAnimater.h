#pragma once
// The tapping and holding fingers of a tutorial: event-started animations (no pause events) at a
// point. The least the level loader needs: the tutorial subsystem draws the fingers.
#include <chipmunk/chipmunk.h>

#include "level/SimpleAnimatedTickable.h"

class TapAnimater : public SimpleAnimatedTickable {
public:
    static RefPtr<TapAnimater> initWithAnimDelay(float delay, const OptText& startEvent, const OptText& endEvent,
                                                 const OptText& finalizeEvent, const std::string& identifier,
                                                 const OptText& pathParent, cpVect pos) {
        auto a = makeRef<TapAnimater>();
        a->SimpleAnimatedTickable::initWithAnimDelay(delay, 0, startEvent, endEvent, std::nullopt, std::nullopt, finalizeEvent,
                                                     identifier, pathParent);
        a->pos_ = pos;
        return a;
    }
    cpVect originPos() override { return pos_; }

protected:
    cpVect pos_ = cpvzero;
};

class HoldAnimater : public TapAnimater {
public:
    static RefPtr<HoldAnimater> initWithAnimDelay(float delay, float animLength, const OptText& startEvent, const OptText& endEvent,
                                                  const OptText& finalizeEvent, const std::string& identifier,
                                                  const OptText& pathParent, cpVect pos) {
        auto a = makeRef<HoldAnimater>();
        a->SimpleAnimatedTickable::initWithAnimDelay(delay, animLength, startEvent, endEvent, std::nullopt, std::nullopt,
                                                     finalizeEvent, identifier, pathParent);
        a->pos_ = pos;
        return a;
    }
};
