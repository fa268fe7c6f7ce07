#pragma once
// A level construct (collision type 87) that shows sprite-sheet animations on string events: play
// one animation of a named group once, loop a group, cut what is playing, or play once and then show
// nothing. A group holds several animations; each time it plays one of them is picked with the
// replay-safe generator, so a looping group does not repeat mechanically. Requests wait in a queue
// until the running animation ends (or, for the interrupting kinds, cut it at the next tick). The
// animation follows the construct's body and sits in the world's layer behind the creature.
#include <map>
#include <string>
#include <vector>

#include "physics/SimpleConstruct.h"
#include "platform/PropertyList.h"

class AnimatedSprite;

// One waiting request.
class QueuedAnimation : public Ref {
public:
    static RefPtr<QueuedAnimation> queuedAnimation(const std::string& groupName, bool replaceCurrentGroup,
                                                   bool hideAfterCurrentAnimation, bool interruptCurrentAnimation);

    const std::string& groupName() const { return groupName_; }
    void setGroupName(const std::string& g) { groupName_ = g; }
    // The group becomes the looping group.
    bool replaceCurrentGroup() const { return replaceCurrentGroup_; }
    void setReplaceCurrentGroup(bool v) { replaceCurrentGroup_ = v; }
    // Nothing loops after this animation.
    bool hideAfterCurrentAnimation() const { return hideAfterCurrentAnimation_; }
    void setHideAfterCurrentAnimation(bool v) { hideAfterCurrentAnimation_ = v; }
    // The playing animation is cut at once.
    bool interruptCurrentAnimation() const { return interruptCurrentAnimation_; }
    void setInterruptCurrentAnimation(bool v) { interruptCurrentAnimation_ = v; }

private:
    std::string groupName_;
    bool replaceCurrentGroup_ = false;
    bool hideAfterCurrentAnimation_ = false;
    bool interruptCurrentAnimation_ = false;
};

class EventListeningAnimation : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 87;

    // `settings` is the record's custom data ("spritesheet", "animationNames", "animationGroups",
    // "anchorPoint"); the unique name forms the event names; `offset` is where the animation sits
    // relative to the body in the record's unturned frame.
    EventListeningAnimation(const PlistValue& settings, cpBody* body, const std::string& uniqueName, cpVect scaleVect,
                            cpVect initialRot, cpVect offset);
    static RefPtr<EventListeningAnimation> initWithSettings(const PlistValue& settings, cpBody* body,
                                                            const std::string& uniqueName, cpVect scaleVect,
                                                            cpVect initialRot, cpVect offset);
    ~EventListeningAnimation() override;

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    void onRemoveInWorld(GameRunner* world) override;

    // A random animation of the group (replay-safe), or null when there is no such group.
    AnimatedSprite* findNextAnimationFromGroup(const std::string& groupName) const;
    // Makes the animation current (null: nothing plays), restarts it and shows it behind the creature.
    void playAnimation(AnimatedSprite* animation);
    // Whether the first waiting request cuts the playing animation.
    bool queueWantsInterrupt() const;
    // Places the current animation on the body.
    void updateAnimationPos();

    cpVect offset() const { return offset_; }
    cpVect initialRot() const { return initialRot_; }
    const std::map<std::string, RefPtr<AnimatedSprite>>& animationsByName() const { return animationsByName_; }
    const std::map<std::string, std::vector<RefPtr<AnimatedSprite>>>& animationsByGroup() const {
        return animationsByGroup_;
    }
    const std::vector<RefPtr<QueuedAnimation>>& animationQueue() const { return animationQueue_; }
    const std::string& currentAnimGroup() const { return currentAnimGroup_; }
    void setCurrentAnimGroup(const std::string& g) { currentAnimGroup_ = g; }
    AnimatedSprite* currentAnimation() const { return currentAnimation_.get(); }

    const std::string& queueOnceEvent() const { return queueOnceEvent_; }
    const std::string& queueGroupEvent() const { return queueGroupEvent_; }
    const std::string& queueGroupInterruptingEvent() const { return queueGroupInterruptingEvent_; }
    const std::string& playOnceAndHideEvent() const { return playOnceAndHideEvent_; }
    const std::string& playOnceInterruptingEvent() const { return playOnceInterruptingEvent_; }
    const std::string& playOnceAndFreezeEvent() const { return playOnceAndFreezeEvent_; }
    const std::string& hideAnimEvent() const { return hideAnimEvent_; }

private:
    void removeCurrentAnimation();

    cpVect initialRot_;
    cpVect offset_;
    std::map<std::string, RefPtr<AnimatedSprite>> animationsByName_;
    std::map<std::string, std::vector<RefPtr<AnimatedSprite>>> animationsByGroup_;
    RefPtr<AnimatedSprite> currentAnimation_;
    std::vector<RefPtr<QueuedAnimation>> animationQueue_;
    std::string currentAnimGroup_;  // empty: no looping group
    std::string queueOnceEvent_, queueGroupEvent_, queueGroupInterruptingEvent_, playOnceAndHideEvent_,
        playOnceInterruptingEvent_, playOnceAndFreezeEvent_, hideAnimEvent_;
};
