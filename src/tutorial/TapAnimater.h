#pragma once
// The tapping and holding fingers that the tutorial levels' scripts start: event-started animations
// (no pause events) at a point of the level, moving with a path parent when they have one.
// TapAnimater shows a tap ring and a finger there and taps the creature there; HoldAnimater shows a
// finger and a ripple there and holds the creature there for its length, then lets go as a player's
// release does (also when it is finished, killed or removed). While the world is paused, and once
// the player's own gestures have reached the creature, they only show the gesture.
#include <chipmunk/chipmunk.h>

#include "framework/CCSprite.h"
#include "input/HoldRepresentation.h"
#include "level/SimpleAnimatedTickable.h"

class TapAnimater : public SimpleAnimatedTickable {
public:
    static RefPtr<TapAnimater> initWithAnimDelay(float delay, const OptText& startEvent, const OptText& endEvent,
                                                 const OptText& finalizeEvent, const std::string& identifier,
                                                 const OptText& pathParent, cpVect pos);
    cpVect originPos() override { return pos_; }
    void onAnimationStarted() override;
    void onRemoveInWorld(GameRunner* world) override;
    bool tickInPausedMode() override { return true; }
    // The gesture's point now: the path parent's position plus the kept offset, or the origin.
    cpVect gesturePoint();
    CCSprite* finger() const { return finger_.get(); }

protected:
    cpVect pos_ = cpvzero;
    RefPtr<CCSprite> finger_;
};

class HoldAnimater : public TapAnimater {
public:
    static RefPtr<HoldAnimater> initWithAnimDelay(float delay, float animLength, const OptText& startEvent, const OptText& endEvent,
                                                  const OptText& finalizeEvent, const std::string& identifier,
                                                  const OptText& pathParent, cpVect pos);
    // The finger both animaters show: its tip at the point, invisible until an animation fades it in.
    static RefPtr<CCSprite> createFingerRepresentation();

    void onAnimationStarted() override;
    void onAnimationTick(float dt) override;
    void onAnimationTickAfterFinished() override;
    void onAnimationEndReached() override { stopHolding(); }
    void onAnimationFinished() override { stopHolding(); }
    void onRemoveInWorld(GameRunner* world) override;
    HoldRepresentation* particleEffect() const { return particleEffect_.get(); }
    // The hint's hold acts on the creature now (from its first command to its end).
    bool holding() const { return holding_; }

private:
    void stopHolding();
    void letGo();
    bool holding_ = false;
    RefPtr<HoldRepresentation> particleEffect_;
};
