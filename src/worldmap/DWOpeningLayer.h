#pragma once
// The short scene that announces the dark world once it is unlocked: after a second, a lock on a
// black disc flies from the menu bar's dark-world icon to the middle of the screen, grows, shrinks
// as it opens, turns into a skull, and the skull flies back to the icon; then the bar's dark-world
// button lights up and the finish callback is told. While it runs it claims every touch (one at a
// time, ahead of the framework's menus), so the map cannot be used.
//
// It sits in the map scene between the map layer (z 20) and the menu bar (z 30) and is ticked by
// the opening animation with the map's frame time.
#include <string>
#include <vector>

#include "framework/CCLayer.h"
#include "framework/CCSprite.h"

class MapDrawingLayer;
class OpeningFinishedCallback;
class ZetSoundSource;

class DWOpeningLayer : public CCLayer {
public:
    static constexpr float kLeadInTime = 1.0f;
    static constexpr int kTouchPriority = -129;
    static constexpr int kZOrder = 22;
    static constexpr float kMinScale = 0.08f;
    static constexpr int kLaps = 6;

    static RefPtr<DWOpeningLayer> initWithFinishCallback(OpeningFinishedCallback* callback, MapDrawingLayer* map);
    ~DWOpeningLayer() override;

    // Seconds of a lap; -1 outside 0..5.
    static float animTimeForPhase(int lap);
    // All six laps.
    static float totalTime();

    void tick(float dt);
    void updateLockSprites(float dt);

    bool ccTouchBegan(CCTouch*, CCEvent*) override { return true; }
    void ccTouchMoved(CCTouch*, CCEvent*) override {}
    void ccTouchEnded(CCTouch*, CCEvent*) override {}
    void ccTouchCancelled(CCTouch*, CCEvent*) override {}

    bool isOpening() const { return isOpening_; }
    bool isClosing() const { return isClosing_; }
    int lapPhase() const { return lapPhase_; }
    float lockAnimTimer() const { return lockAnimTimer_; }
    CCSprite* bg() const { return bg_.get(); }
    CCSprite* lock() const { return lock_.get(); }
    CCSprite* skull() const { return skull_.get(); }
    const std::vector<RefPtr<CCSprite>>& lockSprites() const { return lockSprites_; }
    // The sound groups played so far, in order (tests).
    const std::vector<std::string>& soundsPlayed() const { return soundsPlayed_; }

private:
    // The icon's place on the screen, in pixels.
    CCPoint iconPosition() const;
    void play(const std::string& group);

    OpeningFinishedCallback* callback_ = nullptr;
    bool isOpening_ = true, isClosing_ = false;
    float animTimer_ = kLeadInTime;
    RefPtr<CCSprite> bg_, skull_, lock_;
    std::vector<RefPtr<CCSprite>> lockSprites_;
    int lapPhase_ = 0;
    float lockAnimTimer_ = 0;
    MapDrawingLayer* parentMDL_ = nullptr;
    RefPtr<ZetSoundSource> soundSource_;
    std::vector<std::string> soundsPlayed_;
};
