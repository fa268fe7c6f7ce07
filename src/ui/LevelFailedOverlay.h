#pragma once
// What the player sees when the creature dies: one finger with "RETRY" at the bottom left and three
// fingers with "MENU (ESC)" (the desktop's key does what three fingers do) at the bottom right. The level's controls act on those touches; the three-finger
// touch hides this overlay (hideOverlay) while the level-end menu opens. Also the level-end tip text
// and the rocking action for a highlighted button.
#include "framework/CCAction.h"
#include "framework/CCLayer.h"
#include "framework/CCSprite.h"

#include <string>

// A layer so that the level scene shows it like its other end-of-run overlays; it takes no touches
// itself.
class LevelFailedOverlay : public CCLayer {
public:
    static RefPtr<LevelFailedOverlay> node();
    ~LevelFailedOverlay() override;

    // Makes this overlay the current one and builds its four nodes, each fading in once shown.
    bool init() override;
    void finalizeOverlay() {}

    // Slides the current overlay's nodes off to the left when it is shown, then forgets it.
    static void hideOverlay();
    static LevelFailedOverlay* current();

    CCSprite* threeFingers() const { return threeFingers_.get(); }
    void setThreeFingers(RefPtr<CCSprite> s) { threeFingers_ = std::move(s); }
    CCSprite* oneFinger() const { return oneFinger_.get(); }
    void setOneFinger(RefPtr<CCSprite> s) { oneFinger_ = std::move(s); }
    CCNode* retryLabel() const { return retryLabel_.get(); }
    void setRetryLabel(RefPtr<CCNode> l) { retryLabel_ = std::move(l); }
    CCNode* menuLabel() const { return menuLabel_.get(); }
    void setMenuLabel(RefPtr<CCNode> l) { menuLabel_ = std::move(l); }
    bool bossLevel() const { return bossLevel_; }
    void setBossLevel(bool b) { bossLevel_ = b; }

private:
    RefPtr<CCSprite> threeFingers_;
    RefPtr<CCSprite> oneFinger_;
    RefPtr<CCNode> retryLabel_;
    RefPtr<CCNode> menuLabel_;
    bool bossLevel_ = false;
};

// An encouragement for the end of a run, chosen from the progress store's run flags, with the
// restart hint under it.
class LevelEndTipOverlay : public CCLayer {
public:
    static RefPtr<LevelEndTipOverlay> node();
    bool init() override;
    // Nothing shows or hides the tip on its own.
    static void show() {}
    static void hide() {}

    // The encouragement for the current run: the goals got in it, else whether the creature died.
    static std::string tipText();
};

// Rocks its target back and forth by up to 10 degrees, until stopped.
class HighLightButtonAction : public CCAction {
public:
    static RefPtr<HighLightButtonAction> action() { return makeRef<HighLightButtonAction>(); }
    void step(ccTime dt) override;
    bool isDone() const override { return false; }
    float phase() const { return phase_; }
    void setPhase(float p) { phase_ = p; }

private:
    float phase_ = 0;
};
