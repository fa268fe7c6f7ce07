#pragma once
// The creature's single big eye: a stencil, a white, a round pupil, a slit pupil, two lids and a
// glow, placed every world step on the world's enemies layer. It squints at speed and rests open
// when the creature idles, blinks now and then (and when asked), looks along the flight or at a
// target named by level events, widens in fear when the predicted flight ends in death, trembles in
// pain, turns its pupil into a slit near a goal bunny, glows during a feast and bursts when the
// creature dies.
//
// Everything it shows follows from the creature state copied in each step and its own state, so a
// recorded replay can drive an eye of its own through the explicit tick.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <map>
#include <string>

#include "audio/ZetSoundSource.h"
#include "core/EventListener.h"
#include "framework/CCSprite.h"
#include "physics/PhysConstruct.h"
#include "platform/Ref.h"

class Zent2;
class CCNode;
class PopeyeParticleSystem;

class ZentSingleEye : public Ref, public EventListener {
public:
    static constexpr int32_t kStateNormal = 0;
    static constexpr int32_t kStateDead = 1;
    static constexpr int32_t kStateEating = 3;
    static constexpr int32_t kStateFeast = 4;
    static constexpr int32_t kStateGlowRising = 5;
    static constexpr int32_t kStateGlowFalling = 6;
    static constexpr int32_t kBlinkClosing = 0;
    static constexpr int32_t kBlinkOpening = 1;
    static constexpr int32_t kBlinkOpen = 2;
    // The collision type of goal bunnies, whose nearness narrows the pupil to a slit.
    static constexpr uint64_t kGoalBunnyType = 14;

    static constexpr const char* kStencil = "eye_stencil";
    static constexpr const char* kBackground = "silma_tausta_pehmea";
    static constexpr const char* kPupil = "pupilli_13";
    static constexpr const char* kGlow = "silma_hohka";
    static constexpr const char* kLids = "luomi_straight2";
    static constexpr const char* kSlitPupil = "viivapupilli.png";

    // The event names the eye answers (level data fires them).
    static const std::vector<std::string>& eventNames();

    ZentSingleEye();
    ~ZentSingleEye() override;
    static RefPtr<ZentSingleEye> init();
    // The creature's own eye (the creature is read at every tick, not kept).
    static RefPtr<ZentSingleEye> initWithZent(Zent2* zent);

    // Sprite makers: each keeps its sprite in its dictionary under the name.
    void createBackground(const std::string& name);
    void createPupil(const std::string& name);
    void createEffect(const std::string& name);
    void createStencil(const std::string& name);
    void createLids(const std::string& name);

    // Copies the creature's state and runs the step.
    void tickWithZent(Zent2* zent, float dt);
    // The step with the creature's state given: what a replay's eye runs.
    void tick(float dt, cpVect pos, cpVect v, cpVect relV, bool onGround, bool ropeConnected, bool ragdollMode,
              bool stillZent, bool deadlyTraj, bool shortening, float trajTime, bool blink);
    void tick(float dt);
    // Opens the blink and places the parts.
    void painTick(float dt);

    void blink();
    void onJump();
    void onLanded();
    void onShorten();
    void onEatingStarted();
    void onFeastStarted();
    void onIddleStopped();
    void startPainMode() { painMode_ = true; }
    void stopPainMode() { painMode_ = false; }
    void onZentDied();
    void hide();
    void currentlyBraking(bool braking) { isBraking_ = braking; }
    // Fades the eye to the opacity (0 to 1); from then on a step only places and fades the parts.
    void setOpacity(float opacity);

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // ---- the step's parts, readable on their own ----
    float pupilScale(float dt);
    float pupilXScale();
    float pupilYScale();
    cpVect pupilOffset(float dt);
    cpVect pupilSpeedOffset(float dt);
    cpVect pupilFollowOffset();
    float speedScale();
    float maxDisplacement();
    float eyeLidClosedness();
    float eyeLidCustomClosedness();
    float minLidClosedness(bool upper);

    // ---- sprites ----
    const std::map<std::string, RefPtr<CCSprite>>& backgrounds() const { return backgrounds_; }
    const std::map<std::string, RefPtr<CCSprite>>& pupils() const { return pupils_; }
    const std::map<std::string, RefPtr<CCSprite>>& lowerLids() const { return lowerLids_; }
    const std::map<std::string, RefPtr<CCSprite>>& upperLids() const { return upperLids_; }
    const std::map<std::string, RefPtr<CCSprite>>& stencils() const { return stencils_; }
    const std::map<std::string, RefPtr<CCSprite>>& effects() const { return effects_; }
    CCSprite* currentEyeBackground() const { return currentEyeBackground_.get(); }
    CCSprite* currentPupil() const { return currentPupil_.get(); }
    CCSprite* currentLowerLid() const { return currentLowerLid_.get(); }
    CCSprite* currentUpperLid() const { return currentUpperLid_.get(); }
    CCSprite* currentStencil() const { return currentStencil_.get(); }
    CCSprite* currentEffect() const { return currentEffect_.get(); }
    CCSprite* linePupil() const { return linePupil_.get(); }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    PhysConstruct* followedTarget() const { return followedTarget_.get(); }
    void setFollowedTarget(PhysConstruct* c) { followedTarget_ = c; }
    // The burst made when the creature died, or null.
    PopeyeParticleSystem* popEmitter() const { return popEmitter_.get(); }

    // ---- state ----
    cpVect pos() const { return pos_; }
    cpVect v() const { return v_; }
    cpVect relV() const { return relV_; }
    bool onGround() const { return onGround_; }
    bool ropeConnected() const { return ropeConnected_; }
    bool ragdollMode() const { return ragdollMode_; }
    bool zentStandingStill() const { return zentStandingStill_; }
    bool deadlyTrajectory() const { return deadlyTrajectory_; }
    float trajTime() const { return trajTime_; }
    bool shortening() const { return shortening_; }
    bool shouldBlink() const { return shouldBlink_; }
    int32_t eyeState() const { return eyeState_; }
    void setEyeState(int32_t s) { eyeState_ = s; }
    bool painMode() const { return painMode_; }
    bool fear() const { return fear_; }
    bool angryFromEvents() const { return angryFromEvents_; }
    bool isHidden() const { return isHidden_; }
    bool pupilHidden() const { return pupilHidden_; }
    bool blinkDisabled() const { return blinkDisabled_; }
    bool customLidMode() const { return customLidMode_; }
    bool fadeOut() const { return fadeOut_; }
    bool iddling() const { return iddling_; }
    float fearFactor() const { return fearFactor_; }
    void setFearFactor(float f) { fearFactor_ = f; }
    float bunnyCloseness() const { return bunnyCloseness_; }
    float currentCloseness() const { return currentCloseness_; }
    void setCurrentCloseness(float c) { currentCloseness_ = c; }
    float targetCloseness() const { return targetCloseness_; }
    float customLidSpeed() const { return customLidSpeed_; }
    float painTargetScale() const { return painTargetScale_; }
    float painScaleSpeed() const { return painScaleSpeed_; }
    float opacity() const { return opacity_; }
    int32_t blinkState() const { return blinkState_; }
    float blinkClosedness() const { return blinkClosedness_; }
    float blinkSpeed() const { return blinkSpeed_; }
    float timeToNextBlink() const { return timeToNextBlink_; }
    void setTimeToNextBlink(float t) { timeToNextBlink_ = t; }
    float followTimer() const { return followTimer_; }
    float unfollowTimer() const { return unfollowTimer_; }
    float maxFollowTime() const { return maxFollowTime_; }
    float iddleTimer() const { return iddleTimer_; }
    float feastTimer() const { return feastTimer_; }
    bool isBraking() const { return isBraking_; }
    // The lids' closedness (0 open, 1 shut) used by the last placement.
    float upperLidClosedness() const { return upperLidClosedness_; }
    float lowerLidClosedness() const { return lowerLidClosedness_; }

    // Draws the parts the first tick puts into the enemies layer (the stencil writer, the eye's
    // background, the pupil and the stencil-tested lids, in the layer's order) where they stand,
    // for the level load's warm-up, so that their programs' code for these render states is built
    // before play. Parts already in a layer are drawn with it and are left out.
    void drawPartsForWarmUp();

private:
    void copyState(Zent2* zent);
    void followEvent(const std::string& name, float time, bool alwaysFollowTimer);
    void showParts();
    void setVisibility();
    void placeParts(float dt);
    void applyFadeOpacity();
    static void removeFromLayer(CCNode* sprite);
    static CCNode* layer();
    void setPartsOpacity(uint8_t opacity);

    std::map<std::string, RefPtr<CCSprite>> backgrounds_, pupils_, lowerLids_, upperLids_, stencils_, effects_;
    RefPtr<CCSprite> currentEyeBackground_, currentPupil_, currentLowerLid_, currentUpperLid_, currentStencil_,
        currentEffect_;
    RefPtr<CCSprite> linePupil_;
    RefPtr<ZetSoundSource> soundSource_;
    RefPtr<PhysConstruct> followedTarget_;
    RefPtr<PopeyeParticleSystem> popEmitter_;

    cpVect pos_ = cpvzero, v_ = cpvzero, relV_ = cpvzero;
    bool onGround_ = false, ropeConnected_ = false, ragdollMode_ = false, zentStandingStill_ = false;
    bool deadlyTrajectory_ = false, shortening_ = false, shouldBlink_ = false;
    float trajTime_ = 0;

    int32_t eyeState_ = kStateNormal;
    bool painMode_ = false, fear_ = false, angryFromEvents_ = false, isHidden_ = false, pupilHidden_ = false;
    bool blinkDisabled_ = false, customLidMode_ = false, fadeOut_ = false, iddling_ = false;
    float fearFactor_ = 0, bunnyCloseness_ = 0, currentCloseness_ = 0, targetCloseness_ = 0, customLidSpeed_ = 0;
    float painTargetScale_ = 0, painScaleSpeed_ = 0, opacity_ = 0;
    int32_t blinkState_ = kBlinkOpen;
    float blinkClosedness_ = 0, blinkSpeed_ = 0.1f, timeToNextBlink_ = 4;
    float followTimer_ = 0, unfollowTimer_ = 0, maxFollowTime_ = 0.8f;
    float iddleTimer_ = 0, feastTimer_ = 0;
    float feastScalePhase_ = 0, feastXScalePhase_ = 0, feastYScalePhase_ = 0;
    bool isBraking_ = false;
    float pupilScaleNow_ = 1;
    float upperLidClosedness_ = 0, lowerLidClosedness_ = 0;
    bool registered_ = false;
};
