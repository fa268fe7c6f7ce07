#pragma once
// A skeletal animation placed in a level: a construct of its own (collision type 88) that carries
// a skeleton node, follows its body (so a movement path can carry it) and plays animations
// picked from named groups when level events named after its unique name U arrive:
//   U_PLAY_ONCE_AND_STOP, U_PLAY_ONCE_AND_HIDE, U_PLAY_ONCE_AND_CONTINUE, U_PLAY_LOOP,
//   U_QUEUE_ONCE, U_QUEUE_LOOP (payload: the group name), U_HIDE_ANIM, U_QUEUE_STOP.
// Optionally the skeleton is drawn as a silhouette tinted by a vertical colour gradient.
//
// Settings (the sprite record's custom data): "animationFile" (base name of the .json and .atlas
// files), "animationNames", "animationGroups" and "timeScales" (lists of one length: each
// animation's group and time scale), "timeScale" (master, 1 when missing), "affectColors",
// "gradTopColor", "gradBottomColor", "initiallyHidden".
#include <map>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "framework/skeleton/SkeletonAnimation.h"
#include "physics/SimpleConstruct.h"
#include "platform/PropertyList.h"

class SpineAnimation;
class SpriteData;

// The skeleton node of a SpineAnimation: applies the construct's gradient colours before drawing.
class SpineAnimationWrapper : public SkeletonAnimation {
public:
    static RefPtr<SpineAnimationWrapper> skeletonWithFile(const std::string& skeletonFile,
                                                          const std::string& atlasFile, float scale);
    void draw() override;
    SpineAnimation* parentAnim() const { return parentAnim_.get(); }
    void setParentAnim(SpineAnimation* anim) { parentAnim_ = anim; }

private:
    WeakRef<SpineAnimation> parentAnim_;
};

// Connects a skeleton's notices to the game: every animation event goes to the event bridge (and
// so onto the bus), every completion to the construct's end-of-animation step.
class SpineEventCallback : public Ref {
public:
    static RefPtr<SpineEventCallback> initWithParent(SpineAnimation* parent, SkeletonAnimation* animation);
    SpineAnimation* parent() const { return parent_.get(); }

private:
    WeakRef<SpineAnimation> parent_;
};

class SpineAnimation : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 88;

    // The settings are validated: lists that are not lists of one length are refused with a
    // warning (the skeleton then plays nothing). Null without a body.
    static RefPtr<SpineAnimation> initWithSettings(const PlistValue& settings, cpBody* body, SpriteData* spriteData);
    SpineAnimation(cpBody* body) : SimpleConstruct(kCollisionType, body, {}, nullptr) {}
    ~SpineAnimation() override;

    void onBirthInWorld(GameRunner* world) override;
    // The construct's tick, then the skeleton follows the body.
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // The end-of-animation step: hide, start the queued group, repeat the looping group, or stop.
    void onCurrentAnimEnded();
    void playAnim(const std::string& group);
    // A member of the group picked by the replay-safe random source.
    std::string animFromGroup(const std::string& group) const;
    void setTimeScale(const std::string& animationName);
    void show();
    void hideAnim();
    void updateGradientColors();
    // The skeleton follows the construct's position and rotation.
    void followBody();

    SpineAnimationWrapper* skeleton() const { return skeleton_.get(); }
    SpineEventCallback* animCallback() const { return animCallback_.get(); }
    const std::map<std::string, std::vector<std::string>>& animsByGroups() const { return animsByGroups_; }
    const std::map<std::string, float>& timeScalesByAnimationName() const { return timeScalesByAnimationName_; }
    const std::string& currentAnimLoop() const { return currentAnimLoop_; }
    const std::string& nextAnimName() const { return nextAnimName_; }
    float masterTimeScale() const { return masterTimeScale_; }
    int32_t zOrder() const { return zOrder_; }
    float startAngle() const { return startAngle_; }
    bool affectColors() const { return affectColors_; }
    bool isPlaying() const { return isPlaying_; }
    bool hidden() const { return hidden_; }
    bool loopCurrent() const { return loopCurrent_; }
    bool loopNext() const { return loopNext_; }
    bool hideAfterCurrent() const { return hideAfterCurrent_; }
    const std::string& playOnceAndStop() const { return playOnceAndStop_; }
    const std::string& playOnceAndHideEvent() const { return playOnceAndHideEvent_; }
    const std::string& playOnceAndContinue() const { return playOnceAndContinue_; }
    const std::string& playLoopEvent() const { return playLoopEvent_; }
    const std::string& queueOnceEvent() const { return queueOnceEvent_; }
    const std::string& queueLoopEvent() const { return queueLoopEvent_; }
    const std::string& hideAnimEvent() const { return hideAnimEvent_; }
    const std::string& queueStopEvent() const { return queueStopEvent_; }

private:
    void readAnimationLists(const PlistValue& settings);

    RefPtr<SpineAnimationWrapper> skeleton_;
    RefPtr<SpineEventCallback> animCallback_;
    std::map<std::string, std::vector<std::string>> animsByGroups_;
    std::map<std::string, float> timeScalesByAnimationName_;
    float masterTimeScale_ = 1;
    int32_t zOrder_ = 0;
    float startAngle_ = 0;
    bool affectColors_ = false;
    ccColor4F topColor_{1, 1, 1, 1};
    ccColor4F bottomColor_{1, 1, 1, 1};
    GLint color1_ = -1;
    GLint color2_ = -1;
    std::string currentAnimLoop_;  // empty: none
    std::string nextAnimName_;     // empty: none
    bool loopCurrent_ = false;
    bool loopNext_ = false;
    bool hideAfterCurrent_ = false;
    bool isPlaying_ = false;
    bool hidden_ = false;
    std::string playOnceAndStop_, playOnceAndHideEvent_, playOnceAndContinue_, playLoopEvent_, queueOnceEvent_,
        queueLoopEvent_, hideAnimEvent_, queueStopEvent_;
};
