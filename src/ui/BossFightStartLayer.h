#pragma once
// The overlay that opens a boss fight: over a half-dark screen a big hourglass and the words
// "STAY ALIVE" pop up, hold, the words shrink away and the hourglass flies into the corner where the
// level timer's small hourglass takes over. The pop-up and the flight are node actions (timed by drawn
// frames); the darkness clears over the world's ticks, which go on while the level is paused. Once done
// it stays in the scene drawing nothing.
#include <string>

#include "core/Tickable.h"
#include "framework/CCLayer.h"
#include "framework/CCVertexBuffer.h"
#include "render/SimpleRenderData.h"
#include "ui/LevelTimer.h"

class CCSpriteWithAnimData;
class ZetSoundSource;

class BossFightStartLayer : public CCLayer, public Tickable {
public:
    static constexpr const char* kText = "STAY ALIVE";
    static constexpr const char* kFont = "existence_54_b1.fnt";
    static constexpr const char* kHourglassImage = "hiekkakello_iso.png";
    // How long the darkness takes to clear while the hourglass flies.
    static constexpr float kFadeOutTime = 0.2f;

    static RefPtr<BossFightStartLayer> initWithTimer(LevelTimer* timer);
    using CCLayer::init;

    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return true; }
    void draw() override;

    // The hourglass starts its flight: the darkness starts clearing.
    void startFade();
    // The hourglass has arrived: the timer's own hourglass takes over.
    void endFade();

    LevelTimer* timer() const { return timeHUD_.get(); }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    float opacity() const { return opacity_; }
    SimpleRenderData* overlay() const { return overlay_.get(); }
    // The words: a bitmap-font label in English, a translated system-font label otherwise.
    CCNode* text() const { return text_.get(); }
    CCSpriteWithAnimData* hourglass() const { return hourglass_.get(); }
    bool fadeStarted() const { return fadeStarted_; }
    float fadeOutTimer() const { return fadeOutTimer_; }
    // How many times the dark quad was drawn.
    int nOverlayDraws() const { return nOverlayDraws_; }

private:
    bool initLayer(LevelTimer* timer);
    void setTimerHourglassVisible(bool visible);

    RefPtr<ZetSoundSource> soundSource_;
    WeakRef<LevelTimer> timeHUD_;
    float opacity_ = 1;
    RefPtr<SimpleRenderData> overlay_;
    RefPtr<CCNode> text_;
    RefPtr<CCSpriteWithAnimData> hourglass_;
    bool fadeStarted_ = false;
    float fadeOutTimer_ = 0;
    int nOverlayDraws_ = 0;
    CCVertexBuffer quadBuffer_;
};
