#pragma once
// Two controllers of other ways to play: one with on-screen controls over a world, and one that
// scrolls the level's parallax view with a finger. Nothing in the game makes either.
#include "input/GestureControllerBase.h"
#include "input/TouchHUD.h"

class GameWorld;
class PrallaxScroller;

class GestureController : public GestureControllerBase {
public:
    TouchHUD* hud() const { return hud_; }
    void setHud(TouchHUD* h) { hud_ = h; }
    GameWorld* gw() const { return gw_; }
    void setGw(GameWorld* w) { gw_ = w; }

private:
    TouchHUD* hud_ = nullptr;  // not owned
    GameWorld* gw_ = nullptr;  // not owned
};

class ScrollController : public GestureControllerBase {
public:
    static RefPtr<ScrollController> initWithParallaxScrolled(PrallaxScroller* scroller);
    // Moves the view by the finger's step.
    void handleTouchMove(TouchData* d, CCPoint from, CCPoint to) override;
    PrallaxScroller* parallaxScroller() const { return parallaxScroller_; }

private:
    PrallaxScroller* parallaxScroller_ = nullptr;  // not owned
};
