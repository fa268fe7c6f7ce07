#pragma once
// One leg's part in the feast on a bunny: the part it holds and what it does with it. It holds (0),
// tears with its team (1), draws the part into the body and eats it (3), or holds nothing
// (disconnected, 4). Action 2 only has a timer of its own; nothing chooses it.
#include <chipmunk/chipmunk.h>

#include <cstdint>

#include "platform/Ref.h"

class EatTentacleOrganizer;
class MultiSpriteConstruct;
class Tentacle4;
class TentacleTeam;

class TentacleActionWrapper : public Ref {
public:
    static constexpr int32_t kActionHold = 0;
    static constexpr int32_t kActionRip = 1;
    static constexpr int32_t kActionTwo = 2;
    static constexpr int32_t kActionEat = 3;
    static constexpr int32_t kActionDisconnected = 4;
    static constexpr float kRipTime = 0.1f;
    static constexpr float kActionTwoTime = 0.2f;
    static constexpr float kEatTime = 0.5f;
    static constexpr float kHoldTime = 0.5f;
    static constexpr float kGrabShorteningTime = 0.5f;

    static RefPtr<TentacleActionWrapper> wrap(Tentacle4* tentacle, EatTentacleOrganizer* parent);
    ~TentacleActionWrapper() override;

    // Holds the part: action hold, the hold and shortening clocks restarted.
    void setConnectedTo(MultiSpriteConstruct* part);
    // Stores the action and starts its timer; eating also makes the eat joint (deferred).
    void setCurrentAction(int32_t action);
    // The slide joint that draws the held part into the creature's body.
    void createEatConstraint();
    void removeEatConstraint();
    // removeEatConstraint as a deferred command.
    void removeJoint();
    // Lets the part go: the leg back to its rest length, action disconnected.
    void disconnect();
    // The held part exploded (or was eaten): the leg lets go of it and is free again.
    void onGrabbedExploded();
    // The held part is dropped; the same as an explosion of it.
    void tossGrabbed() { onGrabbedExploded(); }
    void tick(float dt);

    // ---- fields ----
    Tentacle4* tentacle() const { return tentacle_.get(); }
    EatTentacleOrganizer* parentETO() const { return parentETO_; }
    MultiSpriteConstruct* grabbed() const;
    int32_t currentAction() const { return currentAction_; }
    cpVect currentForce() const { return currentForce_; }
    void setCurrentForce(cpVect f) { currentForce_ = f; }
    float actionTimer() const { return actionTimer_; }
    void setActionTimer(float t) { actionTimer_ = t; }
    cpConstraint* joint() const { return joint_; }
    float eatStartDistance() const { return eatStartDistance_; }
    float grabStartDistance() const { return grabStartDistance_; }
    float grabShorteningTimer() const { return grabShorteningTimer_; }
    float holdTimer() const { return holdTimer_; }
    void setHoldTimer(float t) { holdTimer_ = t; }
    TentacleTeam* tentacleTeam() const { return nullptr; }

private:
    RefPtr<Tentacle4> tentacle_;
    EatTentacleOrganizer* parentETO_ = nullptr;  // not kept: the organizer keeps its wrappers
    // Not kept: the bunny keeps its parts; reads null once the part is gone.
    WeakRef<MultiSpriteConstruct> grabbed_;
    int32_t currentAction_ = kActionHold;
    cpVect currentForce_ = cpvzero;
    float actionTimer_ = 0;
    cpConstraint* joint_ = nullptr;
    float eatStartDistance_ = 0;
    float grabStartDistance_ = 0;
    float grabShorteningTimer_ = 0;
    float holdTimer_ = 0;
};
