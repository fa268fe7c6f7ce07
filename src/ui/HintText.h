#pragma once
// A tip text placed in a level (collision type 62): one text at its place in the level, or centred
// across the screen, that can fade in and out at set times and fades away when the level is finished.
//
// Custom data: "text"; "centeredX" (centre horizontally on the screen); "fadeIn" with
// "startFadingInAt" (seconds); "fadeOut" with "startFadingOutAt" (seconds); "fadeLength" (seconds,
// both timed fades; missing makes them instant). Timers count in the world's tick time.
#include <chipmunk/chipmunk.h>

#include "physics/SimpleConstruct.h"
#include "platform/PropertyList.h"
#include "ui/TextSprite.h"

class HintText : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 62;
    static constexpr int32_t kTargetLayer = 3;
    // How long the text takes to fade when the level ends.
    static constexpr float kLevelEndFadeLength = 0.3f;

    HintText(cpVect at, const PlistValue& customData);
    static RefPtr<HintText> initAt(cpVect at, const PlistValue& customData) { return makeRef<HintText>(at, customData); }

    void tick(float dt, GameRunner* world, bool parentStationary) override;

    // The shown text; null when the font could not be loaded (the hint then shows nothing).
    TextSprite* textSprite() const { return text_.get(); }

    float fadeInStartTimer() const { return fadeInStartTimer_; }
    void setFadeInStartTimer(float t) { fadeInStartTimer_ = t; }
    float fadeOutStartTimer() const { return fadeOutStartTimer_; }
    void setFadeOutStartTimer(float t) { fadeOutStartTimer_ = t; }
    bool fadedOut() const { return fadedOut_; }
    void setFadedOut(bool f) { fadedOut_ = f; }
    float fadeLength() const { return fadeLength_; }
    // YES once the level-end fade has started.
    bool levelEndFadeStarted() const { return levelEndFadeStarted_; }

private:
    static cpBody* anchorAt(cpVect at);
    // The text as shown: translated when the game runs in another language and the table has it.
    static std::string shownText(const std::string& english);
    void fadeTo(float duration, uint8_t opacity);

    RefPtr<TextSprite> text_;
    float fadeInStartTimer_ = -1;
    float fadeOutStartTimer_ = -1;
    float fadeLength_ = 0;
    bool fadedOut_ = false;
    bool levelEndFadeStarted_ = false;
};
