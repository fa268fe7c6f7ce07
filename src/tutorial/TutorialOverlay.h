#pragma once
// The tutorial levels' hint screen: on "SHOW_TUTORIAL" a translucent black screen pauses the level
// and locks the controls (the fingers down let go) until "HIDE_TUTORIAL", which the player's tap
// or give-up fires (TapOnlyControls, ThreeFingerGestureCommand): it waits for the player. A replay taps where its run did, at the step the
// screen came; a run with no tap there (made without a player) passes the screen after one second
// of tick time, counted in world ticks. It ticks while the level is paused.
#include "core/EventListener.h"
#include "core/Tickable.h"
#include "framework/CCLayer.h"
#include "render/SimpleRenderData.h"

class TutorialOverlay : public CCLayer, public Tickable, public EventListener {
public:
    static constexpr float kShowTime = 1.0f;

    static RefPtr<TutorialOverlay> node();
    using CCLayer::init;
    ~TutorialOverlay() override;

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt) override;
    bool tickInPausedMode() override { return true; }
    void draw() override;

    void setPaused();
    void unpause();
    void lockControls();
    void unlockControls();

    bool tutorialShowing() const { return tutorialShowing_; }
    float dbgTimer() const { return dbgTimer_; }

private:
    void hide();
    RefPtr<SimpleRenderData> overlay_;
    bool tutorialShowing_ = false;
    float dbgTimer_ = 0;
};
